/*
 * Runs the login dialog: it lists the account sets and the remembered logins, passes the
 * operator's choices to LoginRules and turns the answer into the dialog's result. Picking an
 * account set tells the rules at once, and picking a remembered login fills in its password.
 * btLoginClick connects first when there is no connection yet, then logs in, and the outcome
 * accepts, rejects or keeps the dialog open. m_logins has the same order as the rows of the login
 * name box, and m_filledLogin says which of them, if any, supplied the password now in the box.
 */
#include "shell/TFormLogin.h"

#include "accountsets/ProgressWindow.h"
#include "platform/prompts/DialogRunner.h"
#include "platform/prompts/Prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace shell {

TFormLogin::TFormLogin(LoginRules& rules, const QString& captionSuffix, QWidget* parent)
    : QDialog(parent), m_rules(rules)
{
    setObjectName(QStringLiteral("TFormLogin"));
    setWindowTitle(rules.caption(captionSuffix));
    // Qt may append the application's display name to window titles; clearing it leaves the
    // caption as the rules built it.
    QApplication::setApplicationDisplayName(QString());

    auto* title = new QLabel(QStringLiteral("用户登录"), this);
    QFont big = title->font();
    big.setPixelSize(22);  // the program's font may be set in pixels or in points
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);

    m_accountSets = new QComboBox(this);
    m_accountSets->setObjectName(QStringLiteral("ComboBox_ZT"));
    m_accountSets->setMinimumWidth(240);
    m_loginName = new QComboBox(this);
    m_loginName->setObjectName(QStringLiteral("DBLookupComboboxEh_LoginName"));
    m_loginName->setEditable(true);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("Edit_Password"));
    m_password->setEchoMode(QLineEdit::Password);
    // The limit also cuts text set from code, so a remembered password is held to 12 characters
    // too.
    m_password->setMaxLength(12);
    m_remember = new QCheckBox(QStringLiteral("记住密码"), this);
    m_remember->setObjectName(QStringLiteral("CheckBox_Password"));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lbMsg"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("帐套名称(F1)："), m_accountSets);
    form->addRow(QStringLiteral("登录名称(F2)："), m_loginName);
    form->addRow(QStringLiteral("登录密码(F3)："), m_password);
    form->addRow(QString(), m_remember);
    form->addRow(QString(), m_message);

    auto* login = new QPushButton(QStringLiteral("登录[&L]"), this);
    login->setObjectName(QStringLiteral("btLogin"));
    login->setDefault(true);
    auto* exit = new QPushButton(QStringLiteral("退出[&E]"), this);
    exit->setObjectName(QStringLiteral("btExit"));
    auto* accountSets = new QPushButton(QStringLiteral("帐套[&A]"), this);
    accountSets->setObjectName(QStringLiteral("btZT"));
    m_helpButton = new QPushButton(QStringLiteral("帮助 >>"), this);
    m_helpButton->setObjectName(QStringLiteral("btHelp"));
    auto* clear = new QPushButton(QStringLiteral("<= 清空列表"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(login);
    buttons->addWidget(exit);
    buttons->addWidget(accountSets);
    buttons->addStretch();
    buttons->addWidget(m_helpButton);

    m_help = new QFrame(this);
    m_help->setFrameShape(QFrame::StyledPanel);
    auto* helpText = new QLabel(
        QStringLiteral("第一次使用时，登录名称请填写 admin，密码由您在第一次登录时设定，请牢记。\n"
                       "登录名称：在软件[基础资料->员工资料]中设置。也可直接使用员工编码(或称工号)。"),
        m_help);
    helpText->setWordWrap(true);
    auto* helpLayout = new QVBoxLayout(m_help);
    helpLayout->addWidget(helpText);
    helpLayout->addWidget(clear, 0, Qt::AlignLeft);
    m_help->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(m_help);
    // The dialog follows its size hint, so showing or hiding the help panel changes its height
    // without a resize call.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(login, &QPushButton::clicked, this, &TFormLogin::btLoginClick);
    connect(exit, &QPushButton::clicked, this, &TFormLogin::btExitClick);
    connect(accountSets, &QPushButton::clicked, this, &TFormLogin::btAccountSetsClick);
    connect(clear, &QPushButton::clicked, this, &TFormLogin::btClearListClick);
    connect(m_helpButton, &QPushButton::clicked, this, &TFormLogin::btHelpClick);
    connect(m_accountSets, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The rules must know the new set before the password is read again below.
        m_rules.choose(index);
        m_message->clear();
        // A password filled in from memory belongs to the account set it was remembered for.
        if (m_filledLogin >= 0 && m_filledLogin < m_logins.size() &&
            m_loginName->currentText() == m_logins.at(m_filledLogin).DLMC)
            loginNameChosen(m_filledLogin);
    });
    connect(m_loginName, &QComboBox::activated, this, &TFormLogin::loginNameChosen);
    // textEdited comes only from typing, not from setText, so a password filled in by
    // loginNameChosen keeps its mark until the operator edits it.
    connect(m_password, &QLineEdit::textEdited, this, [this] { m_filledLogin = -1; });
    for (QWidget* w : {static_cast<QWidget*>(m_accountSets), static_cast<QWidget*>(m_loginName),
                       static_cast<QWidget*>(m_password), static_cast<QWidget*>(m_remember)})
        w->installEventFilter(this);

    ShowZT();
    fillLoginNames();
    m_loginName->setEditText(m_rules.lastLoginName());
    // Comes last, because it reads the account set and the login name filled in just above.
    focusPasswordWhenReady();
}

