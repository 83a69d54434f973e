/*
 * Tests the table catalog in three stages: the DDL text built from small inline tables, the
 * shipped catalog folder created table by table in a scratch database, and a new account set
 * compared with the catalog. For the last stage, differences() reads each table in use through
 * readSQLiteTable or readPostgresTable into a LiveTable. Both readers bring types, widths,
 * defaults and index names to one vocabulary, so a single comparison serves both engines. The
 * expected indexes are parsed out of the SQL that indexStatements and pagingIndexStatements
 * return. A closing test changes one thing at a time and demands exactly one reported difference,
 * which checks the comparison itself.
 */
#include "accountsets/TableCatalog.h"
#include "support/AccountSetFixture.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

using namespace accountsets;

namespace {

// STOREKEEP_SOURCE_DIR has to be a string literal, because it is joined to the rest of the path at
// compile time.
const QString catalogFolder = QStringLiteral(STOREKEEP_SOURCE_DIR "/data/catalog");

// The name T.txt passed here is the one BrokenFilesAreRefusedNamingTheFile looks for in the error
// text, so the two must change together.
CatalogTable parse(const char* text)
{
    return TableCatalog::parse(QString::fromUtf8(text), QStringLiteral("T.txt"));
}

TEST(TableCatalog, DdlOfTheCatalogFormMatchesTheDirectoryText)
{
    // The fifth field decides two things: F gives "not null" and puts BM into the primary key, T
    // gives "null". The seventh field does not reach the DDL.
    const CatalogTable table = parse(R"(ID = 1
TableName = BM_PZMB
BM      | varchar | 3  | 0 | F |  | 编码
MC      | varchar | 50 | 0 | T |  | 名称
ZY      | varchar | 50 | 0 | T |  | 摘要
QY_FLAG | varchar | 1  | 0 | T |  | 启用
)");
    EXPECT_EQ(GetSQL(table, DdlStyle::Catalog),
              QStringLiteral("create table BM_PZMB(BM varchar(3) not null,MC varchar(50) null,"
                             "ZY varchar(50) null,QY_FLAG varchar(1) null,constraint BM_PZMB_INDEX"
                             " PRIMARY KEY NONCLUSTERED(BM))"));
}

TEST(TableCatalog, ShippedBmPzmbGivesTheDirectoryText)
{
    const TableCatalog catalog = TableCatalog::loadFolder(catalogFolder);
    const CatalogTable* table = catalog.find(QStringLiteral("BM_PZMB"));
    // find() returns a pointer that is null for an unknown table, so the test skips rather than
    // dereferencing it.
    if (!table)
        GTEST_SKIP() << "BM_PZMB not in the catalog yet";
    EXPECT_EQ(GetSQL(*table, DdlStyle::Catalog),
              QStringLiteral("create table BM_PZMB(BM varchar(3) not null,MC varchar(50) null,"
                             "ZY varchar(50) null,QY_FLAG varchar(1) null,constraint BM_PZMB_INDEX"
                             " PRIMARY KEY NONCLUSTERED(BM))"));
}

TEST(TableCatalog, DefaultsAndKeysFollowTheNullFlag)
{
    // Each row covers one rule. ID and XH are both F, so the key is (ID,XH) in file order. XH has
    // width 0 and no size is written for an int. SH and RQ have a default, which takes the place
    // of the word null. JE uses both numbers, giving numeric(18,4).
    const CatalogTable table = parse(R"(ID = 1
TableName = T
ID  | varchar  | 30 | 0 | F |             |
XH  | int      | 0  | 0 | F |             |
SH  | varchar  | 1  | 0 | T | default 'F' |
RQ  | datetime | 0  | 0 | T | @@datetime  |
JE  | numeric  | 18 | 4 | T |             |
)");
    EXPECT_EQ(GetSQL(table, DdlStyle::Catalog),
              QStringLiteral("create table T(ID varchar(30) not null,XH int not null,"
                             "SH varchar(1) default 'F',RQ datetime default now(),"
                             "JE numeric(18,4) null,constraint T_INDEX PRIMARY KEY NONCLUSTERED(ID,XH))"));
    // Text columns carry their width as a check, so no client can store more.
    EXPECT_EQ(GetSQL(table, DdlStyle::SQLite),
              QStringLiteral("create table T(ID varchar(30) COLLATE NOCASE check (length(ID) <= 30)"
                             " not null,XH integer not null,"
                             "SH varchar(1) COLLATE NOCASE check (length(SH) <= 1) default 'F',"
                             "RQ datetime default (datetime('now','localtime')),"
                             "JE numeric(18,4) null,constraint T_INDEX primary key(ID,XH))"));
    // citext takes no length of its own, so here the check is the only place the width is kept.
    // readPostgresTable later recovers the width from that check.
    EXPECT_EQ(
        GetSQL(table, DdlStyle::PostgreSQL),
        QStringLiteral("create table T(ID citext check (char_length(ID) <= 30) not null,"
                       "XH integer not null,SH citext check (char_length(SH) <= 1) default 'F',"
                       "RQ timestamp(0) default localtimestamp(0),"
                       "JE numeric(18,4) null,constraint T_INDEX primary key(ID,XH))"));
}

TEST(TableCatalog, BrokenFilesAreRefusedNamingTheFile)
{
    // Each text breaks one rule and is otherwise well formed, so a refusal can only come from that
    // rule. The fourth repeats the column BM, and the last has a space inside a column name.
    const char* broken[] = {
        "ID = 1\nTableName = T\nBM | varchar | 3 | 0 | F |\n",              // six fields
        "ID = 1\nTableName = T\nBM | varchar | x | 0 | F | |\n",            // width not a number
        "ID = 1\nTableName = T\nBM | varchar | 3 | 0 | Q | |\n",            // null flag
        "ID = 1\nTableName = T\nBM | varchar | 3 | 0 | F | |\nBM | int | 0 | 0 | T | |\n",
        "TableName = T\nBM | varchar | 3 | 0 | F | |\n",                    // no ID
        "ID = 1\nTableName = T;drop\nBM | varchar | 3 | 0 | F | |\n",       // not a name
        "ID = 1\nTableName = T\nB M | varchar | 3 | 0 | F | |\n",
    };
    for (const char* text : broken) {
        try {
            parse(text);
            // Reached only when parse() returns normally. An exception of another type is not
            // caught below and fails the test through GoogleTest.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const CatalogError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("T.txt"))) << e.text().toStdString();
        }
    }
}

TEST(TableCatalog, SameColumnHasTheSameTypeEverywhere)
{
    const TableCatalog catalog = TableCatalog::loadFolder(catalogFolder);
    // Columns whose meaning differs between tables although the name is the same.
    const QStringList homonyms{QStringLiteral("LX"), QStringLiteral("ID"), QStringLiteral("XH"),
                               QStringLiteral("BM"), QStringLiteral("MC"), QStringLiteral("FL"),
                               QStringLiteral("CC"), QStringLiteral("JF"), QStringLiteral("SJ")};
    // The first table holding a column sets the type for the rest. If a later table gives the same
    // name another type, the failure names both tables. Only the type is compared, so widths may
    // differ between tables.
    QHash<QString, QPair<QString, QString>> seen;  // column -> (type, table)
    for (const CatalogTable& t : catalog.tables()) {
        for (const CatalogColumn& c : t.columns) {
            if (homonyms.contains(c.MC.toUpper()))
                continue;
            const QString& type = c.LX;
            auto it = seen.find(c.MC.toUpper());
            if (it == seen.end())
                seen.insert(c.MC.toUpper(), {type, t.TableName});
            else
                EXPECT_EQ(it->first, type) << c.MC.toStdString() << " in " << t.TableName.toStdString()
                                           << " and " << it->second.toStdString();
        }
    }
}

class CatalogCreation : public ::testing::TestWithParam<db::DatabaseKind> {};

// The order matters: the tables must exist before the size matrix and index statements that refer
// to them can run.
TEST_P(CatalogCreation, EveryTableIsCreatedWithTheCatalogColumns)
{
    const TableCatalog catalog = TableCatalog::loadFolder(catalogFolder);
    ASSERT_FALSE(catalog.tables().isEmpty());
    testsupport::ScratchDatabase scratch(GetParam());
    db::Database& database = scratch.database();
    const DdlStyle style = ddlStyleFor(GetParam());
    for (const CatalogTable& t : catalog.tables()) {
        if (!t.IsUse)
            continue;
        SCOPED_TRACE(t.TableName.toStdString());
        // Stops at the first table that cannot be created, since there would be no columns to
        // compare. The failing SQL is printed with the failure.
        ASSERT_NO_THROW(database.exec(GetSQL(t, style))) << GetSQL(t, style).toStdString();
        const QStringList created = database.columns(t.TableName);
        QStringList expected;
        for (const CatalogColumn& c : t.columns)
            expected << c.MC;
        // Must be fatal, because the loop below reads both lists with the same index and would run
        // past the end of the shorter one.
        ASSERT_EQ(created.size(), expected.size());
        // Compared without regard to case, because PostgreSQL folds unquoted names to lower case
        // while the catalog writes them in capitals.
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_EQ(created.at(i).toUpper(), expected.at(i).toUpper());
    }
    for (const QString& table : sizeMatrixTables()) {
        if (!catalog.find(table))
            continue;
        for (const QString& sql : sizeMatrixStatements(table, 3, style))
            EXPECT_NO_THROW(database.exec(sql)) << sql.toStdString();
    }
    // tryExec reports failure through its result and error text, so one bad index does not hide
    // the others.
    for (const QString& sql : indexStatements(catalog)) {
        QString error;
        EXPECT_TRUE(database.tryExec(sql, {}, &error))
            << sql.toStdString() << ": " << error.toStdString();
    }
}

// The lambda supplies the suffix of each test name. GoogleTest needs these to be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, CatalogCreation, ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

// --- The live database against the catalog ---

// A column as the live database holds it, in the catalog's words (LX, KD, XSW, AllowNull, MR).
struct LiveColumn {
    QString name;
    // One of varchar, numeric, int, identity, datetime or image where the reader recognises the
    // type; otherwise the engine's own type name, which then shows up as a difference.
    QString type;
    int width = 0;  // text: characters the column takes; numbers: precision
    int scale = 0;
    bool notNull = false;
    QString defaultValue;  // normalised, empty when none
};

// A default-made LiveIndex, written {} in the expected lists, means that only the presence of the
// index is checked, because its column list is empty.
struct LiveIndex {
    bool unique = false;
    bool primary = false;
    QStringList columns;  // upper case; empty for an index over expressions
};

struct LiveTable {
    QList<LiveColumn> columns;
    QMap<QString, LiveIndex> indexes;  // upper-case name; the primary key under "PRIMARY KEY"
    QStringList problems;              // disagreements inside the table itself
};

// Default clauses as both engines give them back: no "default", casts, outer parentheses or case.
QString normalDefault(QString text)
{
    // Example: "default ('F'::character varying)" loses its first word, then the cast, then the
    // parentheses, and ends as 'f'. Text without a default stays empty.
    text = text.trimmed();
    if (text.startsWith(QLatin1String("default "), Qt::CaseInsensitive))
        text = text.mid(8).trimmed();
    // Casts go before the parentheses: in "('F')::text" the closing parenthesis is at the end only
    // once the cast is gone.
    static const QRegularExpression cast(QStringLiteral("::[a-z ]+(\\(\\d+\\))?"));
    text.remove(cast);
    while (text.startsWith(u'(') && text.endsWith(u')'))
        text = text.mid(1, text.size() - 2).trimmed();
    // Quoted values are lowered as well, which is why the expected message further down shows 'f'
    // for a catalog default of 'F'.
    return text.toLower();
}

// Turns a list such as bm, "xh" into BM and XH, keeping the order, since column order is part of
// what an index is. An empty string gives one empty name, not an empty list.
QStringList indexColumns(const QString& list)
{
    QStringList columns;
    for (const QString& c : list.split(u','))
        columns << c.trimmed().remove(u'"').toUpper();
    return columns;
}

// Column widths held by the text checks of a table's DDL or constraint texts.
QHash<QString, int> checkedWidths(const QStringList& texts)
{
    // Matches the form length(ID) <= 30 as well as char_length((id)::text) <= 30, where the column
    // is wrapped in a cast. Both give the pair ID and 30. A column without such a check is absent
    // from the result, so value() reads it as 0.
    static const QRegularExpression check(
        QStringLiteral("(?:char_)?length\\(\\(?\"?(\\w+)\"?\\)?(?:::text)?\\) <= (\\d+)"),
        QRegularExpression::CaseInsensitiveOption);
    QHash<QString, int> widths;
    for (const QString& text : texts) {
        auto it = check.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            widths.insert(m.captured(1).toUpper(), m.captured(2).toInt());
        }
    }
    return widths;
}

