/*
 * Turns a failed database action into an exception with two texts: what() joins the purpose and
 * the engine's text, while text() gives the message for the user. Engine failures enter through
 * fromEngine, which looks the code and text up in a fixed table, then in patterns for refused
 * connections, then in a test for a lost connection. If none matches, the details are logged and a
 * general reason is stored. Errors constructed directly have no stored reason, so text() falls
 * back on what they were given.
 */
#include "platform/db/Error.h"

#include <QDebug>
#include <QRegularExpression>

namespace db {

namespace {
// Builds what() as UTF-8. A Refusal passes an empty purpose, so the separator is left out and its
// text stands alone.
std::string describe(const QString& purpose, const QString& databaseText)
{
    if (purpose.isEmpty())
        return databaseText.toStdString();
    if (databaseText.isEmpty())
        return purpose.toStdString();
    return (purpose + QStringLiteral(": ") + databaseText).toStdString();
}
// A row matches on either its code or its text, so one table serves both engines. The order of the
// rows matters, because the first match wins: 22001 must stand before the class 22, which would
// otherwise take it.
struct Kind {
    QLatin1String sqlState;  // PostgreSQL's code; a class when it has two characters
    QLatin1String sqliteText;
    const char16_t* reason;
};

// What the engines report, told in the system's words.
const Kind kinds[] = {
    {QLatin1String("23505"), QLatin1String("UNIQUE constraint failed"), u"已有相同编码(关键字)的数据"},
    {QLatin1String("23502"), QLatin1String("NOT NULL constraint failed"), u"有必须填写的数据没有填"},
    {QLatin1String("23503"), QLatin1String("FOREIGN KEY constraint failed"), u"数据还被其它数据引用，或引用的数据不存在"},
    {QLatin1String("23514"), QLatin1String("CHECK constraint failed"), u"数据不符合规定的取值"},
    {QLatin1String("22001"), QLatin1String("string or blob too big"), u"文字超过了栏目的长度"},
    {QLatin1String("22"), QLatin1String("datatype mismatch"), u"数据的格式或大小不对"},
    {QLatin1String("40"), QLatin1String("database is locked"), u"数据正被其它用户使用，请稍后再试"},
    {QLatin1String("55P03"), QLatin1String("database table is locked"), u"数据正被其它用户使用，请稍后再试"},
    {QLatin1String("57014"), QLatin1String("interrupted"), u"操作被中断"},
    {QLatin1String("08"), QLatin1String("unable to open database file"), u"不能连接数据库"},
    {QLatin1String("57P"), QLatin1String("disk I/O error"), u"数据库服务器已停止或磁盘读写出错"},
    {QLatin1String("53"), QLatin1String("database or disk is full"), u"数据库的磁盘已满或资源不足"},
    {QLatin1String("28"), QLatin1String("authorization denied"), u"数据库登录失败(用户名或密码不对)"},
    {QLatin1String("42501"), QLatin1String("attempt to write a readonly database"), u"没有写入数据库的权限"},
    {QLatin1String("XX001"), QLatin1String("database disk image is malformed"), u"数据库文件已损坏"},
    {QLatin1String("3D000"), QLatin1String("file is not a database"), u"数据库不存在或不是本系统的数据库"},
    {QLatin1String("42P07"), QLatin1String("already exists"), u"数据库中已有同名的数据表或索引"},
    {QLatin1String("42P01"), QLatin1String("no such table"), u"数据库中缺少数据表，请升级帐套"},
    {QLatin1String("42703"), QLatin1String("no such column"), u"数据库中缺少字段，请升级帐套"},
};

// Empty for an error of no known kind.
QString engineReason(const QString& engineText, const QString& nativeCode)
{
    for (const Kind& kind : kinds) {
        // The length test keeps SQLite's shorter numeric codes from being read as a PostgreSQL
        // class. 22003 passes over the row 22001 and matches 22; 40001 matches 40.
        const bool byState = nativeCode.size() == 5 && nativeCode.startsWith(kind.sqlState);
        if (byState || engineText.contains(kind.sqliteText, Qt::CaseInsensitive))
            return QString::fromUtf16(kind.reason);
    }
    // A connection the server refused has no state of its own: the client library's text says
    // why, and the refusal must not read as a connection that broke off.
    if (nativeCode.isEmpty()) {
        // Static, so the expressions are built once, on the first error that gets here without a
        // code.
        static const struct {
            QRegularExpression text;
            const char16_t* reason;
        } refusals[] = {
            {QRegularExpression(QStringLiteral("password authentication failed|"
                                               "no password supplied|role \".*\" does not exist")),
             u"数据库登录失败(用户名或密码不对)"},
            {QRegularExpression(QStringLiteral("database \".*\" does not exist")),
             u"数据库不存在或不是本系统的数据库"},
            {QRegularExpression(QStringLiteral("Connection refused|No such file or directory|"
                                               "could not translate host name|timeout expired|"
                                               "Network is unreachable|No route to host"),
                                QRegularExpression::CaseInsensitiveOption),
             u"不能连接数据库"},
        };
        for (const auto& refusal : refusals)
            if (refusal.text.match(engineText).hasMatch())
                return QString::fromUtf16(refusal.reason);
    }
    // Tested last, because the client library's refusal messages can also contain the word
    // "connection".
    if (engineText.contains(QLatin1String("connection"), Qt::CaseInsensitive) ||
        engineText.contains(QLatin1String("server closed"), Qt::CaseInsensitive))
        return QString::fromUtf16(u"与数据库的连接中断");
    return {};
}

}  // namespace

Error Error::fromEngine(const QString& purpose, const QString& engineText,
                        const QString& nativeCode, const QString& statement)
{
    // The constructor keeps the engine's raw text for what() and databaseText(); only the reason
    // is added here.
    Error error(purpose, engineText, statement);
    error.m_reason = engineReason(engineText, nativeCode);
    if (error.m_reason.isEmpty()) {
        // Logged for the developer; the user is told only that the statement failed.
        qWarning().noquote() << "database error" << nativeCode << ":" << engineText << "in"
                             << statement.left(500);
        // A reason must be set here: with an empty one, text() would show the engine's own text.
        error.m_reason = QString::fromUtf16(u"数据库执行出错");
    }
    return error;
}

// The base class takes the joined text here, so what() stays the same when fromEngine sets the
// reason afterwards.
Error::Error(const QString& purpose, const QString& databaseText, const QString& statement)
    : std::runtime_error(describe(purpose, databaseText))
    , m_purpose(purpose)
    , m_databaseText(databaseText)
    , m_statement(statement)
{
}

QString Error::text() const
{
    if (!m_reason.isEmpty())
        return m_reason;
    return m_databaseText.isEmpty() ? m_purpose : m_databaseText;
}

}  // namespace db
