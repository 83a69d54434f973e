#include "platform/db/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>

#include <atomic>

namespace db {

namespace {

// How long a statement waits for a row or table another program holds, on both engines; then
// it fails as "数据正被其它用户使用".
constexpr int LockWaitMs = 10000;

QString errorText(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    return text;
}

Error engineError(const QString& purpose, const QSqlError& error, const QString& sql)
{
    return Error::fromEngine(purpose, errorText(error), error.nativeErrorCode(), sql);
}

// PostgreSQL cannot store NUL in text and its driver would cut the statement there; SQLite would
// keep a text that its own functions read only up to it.
void refuseNul(const QVariantList& params, const QString& purpose, const QString& sql)
{
    for (const QVariant& value : params)
        if (value.typeId() == QMetaType::QString && value.toString().contains(QChar(u'\0')))
            throw Error(purpose, QStringLiteral("文本中不能含有空字符(NUL)！"), sql);
}

// Dates travel as text in one form on both engines, as the datasets write them, so that the
// day comparisons of the statements agree ("2024-01-05 10:00:00", never "2024-01-05T10:00:00").
QVariant bindableValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return dateTimeText(value.toDateTime());
    if (value.typeId() == QMetaType::QDate)
        return dateText(value.toDate());
    return value;
}

void bindAll(QSqlQuery& query, const QVariantList& params, const QString& purpose,
             const QString& sql)
{
    refuseNul(params, purpose, sql);
    for (int i = 0; i < params.size(); ++i)
        query.bindValue(i, bindableValue(params.at(i)));
}

}  // namespace

Database::Database(const QString& connectionName) : m_name(connectionName) {}

Database::~Database()
{
    close();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(m_name, false);
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_name) && handle().isOpen();
}

void Database::open(const ConnectionSettings& settings)
{
    close();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
    m_settings = settings;
    m_depth = 0;
    m_savepoints = 0;
    static std::atomic<quint64> opened{0};
    m_openSerial = ++opened;

    const Dialect& d = Dialect::of(settings.kind);
    QSqlDatabase sql = QSqlDatabase::addDatabase(d.driverName(), m_name);
    if (!sql.isValid())
        throw Error(QStringLiteral("打开数据库"),
                    QStringLiteral("没有数据库驱动 %1").arg(d.driverName()));
    sql.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);

    if (settings.kind == DatabaseKind::SQLite) {
        const bool existed = QFileInfo::exists(settings.file);
        if (!existed && !settings.createFile)
            throw Error(QStringLiteral("打开数据库"),
                        QStringLiteral("数据库%1不存在！").arg(settings.file));
        sql.setDatabaseName(settings.file);
        sql.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(LockWaitMs));
        if (!sql.open())
            throw engineError(QStringLiteral("打开数据库"), sql.lastError(), {});
        if (!existed)
            QFile::setPermissions(settings.file, QFile::ReadOwner | QFile::WriteOwner);
        exec(QStringLiteral("pragma journal_mode=WAL"), {}, QStringLiteral("打开数据库"));
        exec(QStringLiteral("pragma synchronous=FULL"), {}, QStringLiteral("打开数据库"));
        // Up to 64 MB of pages instead of 2 MB: the text index and the key map of a large goods
        // table are read at random, page by page.
        exec(QStringLiteral("pragma cache_size=-65536"), {}, QStringLiteral("打开数据库"));
    } else {
        sql.setHostName(settings.host);
        sql.setPort(settings.port);
        sql.setDatabaseName(settings.database);
        sql.setUserName(settings.user);
        sql.setPassword(settings.password);
        const int timeout = settings.connectTimeoutSeconds > 0 ? settings.connectTimeoutSeconds : 15;
        sql.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(timeout));
        if (!sql.open())
            throw engineError(QStringLiteral("打开数据库"), sql.lastError(), {});
        exec(QStringLiteral("set client_min_messages to warning"), {}, QStringLiteral("打开数据库"));
        exec(QStringLiteral("set lock_timeout = %1").arg(LockWaitMs), {}, QStringLiteral("打开数据库"));
    }
}

void Database::close()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    QSqlDatabase sql = handle();
    if (sql.isOpen()) {
        if (m_depth > 0) {
            QSqlQuery q(sql);
            q.exec(QStringLiteral("ROLLBACK"));
        }
        sql.close();
    }
    m_depth = 0;
    m_savepoints = 0;
}

QSqlQuery Database::prepare(const QString& sql, const QVariantList& params,
                            const QString& purpose)
{
    if (!isOpen())
        throw Error(purpose, QStringLiteral("数据库没有连接"), sql);
    QSqlQuery query(handle());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw engineError(purpose, query.lastError(), sql);
    bindAll(query, params, purpose, sql);
    return query;
}

