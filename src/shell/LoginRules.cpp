/*
 * Does the work behind the login dialog: it lists the account sets, connects to the chosen one,
 * checks the operator and remembers the login. ShowZT() fills the list and choose() moves the
 * selection. Login() then connects if that has not happened yet and hands over to checkOperator(),
 * which fills the session, stores the login and loads the settings. The session of the data module
 * carries the results between these steps, while m_connected tells whether MainConnection still
 * belongs to the chosen entry. Remembered logins are split: names and flags are in GG_DL,
 * passwords in the secret store.
 */
#include "shell/LoginRules.h"

#include "accountsets/AccountSetCreation.h"
#include "accountsets/AccountSetLogin.h"
#include "datamodule/TFormDM.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"
#include "platform/security/SecretStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

namespace shell {

namespace {

// Remembered login passwords live in one group of the secret store, keyed by account set and
// operator: the same operator code in two account sets is two operators.
const QString rememberedGroup = QStringLiteral("remembered-logins");

// A JSON array keeps the border between the two parts: "a" with "bc" gives ["a","bc"] and "ab"
// with "c" gives ["ab","c"], where plain joining would give "abc" for both.
QString rememberedKey(const QString& accountSet, const QString& operatorCode)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray{accountSet, operatorCode}).toJson(QJsonDocument::Compact));
}

// Earlier programs kept one password per operator code, whatever the account set.
QString olderSecretGroup(const QString& operatorCode)
{
    return QStringLiteral("login:") + operatorCode;
}

}  // namespace

LoginRules::LoginRules(dm::TFormDM& dm, security::SecretStore& secrets)
    : m_dm(dm), m_secrets(secrets)
{
    // The directory has to be open before anything else here, because m_directory and the GG_DL
    // query below both work on ZTConnection.
    dm.ZTConnection.open(db::ConnectionSettings::sqliteFile(
        QDir(dm.session().ProgramFolder).filePath(QStringLiteral("data/zt.db"))));
    m_directory = std::make_unique<accountsets::AccountSetDirectory>(dm.ZTConnection, &secrets);
    dm.ReadHostInfo();

    // A directory without remembered logins starts with the administrator's.
    if (dm.ZTConnection.scalar(QStringLiteral("select count(*) from GG_DL")).toInt() == 0)
        dm.ZTConnection.exec(
            QStringLiteral("insert into GG_DL(BM,MC,DLMC,MM,JZMM) values(?,?,?,'','F')"),
            {QStringLiteral("000"), QStringLiteral("管理员"), QStringLiteral("admin")});
}

LoginRules::~LoginRules() = default;

// Despite the const, this also stores the edition text in the session's EditionName. SoftType 1
// reads VerType1 and any other value reads VerType2; without an ini file the default text is used.
QString LoginRules::caption(const QString& suffix) const
{
    dm::Session& s = m_dm.session();
    const ini::IniFile* ini = m_dm.DefaultIni();
    const QString key = s.SoftType == 1 ? QStringLiteral("VerType1") : QStringLiteral("VerType2");
    s.EditionName = ini ? ini->ReadString(QStringLiteral("Public"), key, QStringLiteral("标准版"))
                        : QStringLiteral("标准版");
    const QString title = s.ProgramName + QLatin1Char('[') + s.EditionName + QLatin1Char(']');
    return title + suffix + QLatin1Char(' ') + QString::fromLatin1(dm::ProgramVersion);
}

int LoginRules::ShowZT()
{
    // Everything is reset before the read, so a failure leaves no names, no choice and m_listRead
    // false. ConnectDB() uses that flag to tell an unreadable list from an empty one.
    m_connected = false;
    m_names.clear();
    m_chosen = -1;
    m_listRead = false;
    try {
        m_directory->ensureZTTypeColumn();
        int selected = -1;
        const QList<accountsets::AccountSetRow> rows = m_directory->rowsByDate();
        for (const accountsets::AccountSetRow& row : rows) {
            // The size before the append is the position of this row. When several rows are marked
            // as default the last one wins: marks on rows 0 and 2 answer 2.
            if (row.Default == 1)
                selected = int(m_names.size());
            m_names << row.MC;
        }
        m_chosen = selected;
        m_listRead = true;
        return selected;
    } catch (const db::Error& e) {
        ui::warn(QStringLiteral("读取帐套配置信息失败！原因：") + e.text());
        return -1;
    }
}

