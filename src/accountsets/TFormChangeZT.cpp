/*
 * Dialog that connects to a chosen account set and logs in there. The widgets only collect input
 * and show progress; choosing, connecting and logging in are done by m_rules, whose outcome
 * decides whether the dialog closes and with which code. The list is filled from m_rules and a
 * change of its text goes back there, so both must agree on the selected set before a login.
 */
#include "accountsets/TFormChangeZT.h"

#include "accountsets/AccountSetLogin.h"

#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "platform/prompts/DialogRunner.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace accountsets {

namespace {

// Throws rather than returning null, because the delegating constructor needs a reference.
dm::TFormDM& currentModule()
{
    dm::TFormDM* module = dm::TFormDM::current();
    if (!module)
        throw std::logic_error("the account-set switch needs the data module");
    return *module;
}

}  // namespace

TFormChangeZT::TFormChangeZT(QWidget* owner) : TFormChangeZT(currentModule(), owner) {}

// m_rules receives the address of m_secrets, so m_secrets must stay declared before it in the
// class. The module is kept by reference and has to outlive the dialog.
TFormChangeZT::TFormChangeZT(dm::TFormDM& dm, QWidget* owner)
    : QDialog(owner)
    , m_dm(dm)
    , m_secrets(QDir(dm.session().ProgramFolder).filePath(QStringLiteral("secrets.json")))
    , m_rules(dm, &m_secrets)
{
    setObjectName(QStringLiteral("TFormChangeZT"));
    setWindowTitle(QStringLiteral("帐套切换(断网重连)"));
    build();
    // The fields start with the current session's login, so reconnecting to the same set needs no
    // typing.
    m_login->setText(dm.session().OperatorLoginName);
    m_password->setText(dm.session().LoginPassword);
    ShowZT();
}

TFormChangeZT::~TFormChangeZT() = default;

void TFormChangeZT::build()
{
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("ComboBox_ZT"));
    m_login = new QLineEdit(this);
    m_login->setObjectName(QStringLiteral("Edit_DLMC"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("Edit_MM"));
    m_password->setEchoMode(QLineEdit::Password);
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("Label_Progress"));
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("帐套名称："), m_list);
    form->addRow(QStringLiteral("登录名称："), m_login);
    form->addRow(QStringLiteral("登录密码："), m_password);
    form->addRow(QString(), m_progress);

    auto* login = new QPushButton(QStringLiteral("登录[&L]"), this);
    login->setObjectName(QStringLiteral("btLogin"));
    auto* account = new QPushButton(QStringLiteral("帐套[&A]"), this);
    account->setObjectName(QStringLiteral("btAccount"));
    auto* exit = new QPushButton(QStringLiteral("退出[&E]"), this);
    exit->setObjectName(QStringLiteral("btExit"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {login, account, exit}) {
        // A QDialog would otherwise let Enter press a button, while here Enter moves the focus,
        // see keyPressEvent.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Progress text belongs to the set chosen before, so it is cleared with each change.
    connect(m_list, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        m_rules.choose(text);
        m_progress->clear();
    });
    connect(m_timer, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(login, &QPushButton::clicked, this, [this] { btLoginClick(); });
    connect(account, &QPushButton::clicked, this, [this] { btAccountClick(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormChangeZT::ShowZT()
{
    // clear() and addItems() change the current text and would call choose() with passing values
    // while the list is rebuilt.
    const QSignalBlocker blocker(m_list);
    // Called before the names are read, as it returns the index to select among them.
    const int selected = m_rules.ShowZT();
    m_list->clear();
    m_list->addItems(m_rules.accountSetNames());
    m_list->setCurrentIndex(selected);
    m_progress->clear();
}

// A timer tick adds one second until the limit and then stays there: with a timeout of 15 the
// count stops at 15. The direct call ends the count at once, stopping the timer and showing the
// full value.
void TFormChangeZT::Timer1Timer(bool direct)
{
    const int timeout = m_rules.timeoutSeconds();
    if (direct) {
        m_timer->stop();
        m_ticks = timeout;
    } else if (m_ticks < timeout) {
        ++m_ticks;
    }
    m_progress->setText(ConnectProgressText(m_ticks, timeout));
}

void TFormChangeZT::btLoginClick()
{
    // An existing connection is kept, so a second try after a refused login goes straight to
    // Login.
    if (!m_rules.connected()) {
        m_ticks = 0;
        // Ticks arrive only while events are processed, so the label moves during ConnectDB only
        // if that lets them through; the direct call afterwards brings it to its end in either
        // case.
        m_timer->start();
        m_rules.ConnectDB();
        Timer1Timer(true);
    }
    switch (m_rules.Login(m_login->text(), m_password->text())) {
        case ChangeZTRules::Outcome::Switched:
            done(ChangeZTRules::Switched);
            break;
        case ChangeZTRules::Outcome::ProgramEnd:
            // The opener ends the program on this result.
            done(ChangeZTRules::LoginTried);
            break;
        // The dialog stays open with its fields as they are, for another try.
        case ChangeZTRules::Outcome::Refused:
            break;
    }
}

void TFormChangeZT::btAccountClick()
{
    // The list is filled again afterwards because the setup dialog may have changed the account
    // sets.
    ui::runDialogIfProvided(QStringLiteral("TFormZT_Setup"), this);
    ShowZT();
}

void TFormChangeZT::keyPressEvent(QKeyEvent* event)
{
    // No hot keys here: the connection they are read from may be the one that was lost.
    int key = event->key();
    // Enter on the numeric keypad carries KeypadModifier, so it is let through as well. A key of 0
    // afterwards means it was used up, and QDialog must not see it.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier)
        dm::MoveFocusOnEnter(*this, focusWidget(), key, 0);
    if (key == 0)
        return;
    QDialog::keyPressEvent(event);
}

void TFormChangeZT::reject()
{
    // Escape, the exit button and the window's close button all arrive here, so each ends with the
    // code m_rules holds.
    done(m_rules.result());
}

}  // namespace accountsets