QSqlQuery Database::exec(const QString& sql, const QVariantList& params, const QString& purpose)
{
    if (params.isEmpty()) {
        if (!isOpen())
            throw Error(purpose, QStringLiteral("数据库没有连接"), sql);
        QSqlQuery query(handle());
        query.setForwardOnly(true);
        if (!query.exec(sql))
            throw engineError(purpose, query.lastError(), sql);
        return query;
    }
    QSqlQuery query = prepare(sql, params, purpose);
    if (!query.exec())
        throw engineError(purpose, query.lastError(), sql);
    return query;
}

int Database::execute(const QString& sql, const QVariantList& params, const QString& purpose)
{
    QSqlQuery query = exec(sql, params, purpose);
    return query.numRowsAffected();
}

Statement Database::statement(const QString& sql, const QString& purpose)
{
    return Statement(prepare(sql, {}, purpose), sql, purpose);
}

int Statement::execute(const QVariantList& params)
{
    bindAll(m_query, params, m_purpose, m_sql);
    if (!m_query.exec())
        throw engineError(m_purpose, m_query.lastError(), m_sql);
    return m_query.numRowsAffected();
}

void Database::execExpectingOne(const QString& sql, const QVariantList& params,
                                const QString& purpose)
{
    const int rows = execute(sql, params, purpose);
    if (rows != 1)
        throw Error(purpose, QStringLiteral("应修改一行，实际修改了%1行").arg(rows), sql);
}

QVariant Database::scalar(const QString& sql, const QVariantList& params, const QString& purpose)
{
    QSqlQuery query = exec(sql, params, purpose);
    if (!query.next())
        return {};
    return query.value(0);
}

bool Database::tryExec(const QString& sql, const QVariantList& params, QString* error)
{
    const bool guarded = inTransaction();
    const QString savepoint = QStringLiteral("try_%1").arg(++m_savepoints);
    try {
        if (guarded)
            exec(QStringLiteral("SAVEPOINT ") + savepoint);
        exec(sql, params);
        if (guarded)
            exec(QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
        return true;
    } catch (const Error& e) {
        if (error)
            *error = e.text();
        if (guarded) {
            QSqlQuery q(handle());
            q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
            q.exec(QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
        }
        return false;
    }
}

QDateTime Database::serverNow()
{
    const QVariant value = scalar(QStringLiteral("select ") + dialect().currentTime(), {},
                                  QStringLiteral("读取服务器时间"));
    return toDateTime(value);
}

bool Database::hasTable(const QString& table) const
{
    if (!isOpen())
        return false;
    const QStringList tables = handle().tables();
    for (const QString& t : tables)
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList Database::columns(const QString& table) const
{
    // PostgreSQL folds unquoted names to lower case; the driver looks them up the same way.
    QStringList names;
    const QSqlRecord record =
        handle().record(kind() == DatabaseKind::PostgreSQL ? table.toLower() : table);
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

void Database::begin(bool immediate, bool snapshot)
{
    if (m_depth == 0) {
        if (kind() == DatabaseKind::SQLite)
            exec(immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"), {},
                 QStringLiteral("开始事务"));
        else
            exec(snapshot ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ")
                          : QStringLiteral("BEGIN"),
                 {}, QStringLiteral("开始事务"));
    } else {
        exec(QStringLiteral("SAVEPOINT level_%1").arg(m_depth), {}, QStringLiteral("开始事务"));
    }
    ++m_depth;
}

void Database::commit()
{
    if (m_depth <= 0)
        return;
    if (m_depth == 1)
        exec(QStringLiteral("COMMIT"), {}, QStringLiteral("提交事务"));
    else
        exec(QStringLiteral("RELEASE SAVEPOINT level_%1").arg(m_depth - 1), {},
             QStringLiteral("提交事务"));
    --m_depth;
}

void Database::rollback()
{
    if (m_depth <= 0)
        return;
    QSqlQuery q(handle());
    if (m_depth == 1) {
        q.exec(QStringLiteral("ROLLBACK"));
    } else {
        q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT level_%1").arg(m_depth - 1));
        q.exec(QStringLiteral("RELEASE SAVEPOINT level_%1").arg(m_depth - 1));
    }
    --m_depth;
}

Transaction::Transaction(Database& database, Mode mode) : m_database(database)
{
    m_database.begin(mode != Mode::Deferred, mode == Mode::Snapshot);
}

Transaction::~Transaction()
{
    if (m_active)
        m_database.rollback();
}

void Transaction::commit()
{
    if (!m_active)
        return;
    m_database.commit();
    m_active = false;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    m_database.rollback();
}

}  // namespace db
