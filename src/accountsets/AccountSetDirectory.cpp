/*
 * Keeps the list of account sets in table GG_ZT and works out from a row where its database is and
 * how to log in. Passwords go to a SecretStore under a key made from the account set's name, so
 * saving, renaming and removing change the row and the secret together, with the secret last
 * before the commit. Positions in XH are handed out by newRow as count plus one, which relies on
 * remove closing the gaps. The functions after remove only compute file path, password, host and
 * port from a row's texts.
 */
#include "accountsets/AccountSetDirectory.h"

#include "platform/security/PasswordHash.h"
#include "platform/security/SecretStore.h"

#include <QDir>
#include <QSqlQuery>

#include <functional>
#include <stdexcept>

namespace accountsets {

namespace {

const QString secretGroup = QStringLiteral("accountset:");

// The lower-case name makes the key independent of case: "Main" and "MAIN" share
// "accountset:main". save depends on this when a name changes only in case.
QString secretKey(const QString& name)
{
    return secretGroup + name.toLower();
}

// The secrets file fails as a database error of the directory, so that the row's write is
// rolled back and told like any other failure.
void changeSecret(security::SecretStore& secrets, const QString& purpose,
                  const std::function<void()>& change)
{
    try {
        change();
    } catch (const std::runtime_error&) {
        throw db::Error(purpose, QStringLiteral("密码文件%1无法写入")
                                     .arg(QDir::toNativeSeparators(secrets.fileName())));
    }
}

}  // namespace

// `secrets` may be null, so each use of m_secrets is preceded by a test.
AccountSetDirectory::AccountSetDirectory(db::Database& directory, security::SecretStore* secrets)
    : m_directory(directory), m_secrets(secrets)
{
}

// Can be called repeatedly: once the column is there it returns at once. save names ZTType in its
// statements and therefore needs the column.
void AccountSetDirectory::ensureZTTypeColumn()
{
    if (m_directory.columns(QStringLiteral("GG_ZT")).contains(QStringLiteral("ZTType"), Qt::CaseInsensitive))
        return;
    m_directory.exec(QStringLiteral("alter table GG_ZT add ZTType int null"));
    // Rows from before the column get 0 instead of null.
    m_directory.exec(QStringLiteral("update GG_ZT set ZTType=0"));
}

AccountSetRow AccountSetDirectory::read(const QSqlQuery& q) const
{
    AccountSetRow r;
    r.XH = q.value(QStringLiteral("XH")).toInt();
    r.MC = q.value(QStringLiteral("MC")).toString();
    r.RQ = db::toDateTime(q.value(QStringLiteral("RQ"))).date();
    r.DBType = q.value(QStringLiteral("DBType")).toInt();
    r.DBName1 = q.value(QStringLiteral("DBName1")).toString();
    r.DBName2 = q.value(QStringLiteral("DBName2")).toString();
    r.ServerName = q.value(QStringLiteral("ServerName")).toString();
    r.UserID = q.value(QStringLiteral("UserID")).toString();
    r.UserPass = q.value(QStringLiteral("UserPass")).toString();
    // A password still held in the row wins; the store is asked only when that field is empty.
    // save empties the field, so a row moves over to the store the first time it is saved.
    if (r.UserPass.isEmpty() && m_secrets)
        r.UserPass = m_secrets->read(secretKey(r.MC), QStringLiteral("UserPass"));
    r.TimeOut = q.value(QStringLiteral("TimeOut")).toInt();
    r.Default = q.value(QStringLiteral("Default")).toInt();
    r.ZTType = q.value(QStringLiteral("ZTType")).toInt();
    r.Detail = q.value(QStringLiteral("Detail")).toString();
    return r;
}

// `order` becomes part of the SQL text, so it must be a fixed column list such as the two callers
// below pass, never typed input.
QList<AccountSetRow> AccountSetDirectory::rows(const QString& order)
{
    QList<AccountSetRow> result;
    QSqlQuery q = m_directory.exec(QStringLiteral("select * from GG_ZT order by ") + order, {},
                                   QStringLiteral("读取帐套配置信息"));
    while (q.next())
        result << read(q);
    return result;
}

QList<AccountSetRow> AccountSetDirectory::rowsByPosition()
{
    return rows(QStringLiteral("XH"));
}

QList<AccountSetRow> AccountSetDirectory::rowsByDate()
{
    // XH settles the order of account sets with the same date.
    return rows(QStringLiteral("RQ,XH"));
}

std::optional<AccountSetRow> AccountSetDirectory::find(const QString& name)
{
    QSqlQuery q = m_directory.exec(QStringLiteral("select * from GG_ZT where MC=?"), {name},
                                   QStringLiteral("读取帐套配置信息"));
    if (!q.next())
        return std::nullopt;
    return read(q);
}

// Only proposes values; nothing is stored until save. With three rows in the table the new one
// gets position 4.
AccountSetRow AccountSetDirectory::newRow(const QDate& today, const QDate& workDate)
{
    AccountSetRow r;
    r.XH = m_directory.scalar(QStringLiteral("select count(*) from GG_ZT")).toInt() + 1;
    r.RQ = today;
    r.ServerName = QStringLiteral("127.0.0.1");
    r.UserID = QStringLiteral("postgres");
    // An unset work date is the original's zero date.
    const QString date = (workDate.isValid() ? workDate : QDate(1899, 12, 30)).toString(QStringLiteral("yyyyMMdd"));
    // A work date of 5 March 2024 gives "MyDB20240305.db" for DBName1 and "MyDB20240305" for
    // DBName2; an invalid one gives 18991230 as the date part.
    r.DBName1 = QStringLiteral("MyDB") + date + QStringLiteral(".db");
    r.DBName2 = QStringLiteral("MyDB") + date;
    return r;
}

// An empty originalName inserts a row, any other updates the row of that name. All refusals come
// before the transaction, so a rejected entry has changed nothing.
void AccountSetDirectory::save(const AccountSetRow& row, const QString& originalName)
{
    // The trimmed name is used from here on; row.MC may still carry spaces.
    const QString name = row.MC.trimmed();
    if (name.isEmpty())
        throw db::Refusal(QStringLiteral("[帐套名称]没有填写！"));
    // The name is part of the account set's backup file names.
    if (name.size() > MaxNameLength)
        throw db::Refusal(QStringLiteral("[帐套名称]不能超过%1个字符！").arg(MaxNameLength));
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            throw db::Refusal(QStringLiteral("[帐套名称]不能含有“/”、“\\”或控制字符！"));
    // A hit is allowed only if it is the row being edited. Saving "A" under its own name passes,
    // renaming it to an existing "B" is refused, and for a new row any hit is refused because
    // originalName is empty.
    const auto existing = find(name);
    if (existing && existing->MC.compare(originalName, Qt::CaseInsensitive) != 0)
        throw db::Refusal(QStringLiteral("帐套[%1]已存在！").arg(name));
    if (!originalName.isEmpty() && !find(originalName))
        throw db::Refusal(QStringLiteral("帐套[%1]已被其他程序删除或改名，"
                                         "请退出[帐套管理]后重新打开！")
                              .arg(originalName));

    db::Transaction t(m_directory);
    // The order must match the placeholders of both statements below: twelve values, with UserPass
    // set to an empty text in the SQL itself. The update adds originalName as a thirteenth for its
    // where clause.
    const QVariantList values{row.XH, name, db::dateTimeText(row.RQ.startOfDay()), row.DBType,
                              row.DBName1, row.DBName2, row.ServerName, row.UserID, row.TimeOut,
                              row.Default, row.ZTType, row.Detail};
    if (originalName.isEmpty()) {
        m_directory.exec(QStringLiteral("insert into GG_ZT(XH,MC,RQ,DBType,DBName1,DBName2,ServerName,"
                                        "UserID,TimeOut,\"Default\",ZTType,Detail,UserPass)"
                                        " values(?,?,?,?,?,?,?,?,?,?,?,?,'')"),
                         values, QStringLiteral("保存帐套"));
    } else {
        QVariantList update = values;
        update << originalName;
        m_directory.execExpectingOne(
            QStringLiteral("update GG_ZT set XH=?,MC=?,RQ=?,DBType=?,DBName1=?,DBName2=?,ServerName=?,"
                           "UserID=?,TimeOut=?,\"Default\"=?,ZTType=?,Detail=?,UserPass='' where MC=?"),
            update, QStringLiteral("保存帐套"));
    }
    // Keeps at most one default: marking this row clears the mark on the others. Saving a row with
    // 0 does not choose another default.
    if (row.Default != 0)
        m_directory.exec(QStringLiteral("update GG_ZT set \"Default\"=0 where MC<>?"), {name},
                         QStringLiteral("保存帐套"));
    if (m_secrets)
        changeSecret(*m_secrets, QStringLiteral("保存帐套"), [&] {
            // A change of case alone keeps the same key, so there is no old group to remove. On a
            // real rename the old group goes before the password is written under the new key.
            if (!originalName.isEmpty() && originalName.compare(name, Qt::CaseInsensitive) != 0)
                m_secrets->removeGroup(secretKey(originalName));
            m_secrets->write(secretKey(name), QStringLiteral("UserPass"), row.UserPass);
        });
    t.commit();
}

// Deletes the row, then numbers the rest from 1 in their old order, so removing the second of
// three moves the third to position 2. A name that is not found raises no error here.
void AccountSetDirectory::remove(const QString& name)
{
    db::Transaction t(m_directory);
    m_directory.exec(QStringLiteral("delete from GG_ZT where MC=?"), {name}, QStringLiteral("删除帐套"));
    QSqlQuery q = m_directory.exec(QStringLiteral("select MC from GG_ZT order by XH"));
    // The names are collected first, so that the table is not updated while the query over it is
    // still being read.
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    for (int i = 0; i < names.size(); ++i)
        m_directory.exec(QStringLiteral("update GG_ZT set XH=? where MC=?"), {i + 1, names.at(i)});
    if (m_secrets)
        changeSecret(*m_secrets, QStringLiteral("删除帐套"),
                     [&] { m_secrets->removeGroup(secretKey(name)); });
    t.commit();
}

// An empty name gives an empty path. With home folder /opt/app, "shop" becomes
// /opt/app/data/shop.db and "sub\x.db" becomes /opt/app/sub/x.db, while an absolute path keeps its
// place.
QString AccountSetDirectory::sqliteFilePath(const AccountSetRow& row, const QString& homeFolder)
{
    QString value = row.DBName1.trimmed();
    if (value.isEmpty())
        return {};
    value.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!value.contains(QLatin1Char('/')))
        value = QDir(homeFolder).filePath(QStringLiteral("data/") + value);
    else if (QDir::isRelativePath(value))
        // Beside the program's own folders, wherever the program was started from.
        value = QDir(homeFolder).filePath(value);
    // Only the last part of the path is searched for a dot, so "my.dir/shop" still gets ".db" and
    // "shop.dat" stays as it is.
    if (!value.section(QLatin1Char('/'), -1).contains(QLatin1Char('.')))
        value += QStringLiteral(".db");
    return QDir::cleanPath(value);
}

