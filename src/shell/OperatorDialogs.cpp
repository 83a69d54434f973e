/*
 * Lets another operator take over the session, changes a login password and locks the screen, with
 * one modal dialog for each. The dialogs only gather text: their OK buttons hand it to tryLogin,
 * ChangeOperatorPassword or UnlocksScreen, which work on the session of a data module. The outcome
 * decides whether a dialog closes. A current data module has to exist before these dialogs are
 * used, and the runner opens them by class name once they are registered at the end.
 */
#include "shell/OperatorDialogs.h"

#include "accountsets/AccountSetLogin.h"
#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"
#include "platform/security/PasswordHash.h"
#include "platform/ui/QtDialogRunner.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace shell {

namespace {

// Shared by the password edits of all three dialogs, so a password set in one can be typed in full
// in the others.
constexpr int PasswordLength = 12;

// Throws instead of returning null, so callers use the reference without a check.
dm::TFormDM& module()
{
    dm::TFormDM* current = dm::TFormDM::current();
    if (!current)
        throw std::logic_error("no data module");
    return *current;
}

QLineEdit* passwordEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    // A pasted text of 15 characters keeps its first 12.
    edit->setMaxLength(PasswordLength);
    return edit;
}

// The stretch comes first and pushes the buttons to the right edge. quit may be null: the lock
// screen has no second button.
QHBoxLayout* buttonRow(QPushButton* ok, QPushButton* quit)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    if (quit)
        row->addWidget(quit);
    return row;
}

// Enter in an edit moves to the next control, as in the other dialogs.
bool enterMovesFocus(QDialog& dialog, QKeyEvent* event)
{
    // The call below sets key to 0 when it has used the key, and that is the answer here. With
    // Ctrl or Shift held the call is skipped and the key keeps its value. The keypad's Enter
    // carries KeypadModifier, hence the second test.
    int key = event->key();
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier)
        dm::MoveFocusOnEnter(dialog, dialog.focusWidget(), key, 0);
    return key == 0;
}

// Sees key presses that reach the dialog before QDialog handles them. Without it, Enter in an edit
// would click the default button instead of moving on.
class EnterKeys : public QObject {
public:
    // The dialog is the parent and deletes the filter, so the constructors create it without
    // keeping a pointer.
    explicit EnterKeys(QDialog& dialog) : QObject(&dialog), m_dialog(dialog)
    {
        dialog.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_dialog && event->type() == QEvent::KeyPress)
            return enterMovesFocus(m_dialog, static_cast<QKeyEvent*>(event));
        return false;
    }

private:
    QDialog& m_dialog;
};

}  // namespace

// Checks the typed login first and touches the session only after Accepted. Every way out except a
// switch or used-up tries returns Refused, which keeps the dialog open for another go.
OperatorSwitch::Outcome OperatorSwitch::tryLogin(const QString& loginName,
                                                 const QString& password)
{
    dm::Session& s = m_dm.session();
    try {
        accountsets::OperatorAccount account;
        // The count is a member, so it carries on from one click of OK to the next and starts at 0
        // with a new dialog.
        switch (accountsets::checkTypedLogin(m_dm.MainConnection, loginName, password, true, 3,
                                             m_wrongPasswords, account)) {
            case accountsets::TypedLogin::Refused:
                return Outcome::Refused;
            case accountsets::TypedLogin::TriesUsedUp:
                return Outcome::ThirdWrongPassword;
            case accountsets::TypedLogin::Accepted:
                break;
        }
        // Written while the session still holds the outgoing operator; the entry for the new one
        // has to wait until applyOperator has run.
        m_dm.WriteLog(QStringLiteral("退出系统(后台)"));
        accountsets::applyOperator(s, loginName.trimmed(), password, account);
        // Depends on the operator, so it is worked out again after applyOperator. Costs are hidden
        // when the new operator lacks the right.
        s.CostHidden = m_dm.LacksOtherRight(nullptr, QStringLiteral("SEE_CB"));
        m_dm.WriteLog(QStringLiteral("进入系统(后台)"));
        return Outcome::Switched;
    } catch (const db::Refusal& refusal) {
        ui::warn(refusal.text(), QStringLiteral("提示"));
    } catch (...) {
        ui::showException(std::current_exception(), QStringLiteral("用户切换"));
    }
    return Outcome::Refused;
}

