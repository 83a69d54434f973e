#include "shell/LoginRules.h"

#include "accountsets/AccountSetCreation.h"
#include "accountsets/ServerAddressConfig.h"
#include "datamodule/TFormDM.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"
#include "platform/security/PasswordHash.h"
#include "platform/security/SecretStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

namespace shell {

namespace {

int timeoutOf(const accountsets::AccountSetRow& row)
{
    return row.TimeOut < 1 ? 15 : row.TimeOut;
}

const QString chooseHint = QStringLiteral(
    "请在当前窗口中点击[帐套]按钮，在弹出的[帐套管理]窗口中选中当前帐套，然后点击[浏览]按钮选择。");

// Remembered login passwords live in one group of the secret store, keyed by account set and
// operator: the same operator code in two account sets is two operators.
const QString rememberedGroup = QStringLiteral("remembered-logins");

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

// A refusal of the operator check; the dialog shows it and stays open.
struct LoginRefusal {
    QString text;
};

}  // namespace

LoginRules::LoginRules(dm::TFormDM& dm, security::SecretStore& secrets)
    : m_dm(dm), m_secrets(secrets)
{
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
    m_connected = false;
    m_names.clear();
    m_chosen = -1;
    try {
        m_directory->ensureZTTypeColumn();
        int selected = -1;
        const QList<accountsets::AccountSetRow> rows = m_directory->rowsByDate();
        for (const accountsets::AccountSetRow& row : rows) {
            if (row.Default == 1)
                selected = int(m_names.size());
            m_names << row.MC;
        }
        m_chosen = selected;
        return selected;
    } catch (const db::Error& e) {
        ui::warn(QStringLiteral("读取帐套配置信息失败！原因：") + e.text());
        return -1;
    }
}

void LoginRules::choose(int index)
{
    if (index != m_chosen)
        m_connected = false;
    m_chosen = index;
}

QString ConnectProgressText(int secondsPassed, int timeoutSeconds)
{
    if (timeoutSeconds <= 0 || secondsPassed >= timeoutSeconds)
        return QStringLiteral("100%");
    return QString::number(std::max(0, secondsPassed) * 100 / timeoutSeconds) + u'%';
}

int LoginRules::connectTimeoutSeconds() const
{
    if (m_chosen < 0 || m_chosen >= m_names.size())
        return 15;
    const auto row = m_directory->find(m_names.at(m_chosen));
    return row ? timeoutOf(*row) : 15;
}

bool LoginRules::ConnectDB()
{
    if (m_chosen < 0 || m_chosen >= m_names.size())
        return false;
    dm::Session& s = m_dm.session();
    s.AccountSetName = m_names.at(m_chosen);
    m_connected = false;
    try {
        const auto row = m_directory->find(s.AccountSetName);
        if (!row)
            return false;
        s.AccountSetType = row->ZTType;
        s.DatabaseType = row->kind();
        m_dm.MainConnection.close();
        const bool ok = row->DBType == 0 ? connectSQLite(*row) : connectPostgres(*row);
        if (!ok)
            return false;
        m_dm.SetCommandTimeouts();
        // Account sets made before the filters had their search indexes get them once.
        accountsets::CreateSearchIndexes(m_dm.MainConnection);
        m_connected = true;
        return true;
    } catch (const db::Error& e) {
        ui::warn(QStringLiteral("数据库连接失败！原因：") + e.text());
        return false;
    }
}

bool LoginRules::connectSQLite(const accountsets::AccountSetRow& row)
{
    dm::Session& s = m_dm.session();
    s.DatabaseName = row.DBName1;
    if (row.DBName1.trimmed().isEmpty()) {
        ui::warn(QStringLiteral("当前所选帐套没有配置数据库文件！\r\r") + chooseHint);
        return false;
    }
    const QString path = accountsets::AccountSetDirectory::sqliteFilePath(row, s.ProgramFolder);
    if (!QFileInfo::exists(path)) {
        ui::warn(QStringLiteral("当前所选帐套配置的数据库文件[") + path +
                 QStringLiteral("]不存在！\r\r") + chooseHint);
        return false;
    }
    m_dm.MainConnection.open(db::ConnectionSettings::sqliteFile(path));
    return true;
}

bool LoginRules::connectPostgres(const accountsets::AccountSetRow& row)
{
    dm::Session& s = m_dm.session();
    s.DatabaseName = row.DBName2;
    QString server = row.ServerName;
    // A socket folder is not a host name: it is neither looked up nor changed in letter case.
    if (!server.trimmed().startsWith(QLatin1Char('/')) &&
        ResolveServerAddress(server, accountsets::loadServerAddressSettings(m_dm.DefaultIni())) !=
            0)
        return false;
    db::ConnectionSettings settings;
    settings.kind = db::DatabaseKind::PostgreSQL;
    settings.host = accountsets::AccountSetDirectory::serverHost(server);
    settings.port = accountsets::AccountSetDirectory::serverPort(server);
    // Account-set databases are created with unquoted names, which the server folds to lower case.
    settings.database = row.DBName2.toLower();
    settings.user = row.UserID;
    settings.password =
        row.UserID.isEmpty() ? QString() : accountsets::AccountSetDirectory::serverPassword(row);
    settings.connectTimeoutSeconds = timeoutOf(row);
    m_dm.MainConnection.open(settings);
    return true;
}

LoginRules::Outcome LoginRules::Login(const QString& loginName, const QString& password,
                                      bool rememberPassword)
{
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
    m_dm.ReadServerDate();

    const QString name = loginName.trimmed();
    if (name.isEmpty()) {
        ui::warn(QStringLiteral("[登录名称]还没有填写呢!"), QStringLiteral("提示"));
        return Outcome::Refused;
    }

    dm::Session& s = m_dm.session();
    db::Database& db = m_dm.MainConnection;
    const bool administrator = name.compare(QStringLiteral("admin"), Qt::CaseInsensitive) == 0;
    try {
        // Without its one parameter row an account set is unfinished: nobody may log in, and the
        // administrator's first password would be stored nowhere.
        const int parameterRows = db.scalar(QStringLiteral("select count(*) from GG_XTBL"), {},
                                            QStringLiteral("读取系统参数"))
                                      .toInt();
        if (parameterRows != 1)
            throw LoginRefusal{
                parameterRows == 0
                    ? QStringLiteral(
                          "当前帐套没有系统参数(GG_XTBL)，帐套可能没有建立完成，不能登录！"
                          "\r\r请在[帐套管理]中重新建立该帐套。")
                    : QStringLiteral("当前帐套的系统参数(GG_XTBL)有%1行，应只有一行，不能登录！")
                          .arg(parameterRows)};

        QString code = QStringLiteral("000");
        QString operatorName = QStringLiteral("管理员");
        QString rights[4];
        QString warehouse;
        QString stored;
        if (!administrator) {
            QSqlQuery q = db.exec(QStringLiteral("select * from BM_YG where DLMC=? or BM=?"),
                                  {name, name}, QStringLiteral("读取员工"));
            if (!q.next())
                throw LoginRefusal{QStringLiteral("[登录名称]不存在,请重新填写!")};
            operatorName = q.value(QStringLiteral("MC")).toString();
            if (q.value(QStringLiteral("QY_FLAG")).toString() != QLatin1String("T"))
                throw LoginRefusal{QStringLiteral("员工[") + operatorName +
                                   QStringLiteral("]已停止使用!")};
            code = q.value(QStringLiteral("BM")).toString();
            rights[0] = q.value(QStringLiteral("QX_CD")).toString();
            rights[1] = q.value(QStringLiteral("QX_DJ")).toString();
            rights[2] = q.value(QStringLiteral("QX_CK")).toString();
            rights[3] = q.value(QStringLiteral("QX_QT")).toString();
            warehouse = q.value(QStringLiteral("MRCK")).toString();
            stored = q.value(QStringLiteral("MM")).toString();
        } else {
            stored = db.scalar(QStringLiteral("select AdminPassword from GG_XTBL"), {},
                               QStringLiteral("读取管理员密码"))
                         .toString();
        }

        if (administrator && stored.isEmpty() && !password.isEmpty()) {
            // The first administrator login of a new account set sets the password; a program
            // that set it meanwhile makes the update touch no row, which refuses this login.
            const QString hash = security::hashPassword(password);
            db::Transaction transaction(db);
            db.execExpectingOne(QStringLiteral("update GG_XTBL set AdminPassword=? where "
                                               "AdminPassword is null or AdminPassword=''"),
                                {hash}, QStringLiteral("保存管理员密码"));
            transaction.commit();
        } else if (stored.isEmpty() ? !password.isEmpty() || administrator
                                    : !security::verifyPassword(password, stored)) {
            if (++m_wrongPasswords >= 3)
                return Outcome::ThirdWrongPassword;
            ui::warn(QStringLiteral("[登录密码]不正确,请重新填写!"), QStringLiteral("提示"));
            return Outcome::Refused;
        } else if (security::needsRehash(stored)) {
            // A password of an older account set (plain text or PBKDF2) gets today's hash; a
            // password changed meanwhile is left as it is.
            const QString hash = security::hashPassword(password);
            if (administrator)
                db.execute(
                    QStringLiteral("update GG_XTBL set AdminPassword=? where AdminPassword=?"),
                    {hash, stored}, QStringLiteral("更新管理员密码"));
            else
                db.execute(QStringLiteral("update BM_YG set MM=? where BM=? and MM=?"),
                           {hash, code, stored}, QStringLiteral("更新员工密码"));
        }

        s.OperatorLoginName = name;
        s.LoginPassword = password;
        s.OperatorCode = code;
        s.OperatorName = operatorName;
        s.MenuRights = rights[0];
        s.DocumentRights = rights[1];
        s.WarehouseRights = rights[2];
        s.OtherRights = rights[3];
        s.DefaultWarehouse = warehouse;
        remember(name, password, rememberPassword);
    } catch (const LoginRefusal& refusal) {
        ui::warn(refusal.text, QStringLiteral("提示"));
        return Outcome::Refused;
    }

    s.StationCode = QString::number(int(s.DatabaseType)) + QString::number(m_chosen);
    if (ini::IniFile* ini = m_dm.DefaultIni())
        ini->WriteString(QStringLiteral("Public"), QStringLiteral("LoginName"),
                         s.OperatorLoginName);
    m_dm.LoadSystemSettings();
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
    const QString flag = rememberPassword ? QStringLiteral("T") : QStringLiteral("F");
    // The password itself is kept in the user's secret store, never in the shared directory.
    if (zt.execute(QStringLiteral("update GG_DL set MC=?,DLMC=?,MM='',JZMM=? where BM=?"),
                   {s.OperatorName, loginName, flag, s.OperatorCode},
                   QStringLiteral("保存登录名称")) == 0)
        zt.exec(QStringLiteral("insert into GG_DL(BM,MC,DLMC,MM,JZMM) values(?,?,?,'',?)"),
                {s.OperatorCode, s.OperatorName, loginName, flag}, QStringLiteral("保存登录名称"));
    try {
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
    return m_secrets.read(rememberedGroup, rememberedKey(m_names.at(m_chosen), operatorCode));
}

void LoginRules::clearRememberedLogins()
{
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
