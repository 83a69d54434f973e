#pragma once

#include "shell/LoginRules.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shell {

// The modal login of both programs: account set, login name, password. Ends with Accepted only
// when the operator is logged in and the settings are loaded; every other ending ends the
// program.
class TFormLogin : public QDialog {
    Q_OBJECT
public:
    // `captionSuffix` is empty for Storekeep and "-前台销售" for Tillfront.
    TFormLogin(LoginRules& rules, const QString& captionSuffix, QWidget* parent = nullptr);

    QComboBox* ComboBox_ZT() const { return m_accountSets; }
    QComboBox* LoginName() const { return m_loginName; }
    QLineEdit* Edit_Password() const { return m_password; }
    QCheckBox* CheckBox_Password() const { return m_remember; }

    void ShowZT();

public Q_SLOTS:
    void btLoginClick();
    void btExitClick();
    void btAccountSetsClick();
    void btClearListClick();
    void btHelpClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillLoginNames();
    void focusPasswordWhenReady();
    void loginNameChosen(int index);

    LoginRules& m_rules;
    QComboBox* m_accountSets = nullptr;
    QComboBox* m_loginName = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_remember = nullptr;
    QLabel* m_message = nullptr;
    QFrame* m_help = nullptr;
    QPushButton* m_helpButton = nullptr;
    QList<RememberedLogin> m_logins;
    int m_filledLogin = -1;  // the remembered login whose password fills the password box
};

}  // namespace shell