void TFormLogin::focusPasswordWhenReady()
{
    // With the account set and the login name filled in, the password is what is left to type.
    if (m_accountSets->currentIndex() >= 0 && !m_loginName->currentText().isEmpty())
        m_password->setFocus();
}

void TFormLogin::ShowZT()
{
    // Without the block, clearing and refilling the box would pass intermediate indexes such as -1
    // and 0 to the rules as if they were chosen.
    const QSignalBlocker block(m_accountSets);
    m_accountSets->clear();
    const int selected = m_rules.ShowZT();
    m_accountSets->addItems(m_rules.accountSetNames());
    m_accountSets->setCurrentIndex(selected);
    m_message->clear();
}

void TFormLogin::fillLoginNames()
{
    // Clearing the list clears the edit text too, so what was typed is saved here and put back at
    // the end.
    const QString typed = m_loginName->currentText();
    m_logins = m_rules.rememberedLogins();
    m_filledLogin = -1;
    const QSignalBlocker block(m_loginName);
    m_loginName->clear();
    for (const RememberedLogin& login : m_logins)
        m_loginName->addItem(login.DLMC + QStringLiteral("  ") + login.MC, login.DLMC);
    // The first item added to an empty box becomes current, so the selection is removed again.
    m_loginName->setCurrentIndex(-1);
    m_loginName->setEditText(typed);
}

void TFormLogin::loginNameChosen(int index)
{
    if (index < 0 || index >= m_logins.size())
        return;
    const RememberedLogin& login = m_logins.at(index);
    // The box would otherwise keep the whole row text: "admin  N" becomes "admin".
    m_loginName->setEditText(login.DLMC);
    m_password->clear();
    m_remember->setChecked(login.remembered);
    // Stays -1 for a login without a remembered password, so a later change of account set leaves
    // the password box alone.
    m_filledLogin = -1;
    if (login.remembered) {
        m_password->setText(m_rules.rememberedPassword(login.BM));
        m_filledLogin = index;
    }
}

