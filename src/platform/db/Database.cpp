#include "platform/db/Database.h"

#include "platform/db/TextSearch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QRegularExpression>
#include <QSqlRecord>

#include <sqlite3.h>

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

// Bumped by every change of the schema made through any connection of the program.
std::atomic<quint64> schemaGeneration{1};

// Statements that create, alter or drop tables, columns, indexes, triggers and the like.
bool changesSchema(const QString& sql)
{
    static const QRegularExpression leading(
        QStringLiteral("^\\s*(?:create|alter|drop|do)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return leading.match(sql).hasMatch();
}

// The most prepared statements one connection keeps.
constexpr int KeptStatementLimit = 64;

// Whether a prepared statement may be kept for the next use of its text. One that reads every
// column of a table follows the table's columns, which another program may change; one that
// changes the schema runs once.
bool keepable(const QString& sql)
{
    static const QRegularExpression everyColumn(
        QStringLiteral("(?:\\bselect|\\breturning|,)\\s*(?:distinct\\s+)?(?:\\w+\\s*\\.\\s*)?\\*"),
        QRegularExpression::CaseInsensitiveOption);
    return !changesSchema(sql) && !everyColumn.match(sql).hasMatch();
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

sqlite3* Database::sqliteHandle() const
{
    const QVariant driverHandle = handle().driver()->handle();
    if (!driverHandle.isValid() || qstrcmp(driverHandle.typeName(), "sqlite3*") != 0)
        throw Error(QStringLiteral("读取数据库"), QStringLiteral("不是SQLite数据库连接"));
    return *static_cast<sqlite3* const*>(driverHandle.constData());
}

std::optional<unsigned> Database::dataVersion() const
{
    if (kind() != DatabaseKind::SQLite || !isOpen())
        return std::nullopt;
    unsigned version = 0;
    if (sqlite3_file_control(sqliteHandle(), "main", SQLITE_FCNTL_DATA_VERSION, &version) !=
        SQLITE_OK)
        return std::nullopt;
    return version;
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
    m_schemaChangedInTransaction = false;
    m_schema = {};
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
        // The triggers of the text index call it, whichever connection writes.
        addTextIndexFunctions(*this);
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
        // A kept statement is planned for its values at every run, as one prepared for a single
        // run is: a plan made once for any value may not fit tables that have grown since.
        tryExec(QStringLiteral("set plan_cache_mode = force_custom_plan"));
        tryExec(QStringLiteral("set jit = off"));  // compiling costs more than our reads save
    }
}

void Database::close()
{
    if (!QSqlDatabase::contains(m_name)) {
        dropKeptStatements();
        return;
    }
    QSqlDatabase sql = handle();
    if (sql.isOpen()) {
        if (m_depth > 0) {
            QSqlQuery q(sql);
            q.exec(QStringLiteral("ROLLBACK"));
        }
        // Freed while the connection still takes their deallocation.
        dropKeptStatements();
        sql.close();
    }
    dropKeptStatements();
    m_depth = 0;
    m_savepoints = 0;
    m_lost = false;
    if (m_schemaChangedInTransaction)
        schemaChanged();
    m_schemaChangedInTransaction = false;
    m_schema = {};
}

void Database::schemaChanged()
{
    ++schemaGeneration;
}

// After a statement that changed the schema, or would have: what was read before is dropped,
// and once more when its transaction ends.
void Database::noteStatement(const QString& sql)
{
    if (!changesSchema(sql))
        return;
    schemaChanged();
    if (m_depth > 0)
        m_schemaChangedInTransaction = true;
}

void Database::endOfTransactionStep()
{
    if (!m_schemaChangedInTransaction)
        return;
    schemaChanged();
    if (m_depth == 0)
        m_schemaChangedInTransaction = false;
}

// After a schema change on another connection, SQLite would make the next statement from the
// old schema and make it again with other columns once it runs, which the Qt driver does not
// survive. A statement over the schema table brings the connection up to date first.
void Database::catchUpWithSchema()
{
    const quint64 generation = schemaGeneration.load();
    if (kind() != DatabaseKind::SQLite || m_statementGeneration == generation)
        return;
    m_statementGeneration = generation;
    QSqlQuery refresh(handle());
    refresh.exec(QStringLiteral("select count(*) from sqlite_master"));
}

// A connection the server ended stays dead in the driver: it is opened again before the next
// statement that starts outside a transaction (within one, the work is lost anyway and its
// rollback comes first).
void Database::reconnectIfLost(const QString& purpose, const QString& sql)
{
    if (!m_lost || m_depth > 0)
        return;
    const ConnectionSettings settings = m_settings;
    try {
        open(settings);
    } catch (const Error& error) {
        m_lost = true;
        // Told as a failure of the statement that needed the connection.
        throw Error(purpose, error.text(), sql);
    }
}

// SQLite: a file deleted, or replaced by another under its name, while the connection has it
// open. Writes would go on into a file nobody opens again and be lost with the connection, and
// reads would show data that is no longer there.
void Database::refuseMovedFile(const QString& purpose, const QString& sql)
{
    if (kind() != DatabaseKind::SQLite || m_depth > 0 || !isOpen())
        return;
    int moved = 0;
    if (sqlite3_file_control(sqliteHandle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) !=
            SQLITE_OK ||
        !moved)
        return;
    throw Error(purpose,
                QStringLiteral("数据库文件%1已被删除或移走，请退出后重新登录！")
                    .arg(QDir::toNativeSeparators(m_settings.file)),
                sql);
}

// After a failed statement: whether the connection is still there. The driver closes one it
// found broken; otherwise a statement outside a transaction tells.
void Database::noteFailure()
{
    if (kind() != DatabaseKind::PostgreSQL || m_lost)
        return;
    if (!isOpen()) {
        m_lost = true;
        return;
    }
    if (m_depth > 0)
        return;
    QSqlQuery probe(handle());
    if (!probe.exec(QStringLiteral("select 1")))
        m_lost = true;
}

QSqlQuery Database::prepare(const QString& sql, const QVariantList& params,
                            const QString& purpose)
{
    reconnectIfLost(purpose, sql);
    if (!isOpen())
        throw Error(purpose, QStringLiteral("数据库没有连接"), sql);
    refuseMovedFile(purpose, sql);
    catchUpWithSchema();
    QSqlQuery query(handle());
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        const QSqlError error = query.lastError();
        noteFailure();
        throw engineError(purpose, error, sql);
    }
    bindAll(query, params, purpose, sql);
    return query;
}

QSqlQuery Database::exec(const QString& sql, const QVariantList& params, const QString& purpose)
{
    if (params.isEmpty()) {
        reconnectIfLost(purpose, sql);
        if (!isOpen())
            throw Error(purpose, QStringLiteral("数据库没有连接"), sql);
        refuseMovedFile(purpose, sql);
        catchUpWithSchema();
        QSqlQuery query(handle());
        query.setForwardOnly(true);
        const bool done = query.exec(sql);
        noteStatement(sql);
        if (!done) {
            const QSqlError error = query.lastError();
            noteFailure();
            throw engineError(purpose, error, sql);
        }
        return query;
    }
    QSqlQuery query = prepare(sql, params, purpose);
    const bool done = query.exec();
    noteStatement(sql);
    if (!done) {
        const QSqlError error = query.lastError();
        noteFailure();
        throw engineError(purpose, error, sql);
    }
    return query;
}

int Database::execute(const QString& sql, const QVariantList& params, const QString& purpose)
{
    if (params.isEmpty())
        return exec(sql, params, purpose).numRowsAffected();
    return statement(sql, purpose).execute(params);
}

void Database::dropKeptStatements()
{
    // One still held by a Statement goes when that lets it go.
    m_kept.clear();
}

std::shared_ptr<PreparedQuery> Database::preparedQuery(const QString& sql, const QString& purpose)
{
    reconnectIfLost(purpose, sql);
    if (!isOpen())
        throw Error(purpose, QStringLiteral("数据库没有连接"), sql);
    refuseMovedFile(purpose, sql);
    catchUpWithSchema();
    const quint64 generation = schemaGeneration.load();
    if (m_keptGeneration != generation) {
        dropKeptStatements();
        m_keptGeneration = generation;
    }
    const auto found = m_kept.constFind(sql);
    if (found != m_kept.constEnd() && !found.value()->busy) {
        found.value()->busy = true;
        found.value()->lastUse = ++m_uses;
        return found.value();
    }
    auto prepared = std::make_shared<PreparedQuery>();
    prepared->query = QSqlQuery(handle());
    prepared->query.setForwardOnly(true);
    if (!prepared->query.prepare(sql)) {
        const QSqlError error = prepared->query.lastError();
        noteFailure();
        throw engineError(purpose, error, sql);
    }
    prepared->busy = true;
    prepared->lastUse = ++m_uses;
    // A second holder of the same text gets a statement of its own, dropped after use.
    if (found != m_kept.constEnd() || !keepable(sql))
        return prepared;
    if (m_kept.size() >= KeptStatementLimit) {
        auto oldest = m_kept.end();
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
            if (!it.value()->busy && (oldest == m_kept.end() ||
                                      it.value()->lastUse < oldest.value()->lastUse))
                oldest = it;
        if (oldest == m_kept.end())
            return prepared;
        m_kept.erase(oldest);
    }
    m_kept.insert(sql, prepared);
    return prepared;
}

Statement Database::statement(const QString& sql, const QString& purpose)
{
    return Statement(*this, preparedQuery(sql, purpose), sql, purpose);
}

Statement::Statement(Statement&& other) noexcept
    : m_database(other.m_database),
      m_prepared(std::move(other.m_prepared)),
      m_sql(std::move(other.m_sql)),
      m_purpose(std::move(other.m_purpose))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        release();
        m_database = other.m_database;
        m_prepared = std::move(other.m_prepared);
        m_sql = std::move(other.m_sql);
        m_purpose = std::move(other.m_purpose);
    }
    return *this;
}

