#pragma once

#include "accountsets/DatabaseBackup.h"
#include "accountsets/TableCatalog.h"
#include "platform/db/Database.h"

#include <QString>

namespace accountsets {

// The catalog as the directory (zt.db) holds it in TB_ZB and TB_MX.
TableCatalog loadCatalogFromDirectory(db::Database& directory);

// Creates every catalog table in use in the target database, then the lookup indexes, the text
// indexes of the filters (db::buildTextIndexes) and, with sizeMatrixColumns > 0, the size-matrix columns. A table that fails asks
// "创建系统表<table>失败！原因：<text>继续吗？"; No ends with false at once.
bool CreateTable(db::Database& target, const TableCatalog& catalog, int sizeMatrixColumns);

// Adds the indexes of the goods and partner filters (db::Dialect::searchIndex), on PostgreSQL
// after the pg_trgm extension. Where the extension cannot be made they are left out and the
// filters read the table; indexes already there stay, but for one an older program made over the
// lowered texts, which is made again (telling `progress` first). CreateTable calls it.
void CreateSearchIndexes(db::Database& target, const Progress& progress = {});

// Gives an account set made by an older program the indexes added since (laterIndexStatements,
// pagingIndexStatements), the table options (tableOptionStatements), the search indexes and the
// text indexes of the filters (built once, with `progress`); those already there stay. A text
// index that cannot be built is told and the filters read the tables. Called at login.
void AddLaterIndexes(db::Database& target, const Progress& progress = {});

// Loads the seed files ShareDATA/<table>.dat into the target (a formal account set skips the demo
// goods, partners, their categories and the demo employees), then copies the whole catalog into
// GG_TB_ZB and GG_TB_MX. A seed file of the seed list that is missing, unreadable or not ours
// throws db::Error naming it. Rows that fail to go in ask
// "导入<table>失败！原因：<text>。继续吗？"; No ends with false.
bool InputData(db::Database& target, const TableCatalog& catalog, const QString& shareDataFolder,
               bool demo);

// The tables a formal account set leaves empty; the test is containment in this text. The
// employees are demo staff without passwords: a formal account set has the administrator alone.
inline constexpr const char* DemoOnlyTables =
    "BM_SP,BM_CP,BM_YP,BM_SCCJ,BM_WLDW,BM_GHS,BM_DWLB,BM_GHSLB,BM_SPLB,BM_CPLB,BM_YPLB,BM_YG";

// What a new account set is built from.
struct AccountSetContent {
    TableCatalog catalog;
    QString shareDataFolder;
    bool demo = false;
    int sizeMatrixColumns = 0;
};

// Tables, indexes, seed rows and the catalog copy in one transaction: all of it or nothing.
// False when the user stopped at a question; throws db::Error.
bool buildAccountSet(db::Database& target, const AccountSetContent& content);

// Builds an SQLite account set in "<path>.new" and renames it over `path` only when it is
// complete, so an interrupted creation never leaves a half-built file under the account set's
// name; the leftover of one is removed by the next. An existing file is replaced only while no
// other connection holds it. False when the user stopped at a question; throws db::Error.
bool createSQLiteAccountSet(const QString& path, const AccountSetContent& content);
// True when another connection (of this or another program) holds the SQLite file. Account sets
// are kept in WAL mode, where every open connection holds the file.
bool sqliteFileInUse(const QString& path);

// The PostgreSQL counterpart: builds the account set in the database buildingDatabaseName(name)
// and renames it to `name` when complete (dropping an existing `name` first when `replace` is
// set); a failed or interrupted build is dropped. `server` is connected to the maintenance
// database with a login that may create databases.
bool createPostgresAccountSet(db::Database& server, const QString& name, bool replace,
                              const AccountSetContent& content);
QString buildingDatabaseName(const QString& name);
// "数据库<name>正在被其他程序使用，不能重新创建！…": the refusal to replace a database in use.
QString databaseInUseText(const QString& name);
// The client sessions other than this one connected to a database (the server's own workers,
// such as autovacuum, do not count).
int otherPostgresSessions(db::Database& server, const QString& name);

// A database name that can go into CREATE DATABASE: a letter or "_" first, then letters,
// digits and "_", at most 63 characters.
bool isSafeDatabaseName(const QString& name);

// Creates a PostgreSQL account-set database on the server `server` is connected to (any
// database there), dropping an existing one of that name first when `replace` is set. Names
// sort in pinyin order where the server has ICU. Throws db::Error.
void createPostgresDatabase(db::Database& server, const QString& name, bool replace);
bool postgresDatabaseExists(db::Database& server, const QString& name);

}  // namespace accountsets
