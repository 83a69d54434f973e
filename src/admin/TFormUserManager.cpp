/*
 * Offers two tabs, one that creates a database login and one that changes a login's password. Both
 * constructors lead to build, which creates the LoginManager on the given connection and then the
 * tabs; the buttons pass the field texts to that manager, and its result is returned.
 */
#include "admin/TFormUserManager.h"

#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "platform/db/Error.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace admin {

namespace {

// The length limit applies to typed and pasted text alike, so a login or password longer than
// LoginManager::MaxLength can't be entered here. Password fields mask what is typed.
QLineEdit* field(QWidget* page, QFormLayout* form, const QString& label, bool password)
{
    auto* edit = new QLineEdit(page);
    edit->setMaxLength(LoginManager::MaxLength);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    form->addRow(label, edit);
    return edit;
}

}  // namespace

TFormUserManager::TFormUserManager(QWidget* owner, const QVariantMap&) : QDialog(owner)
{
    // Needs a current data module, since the pointer is used directly; the other constructor works
    // without one.
    build(dm::TFormDM::current()->MainConnection);
}

TFormUserManager::TFormUserManager(QWidget* owner, db::Database& connection) : QDialog(owner)
{
    build(connection);
}

void TFormUserManager::build(db::Database& connection)
{
    setObjectName(QStringLiteral("TFormUserManager"));
    setWindowTitle(QStringLiteral("SQLServer数据库登录用户维护"));
    m_logins = std::make_unique<LoginManager>(connection);
    // Runs before any control is made and outside the try below, so an exception from it leaves
    // the constructor and no dialog appears.
    m_logins->adoptLogins();
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(
        QStringLiteral("建议不要用\"SA\"登录帐套数据库，请为帐套新建登录用户；用户名中含有"
                       "\"MD5\"时，程序将对其密码加密后再登录数据库。"),
        this);
    note->setWordWrap(true);
    layout->addWidget(note);
    m_pages = new QTabWidget(this);
    layout->addWidget(m_pages, 1);

    // Builds one tab: the fields callback runs at once and stores its line edits in the members,
    // while run is kept for later clicks. Tabs appear in the order of the calls.
    const auto page = [this](const QString& title, const QString& action,
                             const std::function<void(QWidget*, QFormLayout*)>& fields,
                             const std::function<void()>& run) {
        auto* widget = new QWidget(m_pages);
        auto* pageLayout = new QVBoxLayout(widget);
        auto* form = new QFormLayout;
        fields(widget, form);
        pageLayout->addLayout(form);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* go = new QPushButton(action, widget);
        auto* exit = new QPushButton(QStringLiteral("退出[&E]"), widget);
        buttons->addWidget(go);
        buttons->addWidget(exit);
        pageLayout->addLayout(buttons);
        // The connection keeps its own copy of run, so the click still works after this lambda's
        // reference parameter is gone.
        connect(go, &QPushButton::clicked, this, run);
        connect(exit, &QPushButton::clicked, this, &QDialog::reject);
        m_pages->addTab(widget, title);
    };
    page(
        QStringLiteral("新建用户"), QStringLiteral("新建[&N]"),
        [this](QWidget* w, QFormLayout* form) {
            m_newName = field(w, form, QStringLiteral("用户名"), false);
            m_newPassword = field(w, form, QStringLiteral("密  码"), true);
            m_newRepeat = field(w, form, QStringLiteral("验证密码"), true);
        },
        [this] { BitBtn11Click(); });
    page(
        QStringLiteral("修改密码"), QStringLiteral("修改[&M]"),
        [this](QWidget* w, QFormLayout* form) {
            m_changeName = field(w, form, QStringLiteral("用户名"), false);
            m_oldPassword = field(w, form, QStringLiteral("原密码"), true);
            m_changePassword = field(w, form, QStringLiteral("新密码"), true);
            m_changeRepeat = field(w, form, QStringLiteral("验证密码"), true);
        },
        [this] { BitBtn21Click(); });
    try {
        // A failure to set up the keys for this window is swallowed, and the dialog opens all the
        // same.
        new dm::WindowKeys(*this, connection, QStringLiteral("TFormUserManager"), {});
    } catch (const db::Error&) {
        // Without the hot-key table Enter still reaches the buttons.
    }
    resize(460, 300);
}

bool TFormUserManager::BitBtn11Click()
{
    // The texts go over exactly as typed, without trimming, and the fields keep their content
    // afterwards. Both entries of the password are passed along, so comparing them is left to the
    // manager.
    return m_logins->createLogin(m_newName->text(), m_newPassword->text(), m_newRepeat->text());
}

bool TFormUserManager::BitBtn21Click()
{
    return m_logins->changePassword(m_changeName->text(), m_oldPassword->text(),
                                    m_changePassword->text(), m_changeRepeat->text());
}

}  // namespace admin