Statement::~Statement()
{
    release();
}

void Statement::release()
{
    if (!m_prepared)
        return;
    // Its result is let go (SQLite: the statement reset), the prepared form stays.
    m_prepared->query.finish();
    m_prepared->busy = false;
    m_prepared.reset();
}

int Statement::execute(const QVariantList& params)
{
    QSqlQuery& query = m_prepared->query;
    bindAll(query, params, m_purpose, m_sql);
    const bool done = query.exec();
    m_database->noteStatement(m_sql);
    if (!done) {
        const QSqlError error = query.lastError();
        m_database->noteFailure();
        throw engineError(m_purpose, error, m_sql);
    }
    return query.numRowsAffected();
}

QSqlQuery& Statement::read(const QVariantList& params)
{
    execute(params);
    return m_prepared->query;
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
    if (params.isEmpty()) {
        QSqlQuery query = exec(sql, params, purpose);
        return query.next() ? query.value(0) : QVariant();
    }
    Statement statement = this->statement(sql, purpose);
    QSqlQuery& query = statement.read(params);
    if (!query.next())
        return {};
    const QVariant value = query.value(0);
    // PostgreSQL sends the rows one by one: the rest must not stay on the connection.
    while (query.next()) {
    }
    return value;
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
    if (!isOpen())
        return {};
    try {
        return tableColumns(table)->names;
    } catch (const Error&) {
        return {};
    }
}