// A user name containing "MD5" means that the server expects the MD5 hex text of the password
// instead of the password. With exactCase, "md5user" does not count; without it, it does.
QString AccountSetDirectory::serverPassword(const AccountSetRow& row, bool exactCase)
{
    const bool md5 = exactCase ? row.UserID.contains(QStringLiteral("MD5"))
                               : row.UserID.contains(QStringLiteral("MD5"), Qt::CaseInsensitive);
    return md5 ? security::md5Hex(row.UserPass) : row.UserPass;
}

// The server field may carry a port after a comma: "db1, 5433" gives "db1". Without a comma the
// whole text is the host.
QString AccountSetDirectory::serverHost(const QString& serverName)
{
    const qsizetype comma = serverName.indexOf(QLatin1Char(','));
    return (comma < 0 ? serverName : serverName.left(comma)).trimmed();
}

// An empty result means that the port is acceptable, which includes having no comma at all. "db1,"
// and "db1,70000" both return the message, the first because an empty text is no number.
QString AccountSetDirectory::badPortText(const QString& serverName)
{
    const qsizetype comma = serverName.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {};
    const QString typed = serverName.mid(comma + 1).trimmed();
    bool ok = false;
    const int port = typed.toInt(&ok);
    if (ok && port >= 1 && port <= 65535)
        return {};
    return QStringLiteral("[服务器]的端口[%1]不是1到65535之间的整数！").arg(typed);
}

// Falls back to 5432, PostgreSQL's standard port, when the port is absent, not a number or below
// 1. The upper limit is not tested here but in badPortText: "db1,70000" returns 70000.
int AccountSetDirectory::serverPort(const QString& serverName)
{
    const qsizetype comma = serverName.indexOf(QLatin1Char(','));
    if (comma < 0)
        return 5432;
    bool ok = false;
    const int port = serverName.mid(comma + 1).trimmed().toInt(&ok);
    return ok && port > 0 ? port : 5432;
}

}  // namespace accountsets