// "numeric(18,4)" gives 18 and 4; "varchar(30)" gives 30 and 0, as the missing second group
// converts to 0. A type without a size leaves both targets as they were.
void sizes(const QString& type, int* width, int* scale)
{
    static const QRegularExpression re(QStringLiteral("\\((\\d+)(?:,(\\d+))?\\)"));
    const auto m = re.match(type);
    if (m.hasMatch()) {
        *width = m.captured(1).toInt();
        *scale = m.captured(2).toInt();
    }
}

LiveTable readSQLiteTable(db::Database& database, const QString& table)
{
    LiveTable live;
    // SQLite compares this name with regard to case. With another spelling the DDL comes back
    // empty, and every varchar column is then reported with a checked width of 0.
    const QString ddl = database
                            .scalar(QStringLiteral("select sql from sqlite_master where "
                                                   "type='table' and name=?"),
                                    {table})
                            .toString();
    const QHash<QString, int> checks = checkedWidths({ddl});
    // SQLite allows autoincrement only on a single integer primary key column, so finding the word
    // anywhere in the DDL is enough to mark the key column as the identity.
    const bool rowId = ddl.contains(QLatin1String("autoincrement"), Qt::CaseInsensitive);
    // Keyed by the pk value, the column's position in the primary key counted from 1. The sorted
    // map therefore yields the columns in key order even when the table declares them in another
    // order.
    QMap<int, QString> key;
    QSqlQuery q = database.exec(QStringLiteral("select name, type, \"notnull\", dflt_value, pk "
                                               "from pragma_table_info(?) order by cid"),
                                {table});
    while (q.next()) {
        LiveColumn c;
        c.name = q.value(0).toString().toUpper();
        const QString type = q.value(1).toString().toLower();
        const bool inKey = q.value(4).toInt() > 0;
        // SQLite reports an integer primary key as nullable unless "not null" is written out,
        // though it never holds null. The autoincrement key is therefore counted as not null.
        c.notNull = q.value(2).toInt() != 0 || (inKey && rowId);
        c.defaultValue = normalDefault(q.value(3).toString());
        sizes(type, &c.width, &c.scale);
        if (type.startsWith(QLatin1String("varchar")))
            c.type = QStringLiteral("varchar");
        else if (type.startsWith(QLatin1String("numeric")))
            c.type = QStringLiteral("numeric");
        else if (type == QLatin1String("integer"))
            c.type = inKey && rowId ? QStringLiteral("identity") : QStringLiteral("int");
        else if (type == QLatin1String("datetime"))
            c.type = QStringLiteral("datetime");
        else if (type == QLatin1String("blob"))
            c.type = QStringLiteral("image");
        else
            c.type = type;
        // SQLite does not enforce the number in varchar(30); only the check does. The two are
        // compared here because the width taken for the catalog comparison is the declared one.
        if (c.type == QLatin1String("varchar") && checks.value(c.name) != c.width)
            live.problems << QStringLiteral("%1.%2: declared width %3, checked width %4")
                                 .arg(table, c.name)
                                 .arg(c.width)
                                 .arg(checks.value(c.name));
        if (inKey)
            key.insert(q.value(4).toInt(), c.name);
        live.columns << c;
    }
    // Taken from the column information, because an integer primary key has no index of its own in
    // SQLite and would not appear in the index list.
    if (!key.isEmpty())
        live.indexes.insert(QStringLiteral("PRIMARY KEY"), {true, true, key.values()});
    QSqlQuery indexes = database.exec(
        QStringLiteral("select name, \"unique\", origin from pragma_index_list(?)"), {table});
    while (indexes.next()) {
        // The index behind the primary key is already recorded under "PRIMARY KEY"; its automatic
        // name would otherwise count as an index not in the catalog.
        if (indexes.value(2).toString() == QLatin1String("pk"))
            continue;
        LiveIndex index;
        index.unique = indexes.value(1).toInt() != 0;
        QSqlQuery info =
            database.exec(QStringLiteral("select name from pragma_index_info(?) order by seqno"),
                          {indexes.value(0)});
        while (info.next())
            index.columns << info.value(0).toString().toUpper();
        live.indexes.insert(indexes.value(0).toString().toUpper(), index);
    }
    return live;
}

