/*
 * Edits four connection settings that are read from and written to an INI file together with a
 * secret store. The constructor builds the boxes and fills them from readHeadOfficeServer; saving
 * sends all four through writeHeadOfficeServer in one call. The INI file is held by reference and
 * must outlive the dialog. Failures are shown as messages and leave the dialog open.
 */
#include "accountsets/TFormZT_JK_Database.h"

#include "accountsets/HeadOfficeServer.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/EnterKey.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace accountsets {

TFormZT_JK_Database::TFormZT_JK_Database(ini::IniFile& defaultIni, const QString& secretsFile,
                                         QWidget* owner)
    : QDialog(owner), m_ini(defaultIni), m_secrets(secretsFile)
{
    setObjectName(QStringLiteral("TFormZT_JK_Database"));
    setWindowTitle(QStringLiteral("总店数据库服务器(SQLServer)配置"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Creates one box, puts it under this dialog's event filter and appends it to the form, so the
    // order of the calls is the order of the rows.
    const auto edit = [&](const char* name, const QString& label) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->installEventFilter(this);
        form->addRow(label, box);
        return box;
    };
    m_server = edit("edServer", QStringLiteral("服务器："));
    form->addRow(
        QString(),
        new QLabel(QStringLiteral("请输入服务器名称、IP地址或服务器地址服务的帐号"), this));
    m_user = edit("edUser", QStringLiteral("用户名："));
    m_password = edit("edPassword", QStringLiteral("密  码："));
    m_password->setEchoMode(QLineEdit::Password);
    m_database = edit("edDbname", QStringLiteral("数据库："));
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("保存[&S]"), this);
    save->setObjectName(QStringLiteral("btSave"));
    auto* exit = new QPushButton(QStringLiteral("退出[&E]"), this);
    exit->setObjectName(QStringLiteral("btExit"));
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(exit);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &TFormZT_JK_Database::btSaveClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    // Even reading is guarded against write failures. The boxes are filled only after the whole
    // read has succeeded, so a failure leaves all four empty rather than some of them.
    try {
        const HeadOfficeServer settings = readHeadOfficeServer(m_ini, m_secrets);
        m_server->setText(settings.server);
        m_user->setText(settings.user);
        m_password->setText(settings.password);
        m_database->setText(settings.database);
    } catch (const ini::WriteError&) {
        ui::showFailure(QStringLiteral("读取总店数据库配置"), ini::unwritableText(m_ini));
    } catch (const std::runtime_error&) {
        ui::showFailure(QStringLiteral("读取总店数据库配置"), QStringLiteral("密码文件无法写入"));
    }
}

void TFormZT_JK_Database::btSaveClick()
{
    try {
        writeHeadOfficeServer(
            m_ini, m_secrets,
            {m_server->text(), m_user->text(), m_password->text(), m_database->text()});
    } catch (const ini::WriteError&) {
        ui::showFailure(QStringLiteral("保存"), ini::unwritableText(m_ini));
        // Returning here keeps the success message from following a failure; the typed values stay
        // in the boxes for another try.
        return;
    } catch (const std::runtime_error&) {
        ui::showFailure(QStringLiteral("保存"), QStringLiteral("密码文件无法写入"));
        return;
    }
    ui::inform(QStringLiteral("保存成功！"));
}

// Plain Enter in a box moves to the next field. Returning true consumes the key, so it does not
// reach the dialog and press a default button.
bool TFormZT_JK_Database::eventFilter(QObject* watched, QEvent* event)
{
    if (ui::isPlainEnter(event)) {
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace accountsets