std::shared_ptr<const TableColumns> Database::tableColumns(const QString& table) const
{
    Database& self = const_cast<Database&>(*this);
    const QString purpose = QStringLiteral("读取列类型");
    const quint64 generation = schemaGeneration.load();
    if (m_schema.generation != generation) {
        m_schema.tables.clear();
        m_schema.generation = generation;
    }
    if (kind() == DatabaseKind::SQLite) {
        // Another program on the file may have changed it; its schema version says so (a kept
        // statement reads it afresh at every run).
        qint64 version = 0;
        {
            Statement statement = self.statement(QStringLiteral("pragma schema_version"), purpose);
            QSqlQuery& query = statement.read({});
            if (query.next())
                version = query.value(0).toLongLong();
        }
        if (version != m_schema.fileSchemaVersion) {
            m_schema.tables.clear();
            m_schema.fileSchemaVersion = version;
        }
    }
    const QString key = table.toLower();
    if (const auto found = m_schema.tables.constFind(key); found != m_schema.tables.constEnd())
        return found.value();
    auto columns = std::make_shared<TableColumns>();
    QSqlQuery q = self.exec(dialect().columnTypesQuery(), {table}, purpose);
    while (q.next()) {
        const QString name = q.value(0).toString();
        columns->names << name;
        columns->declaredTypes.insert(name.toLower(), q.value(1).toString());
    }
    // A table that is not there yet is asked for again.
    if (!columns->names.isEmpty() && schemaGeneration.load() == generation)
        m_schema.tables.insert(key, columns);
    return columns;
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
    endOfTransactionStep();
}

void Database::rollback()
{
    if (m_depth <= 0)
        return;
    QSqlQuery q(handle());
    if (m_depth == 1) {
        // A rollback fails only on a connection that is gone.
        if (!q.exec(QStringLiteral("ROLLBACK")) && kind() == DatabaseKind::PostgreSQL)
            m_lost = true;
    } else {
        q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT level_%1").arg(m_depth - 1));
        q.exec(QStringLiteral("RELEASE SAVEPOINT level_%1").arg(m_depth - 1));
    }
    --m_depth;
    endOfTransactionStep();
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