LiveTable readPostgresTable(db::Database& database, const QString& table)
{
    LiveTable live;
    QStringList constraints;
    // Unquoted names are stored in lower case, hence lower(). For an unknown table to_regclass
    // gives null, so the query returns no rows instead of failing.
    QSqlQuery c = database.exec(QStringLiteral("select pg_get_constraintdef(oid) from "
                                               "pg_constraint where conrelid=to_regclass(lower(?))"
                                               " and contype='c'"),
                                {table});
    while (c.next())
        constraints << c.value(0).toString();
    const QHash<QString, int> checks = checkedWidths(constraints);
    // Dropped columns keep their entry in pg_attribute, and system columns have numbers below 1.
    // Either would shift the position-by-position comparison in differences(). The left join keeps
    // columns that have no default.
    QSqlQuery q = database.exec(
        QStringLiteral("select a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull,"
                       " pg_get_expr(d.adbin, d.adrelid), a.attidentity from pg_attribute a"
                       " left join pg_attrdef d on d.adrelid=a.attrelid and d.adnum=a.attnum"
                       " where a.attrelid=to_regclass(lower(?)) and a.attnum>0"
                       " and not a.attisdropped order by a.attnum"),
        {table});
    while (q.next()) {
        LiveColumn column;
        column.name = q.value(0).toString().toUpper();
        const QString type = q.value(1).toString();
        column.notNull = q.value(2).toBool();
        column.defaultValue = normalDefault(q.value(3).toString());
        if (type == QLatin1String("citext")) {
            column.width = checks.value(column.name);
            // Without a width check a citext column is unlimited, so it counts as text and not as
            // a varchar of width 0.
            column.type = column.width > 0 ? QStringLiteral("varchar") : QStringLiteral("text");
        } else if (type.startsWith(QLatin1String("numeric"))) {
            column.type = QStringLiteral("numeric");
            sizes(type, &column.width, &column.scale);
        } else if (type == QLatin1String("integer")) {
            // attidentity is empty for an ordinary column and holds a letter for an identity
            // column.
            column.type = q.value(4).toString().isEmpty() ? QStringLiteral("int")
                                                          : QStringLiteral("identity");
        } else if (type.startsWith(QLatin1String("timestamp"))) {
            column.type = QStringLiteral("datetime");
        } else if (type == QLatin1String("bytea")) {
            column.type = QStringLiteral("image");
        } else {
            column.type = type;
        }
        live.columns << column;
    }
    QSqlQuery indexes =
        database.exec(QStringLiteral("select c.relname, i.indisunique, i.indisprimary,"
                                     " pg_get_indexdef(i.indexrelid) from pg_index i"
                                     " join pg_class c on c.oid=i.indexrelid"
                                     " where i.indrelid=to_regclass(lower(?))"),
                      {table});
    // Accepts only a plain column list at the very end, such as "USING btree (bm, xh)".
    // Expressions with parentheses, or an INCLUDE part after the list, do not match, and the index
    // keeps an empty column list.
    static const QRegularExpression plainList(QStringLiteral("USING btree \\(([\\w, \"]+)\\)$"));
    while (indexes.next()) {
        LiveIndex index;
        index.unique = indexes.value(1).toBool();
        index.primary = indexes.value(2).toBool();
        const auto m = plainList.match(indexes.value(3).toString());
        if (m.hasMatch())
            index.columns = indexColumns(m.captured(1));
        // PostgreSQL names the key's index after its constraint, for example BM_PZMB_INDEX, so it
        // is filed under the same fixed key that the SQLite reader uses.
        live.indexes.insert(
            index.primary ? QStringLiteral("PRIMARY KEY") : indexes.value(0).toString().toUpper(),
            index);
    }
    return live;
}

