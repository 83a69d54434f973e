#pragma once

#include "platform/db/Database.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace db {
// Test names and failure messages show the engine by name.
inline void PrintTo(DatabaseKind kind, std::ostream* os)
{
    *os << (kind == DatabaseKind::SQLite ? "SQLite" : "PostgreSQL");
}
}  // namespace db

namespace testsupport {

// The PostgreSQL server named by STOREKEEP_TEST_PG ("host=... port=... user=..."), if any.
std::optional<db::ConnectionSettings> postgresServer();
// The server of a "host=... port=... user=... [password=...] [dbname=...]" text, as
// scripts/pg-cluster prints it; none for an empty text.
std::optional<db::ConnectionSettings> serverSettings(const QString& text);

// A connection name made of `stem` and a number no other connection of the run has.
QString nextConnectionName(const char* stem);

// Runs the statements on a plain Qt connection of its own to the database of `settings`, as
// another program would, and closes it; false when the connection or a statement failed.
bool runAsAnotherProgram(const db::ConnectionSettings& settings, const QStringList& statements);

// Inserts `count` rows of `columns` into `table`, row i holding the values `row(i)`, a few
// hundred rows per statement and all in one transaction.
void insertRows(db::Database& database, const QString& table, const QStringList& columns, int count,
                const std::function<QVariantList(int)>& row);
// The same for rows given as one list of values each.
void insertRows(db::Database& database, const QString& table, const QStringList& columns,
                const std::vector<QVariantList>& rows);

// Runs `check` on the rows as they are, after the statements `writes`, within a transaction
// after the statements `pending`, and after that transaction is rolled back; `check` gets the
// state's name.
void checkThroughWrites(db::Database& database, const std::function<void(const char*)>& check,
                        const QStringList& writes, const QStringList& pending);

// The engines the database tests run on: SQLite always, PostgreSQL when a server is named.
std::vector<db::DatabaseKind> availableKinds();
const char* kindName(db::DatabaseKind kind);

// Ends the PostgreSQL server process behind `victim`, from the independent connection `other`,
// as a restarted server or a broken network would: the next statement on `victim` fails.
void terminateBackend(db::Database& victim, db::Database& other);

// How a child process finds the same database: "<engine>|<file or database>", and back.
QString databaseRequest(db::DatabaseKind kind, const db::ConnectionSettings& settings);
db::ConnectionSettings settingsOfRequest(const QString& engine, const QString& fileOrDatabase);

// The client sessions on the database of `database` (0 on SQLite). A killed program's last
// statement, a commit say, still runs on a PostgreSQL server: waitForClientSessions waits (up to
// 20 s) until no more than `sessions` are left, so that what the program left can be looked at.
int clientSessions(db::Database& database);
void waitForClientSessions(db::Database& database, int sessions);

// A password as earlier programs stored it: salted PBKDF2-HMAC-SHA256,
// "pbkdf2-sha256$<iterations>$<salt>$<hash>".
QString olderPbkdf2Hash(const QString& password);

// A fresh, empty database of one engine, dropped when the object goes: a file in a temporary
// folder for SQLite, a new database with citext for PostgreSQL.
class ScratchDatabase {
public:
    explicit ScratchDatabase(db::DatabaseKind kind);
    ~ScratchDatabase();

    db::Database& database() { return *m_database; }
    const db::ConnectionSettings& settings() const { return m_settings; }
    // A second, independent connection to the same database.
    std::unique_ptr<db::Database> connectAgain(const QString& connectionName) const;

private:
    QTemporaryDir m_folder;
    db::ConnectionSettings m_settings;
    std::unique_ptr<db::Database> m_database;
};

}  // namespace testsupport