void TFormLogin::btLoginClick()
{
    QString name = m_loginName->currentText().trimmed();
    // A chosen drop-down entry shows "login  name": the login name is its first word.
    const int at = m_loginName->findText(name);
    // A row whose MC is empty reads "admin  ", which the trimmed "admin" does not match; the name
    // is then already the bare login and stays as it is.
    if (at >= 0)
        name = m_loginName->itemData(at).toString();
    if (!m_rules.connected()) {
        // The label counts the seconds of the connection timeout in percent.
        const int timeout = m_rules.connectTimeoutSeconds();
        int seconds = 0;
        // The timer ticks only while events are processed, so the label moves only as far as
        // ConnectDB lets them through.
        QTimer progress;
        progress.setInterval(1000);
        connect(&progress, &QTimer::timeout, this, [&] {
            // Stops at the timeout: with 15 seconds, the sixteenth tick still passes 15.
            seconds = std::min(seconds + 1, timeout);
            m_message->setText(ConnectProgressText(seconds, timeout));
        });
        m_message->setText(ConnectProgressText(0, timeout));
        progress.start();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        accountsets::ProgressWindow indexing(this);
        const bool ok = m_rules.ConnectDB(indexing.callback());
        // Restored before the return on failure, which would otherwise leave the wait cursor on.
        QApplication::restoreOverrideCursor();
        progress.stop();
        m_message->setText(QStringLiteral("100%"));
        if (!ok)
            return;
    }
    switch (m_rules.Login(name, m_password->text(), m_remember->isChecked())) {
    case LoginRules::Outcome::Accepted:
        accept();
        break;
    case LoginRules::Outcome::ThirdWrongPassword:
    case LoginRules::Outcome::ProgramEnd:
        reject();
        break;
    // The dialog stays open for another try; the remembered logins are read again and the typed
    // name is kept.
    case LoginRules::Outcome::Refused:
        fillLoginNames();
        break;
    }
}

void TFormLogin::btExitClick()
{
    reject();
}

void TFormLogin::btAccountSetsClick()
{
    ui::runDialogIfProvided(QStringLiteral("TFormZT_Setup"), this);
    // The setup window may have changed the account sets, so the list and the selection are read
    // again whatever it answered.
    ShowZT();
    focusPasswordWhenReady();
}

void TFormLogin::btClearListClick()
{
    if (ui::ask(QStringLiteral("您确信要清空[登录名称]列表吗?"), QStringLiteral("提示："), ui::Yes | ui::No,
                ui::No, ui::Icon::Question) != ui::Yes)
        return;
    m_rules.clearRememberedLogins();
    fillLoginNames();
}

void TFormLogin::btHelpClick()
{
    // isHidden reads the panel's own flag, so the toggle does not depend on whether the dialog
    // itself is on screen.
    const bool show = m_help->isHidden();
    const int before = height();
    m_help->setVisible(show);
    m_helpButton->setText(show ? QStringLiteral("帮助 <<") : QStringLiteral("帮助 >>"));
    // The dialog grows downwards by the panel; moving it up by half keeps it centred, so the
    // panel does not end below a small screen.
    layout()->activate();
    // A panel that takes the height from 260 to 360 moves the dialog from y 300 to 250; hiding it
    // gives -100 / 2 and moves it back to 300.
    move(x(), y() - (height() - before) / 2);
}

void TFormLogin::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F1:
        m_accountSets->setFocus();
        return;
    case Qt::Key_F2:
        m_loginName->setFocus();
        return;
    case Qt::Key_F3:
        m_password->setFocus();
        return;
    default:
        // The other keys keep their dialog meaning, such as Escape, which rejects.
        QDialog::keyPressEvent(event);
    }
}

bool TFormLogin::eventFilter(QObject* watched, QEvent* event)
{
    // Enter moves to the next field; on the password it logs in.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            // The remember box is the last field, so Enter logs in from there as well.
            if (watched == m_password || watched == m_remember)
                btLoginClick();
            else
                focusNextChild();
            // The key ends here; passed on, it would also press the default login button and log
            // in a second time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace shell