// The indexes a new account set gets, by table: the lookup indexes and the filters' own.
QHash<QString, QMap<QString, LiveIndex>> expectedIndexes(const TableCatalog& catalog,
                                                         db::DatabaseKind kind)
{
    QHash<QString, QMap<QString, LiveIndex>> indexes;
    static const QRegularExpression statement(
        QStringLiteral("^create (unique )?index (\\w+) on (\\w+)\\(([\\w,]+)\\)$"));
    for (const QString& sql : indexStatements(catalog)) {
        const auto m = statement.match(sql);
        // A fatal assertion is not possible here, as GoogleTest allows those only in functions
        // returning void. A statement in a new form fails the test at this point, so the pattern
        // must follow any change to the SQL.
        EXPECT_TRUE(m.hasMatch()) << sql.toStdString();
        // The first group is empty unless the statement says unique. The false marks it as not the
        // primary key, which differences() adds for each table itself.
        indexes[m.captured(3).toUpper()].insert(
            m.captured(2).toUpper(),
            {!m.captured(1).isEmpty(), false, indexColumns(m.captured(4))});
    }
    // Over expressions on PostgreSQL: their columns are not compared.
    indexes[QStringLiteral("BM_SP")].insert(QStringLiteral("INDEX_BM_SP_SEARCH"), {});
    indexes[QStringLiteral("BM_WLDW")].insert(QStringLiteral("INDEX_BM_WLDW_SEARCH"), {});
    // With included columns: neither are their columns compared.
    static const QRegularExpression paging(QStringLiteral("^create index (\\w+) on (\\w+)\\("));
    for (const QString& sql : pagingIndexStatements(kind)) {
        const auto m = paging.match(sql);
        EXPECT_TRUE(m.hasMatch()) << sql.toStdString();
        indexes[m.captured(2).toUpper()].insert(m.captured(1).toUpper(), {});
    }
    return indexes;
}

