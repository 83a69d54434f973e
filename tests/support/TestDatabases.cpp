/*
 * Gives tests their databases: a temporary SQLite file, or a new database on the PostgreSQL server
 * named by STOREKEEP_TEST_PG. Without that variable availableKinds offers SQLite alone, and a
 * PostgreSQL ScratchDatabase throws. Databases on the server are created and dropped over
 * short-lived admin connections, since a session cannot drop the database it is connected to. The
 * other helpers fill tables, act as a second program, end or count server sessions, and pass a
 * database's place to a child process as text.
 */
#include "support/TestDatabases.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QPasswordDigestor>
#include <QThread>
#include <QUuid>

#include <algorithm>

namespace testsupport {

namespace {
// Qt keeps connection names per process, and adding a name again replaces the older connection.
// One atomic counter for all stems avoids that across threads too: "program_0" may be followed by
// "scratch_1".
QAtomicInt connectionSerial;
}  // namespace

QString nextConnectionName(const char* stem)
{
    return QStringLiteral("%1_%2")
        .arg(QLatin1String(stem))
        .arg(connectionSerial.fetchAndAddRelaxed(1));
}

// Goes through a plain Qt connection instead of db::Database. Answers true when the connection
// opened and each statement succeeded; the first failing statement stops the rest, and those
// before it are not undone.
bool runAsAnotherProgram(const db::ConnectionSettings& settings, const QStringList& statements)
{
    const QString name = nextConnectionName("program");
    bool done = false;
    {
        const bool sqlite = settings.kind == db::DatabaseKind::SQLite;
        QSqlDatabase program = QSqlDatabase::addDatabase(
            sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), name);
        program.setDatabaseName(sqlite ? settings.file : settings.database);
        program.setHostName(settings.host);
        program.setPort(settings.port);
        program.setUserName(settings.user);
        program.setPassword(settings.password);
        if (program.open()) {
            QSqlQuery query(program);
            done = std::all_of(statements.cbegin(), statements.cend(),
                               [&query](const QString& sql) { return query.exec(sql); });
            query.finish();
            program.close();
        }
    }
    // The query and the connection object must be gone before the name is removed, hence the block
    // above; otherwise Qt warns that the connection is still in use.
    QSqlDatabase::removeDatabase(name);
    return done;
}

std::optional<db::ConnectionSettings> postgresServer()
{
    return serverSettings(qEnvironmentVariable("STOREKEEP_TEST_PG"));
}

// Reads "key=value" parts separated by spaces: "host=db port=5433 user=tester" sets those three
// and leaves the database at "postgres". Parts without "=" and unknown keys are skipped. A value
// may contain "=", since the split is at the first one, but no space. Blank text gives no
// settings.
std::optional<db::ConnectionSettings> serverSettings(const QString& text)
{
    const QString line = text.trimmed();
    if (line.isEmpty())
        return std::nullopt;
    db::ConnectionSettings s;
    s.kind = db::DatabaseKind::PostgreSQL;
    s.database = QStringLiteral("postgres");
    for (const QString& part : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = part.left(eq);
        const QString value = part.mid(eq + 1);
        if (key == QLatin1String("host"))
            s.host = value;
        else if (key == QLatin1String("port"))
            s.port = value.toInt();
        else if (key == QLatin1String("user"))
            s.user = value;
        else if (key == QLatin1String("password"))
            s.password = value;
        else if (key == QLatin1String("dbname"))
            s.database = value;
    }
    return s;
}

// Inserts the rows in batches within one transaction: 450 rows become statements of 200, 200 and
// 50. A statement binds 200 times the number of columns, and both engines limit how many values
// one statement may bind, so wide tables matter when this number is raised. Each row must give its
// values in the order of the columns; a count of 0 runs no insert.
void insertRows(db::Database& database, const QString& table, const QStringList& columns, int count,
                const std::function<QVariantList(int)>& row)
{
    constexpr int rowsPerStatement = 200;
    db::Transaction transaction(database);
    const QString one = QLatin1Char('(') +
                        QStringList(columns.size(), QStringLiteral("?")).join(u',') +
                        QLatin1Char(')');
    for (int start = 0; start < count; start += rowsPerStatement) {
        QStringList tuples;
        QVariantList params;
        for (int i = start; i < count && i < start + rowsPerStatement; ++i) {
            tuples << one;
            params += row(i);
        }
        database.exec(QStringLiteral("insert into %1(%2) values %3")
                          .arg(table, columns.join(u','), tuples.join(u',')),
                      params);
    }
    transaction.commit();
}

void insertRows(db::Database& database, const QString& table, const QStringList& columns,
                const std::vector<QVariantList>& rows)
{
    insertRows(database, table, columns, int(rows.size()),
               [&rows](int i) { return rows[std::size_t(i)]; });
}

// Calls check at four moments, each named by its argument: at the start, after lasting writes,
// amid uncommitted ones and after their rollback. The third and fourth show whether a result
// follows the open transaction and then returns to what the writes left.
void checkThroughWrites(db::Database& database, const std::function<void(const char*)>& check,
                        const QStringList& writes, const QStringList& pending)
{
    check("as made");
    for (const QString& sql : writes)
        database.exec(sql);
    check("after writes");
    {
        db::Transaction transaction(database);
        for (const QString& sql : pending)
            database.exec(sql);
        check("within a transaction");
        transaction.rollback();
    }
    check("after a rollback");
}

