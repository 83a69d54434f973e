#pragma once

#include "platform/db/Dialect.h"
#include "platform/db/Error.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <QHash>

#include <memory>
#include <optional>

struct sqlite3;

namespace db {

struct ConnectionSettings {
    DatabaseKind kind = DatabaseKind::SQLite;
    QString file;                   // SQLite: the database file
    bool createFile = false;        // SQLite: create the file when it does not exist
    QString host;                   // PostgreSQL: host name, address or socket folder
    int port = 5432;
    QString database;
    QString user;
    QString password;
    int connectTimeoutSeconds = 15;

    // The settings of the SQLite file at `path`; with `createFile` it is made when missing.
    static ConnectionSettings sqliteFile(const QString& path, bool createFile = false)
    {
        ConnectionSettings settings;
        settings.file = path;
        settings.createFile = createFile;
        return settings;
    }
};

// The columns of a table as its catalog declares them, in table order.
struct TableColumns {
    QStringList names;                      // spelled as the catalog does
    QHash<QString, QString> declaredTypes;  // by lower-case name: "varchar(20)", "numeric(18,4)"

    QString declaredType(const QString& column) const
    {
        return declaredTypes.value(column.toLower());
    }
    bool contains(const QString& column) const { return declaredTypes.contains(column.toLower()); }
};

class Database;

// A prepared statement the connection keeps for reuse, and whether a caller holds it now.
struct PreparedQuery {
    QSqlQuery query;
    bool busy = false;
    quint64 lastUse = 0;
};

// A statement prepared once and run for many sets of bound values, such as the rows of one save.
// It belongs to the connection that made it and must not outlive it. The connection keeps the
// prepared form once the Statement is gone, so the next Statement of the same text starts
// prepared.
class Statement {
public:
    // Runs the statement with these values; answers the number of rows it touched.
    int execute(const QVariantList& params);
    // Runs a statement that answers rows; they are read from the answer until the next run or
    // until the Statement goes.
    QSqlQuery& read(const QVariantList& params);

    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

private:
    friend class Database;
    Statement(Database& database, std::shared_ptr<PreparedQuery> prepared, const QString& sql,
              const QString& purpose)
        : m_database(&database), m_prepared(std::move(prepared)), m_sql(sql), m_purpose(purpose)
    {
    }
    void release();
    Database* m_database;
    std::shared_ptr<PreparedQuery> m_prepared;
    QString m_sql;
    QString m_purpose;
};

// One named connection to an account set or the account-set directory. Every statement takes
// bound parameters; failures throw db::Error with the purpose given by the caller.
class Database {
public:
    explicit Database(const QString& connectionName);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (or reopens) the connection. SQLite files open in WAL mode with synchronous=FULL and
    // a 10 s busy timeout; new files are readable by their owner only. A PostgreSQL connection
    // the server ended (a restart, a broken network) fails its statement and is opened again
    // for the next statement outside a transaction.
    void open(const ConnectionSettings& settings);
    void close();
    bool isOpen() const;
    // Differs for every open() of every connection of the program.
    quint64 openSerial() const { return m_openSerial; }

    const QString& connectionName() const { return m_name; }
    const ConnectionSettings& settings() const { return m_settings; }
    DatabaseKind kind() const { return m_settings.kind; }
    const Dialect& dialect() const { return Dialect::of(m_settings.kind); }
    QSqlDatabase handle() const;
    // SQLite's own handle of the open connection; throws db::Error on any other connection.
    sqlite3* sqliteHandle() const;

    // SQLite: a number that moves whenever the database file changes, by a commit on this
    // connection or, seen from this connection's next statement on, by any other connection or
    // program. Equal numbers of one open() of the connection mean nothing was changed in
    // between. None on other engines.
    std::optional<unsigned> dataVersion() const;