// Every way the live account set differs from the catalog: tables, every column's type, width,
// scale, null flag and default, and every index.
QStringList differences(const TableCatalog& catalog, db::Database& database)
{
    QStringList found;
    const bool sqlite = database.kind() == db::DatabaseKind::SQLite;
    const db::Dialect& dialect = database.dialect();
    QHash<QString, QMap<QString, LiveIndex>> expected = expectedIndexes(catalog, database.kind());
    if (!sqlite) {
        // The text indexes of the filters, over expressions (on SQLite tables of their own),
        // and the key-order walk holding the searched columns.
        for (const char* table : {"BM_SP", "BM_WLDW"})
            for (const char* index : {"GRAMS", "TEXTWALK"})
                expected[QLatin1String(table)].insert(
                    QStringLiteral("INDEX_%1_%2").arg(QLatin1String(table), QLatin1String(index)),
                    {});
    }
    for (const CatalogTable& t : catalog.tables()) {
        if (!t.IsUse)
            continue;
        const QString& name = t.TableName;
        // A missing table gives one line and nothing more, rather than a line for each of its
        // columns and indexes.
        if (!database.hasTable(name)) {
            found << name + QStringLiteral(": missing");
            continue;
        }
        const LiveTable live =
            sqlite ? readSQLiteTable(database, name) : readPostgresTable(database, name);
        found << live.problems;
        if (live.columns.size() != t.columns.size())
            found << QStringLiteral("%1: %2 columns, catalog %3")
                         .arg(name)
                         .arg(live.columns.size())
                         .arg(t.columns.size());
        // Columns are matched by position, up to the shorter list. A column missing in the middle
        // therefore also shows as name differences for those after it, besides the count reported
        // above.
        for (qsizetype i = 0; i < std::min(live.columns.size(), t.columns.size()); ++i) {
            const CatalogColumn& c = t.columns.at(i);
            const LiveColumn& l = live.columns.at(i);
            const QString where = name + u'.' + c.MC.toUpper();
            const auto differ = [&](const char* what, const QString& catalogValue,
                                    const QString& liveValue) {
                if (catalogValue != liveValue)
                    found << QStringLiteral("%1 %2: catalog %3, database %4")
                                 .arg(where, QLatin1String(what), catalogValue, liveValue);
            };
            differ("name", c.MC.toUpper(), l.name);
            differ("type", c.LX, l.type);
            // The width is compared only for these two types; for others, the readers' value has
            // no counterpart worth checking in the file.
            if (c.LX == QLatin1String("varchar") || c.LX == QLatin1String("numeric"))
                differ("width", QString::number(c.KD), QString::number(l.width));
            if (c.LX == QLatin1String("numeric"))
                differ("scale", QString::number(c.XSW), QString::number(l.scale));
            differ("null", c.AllowNull ? "null" : "not null", l.notNull ? "not null" : "null");
            // The @@datetime marker is replaced by the engine's own expression and normalised like
            // the live value. Any other default is expected only on a nullable column; on a "not
            // null" column the database must have none.
            const QString catalogDefault = c.MR == QLatin1String("@@datetime")
                                               ? normalDefault(dialect.currentTimeDefault())
                                           : c.AllowNull ? normalDefault(c.MR)
                                                         : QString();
            differ("default", catalogDefault, l.defaultValue);
        }
        // A copy, so the key added next does not alter the shared map. A table without listed
        // indexes starts from an empty map and is still checked for its primary key.
        QMap<QString, LiveIndex> wanted = expected.value(name.toUpper());
        wanted.insert(QStringLiteral("PRIMARY KEY"),
                      {true, true, indexColumns(t.keyColumns().join(u','))});
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
            const auto l = live.indexes.constFind(it.key());
            if (l == live.indexes.cend()) {
                found << QStringLiteral("%1: index %2 missing").arg(name, it.key());
                continue;
            }
            // An empty expected column list skips the uniqueness comparison as well as the
            // columns.
            if (!it->columns.isEmpty() && (l->columns != it->columns || l->unique != it->unique))
                found << QStringLiteral("%1: index %2 on (%3)%4, catalog (%5)%6")
                             .arg(name, it.key(), l->columns.join(u','), l->unique ? " unique" : "",
                                  it->columns.join(u','), it->unique ? " unique" : "");
        }
        // The loop above finds what the database lacks; this one goes the other way and finds
        // indexes that nobody declared.
        for (auto it = live.indexes.cbegin(); it != live.indexes.cend(); ++it)
            if (!wanted.contains(it.key()))
                found << QStringLiteral("%1: index %2 not in the catalog").arg(name, it.key());
    }
    return found;
}

