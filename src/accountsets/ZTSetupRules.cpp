/*
 * Checks the database fields of an account-set row, then connects to, creates, compacts or cleans
 * the SQLite file or PostgreSQL database they name, with messages and questions to the user on the
 * way. btCreateClick picks the creating and connecting pair by DBType; the creating methods refuse
 * a database belonging to another set, ask before replacing one, and leave the building to helpers
 * fed by content(). The work shares MainConnection, so it is closed before it is pointed elsewhere
 * and, after a successful creation, is left open on the new database. The directory itself is read
 * over the separate ZTConnection.
 */
#include "accountsets/ZTSetupRules.h"

#include "accountsets/AccountSetCreation.h"
#include "accountsets/ServerAddressConfig.h"
#include "datamodule/TFormDM.h"
#include "platform/prompts/Prompter.h"
#include "platform/system/Host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace accountsets {

namespace {

const QString caption = QStringLiteral("提示：");

void tell(const QString& text)
{
    ui::warn(text, caption);
}

bool confirm(const QString& text)
{
    return ui::askYesNo(text, caption, false);
}

QString unsafeDatabaseNameText(const QString& name)
{
    return QStringLiteral("数据库名[%1]只能由字母、数字和下划线组成，且不能以数字开头！").arg(name);
}

// A socket folder is not a host name: it is neither looked up nor changed in letter case.
bool isSocketFolder(const QString& serverName)
{
    return serverName.trimmed().startsWith(QLatin1Char('/'));
}

}  // namespace

// One leading letter or underscore plus up to 62 more characters allows 63 at most. "a.b@c"
// passes, while "1abc", an empty name and one with inner spaces fail; callers trim the name first.
bool isSafeLoginName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.@-]{0,62}$"));
    return re.match(name).hasMatch();
}