// The checks run in order and the first failure ends the call with its own message: a wrong old
// password together with an empty new one only reports the old one. An administrator's password is
// in GG_XTBL, another operator's in BM_YG under the operator code.
bool ChangeOperatorPassword(dm::TFormDM& dm, const QString& oldPassword,
                            const QString& newPassword, const QString& confirmation)
{
    const dm::Session& s = dm.session();
    const bool administrator = s.isAdministrator();
    db::Database& db = dm.MainConnection;
    try {
        // A missing row and a null column both become an empty string here, which the update below
        // treats as no stored password.
        const QString stored =
            administrator
                ? db.scalar(QStringLiteral("select AdminPassword from GG_XTBL"), {},
                            QStringLiteral("读取管理员密码"))
                      .toString()
                : db.scalar(QStringLiteral("select MM from BM_YG where BM=?"), {s.OperatorCode},
                            QStringLiteral("读取员工密码"))
                      .toString();
        if (!security::verifyPassword(oldPassword, stored)) {
            ui::warn(QStringLiteral("[原密码]错，请重新填写！"));
            return false;
        }
        if (newPassword.isEmpty()) {
            ui::warn(QStringLiteral("[新密码]还没有填写呢！"));
            return false;
        }
        if (newPassword != confirmation) {
            ui::warn(QStringLiteral("[新密码]与[验证密码]不一致！，请重新填写！"));
            return false;
        }
        const QString hash = security::hashPassword(newPassword);
        // Written only over the password the old one matched: after a change by another
        // program meanwhile, the old password typed here is no longer right.
        const auto sameAsRead = [&stored](const char* column) {
            // An empty stored value needs its own condition, because a comparison with = is never
            // true for null in SQL. Null and '' are both accepted since both were read as empty.
            return stored.isEmpty()
                       ? QStringLiteral("(%1 is null or %1='')").arg(QLatin1String(column))
                       : QStringLiteral("%1=?").arg(QLatin1String(column));
        };
        // The order must follow the question marks: new hash, operator code, stored value. An
        // operator with a stored password binds three values; an administrator without one binds
        // only the hash.
        QVariantList params{hash};
        if (!administrator)
            params << s.OperatorCode;
        if (!stored.isEmpty())
            params << stored;
        const int changed =
            administrator
                ? db.execute(QStringLiteral("update GG_XTBL set AdminPassword=? where ") +
                                 sameAsRead("AdminPassword"),
                             params, QStringLiteral("保存管理员密码"))
                : db.execute(QStringLiteral("update BM_YG set MM=? where BM=? and ") +
                                 sameAsRead("MM"),
                             params, QStringLiteral("保存员工密码"));
        // No changed row means the stored value is no longer the one read above, so the user gets
        // the same message as for a wrong old password.
        if (changed != 1) {
            ui::warn(QStringLiteral("[原密码]错，请重新填写！"));
            return false;
        }
    } catch (...) {
        ui::showException(std::current_exception(), QStringLiteral("密码修改"));
        return false;
    }
    ui::inform(QStringLiteral("密码更改成功！"));
    return true;
}

// An exact comparison, so case and spaces count, and no database is needed. ChangeOperatorPassword
// leaves LoginPassword alone, so after a change the lock still opens with the password typed at
// login.
bool UnlocksScreen(const dm::Session& session, const QString& typed)
{
    return typed == session.LoginPassword;
}

