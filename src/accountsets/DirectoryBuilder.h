#pragma once

#include "accountsets/TableCatalog.h"

#include <QString>

namespace accountsets {

// Writes the shipped account-set directory: an SQLite file with GG_ZT, GG_DL, TB_ZB and TB_MX,
// the last two holding every account-set table of the catalog and its columns.
void buildDirectory(const TableCatalog& catalog, const QString& path);

// Turns every data/seed/<table>.txt into <output>/<table>.dat and lists them in the seed list.
// Throws CatalogError naming a broken file or a table the catalog lacks.
void buildSeedFiles(const TableCatalog& catalog, const QString& seedFolder, const QString& outputFolder);

// The directory tables live only in the directory, never in an account set.
bool isDirectoryTable(const CatalogTable& table);

}  // namespace accountsets