class LiveCatalog : public ::testing::TestWithParam<db::DatabaseKind> {};

TEST_P(LiveCatalog, ANewAccountSetHoldsEveryColumnAndIndexOfTheCatalog)
{
    testsupport::AccountSetFixture accountSet(GetParam());
    const TableCatalog catalog = TableCatalog::loadFolder(catalogFolder);
    const QStringList found = differences(catalog, accountSet.accountSet());
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

TEST_P(LiveCatalog, ChangesMadeByHandAreFound)
{
    testsupport::AccountSetFixture accountSet(GetParam());
    db::Database& database = accountSet.accountSet();
    // A case either edits one line of the copied catalog file or runs one statement on the
    // database. The strings must match the shipped file exactly, including the spaces.
    const struct {
        const char* table;
        const char* line;         // a column line of the catalog file
        const char* changedLine;  // nullptr: the catalog stays, the database is changed
        const char* statement;
        const char* difference;
    } cases[] = {
        {"BM_SP", "MC      | varchar | 100   |", "MC      | varchar | 120   |", nullptr,
         "BM_SP.MC width: catalog 120, database 100"},
        {"BM_SP", "PRICE   | numeric | 18    | 4 ", "PRICE   | numeric | 18    | 2 ", nullptr,
         "BM_SP.PRICE scale: catalog 2, database 4"},
        {"BM_JSFS", "| default 'F' |", "|             |", nullptr,
         "BM_JSFS.QY_FLAG default: catalog , database 'f'"},
        {"BM_JSFS", "LX      | int     |", "LX      | numeric |", nullptr,
         "BM_JSFS.LX type: catalog numeric, database int"},
        {"BM_SP", nullptr, nullptr, "drop index INDEX_BM_SP_MC",
         "BM_SP: index INDEX_BM_SP_MC missing"},
        {"BM_SP", nullptr, nullptr, "create index INDEX_BM_SP_BY_HAND on BM_SP(JLDW)",
         "BM_SP: index INDEX_BM_SP_BY_HAND not in the catalog"},
    };
    // The edits are made in a temporary copy, so the shipped catalog is only read. The folder is
    // removed when the test ends.
    QTemporaryDir copy;
    for (const QString& file : QDir(catalogFolder).entryList({"*.txt"}, QDir::Files))
        ASSERT_TRUE(QFile::copy(catalogFolder + u'/' + file, copy.filePath(file)));
    // A failed assertion inside the lambda leaves only the lambda. The failure is recorded, but
    // the test itself goes on.
    const auto rewrite = [&](const QString& table, const QByteArray& text) {
        QFile file(copy.filePath(table + ".txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.difference);
        const QString table = QString::fromLatin1(c.table);
        QFile original(catalogFolder + u'/' + table + ".txt");
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray shipped = original.readAll();
        if (c.line) {
            QString text = QString::fromUtf8(shipped);
            // The line must occur exactly once: with none the case would change nothing, and
            // replace() would alter every occurrence if there were more.
            ASSERT_EQ(text.count(QString::fromUtf8(c.line)), 1) << c.line;
            rewrite(
                table,
                text.replace(QString::fromUtf8(c.line), QString::fromUtf8(c.changedLine)).toUtf8());
        }
        if (c.statement)
            database.exec(QString::fromLatin1(c.statement));
        // Compares the whole list, so a change that causes a second, unexpected difference fails
        // as well. This also requires that the previous case left no trace.
        EXPECT_EQ(differences(TableCatalog::loadFolder(copy.path()), database),
                  QStringList{QString::fromUtf8(c.difference)});
        rewrite(table, shipped);
        // Undoes the statement so the next case starts from a matching database. The index names
        // are written out here, so a further drop or create case needs its own undo.
        if (c.statement && QByteArray(c.statement).startsWith("drop"))
            database.exec(QStringLiteral("create index INDEX_BM_SP_MC on BM_SP(MC)"));
        if (c.statement && QByteArray(c.statement).startsWith("create"))
            database.exec(QStringLiteral("drop index INDEX_BM_SP_BY_HAND"));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LiveCatalog, ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

}  // namespace