// m_switch is bound to the module that is current now, and its count of wrong passwords lasts as
// long as this dialog.
TFormReLogin::TFormReLogin(QWidget* owner) : QDialog(owner), m_switch(module())
{
    setObjectName(QStringLiteral("TFormReLogin"));
    setWindowTitle(QStringLiteral("用户切换(新用户登录)"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Edit1"));
    m_password = passwordEdit(this);
    m_password->setObjectName(QStringLiteral("Edit2"));
    form->addRow(QStringLiteral("登录名称："), m_name);
    form->addRow(QStringLiteral("登录密码："), m_password);
    layout->addLayout(form);
    m_ok = new QPushButton(QStringLiteral("确定[&O]"), this);
    auto* quit = new QPushButton(QStringLiteral("退出[&E]"), this);
    layout->addLayout(buttonRow(m_ok, quit));
    connect(m_ok, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    new EnterKeys(*this);
    // Measured after all rows are in the layout. A hint of 250 by 120 becomes 320 by 120; a wider
    // hint is kept.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

void TFormReLogin::BitBtn1Click()
{
    switch (m_switch.tryLogin(m_name->text(), m_password->text())) {
        case OperatorSwitch::Outcome::Switched:
            accept();
            break;
        case OperatorSwitch::Outcome::ThirdWrongPassword:
            // Ends like the exit button, so the caller sees an ordinary cancel.
            QDialog::reject();
            break;
        case OperatorSwitch::Outcome::Refused:
            // The password is typed again over the refused one, not into the button.
            m_password->setFocus();
            m_password->selectAll();
            break;
    }
}

TFormChangePass::TFormChangePass(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TFormChangePass"));
    setWindowTitle(QStringLiteral("登录密码修改 - ") + module().session().OperatorName);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_old = passwordEdit(this);
    m_new = passwordEdit(this);
    m_confirmation = passwordEdit(this);
    form->addRow(QStringLiteral("原 密 码："), m_old);
    form->addRow(QStringLiteral("新 密 码："), m_new);
    form->addRow(QStringLiteral("验证密码："), m_confirmation);
    layout->addLayout(form);
    m_ok = new QPushButton(QStringLiteral("确定[&O]"), this);
    auto* quit = new QPushButton(QStringLiteral("退出[&E]"), this);
    layout->addLayout(buttonRow(m_ok, quit));
    connect(m_ok, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    new EnterKeys(*this);
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

// The result is not needed: success and failure have both been told by the call, and the dialog
// stays open either way.
void TFormChangePass::BitBtn1Click()
{
    ChangeOperatorPassword(module(), m_old->text(), m_new->text(), m_confirmation->text());
}

TFormLockScreen::TFormLockScreen(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TFormLockScreen"));
    setWindowTitle(QStringLiteral("屏幕锁定"));
    // With CustomizeWindowHint only the hints listed are shown, so the title bar has no close
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请输入当前操作员的[登录密码]以解除屏幕锁定!"), this));
    // Cut where the login cut it: the keys typed there open the lock.
    m_password = passwordEdit(this);
    layout->addWidget(m_password);
    m_ok = new QPushButton(QStringLiteral("确定[&O]"), this);
    // No EnterKeys filter is installed in this dialog, so Enter in the edit clicks this button.
    m_ok->setDefault(true);
    layout->addLayout(buttonRow(m_ok, nullptr));
    connect(m_ok, &QPushButton::clicked, this, [this] { btOKClick(); });
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}

// btOKClick calls accept() on the right password, which sets the result to Accepted. Until then a
// close request from the window system is ignored, just as the empty reject() ignores Escape.
void TFormLockScreen::closeEvent(QCloseEvent* event)
{
    if (result() != Accepted)
        event->ignore();
}

void TFormLockScreen::btOKClick()
{
    if (UnlocksScreen(module().session(), m_password->text())) {
        accept();
        return;
    }
    ui::inform(QStringLiteral("密码错,请重新填写！"));
    // The next keys replace the wrong text instead of adding to it.
    m_password->setFocus();
    m_password->selectAll();
}

// The strings are the lookup keys of the runner; a command that opens one of these dialogs must
// use the same spelling.
void registerOperatorDialogs(ui::QtDialogRunner& runner)
{
    runner.registerDialog<TFormReLogin>(QStringLiteral("TFormReLogin"));
    runner.registerDialog<TFormChangePass>(QStringLiteral("TFormChangePass"));
    runner.registerDialog<TFormLockScreen>(QStringLiteral("TFormLockScreen"));
}

}  // namespace shell
