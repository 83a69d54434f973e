#pragma once

#include <QDialog>
#include <QVariantMap>

class QLineEdit;
class QPushButton;

namespace dm {
class TFormDM;
struct Session;
}  // namespace dm

namespace ui {
class QtDialogRunner;
}

namespace shell {

// Another operator takes over the session. Messages go through the prompter; nothing of the
// session changes until the new operator's password is right.
class OperatorSwitch {
public:
    enum class Outcome { Refused, Switched, ThirdWrongPassword };

    explicit OperatorSwitch(dm::TFormDM& dm) : m_dm(dm) {}
    Outcome tryLogin(const QString& loginName, const QString& password);

private:
    dm::TFormDM& m_dm;
    int m_wrongPasswords = 0;
};

// Changes the logged-in operator's own password; true when it was stored ("密码更改成功！"
// shown). The stored password only changes when it is still the one the old password matched,
// so a change made meanwhile by another program is not overwritten.
bool ChangeOperatorPassword(dm::TFormDM& dm, const QString& oldPassword,
                            const QString& newPassword, const QString& confirmation);

// True when the typed text is exactly the password typed at login.
bool UnlocksScreen(const dm::Session& session, const QString& typed);

// "用户切换(新用户登录)": accepted once another operator took over.
class TFormReLogin : public QDialog {
    Q_OBJECT

public:
    explicit TFormReLogin(QWidget* owner);

    QLineEdit* loginName() const { return m_name; }
    QLineEdit* password() const { return m_password; }
    QPushButton* okButton() const { return m_ok; }

private:
    void BitBtn1Click();

    OperatorSwitch m_switch;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_ok = nullptr;
};

// "登录密码修改": stays open after a change until 退出.
class TFormChangePass : public QDialog {
    Q_OBJECT

public:
    explicit TFormChangePass(QWidget* owner);

    QLineEdit* oldPassword() const { return m_old; }
    QLineEdit* newPassword() const { return m_new; }
    QLineEdit* confirmation() const { return m_confirmation; }
    QPushButton* okButton() const { return m_ok; }

private:
    void BitBtn1Click();

    QLineEdit* m_old = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_confirmation = nullptr;
    QPushButton* m_ok = nullptr;
};

// "屏幕锁定": closes only on the login password; Escape and closing the window do nothing.
class TFormLockScreen : public QDialog {
    Q_OBJECT

public:
    explicit TFormLockScreen(QWidget* owner);

    QLineEdit* password() const { return m_password; }
    QPushButton* okButton() const { return m_ok; }

    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void btOKClick();

    QLineEdit* m_password = nullptr;
    QPushButton* m_ok = nullptr;
};

void registerOperatorDialogs(ui::QtDialogRunner& runner);

}  // namespace shell