void LoginRules::choose(int index)
{
    // Choosing the same entry again keeps the connection. The index is stored unchecked, so each
    // method that uses m_chosen tests its range first.
    if (index != m_chosen)
        m_connected = false;
    m_chosen = index;
}

int LoginRules::connectTimeoutSeconds() const
{
    if (m_chosen < 0 || m_chosen >= m_names.size())
        return 15;
    const auto row = m_directory->find(m_names.at(m_chosen));
    return row ? accountsets::connectionTimeout(*row) : 15;
}

// Connects in a fixed order: look the row up again, put its type into the session, close the old
// connection, open the new one, then set timeouts and add indexes. m_connected is cleared before
// the attempt and set only at the very end, so a failure at any step makes the next Login()
// connect again.
bool LoginRules::ConnectDB(const accountsets::Progress& progress)
{
    if (m_chosen < 0 || m_chosen >= m_names.size()) {
        // Else 登录 would do nothing: a home folder without account sets, an unreadable list.
        ui::warn(!m_listRead        ? QStringLiteral("读取帐套配置信息失败，不能登录！")
                 : m_names.isEmpty() ? QStringLiteral("还没有帐套！请点击[帐套]按钮新建帐套。")
                                     : QStringLiteral("[帐套名称]还没有选择呢！"));
        return false;
    }
    dm::Session& s = m_dm.session();
    // remember() later builds the key of the stored password from this name, so it must be the
    // same text that rememberedPassword() takes from the list.
    s.AccountSetName = m_names.at(m_chosen);
    m_connected = false;
    try {
        const auto row = m_directory->find(s.AccountSetName);
        if (!row) {
            // Another program's account-set manager deleted it after the list was read.
            ui::warn(QStringLiteral("帐套[%1]已不存在，可能已被其他用户删除，请重新选择帐套！")
                         .arg(s.AccountSetName));
            return false;
        }
        s.AccountSetType = row->ZTType;
        s.DatabaseType = row->kind();
        m_dm.MainConnection.close();
        if (!accountsets::connectAccountSet(m_dm, *row))
            return false;
        m_dm.SetCommandTimeouts();
        // Account sets made by an older program get the indexes added since.
        accountsets::AddLaterIndexes(m_dm.MainConnection, progress);
        m_connected = true;
        return true;
    } catch (const db::Error& e) {
        ui::warn(QStringLiteral("数据库连接失败！原因：") + e.text());
        return false;
    }
}

LoginRules::Outcome LoginRules::Login(const QString& loginName, const QString& password,
                                      bool rememberPassword)
{
    // After a wrong password the connection is kept, so the next try goes straight to the operator
    // check.
    if (!m_connected && !ConnectDB())
        return Outcome::Refused;
    try {
        return checkOperator(loginName, password, rememberPassword);
    } catch (...) {
        // A lost connection or a damaged account set: told, and the next try connects again.
        m_connected = false;
        ui::showException(std::current_exception(), QStringLiteral("登录"));
        return Outcome::Refused;
    }
}

LoginRules::Outcome LoginRules::checkOperator(const QString& loginName, const QString& password,
                                              bool rememberPassword)
{
    // A lost connection can already show here; the exception goes up to Login(), which clears
    // m_connected.
    m_dm.ReadServerDate();

    dm::Session& s = m_dm.session();
    accountsets::OperatorAccount account;
    // The count of wrong passwords is a member with a limit of 3, so it runs on over several calls
    // of Login(). Nothing in this class sets it back, not even the choice of another account set.
    switch (accountsets::checkTypedLogin(m_dm.MainConnection, loginName, password, true, 3,
                                         m_wrongPasswords, account)) {
        case accountsets::TypedLogin::Refused:
            return Outcome::Refused;
        case accountsets::TypedLogin::TriesUsedUp:
            return Outcome::ThirdWrongPassword;
        case accountsets::TypedLogin::Accepted:
            break;
    }
    const QString name = loginName.trimmed();
    // Must come before remember(), which takes the operator's code and name from the session.
    accountsets::applyOperator(s, name, password, account);
    // A refusal while saving is shown as a hint and leaves the connection usable; other exceptions
    // pass on to Login().
    try {
        remember(name, password, rememberPassword);
    } catch (const db::Refusal& refusal) {
        ui::warn(refusal.text(), QStringLiteral("提示"));
        return Outcome::Refused;
    }

    // Two numbers written one after the other, not added: database type 1 and list position 2 give
    // "12".
    s.StationCode = QString::number(int(s.DatabaseType)) + QString::number(m_chosen);
    if (ini::IniFile* ini = m_dm.DefaultIni()) {
        try {
            ini->WriteString(QStringLiteral("Public"), QStringLiteral("LoginName"),
                             s.OperatorLoginName);
        } catch (const ini::WriteError&) {
            // A login name that cannot be remembered is typed again next time.
        }
    }
    m_dm.LoadSystemSettings();
    // Can be tested only after the settings are loaded. The data module is closed before the
    // answer, so the caller must not go on using its connections.
    if (m_dm.programEndRequested()) {
        m_dm.CloseDataModule();
        return Outcome::ProgramEnd;
    }
    return Outcome::Accepted;
}

