#pragma once

#include "accountsets/TableCatalog.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace accountsets {

// The rows of one seed table. In text (data/seed/<table>.txt) a seed is a "columns =" line naming
// the columns, then one row per line with values separated by "|"; "\|" is a literal bar, "\N" a
// null, "\\" a backslash, "\n" a line break. Lines starting with "#" are comments.
struct SeedRows {
    QString table;
    QStringList columns;
    QList<QVariantList> rows;
};

// Reads a seed text; `source` names it in errors (CatalogError).
SeedRows parseSeedText(const QString& text, const QString& table, const QString& source);

// A seed file (ShareDATA/<table>.dat): a one-table SQLite file with its own application id, so
// types and binary values survive. Values are typed by the catalog's column types.
void writeSeedFile(const QString& path, const SeedRows& seed, const CatalogTable& definition);
// Reads a seed file as untrusted: read-only, with the schema untrusted, checked first, only the
// ordinary columns of its table (with a definition, only those the catalog names for it). Throws
// CatalogError naming the file when it is not one of ours, is broken, is past MaxSeedFileSize,
// or has generated columns, triggers or views.
SeedRows readSeedFile(const QString& path, const QString& table);
SeedRows readSeedFile(const QString& path, const CatalogTable& definition);

// Far past any seed table.
inline constexpr qint64 MaxSeedFileSize = qint64(64) << 20;

// The application id that marks our seed files.
inline constexpr int SeedApplicationId = 0x534b4454;

}  // namespace accountsets