bool isSafeFilePath(const QString& path)
{
    if (path.contains(QChar(0)))
        return false;
    QString normalised = path;
    // Backslashes become slashes first, so "data\..\x" is caught on every platform. Only whole
    // path parts are compared: "a..b.db" passes, and so does an absolute path.
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return !normalised.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

ZTSetupRules::ZTSetupRules(dm::TFormDM& dm, security::SecretStore* secrets)
    : m_dm(dm), m_directory(std::make_unique<AccountSetDirectory>(dm.ZTConnection, secrets))
{
}

ZTSetupRules::~ZTSetupRules() = default;

AccountSetRow ZTSetupRules::newRow() const
{
    return m_directory->newRow(QDate::currentDate(), m_dm.session().WorkDate);
}

QString ZTSetupRules::dataFolder() const
{
    return QDir::cleanPath(QDir(m_dm.session().ProgramFolder).filePath(QStringLiteral("data")));
}

// Answers 0 both when there is no ini file and when the entry is absent.
int ZTSetupRules::sizeMatrixColumns() const
{
    const ini::IniFile* ini = m_dm.DefaultIni();
    return ini ? ini->ReadInteger(QStringLiteral("Public"), QStringLiteral("CM_MAX"), 0) : 0;
}

// An empty result after a failed check means the user has been told, so callers just return. The
// text for a blank field comes from the caller because connecting and creating word it
// differently.
QString ZTSetupRules::checkedFilePath(const AccountSetRow& row, const QString& emptyMessage) const
{
    if (row.DBName1.trimmed().isEmpty()) {
        tell(emptyMessage);
        return {};
    }
    if (!isSafeFilePath(row.DBName1)) {
        tell(QStringLiteral("数据库文件[%1]不能含有“..”或空字符！").arg(row.DBName1));
        return {};
    }
    return AccountSetDirectory::sqliteFilePath(row, m_dm.session().ProgramFolder);
}

// True means the database belongs to another set and the user has been told so. `shown` is only
// the text for that message and takes no part in the comparison.
bool ZTSetupRules::databaseOfAnotherSet(const AccountSetRow& row, const QString& shown) const
{
    const auto sameFile = [&](const AccountSetRow& other) {
        const QString home = m_dm.session().ProgramFolder;
        const QFileInfo mine(AccountSetDirectory::sqliteFilePath(row, home));
        const QFileInfo theirs(AccountSetDirectory::sqliteFilePath(other, home));
        // canonicalFilePath() is empty for a file that does not exist, so the cleaned absolute
        // paths are compared then. For an existing file the canonical path resolves links, and two
        // spellings of one file match. A row with a blank file name never matches.
        return !other.DBName1.trimmed().isEmpty() &&
               (mine.canonicalFilePath().isEmpty()
                    ? QDir::cleanPath(mine.absoluteFilePath()) ==
                          QDir::cleanPath(theirs.absoluteFilePath())
                    : mine.canonicalFilePath() == theirs.canonicalFilePath());
    };
    // Unquoted PostgreSQL names are folded to lower case.
    const auto sameDatabase = [&](const AccountSetRow& other) {
        return other.DBName2.trimmed().compare(row.DBName2.trimmed(), Qt::CaseInsensitive) == 0 &&
               other.ServerName.trimmed().compare(row.ServerName.trimmed(), Qt::CaseInsensitive) ==
                   0;
    };
    for (const AccountSetRow& other : m_directory->rowsByDate()) {
        // The set's own entry, found by name in any letter case, does not count against it, which
        // lets a set recreate its own database. Rows of the other database kind are passed over
        // too.
        if (other.MC.compare(row.MC, Qt::CaseInsensitive) == 0 || other.DBType != row.DBType)
            continue;
        if (row.DBType == 0 ? sameFile(other) : sameDatabase(other)) {
            tell(QStringLiteral("数据库%1是帐套[%2]的数据库，不能为帐套[%3]重新创建！"
                                "请换一个数据库名称。")
                     .arg(shown, other.MC, row.MC));
            return true;
        }
    }
    return false;
}

// With `open` false it only checks the path and leaves MainConnection closed, as compactDatabase
// needs.
bool ZTSetupRules::ConnectAccessDB(const AccountSetRow& row, bool open)
{
    const QString path = checkedFilePath(row, QStringLiteral("[数据库]没有填写！"));
    if (path.isEmpty())
        return false;
    // SQLite by default creates a missing file on opening, so a mistyped path must stop here or it
    // could turn into an empty database.
    if (!QFileInfo::exists(path)) {
        tell(QStringLiteral("数据库%1不存在！").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    m_dm.MainConnection.close();
    if (!open)
        return true;
    try {
        m_dm.MainConnection.open(db::ConnectionSettings::sqliteFile(path));
    } catch (const db::Error& e) {
        ui::ask(QStringLiteral("数据库链接失败！原因：") + e.text(), caption, ui::Ok, ui::Ok,
                ui::Icon::Warning);
        return false;
    }
    return true;
}

// The catalog is read over ZTConnection because MainConnection has no account set at this point:
// it is closed for SQLite and on the "postgres" database for PostgreSQL.
AccountSetContent ZTSetupRules::content(bool demo)
{
    AccountSetContent content;
    content.catalog = loadCatalogFromDirectory(m_dm.ZTConnection);
    content.shareDataFolder =
        QDir(m_dm.session().ProgramFolder).filePath(QStringLiteral("ShareDATA"));
    content.demo = demo;
    content.sizeMatrixColumns = sizeMatrixColumns();
    return content;
}

bool ZTSetupRules::CreateAccessDB(const AccountSetRow& row, bool demo)
{
    const QString path = checkedFilePath(row, QStringLiteral("[数据库文件]没有填写！"));
    if (path.isEmpty())
        return false;
    const QString shown = QDir::toNativeSeparators(path);
    if (QFileInfo::exists(path)) {
        // A file of another set is refused outright, before the question, so answering yes cannot
        // overwrite it.
        if (databaseOfAnotherSet(row, shown))
            return false;
        if (!confirm(QStringLiteral("数据库%1已存在，您确信要重新创建吗?").arg(shown)))
            return false;
        // Closed before the test below, so that this program's own hold on the file is not taken
        // for someone else's.
        m_dm.MainConnection.close();
        if (sqliteFileInUse(path)) {
            tell(databaseInUseText(shown));
            return false;
        }
    }
    m_dm.MainConnection.close();
    try {
        return createSQLiteAccountSet(path, content(demo));
    } catch (const db::Error& e) {
        tell(QStringLiteral("创建数据库失败！原因：") + e.text());
        return false;
    }
}

// Mode 0 leaves out the character check of the database name, since that connection goes to
// "postgres" instead. With all three fields blank the message names the server, the last one
// tested.
bool ZTSetupRules::checkedServerFields(const AccountSetRow& row, int mode) const
{
    // The message names the last empty field, as the original tested them in this order.
    QString empty;
    if (row.DBName2.trimmed().isEmpty())
        empty = QStringLiteral("数据库");
    if (row.UserID.trimmed().isEmpty())
        empty = QStringLiteral("用户名");
    if (row.ServerName.trimmed().isEmpty())
        empty = QStringLiteral("服务器");
    if (!empty.isEmpty()) {
        tell(QLatin1Char('[') + empty + QStringLiteral("]没有填写！"));
        return false;
    }
    // A port that is no port must not silently become the default one, another server's.
    if (const QString bad = AccountSetDirectory::badPortText(row.ServerName); !bad.isEmpty()) {
        tell(bad);
        return false;
    }
    if (mode != 0 && !isSafeDatabaseName(row.DBName2.trimmed())) {
        tell(unsafeDatabaseNameText(row.DBName2));
        return false;
    }
    // A restore or a creation drops the databases of these names as its own leftovers.
    if (row.DBType != 0) {
        // Letter case does not matter: "Shop__NEW" is refused like "shop__new". This test runs in
        // every mode.
        for (const QLatin1String reserved : {QLatin1String("__new"), QLatin1String("__old")}) {
            if (row.DBName2.trimmed().endsWith(reserved, Qt::CaseInsensitive)) {
                tell(QStringLiteral("数据库名[%1]不能以“%2”结尾，这样的数据库是恢复和创建时"
                                    "临时用的！")
                         .arg(row.DBName2, reserved));
                return false;
            }
        }
    }
    if (!isSafeLoginName(row.UserID.trimmed())) {
        tell(QStringLiteral("用户名[%1]只能由字母、数字和“_.@-”组成，且不能以数字开头！")
                 .arg(row.UserID));
        return false;
    }
    return true;
}

// Needs MainConnection open, as it asks the server about the role logged in there. A superuser
// passes even without the create-database attribute.
bool ZTSetupRules::mayCreateDatabases()
{
    return m_dm.MainConnection
        .scalar(QStringLiteral(
                    "select rolcreatedb or rolsuper from pg_roles where rolname=current_user"),
                {}, QStringLiteral("检查用户权限"))
        .toBool();
}

// Mode 0 connects to "postgres", from where databases are created; other modes connect to the
// set's own database. Every mode but 2 also demands the right to create databases. On success
// MainConnection stays open for the caller; on failure it is left closed or, when the field check
// fails, untouched.
bool ZTSetupRules::ConnectSQLServerDB(const AccountSetRow& row, int mode)
{
    if (!checkedServerFields(row, mode))
        return false;
    m_dm.MainConnection.close();
    // A copy, because ResolveServerAddress replaces the text with the address it finds; the row
    // keeps what the user typed. Any result but 0 ends the attempt.
    QString server = row.ServerName;
    if (!isSocketFolder(server) &&
        ResolveServerAddress(server, loadServerAddressSettings(m_dm.DefaultIni())) != 0)
        return false;
    db::ConnectionSettings settings;
    settings.kind = db::DatabaseKind::PostgreSQL;
    settings.host = AccountSetDirectory::serverHost(server);
    settings.port = AccountSetDirectory::serverPort(server);
    // Unquoted names are folded to lower case when the database is created; the connection
    // must name it the same way.
    settings.database = mode == 0 ? QStringLiteral("postgres") : row.DBName2.trimmed().toLower();
    settings.user = row.UserID.trimmed();
    settings.password = AccountSetDirectory::serverPassword(row);
    // 0 and negative values fall back to 15 seconds; 1 and above are taken as they are.
    settings.connectTimeoutSeconds = row.TimeOut < 1 ? 15 : row.TimeOut;
    try {
        m_dm.MainConnection.open(settings);
        if (mode != 2 && !mayCreateDatabases()) {
            // The login itself worked, so the connection is open and must be closed again before
            // reporting failure.
            m_dm.MainConnection.close();
            tell(QStringLiteral("[用户名]没有创建数据库的权限！"));
            return false;
        }
    } catch (const db::Error& e) {
        m_dm.MainConnection.close();
        tell(QStringLiteral("数据库连接失败！原因：") + e.text());
        return false;
    }
    return true;
}

bool ZTSetupRules::CreateSQLServerDB(const AccountSetRow& row, bool demo)
{
    const QString name = row.DBName2.trimmed();
    // Checked with mode 1 although the connection below uses mode 0, which would let an unfit
    // database name through.
    if (!checkedServerFields(row, 1))
        return false;
    // The original refused to create a database from a client computer because it placed the
    // files itself; the server keeps its own files, so any computer may create one.
    if (!ConnectSQLServerDB(row, 0))
        return false;
    if (!confirm(QStringLiteral("您确信要新建数据库吗?")))
        return false;
    try {
        const bool exists = postgresDatabaseExists(m_dm.MainConnection, name);
        if (exists) {
            if (databaseOfAnotherSet(row, name.toLower()))
                return false;
            if (!confirm(QStringLiteral("数据库%1已存在，您确信要重新创建吗?").arg(name)))
                return false;
            // PostgreSQL does not rename a database with other sessions in it, nor by default drop
            // one, so replacing it would fail. MainConnection is on "postgres" and does not stand
            // in the way.
            if (otherPostgresSessions(m_dm.MainConnection, name) > 0) {
                tell(databaseInUseText(name));
                return false;
            }
        }
        // `exists` tells the helper whether there is a database to replace.
        return createPostgresAccountSet(m_dm.MainConnection, name, exists, content(demo));
    } catch (const db::Error& e) {
        tell(QStringLiteral("创建数据库失败！原因：") + e.text());
        return false;
    }
}

bool ZTSetupRules::btCreateClick(const AccountSetRow& row, bool demo, const QString& buttonCaption)
{
    m_dm.MainConnection.close();
    // The connecting half runs only after the creation succeeded, so the success message also
    // means the new database could be opened. For PostgreSQL, mode 1 moves MainConnection from
    // "postgres" to the new database.
    const bool created = row.DBType == 0
                             ? CreateAccessDB(row, demo) && ConnectAccessDB(row, true)
                             : CreateSQLServerDB(row, demo) && ConnectSQLServerDB(row, 1);
    if (!created)
        return false;
    ui::inform(buttonCaption + QStringLiteral("成功！"), caption);
    return true;
}

bool ZTSetupRules::compactDatabase(const AccountSetRow& row)
{
    if (!ui::askYesNo(QStringLiteral("您确信要压缩修复数据库吗？"), QStringLiteral("提示"), false))
        return false;
    // This checks the path and releases MainConnection's hold on the file, since VACUUM needs the
    // database to itself. MainConnection is not reopened afterwards.
    if (!ConnectAccessDB(row, false))
        return false;
    try {
        // A connection of its own, with a "_compact" suffix on the name to keep it apart from
        // MainConnection; it lasts only for this block.
        db::Database file(m_dm.MainConnection.connectionName() + QStringLiteral("_compact"));
        file.open(db::ConnectionSettings::sqliteFile(
            AccountSetDirectory::sqliteFilePath(row, m_dm.session().ProgramFolder)));
        file.exec(QStringLiteral("vacuum"), {}, QStringLiteral("压缩修复数据库"));
        // In write-ahead mode VACUUM puts the rebuilt pages into the log. The truncating
        // checkpoint moves them into the database file, which only then shrinks, and cuts the log
        // to zero length.
        file.exec(QStringLiteral("pragma wal_checkpoint(truncate)"), {},
                  QStringLiteral("压缩修复数据库"));
    } catch (const db::Error& e) {
        tell(QStringLiteral("压缩修复数据库失败，原因：") + e.text());
        return false;
    }
    ui::inform(QStringLiteral("压缩修复数据库成功！"), caption);
    return true;
}

bool ZTSetupRules::clearDatabaseLog(const AccountSetRow& row)
{
    // VACUUM works on the database it is connected to: the account set's own.
    if (!ConnectSQLServerDB(row, 1))
        return false;
    // Asked with the connection already open; MainConnection stays on the account set whatever the
    // answer.
    if (!confirm(QStringLiteral("您确信客户端已经全部退出了吗?")))
        return false;
    try {
        // Two separate calls, because PostgreSQL refuses VACUUM inside a transaction block.
        m_dm.MainConnection.exec(QStringLiteral("checkpoint"), {},
                                 QStringLiteral("清除数据库日志"));
        m_dm.MainConnection.exec(QStringLiteral("vacuum"), {}, QStringLiteral("清除数据库日志"));
    } catch (const db::Error& e) {
        tell(QStringLiteral("清除数据库日志失败！原因：") + e.text());
        return false;
    }
    ui::inform(QStringLiteral("清除数据库日志成功！"), caption);
    return true;
}

QStringList ZTSetupRules::informationLines(const QString& hostName, const QStringList& addresses)
{
    // A loopback address is no address of this computer on the network; it is shown only when
    // there is nothing else.
    QStringList shown;
    for (const QString& address : addresses)
        if (!address.startsWith(QStringLiteral("127.")))
            shown << address;
    // With only loopback addresses the first one is shown; an empty list stays empty.
    if (shown.isEmpty())
        shown = addresses.mid(0, 1);
    // value() gives an empty string past the end, so a single address fills the local line and
    // leaves the internet line blank.
    return {QStringLiteral("计算机名：") + hostName, QStringLiteral("本  地IP：") + shown.value(0),
            QStringLiteral("互联网IP：") + shown.value(1)};
}

QStringList ZTSetupRules::informationLines() const
{
    return informationLines(sys::hostName(), sys::hostAddresses());
}

// No value means there is nothing to show: a SQLite set, no service host configured, a socket
// folder, or an address that could not be resolved. The row itself is not changed.
std::optional<QString> ZTSetupRules::serverAddressText(const AccountSetRow& row) const
{
    const ServerAddressSettings settings = loadServerAddressSettings(m_dm.DefaultIni());
    if (row.DBType == 0 || settings.ServiceHost.trimmed().isEmpty() ||
        isSocketFolder(row.ServerName))
        return std::nullopt;
    QString server = row.ServerName;
    if (ResolveServerAddress(server, settings) != 0)
        return std::nullopt;
    return QStringLiteral("您的服务器IP:") + server;
}

}  // namespace accountsets