void LoginRules::remember(const QString& loginName, const QString& password, bool rememberPassword)
{
    const dm::Session& s = m_dm.session();
    db::Database& zt = m_dm.ZTConnection;
    // Each operator code has one row in GG_DL: the update is tried first and the insert follows
    // only when it touched no row. Both write an empty MM, which also wipes a password an earlier
    // program left there.
    const QString flag = rememberPassword ? QStringLiteral("T") : QStringLiteral("F");
    // The password itself is kept in the user's secret store, never in the shared directory.
    if (zt.execute(QStringLiteral("update GG_DL set MC=?,DLMC=?,MM='',JZMM=? where BM=?"),
                   {s.OperatorName, loginName, flag, s.OperatorCode},
                   QStringLiteral("保存登录名称")) == 0)
        zt.exec(QStringLiteral("insert into GG_DL(BM,MC,DLMC,MM,JZMM) values(?,?,?,'',?)"),
                {s.OperatorCode, s.OperatorName, loginName, flag}, QStringLiteral("保存登录名称"));
    try {
        // The older entry goes in any case, whether or not the password is to be remembered, so it
        // cannot outlive the user's choice.
        m_secrets.removeGroup(olderSecretGroup(s.OperatorCode));
        m_secrets.write(rememberedGroup, rememberedKey(s.AccountSetName, s.OperatorCode),
                        rememberPassword ? password : QString());
    } catch (const std::runtime_error&) {
        // A password that cannot be remembered is typed again next time.
    }
}

QList<RememberedLogin> LoginRules::rememberedLogins()
{
    QList<RememberedLogin> logins;
    QSqlQuery q =
        m_dm.ZTConnection.exec(QStringLiteral("select BM,MC,DLMC,JZMM from GG_DL order by BM"));
    // Any JZMM other than "T", a null included, counts as not remembered.
    while (q.next())
        logins << RememberedLogin{q.value(0).toString(), q.value(1).toString(),
                                  q.value(2).toString(),
                                  q.value(3).toString() == QLatin1String("T")};
    return logins;
}

QString LoginRules::rememberedPassword(const QString& operatorCode) const
{
    if (m_chosen < 0 || m_chosen >= m_names.size())
        return {};
    // Uses the name from the list and not the session's AccountSetName, which ConnectDB() sets
    // later than a dialog may ask for the password.
    return m_secrets.read(rememberedGroup, rememberedKey(m_names.at(m_chosen), operatorCode));
}

void LoginRules::clearRememberedLogins()
{
    // The codes are read before the delete, because the older secret groups are named after them
    // and could not be found afterwards.
    QSqlQuery q = m_dm.ZTConnection.exec(QStringLiteral("select BM from GG_DL"));
    QStringList codes;
    while (q.next())
        codes << q.value(0).toString();
    m_dm.ZTConnection.exec(QStringLiteral("delete from GG_DL"));
    m_secrets.removeGroup(rememberedGroup);
    for (const QString& code : codes)
        m_secrets.removeGroup(olderSecretGroup(code));
}

QString LoginRules::lastLoginName() const
{
    const ini::IniFile* ini = m_dm.DefaultIni();
    return ini ? ini->ReadString(QStringLiteral("Public"), QStringLiteral("LoginName"),
                                 QStringLiteral("admin"))
               : QStringLiteral("admin");
}

}  // namespace shell
