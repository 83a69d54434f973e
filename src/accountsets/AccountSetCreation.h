#pragma once

#include "accountsets/TableCatalog.h"
#include "platform/db/Database.h"

#include <QString>

namespace accountsets {

// The catalog as the directory (zt.db) holds it in TB_ZB and TB_MX.
TableCatalog loadCatalogFromDirectory(db::Database& directory);

// Creates every catalog table in use in the target database, then the lookup indexes and, with
// sizeMatrixColumns > 0, the size-matrix columns. A table that fails asks
// "创建系统表<table>失败！原因：<text>继续吗？"; No ends with false at once.
bool CreateTable(db::Database& target, const TableCatalog& catalog, int sizeMatrixColumns);

// Adds the indexes of the goods and partner filters (db::Dialect::searchIndex), on PostgreSQL
// after the pg_trgm extension. Where the extension cannot be made they are left out and the
// filters read the table; indexes already there stay. CreateTable calls it.
void CreateSearchIndexes(db::Database& target);

// Loads the seed files ShareDATA/<table>.dat into the target (a formal account set skips the demo
// goods, partners and their categories), then copies the whole catalog into GG_TB_ZB and
// GG_TB_MX. A table that fails asks "导入<table>失败！原因：<text>。继续吗？"; No ends with false.
bool InputData(db::Database& target, const TableCatalog& catalog, const QString& shareDataFolder,
               bool demo);

// The tables a formal account set leaves empty; the test is containment in this text.
inline constexpr const char* DemoOnlyTables =
    "BM_SP,BM_CP,BM_YP,BM_SCCJ,BM_WLDW,BM_GHS,BM_DWLB,BM_GHSLB,BM_SPLB,BM_CPLB,BM_YPLB";

// A database name that can go into CREATE DATABASE: a letter or "_" first, then letters,
// digits and "_", at most 63 characters.
bool isSafeDatabaseName(const QString& name);

// Creates a PostgreSQL account-set database on the server `server` is connected to (any
// database there), dropping an existing one of that name first when `replace` is set. Names
// sort in pinyin order where the server has ICU. Throws db::Error.
void createPostgresDatabase(db::Database& server, const QString& name, bool replace);
bool postgresDatabaseExists(db::Database& server, const QString& name);

}  // namespace accountsets
