/*
 * Switches the session to another account set in two steps: MainConnection is connected to the
 * chosen set, then an operator's login is checked against it. The names come from the directory
 * database, and m_chosen with m_connected tells whether the connection already serves the chosen
 * set. Login connects by itself when that flag is down, so calling ConnectDB beforehand is
 * optional. The session's account-set fields are written during the connect, before an operator is
 * accepted.
 */
#include "accountsets/ChangeZTRules.h"

#include "accountsets/AccountSetLogin.h"
#include "datamodule/TFormDM.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"

#include <QDir>

namespace accountsets {

ChangeZTRules::ChangeZTRules(dm::TFormDM& dm, security::SecretStore* secrets) : m_dm(dm)
{
    if (!dm.ZTConnection.isOpen())
        dm.ZTConnection.open(db::ConnectionSettings::sqliteFile(
            QDir(dm.session().ProgramFolder).filePath(QStringLiteral("data/zt.db"))));
    m_directory = std::make_unique<AccountSetDirectory>(dm.ZTConnection, secrets);
}

ChangeZTRules::~ChangeZTRules() = default;

int ChangeZTRules::ShowZT()
{
    m_connected = false;
    m_names.clear();
    m_chosen.clear();
    try {
        // When several rows carry Default 1, the last one wins. Without any, m_chosen stays empty
        // and ConnectDB refuses silently until choose() is called.
        int selected = -1;
        for (const AccountSetRow& row : m_directory->rowsByDate()) {
            if (row.Default == 1)
                selected = int(m_names.size());
            m_names << row.MC;
        }
        if (selected >= 0)
            m_chosen = m_names.at(selected);
        return selected;
    } catch (const db::Error& e) {
        ui::warn(QStringLiteral("读取帐套配置信息失败！原因：") + e.text());
        return -1;
    }
}

void ChangeZTRules::choose(const QString& text)
{
    // Choosing the same name again keeps the connection, so Login need not connect a second time.
    if (text != m_chosen)
        m_connected = false;
    m_chosen = text;
}

bool ChangeZTRules::ConnectDB()
{
    dm::Session& s = m_dm.session();
    if (m_chosen.isEmpty())
        return false;
    m_connected = false;
    try {
        const auto row = m_directory->find(m_chosen);
        if (!row) {
            // Another program's account-set manager deleted it after the list was read.
            ui::warn(QStringLiteral("帐套[%1]已不存在，可能已被其他用户删除，请重新选择帐套！")
                         .arg(m_chosen));
            return false;
        }
        s.AccountSetName = m_chosen;
        s.AccountSetType = row->ZTType;
        s.DatabaseType = row->kind();
        m_timeout = connectionTimeout(*row);
        m_dm.MainConnection.close();
        if (!connectAccountSet(m_dm, *row))
            return false;
        m_dm.SetCommandTimeouts();
        m_connected = true;
        return true;
    } catch (const db::Error& e) {
        ui::warn(QStringLiteral("数据库连接失败！原因：") + e.text());
        return false;
    }
}

ChangeZTRules::Outcome ChangeZTRules::Login(const QString& loginName, const QString& password)
{
    // Set before connecting, so a failed connect also counts as a try.
    m_result = LoginTried;
    if (!m_connected && !ConnectDB())
        return Outcome::Refused;
    dm::Session& s = m_dm.session();
    try {
        OperatorAccount account;
        // The wrong-password count is a member that neither ShowZT nor choose resets, so it
        // carries over to another account set.
        switch (checkTypedLogin(m_dm.MainConnection, loginName, password, false, 4,
                                m_wrongPasswords, account)) {
            case TypedLogin::Refused:
                return Outcome::Refused;
            case TypedLogin::TriesUsedUp:
                return Outcome::ProgramEnd;
            case TypedLogin::Accepted:
                break;
        }
        applyOperator(s, loginName.trimmed(), password, account);
    } catch (...) {
        // A lost connection or a damaged account set refuses the switch; the next try connects
        // again.
        m_connected = false;
        ui::showException(std::current_exception(), QStringLiteral("帐套切换"));
        return Outcome::Refused;
    }
    int position = 0;
    while (position < m_names.size() &&
           m_names.at(position).compare(m_chosen, Qt::CaseInsensitive) != 0)
        ++position;
    // One-based list position followed by the number of the database type: the third name with
    // type 1 gives "31".
    s.StationCode = QString::number(position + 1) + QString::number(int(s.DatabaseType));
    m_result = Switched;
    return Outcome::Switched;
}

}  // namespace accountsets
