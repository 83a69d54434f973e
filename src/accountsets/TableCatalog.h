#pragma once

#include "platform/db/Dialect.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace accountsets {

// One TB_MX row: a column of a catalog table.
struct CatalogColumn {
    int XH = 0;
    QString MC;           // column name
    QString LX;           // type word: varchar, numeric, int, datetime, image, identity, text
    int KD = 0;           // width of text, precision of numbers
    int XSW = 0;          // scale
    bool AllowNull = true;
    QString MR;           // default clause or "@@datetime"
    QString caption;
};

// One TB_ZB row with its columns.
struct CatalogTable {
    QString ID;
    QString TableName;
    QString IsType;
    bool IsUse = true;
    bool IsExecute = false;
    bool IsEnd = false;
    QString UpDownFlag;
    QString BillName;
    QString DisplayName;
    QList<CatalogColumn> columns;

    const CatalogColumn* column(const QString& name) const;
    QStringList keyColumns() const;
};

// A catalog file that cannot be read; the text names the file and line.
class CatalogError : public std::runtime_error {
public:
    explicit CatalogError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// The table catalog: every account-set table and its columns, ordered by ID.
class TableCatalog {
public:
    // Reads every <table>.txt of a catalog folder. Throws CatalogError naming the file.
    static TableCatalog loadFolder(const QString& folder);
    // Parses one catalog file's text; `source` names it in errors.
    static CatalogTable parse(const QString& text, const QString& source);

    void add(CatalogTable table);
    const QList<CatalogTable>& tables() const { return m_tables; }
    const CatalogTable* find(const QString& tableName) const;

private:
    QList<CatalogTable> m_tables;
    QHash<QString, qsizetype> m_byName;  // upper-case name -> index
};

// How a CREATE TABLE text is written.
enum class DdlStyle {
    Catalog,     // the catalog's own portable form, as the directory window shows it
    SQLite,      // what an SQLite account set executes (NOCASE text)
    PostgreSQL,  // what a PostgreSQL account set executes (citext text)
};

DdlStyle ddlStyleFor(db::DatabaseKind kind);

// The CREATE TABLE text of one catalog table; every not-null column is part of the primary key.
QString GetSQL(const CatalogTable& table, DdlStyle style);

// The tables that take the size-matrix columns CMFB and C1..Cn, in this order.
const QStringList& sizeMatrixTables();
// "alter table" statements adding the size-matrix columns to one table.
QStringList sizeMatrixStatements(const QString& table, int count, DdlStyle style);
// The index statements of a new account set: the fixed list and those the lookups need.
QStringList indexStatements(const TableCatalog& catalog);

// The indexes of indexStatements added after the first account sets were made; older account
// sets get them at login (AddLaterIndexes).
QStringList laterIndexStatements();
// PostgreSQL's indexes of the goods list's pages and counts: the goods codes holding their
// category and in-use flag, so that the pass over the codes before a page reads the index alone,
// the goods in use by category (partial), which the goods picker's count reads alone, the goods
// not in use (partial), which the register's count takes off the text's, and the goods whose
// code holds a letter or a non-ASCII character (partial), the only ones a stock row
// can match by letter case alone. On SQLite, whose goods search index already holds those
// columns, the few goods those lists leave out (partial), which a list's count takes off the
// text's. Older account sets get them at login too.
QStringList pagingIndexStatements(db::DatabaseKind kind);
// PostgreSQL's scans of the goods and stock tables in up to four workers each (by their size they
// would get one; a statement gets two unless it asks for more), which the stock picker's count
// joins; set only where missing, so that the run at every login leaves the tables alone. None on
// SQLite.
QStringList tableOptionStatements(db::DatabaseKind kind);

}  // namespace accountsets