std::vector<db::DatabaseKind> availableKinds()
{
    std::vector<db::DatabaseKind> kinds{db::DatabaseKind::SQLite};
    if (postgresServer())
        kinds.push_back(db::DatabaseKind::PostgreSQL);
    return kinds;
}

// Both connections must be to PostgreSQL, and other must be a separate session, as the victim's
// cannot be used afterwards. The process number is asked of the victim itself because it names
// that very session.
void terminateBackend(db::Database& victim, db::Database& other)
{
    const QVariant pid = victim.scalar(QStringLiteral("select pg_backend_pid()"));
    other.exec(QStringLiteral("select pg_terminate_backend(?)"), {pid});
    // The server ends the process a moment after it answered.
    for (int i = 0; i < 100; ++i) {
        // Looks up to 100 times, 10 ms apart, so it gives up after about a second without
        // reporting it.
        if (other.scalar(QStringLiteral("select count(*) from pg_stat_activity where pid=?"), {pid})
                .toInt() == 0)
            return;
        QThread::msleep(10);
    }
}

QString databaseRequest(db::DatabaseKind kind, const db::ConnectionSettings& settings)
{
    // Gives for example "SQLite|/tmp/scratch.db". Both values are filled in by one arg call, so a
    // "%1" inside a path is not replaced. Server, user and password are not part of the text.
    return QStringLiteral("%1|%2").arg(
        QString::fromLatin1(kindName(kind)),
        kind == db::DatabaseKind::SQLite ? settings.file : settings.database);
}

db::ConnectionSettings settingsOfRequest(const QString& engine, const QString& fileOrDatabase)
{
    if (engine == QLatin1String(kindName(db::DatabaseKind::SQLite)))
        return db::ConnectionSettings::sqliteFile(fileOrDatabase);
    // The child finds the server in its own environment, so STOREKEEP_TEST_PG must be set there;
    // the request adds just the database name.
    db::ConnectionSettings settings = *postgresServer();
    settings.database = fileOrDatabase;
    return settings;
}

int clientSessions(db::Database& database)
{
    if (database.kind() != db::DatabaseKind::PostgreSQL)
        return 0;
    // The asking session is a client backend of this database as well, so the count on PostgreSQL
    // is at least 1.
    return database
        .scalar(QStringLiteral("select count(*) from pg_stat_activity where "
                               "backend_type='client backend' and datname=current_database()"))
        .toInt();
}

void waitForClientSessions(db::Database& database, int sessions)
{
    QElapsedTimer waited;
    waited.start();
    // Gives up silently after 20 seconds. On SQLite the count is 0, so for any sessions value from
    // 0 up it returns at once.
    while (waited.elapsed() < 20000 && clientSessions(database) > sessions)
        QThread::msleep(20);
}

QString olderPbkdf2Hash(const QString& password)
{
    // A fixed salt makes the same password give the same text each time. The 60000 rounds appear
    // both in the derivation and in the text and have to agree, since a verifier derives again
    // with the number it reads.
    const QByteArray salt = QByteArrayLiteral("0123456789abcdef");
    const QByteArray hash = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                                               password.toUtf8(), salt, 60000, 32);
    return QStringLiteral("pbkdf2-sha256$60000$%1$%2")
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

const char* kindName(db::DatabaseKind kind)
{
    return kind == db::DatabaseKind::SQLite ? "SQLite" : "PostgreSQL";
}

ScratchDatabase::ScratchDatabase(db::DatabaseKind kind)
{
    if (kind == db::DatabaseKind::SQLite) {
        m_settings = db::ConnectionSettings::sqliteFile(
            m_folder.filePath(QStringLiteral("scratch.db")), true);
    } else {
        const auto server = postgresServer();
        if (!server)
            throw db::Error(QStringLiteral("test database"),
                            QStringLiteral("STOREKEEP_TEST_PG not set"));
        m_settings = *server;
        // The leading letter makes this a valid unquoted name, and the hex digits are lower case,
        // so the server's folding changes nothing and the same text serves for connecting.
        const QString name =
            QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128).left(20);
        db::Database admin(nextConnectionName("pgadmin"));
        admin.open(*server);
        // PostgreSQL accepts an encoding that differs from the template's when copying template0,
        // so this works whatever the server's default is.
        admin.exec(
            QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(name));
        admin.close();
        m_settings.database = name;
    }
    m_database = std::make_unique<db::Database>(nextConnectionName("scratch"));
    m_database->open(m_settings);
    // Extensions belong to one database, so each new one needs its own citext.
    if (kind == db::DatabaseKind::PostgreSQL)
        m_database->exec(QStringLiteral("create extension if not exists citext"));
}

ScratchDatabase::~ScratchDatabase()
{
    // Closes our own session first; connections made by connectAgain that are still open are ended
    // by the forced drop.
    m_database.reset();
    if (m_settings.kind == db::DatabaseKind::PostgreSQL) {
        try {
            db::Database admin(nextConnectionName("pgadmin"));
            admin.open(*postgresServer());
            admin.exec(
                QStringLiteral("drop database if exists %1 with (force)").arg(m_settings.database));
        } catch (const db::Error&) {
            // A database left behind dies with the throwaway cluster.
        }
    }
}

std::unique_ptr<db::Database> ScratchDatabase::connectAgain(const QString& connectionName) const
{
    // A separate session on the same database, already open and owned by the caller, who also has
    // to choose an unused connection name.
    auto second = std::make_unique<db::Database>(connectionName);
    second->open(m_settings);
    return second;
}

}  // namespace testsupport