    // Runs a statement and returns the positioned-before-first query.
    QSqlQuery exec(const QString& sql, const QVariantList& params = {},
                   const QString& purpose = {});
    // Runs a statement and answers the number of rows it touched.
    int execute(const QString& sql, const QVariantList& params = {}, const QString& purpose = {});
    // Prepares a statement to be run many times. The connection keeps a number of prepared
    // statements by their text (execute(), execExpectingOne() and scalar() with parameters run
    // through them as well): one held by a caller is never handed to another, and all are
    // dropped on any schema change, close and reopen. Statements that read every column of a
    // table ("select *") are prepared anew each time, since their columns follow the table.
    Statement statement(const QString& sql, const QString& purpose);
    // The number of prepared statements the connection keeps now.
    int keptStatementCount() const { return int(m_kept.size()); }
    // For conditional updates that must touch exactly one row (update ... where ID=? and SH='F');
    // throws db::Error naming the purpose when it touched none or several.
    void execExpectingOne(const QString& sql, const QVariantList& params,
                          const QString& purpose);
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {},
                    const QString& purpose = {});
    // Runs a statement whose failure is expected and harmless (drop of a missing table): inside a
    // transaction a savepoint keeps the transaction usable. Answers false on failure.
    bool tryExec(const QString& sql, const QVariantList& params = {},
                 QString* errorText = nullptr);

    // The database server's clock.
    QDateTime serverNow();

    bool hasTable(const QString& table) const;
    // Column names in table order; empty when there is no such table.
    QStringList columns(const QString& table) const;
    // The declared columns of a table, read from the catalog once per connection and kept until
    // the schema changes; empty when there is no such table. A statement that creates, alters or
    // drops anything, on any connection of the program, drops what every connection kept (at its
    // transaction's end as well, since a rollback takes the change back); on SQLite a change by
    // another program is seen by the file's schema version. Throws db::Error.
    std::shared_ptr<const TableColumns> tableColumns(const QString& table) const;
    // Drops the kept columns of every connection: call after the schema was changed other than
    // by a statement of a connection (a restored file, an outside tool).
    static void schemaChanged();

    bool inTransaction() const { return m_depth > 0; }

private:
    friend class Transaction;
    friend class Statement;
    void begin(bool immediate, bool snapshot);
    void commit();
    void rollback();
    QSqlQuery prepare(const QString& sql, const QVariantList& params, const QString& purpose);
    void noteStatement(const QString& sql);
    void endOfTransactionStep();
    void catchUpWithSchema();
    std::shared_ptr<PreparedQuery> preparedQuery(const QString& sql, const QString& purpose);
    void dropKeptStatements();
    void reconnectIfLost(const QString& purpose, const QString& sql);
    void refuseMovedFile(const QString& purpose, const QString& sql);
    void noteFailure();

    QString m_name;
    ConnectionSettings m_settings;
    int m_depth = 0;
    int m_savepoints = 0;
    quint64 m_openSerial = 0;
    bool m_schemaChangedInTransaction = false;
    bool m_lost = false;  // PostgreSQL: the server ended the connection
    quint64 m_statementGeneration = 0;  // SQLite: the schema generation statements were made for
    struct SchemaCache {
        quint64 generation = 0;
        qint64 fileSchemaVersion = -1;  // SQLite
        QHash<QString, std::shared_ptr<const TableColumns>> tables;  // by lower-case name
    };
    mutable SchemaCache m_schema;
    QHash<QString, std::shared_ptr<PreparedQuery>> m_kept;  // by statement text
    quint64 m_keptGeneration = 0;  // the schema generation they were prepared for
    quint64 m_uses = 0;
};

// One unit of work: rolls back when it leaves scope without commit(). A Transaction opened while
// another is active on the same Database becomes a savepoint inside it.
class Transaction {
public:
    enum class Mode {
        Deferred,   // takes the write lock at the first write
        Immediate,  // takes the write lock at once (SQLite BEGIN IMMEDIATE); every posting uses it
        Snapshot,   // as Immediate, and every statement reads the same state of the data
                    // (PostgreSQL repeatable read): for work that reads many tables apart
    };
    explicit Transaction(Database& database, Mode mode = Mode::Immediate);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();
    bool active() const { return m_active; }

private:
    Database& m_database;
    bool m_active = true;
};

}  // namespace db
