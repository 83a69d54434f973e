/*
 * Reads table descriptions from text files and builds the SQL text that creates the tables and
 * their indexes. loadFolder parses each file and adds the table to a catalog sorted by ID, with a
 * lookup by upper-case name. GetSQL writes a create statement in the catalog's own style or for
 * SQLite or PostgreSQL, leaving most type names to db::Dialect. The remaining functions return
 * lists of further statements; nothing is executed here. Faults in a description are thrown as
 * CatalogError with the file name.
 */
#include "accountsets/TableCatalog.h"

#include "datamodule/CodeRename.h"
#include "datamodule/QueryHelpers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace accountsets {

namespace {

bool flag(const QString& value, const QString& source, int line)
{
    const QString v = value.trimmed().toUpper();
    if (v == QLatin1String("T"))
        return true;
    if (v == QLatin1String("F") || v.isEmpty())
        return false;
    throw CatalogError(QStringLiteral("%1 第%2行: 标志只能是T或F").arg(source).arg(line));
}

// An empty field gives 0. Negative values, other text and numbers too large for an int are
// refused.
int number(const QString& value, const QString& source, int line)
{
    if (value.trimmed().isEmpty())
        return 0;
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    if (!ok || n < 0)
        throw CatalogError(QStringLiteral("%1 第%2行: 不是数字: %3").arg(source).arg(line).arg(value));
    return n;
}

// Table and column names go into the SQL text as they are, so parse admits only those that match:
// BM_SP passes, 2X or a name with a blank does not.
const QRegularExpression& identifier()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re;
}

// The Catalog style writes the types as the description names them, adding width and decimals: a
// numeric of 12 and 2 becomes numeric(12,2). The engine styles ask the dialect. Names are compared
// case-sensitively, and an unknown type passes through unchanged in both.
QString columnType(const CatalogColumn& c, DdlStyle style)
{
    const QString& t = c.LX;
    if (style == DdlStyle::Catalog) {
        if (t == QLatin1String("identity"))
            return QStringLiteral("int IDENTITY(1,1)");
        if (t == QLatin1String("varchar"))
            return QStringLiteral("varchar(%1)").arg(c.KD);
        if (t == QLatin1String("numeric"))
            return QStringLiteral("numeric(%1,%2)").arg(c.KD).arg(c.XSW);
        return t;
    }
    const db::Dialect& d = db::Dialect::of(style == DdlStyle::SQLite ? db::DatabaseKind::SQLite
                                                                     : db::DatabaseKind::PostgreSQL);
    if (t == QLatin1String("varchar"))
        return d.textType(c.KD);
    if (t == QLatin1String("numeric"))
        return d.numericType(c.KD, c.XSW);
    if (t == QLatin1String("int"))
        return d.integerType();
    if (t == QLatin1String("datetime"))
        return d.dateTimeType();
    if (t == QLatin1String("image"))
        return d.binaryType();
    if (t == QLatin1String("identity"))
        return d.identityType();
    if (t == QLatin1String("text"))
        return d.longTextType();
    return t;
}

// Column names the engines reserve are quoted; the directory's GG_ZT has a column "Default".
QString columnName(const CatalogColumn& c, DdlStyle style)
{
    static const QStringList reserved{QStringLiteral("DEFAULT"), QStringLiteral("ORDER"),
                                      QStringLiteral("GROUP"), QStringLiteral("USER"),
                                      QStringLiteral("DESC"), QStringLiteral("TABLE"),
                                      QStringLiteral("CHECK"), QStringLiteral("PRIMARY")};
    // The test ignores case, but the name keeps its spelling inside the quotes, which matters in
    // PostgreSQL, where quoted names are case-sensitive.
    if (style != DdlStyle::Catalog && reserved.contains(c.MC.toUpper()))
        return QLatin1Char('"') + c.MC + QLatin1Char('"');
    return c.MC;
}

// The type and, for text of the engines, the check that holds it to its width.
QString columnDefinition(const CatalogColumn& c, DdlStyle style)
{
    QString definition = columnType(c, style);
    // The check receives the name as columnName writes it, so a quoted column is quoted inside its
    // check too.
    if (style != DdlStyle::Catalog && c.LX == QLatin1String("varchar"))
        definition += QLatin1Char(' ') + db::Dialect::of(style == DdlStyle::SQLite
                                                             ? db::DatabaseKind::SQLite
                                                             : db::DatabaseKind::PostgreSQL)
                                             .textWidthCheck(columnName(c, style), c.KD);
    return definition;
}

}  // namespace

// Ignores case, so parse also treats bm and BM as duplicates. The pointer leads into the column
// list and holds until that list changes; null means there is no such column.
const CatalogColumn* CatalogTable::column(const QString& name) const
{
    for (const CatalogColumn& c : columns)
        if (c.MC.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// There is no key mark in the descriptions: the columns that do not allow null form the primary
// key, in file order. Changing AllowNull of a column therefore changes the key.
QStringList CatalogTable::keyColumns() const
{
    QStringList keys;
    for (const CatalogColumn& c : columns)
        if (!c.AllowNull)
            keys << c.MC;
    return keys;
}

// A line without a bar is a head attribute, one with bars a column. BM|varchar|20||F||Code gives a
// text column of width 20, no decimals, not null and so part of the key, without a default and
// with the caption Code.
CatalogTable TableCatalog::parse(const QString& text, const QString& source)
{
    CatalogTable table;
    QHash<QString, QString> head;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        // Trimming also removes the carriage return that a file with Windows line ends leaves
        // after the split.
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The bar is looked for first, so an attribute value cannot contain one.
        if (!line.contains(QLatin1Char('|'))) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0)
                throw CatalogError(QStringLiteral("%1 第%2行: 无法识别: %3").arg(source).arg(lineNo).arg(line));
            // Once a column has been read, a further attribute is an error. An attribute given
            // twice before that keeps its last value.
            if (!table.columns.isEmpty())
                throw CatalogError(QStringLiteral("%1 第%2行: 表属性必须写在列之前").arg(source).arg(lineNo));
            head.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
            continue;
        }
        const QStringList f = line.split(QLatin1Char('|'));
        // Empty fields count, so the bars must be written even where nothing stands between them.
        if (f.size() != 7)
            throw CatalogError(QStringLiteral("%1 第%2行: 列定义应有7项，实有%3项").arg(source).arg(lineNo).arg(f.size()));
        CatalogColumn c;
        // Numbered from 1 in file order.
        c.XH = int(table.columns.size()) + 1;
        c.MC = f.at(0).trimmed();
        c.LX = f.at(1).trimmed();
        c.KD = number(f.at(2), source, lineNo);
        c.XSW = number(f.at(3), source, lineNo);
        c.AllowNull = flag(f.at(4), source, lineNo);
        c.MR = f.at(5).trimmed();
        c.caption = f.at(6).trimmed();
        if (!identifier().match(c.MC).hasMatch() || c.LX.isEmpty())
            throw CatalogError(QStringLiteral("%1 第%2行: 列名或类型不对").arg(source).arg(lineNo));
        // Checked before the column is appended, so it cannot find itself.
        if (table.column(c.MC))
            throw CatalogError(QStringLiteral("%1 第%2行: 列%3重复").arg(source).arg(lineNo).arg(c.MC));
        if (c.LX == QLatin1String("varchar") && c.KD <= 0)
            throw CatalogError(QStringLiteral("%1 第%2行: 文本列%3没有宽度").arg(source).arg(lineNo).arg(c.MC));
        table.columns << c;
    }
    table.ID = head.value(QStringLiteral("ID"));
    table.TableName = head.value(QStringLiteral("TableName"));
    table.IsType = head.value(QStringLiteral("IsType"));
    // A missing IsUse line means T, but one with nothing after the equals sign means F, because an
    // empty flag is false. The two flags below are false in both cases.
    table.IsUse = flag(head.value(QStringLiteral("IsUse"), QStringLiteral("T")), source, 0);
    table.IsExecute = flag(head.value(QStringLiteral("IsExecute")), source, 0);
    table.IsEnd = flag(head.value(QStringLiteral("IsEnd")), source, 0);
    table.UpDownFlag = head.value(QStringLiteral("UpDownFlag"));
    table.BillName = head.value(QStringLiteral("BillName"));
    table.DisplayName = head.value(QStringLiteral("DisplayName"));
    if (table.ID.isEmpty() || !identifier().match(table.TableName).hasMatch())
        throw CatalogError(QStringLiteral("%1: 缺少ID或TableName").arg(source));
    if (table.columns.isEmpty())
        throw CatalogError(QStringLiteral("%1: 没有列").arg(source));
    return table;
}

// Stops with an exception at the first bad file, so a caller gets a complete catalog or none. A
// folder without matching files gives an empty one.
TableCatalog TableCatalog::loadFolder(const QString& folder)
{
    TableCatalog catalog;
    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw CatalogError(QStringLiteral("%1: 无法读取").arg(name));
        CatalogTable table = parse(QString::fromUtf8(file.readAll()), name);
        // The file name must match the table name including case: BM_SP.txt has to describe BM_SP.
        if (table.TableName + QStringLiteral(".txt") != name)
            throw CatalogError(QStringLiteral("%1: 表名%2与文件名不符").arg(name, table.TableName));
        catalog.add(std::move(table));
    }
    return catalog;
}

// Keeps the list in ID order. IDs are compared as text, so 10 comes before 9; equal IDs stay in
// the order they were added.
void TableCatalog::add(CatalogTable table)
{
    const QString key = table.TableName.toUpper();
    if (m_byName.contains(key))
        throw CatalogError(QStringLiteral("%1: 表重复").arg(table.TableName));
    auto at = std::upper_bound(m_tables.begin(), m_tables.end(), table.ID,
                               [](const QString& id, const CatalogTable& t) { return id < t.ID; });
    m_tables.insert(at, std::move(table));
    // An insertion shifts the tables behind it, so their stored positions are rebuilt: adding 02
    // between 01 and 03 moves 03 from position 1 to 2.
    m_byName.clear();
    for (qsizetype i = 0; i < m_tables.size(); ++i)
        m_byName.insert(m_tables.at(i).TableName.toUpper(), i);
}

// The pointer leads into the catalog's list and must not be kept across a later add.
const CatalogTable* TableCatalog::find(const QString& tableName) const
{
    const auto it = m_byName.constFind(tableName.toUpper());
    return it == m_byName.constEnd() ? nullptr : &m_tables.at(*it);
}

DdlStyle ddlStyleFor(db::DatabaseKind kind)
{
    return kind == db::DatabaseKind::SQLite ? DdlStyle::SQLite : DdlStyle::PostgreSQL;
}

// Writes the columns in order, each followed by a comma, and closes with the key constraint. In
// the Catalog style a not-null BM varchar 20 and a nullable MC varchar 40 in table T give: create
// table T(BM varchar(20) not null,MC varchar(40) null,constraint T_INDEX PRIMARY KEY
// NONCLUSTERED(BM)). The constraint lists keyColumns, so a table needs at least one not-null
// column.
QString GetSQL(const CatalogTable& table, DdlStyle style)
{
    QString sql = QStringLiteral("create table ") + table.TableName + QLatin1Char('(');
    const QStringList keys = table.keyColumns();
    // SQLite numbers rows itself only for a lone integer primary key.
    const bool sqliteRowId = style == DdlStyle::SQLite && keys.size() == 1 &&
                             table.column(keys.first())->LX == QLatin1String("identity");
    for (const CatalogColumn& c : table.columns) {
        sql += columnName(c, style) + QLatin1Char(' ');
        if (sqliteRowId && !c.AllowNull) {
            sql += QStringLiteral("integer primary key autoincrement,");
            continue;
        }
        sql += columnDefinition(c, style);
        // The default is used for nullable columns only. It is appended as written, so the
        // description must hold the whole clause, such as default 0; @@datetime stands for the
        // current time and is translated for each style.
        if (c.AllowNull) {
            if (c.MR.isEmpty())
                sql += QStringLiteral(" null");
            else if (c.MR != QLatin1String("@@datetime"))
                sql += QLatin1Char(' ') + c.MR;
            else if (style == DdlStyle::Catalog)
                sql += QStringLiteral(" default now()");
            else
                sql += QLatin1Char(' ') +
                       db::Dialect::of(style == DdlStyle::SQLite ? db::DatabaseKind::SQLite
                                                                 : db::DatabaseKind::PostgreSQL)
                           .currentTimeDefault();
            sql += QLatin1Char(',');
        } else {
            sql += QStringLiteral(" not null,");
        }
    }
    if (sqliteRowId) {
        // The key is already declared in the column, so no constraint follows and the last comma
        // has to go.
        sql.chop(1);
        return sql + QLatin1Char(')');
    }
    const QString constraint = style == DdlStyle::Catalog
                                   ? QStringLiteral("constraint %1_INDEX PRIMARY KEY NONCLUSTERED(%2))")
                                   : QStringLiteral("constraint %1_INDEX primary key(%2))");
    return sql + constraint.arg(table.TableName, keys.join(QLatin1Char(',')));
}

// Written out by hand because no name ending covers them all: PDD_FB and KC_KCDTB stand beside the
// _MX tables.
const QStringList& sizeMatrixTables()
{
    static const QStringList tables{
        QStringLiteral("DHD_MX"), QStringLiteral("RKD_MX"), QStringLiteral("THD_MX"),
        QStringLiteral("XDD_MX"), QStringLiteral("XSD_MX"), QStringLiteral("XTD_MX"),
        QStringLiteral("BHD_MX"), QStringLiteral("SFD_MX"), QStringLiteral("BSD_MX"),
        QStringLiteral("BYD_MX"), QStringLiteral("DBD_MX"), QStringLiteral("PDD_MX"),
        QStringLiteral("PDD_FB"), QStringLiteral("QCKCD_MX"), QStringLiteral("KC_KCDTB")};
    return tables;
}

// Adds one text column and the numbered integer columns: a count of 3 gives four statements, for
// CMFB, C1, C2 and C3. A count of zero or less gives none.
QStringList sizeMatrixStatements(const QString& table, int count, DdlStyle style)
{
    QStringList statements;
    if (count <= 0)
        return statements;
    CatalogColumn text;
    text.MC = QStringLiteral("CMFB");
    text.LX = QStringLiteral("varchar");
    text.KD = 200;
    statements << QStringLiteral("alter table %1 add CMFB %2 null")
                      .arg(table, columnDefinition(text, style));
    // Carries just a type, as the column names are put together in the loop.
    CatalogColumn size;
    size.LX = QStringLiteral("int");
    for (int k = 1; k <= count; ++k)
        statements << QStringLiteral("alter table %1 add C%2 %3 null")
                          .arg(table)
                          .arg(k)
                          .arg(style == DdlStyle::Catalog ? QStringLiteral("integer")
                                                          : columnType(size, style));
    return statements;
}

// indexStatements takes over this list whole, so an index named here must not be repeated there: a
// second create index with the same name fails.
QStringList laterIndexStatements()
{
    // The in-use check asks these tables for a goods code alone.
    return {
        QStringLiteral("create index INDEX_KC_KCDTB_SPBM on KC_KCDTB(SPBM)"),
        QStringLiteral("create index INDEX_SP_YPDM_SPBM on SP_YPDM(SPBM)"),
        QStringLiteral("create index INDEX_SP_KHSPBM_SPBM on SP_KHSPBM(SPBM)"),
        QStringLiteral("create index INDEX_PDD_FB_SPBM on PDD_FB(SPBM)"),
    };
}

QStringList pagingIndexStatements(db::DatabaseKind kind)
{
    // SQLite: the few goods the lists in use leave out, so that a list's count takes them off;
    // the partners by kind, and the few not in use, for the same.
    if (kind != db::DatabaseKind::PostgreSQL)
        return {dm::UnlistedGoodsIndex(kind), dm::PartnerKindsIndex(kind),
                dm::UnusedPartnersIndex(kind)};
    // PostgreSQL uses an index with a where clause or an expression only when the query's
    // condition fits it, so these conditions and the lower(...) collate "C" form have to agree
    // with the queries they serve.
    return {
        QStringLiteral("create index INDEX_BM_SP_PAGE on BM_SP(BM) include (LB,QY_FLAG)"),
        QStringLiteral("create index INDEX_BM_SP_INUSE on BM_SP(LB) where "
                       "QY_FLAG::text in ('T','t')"),
        dm::UnusedGoodsIndex(kind),
        QStringLiteral("create index INDEX_BM_SP_CASED on BM_SP(BM) where BM::text~'%1'")
            .arg(QLatin1String(dm::CasedCodePattern)),
        // The stock of each goods item a list shows, without lowering at every step.
        QStringLiteral("create index INDEX_KC_KCDTB_SPBM_LOWER on KC_KCDTB((lower(SPBM::text) "
                       "collate \"C\"))"),
    };
}

// Can be run repeatedly. A table without options has null reloptions, which coalesce turns into
// false, so it is altered; so is one with another worker count. Where the value 4 is already set
// the block does nothing.
QStringList tableOptionStatements(db::DatabaseKind kind)
{
    if (kind != db::DatabaseKind::PostgreSQL)
        return {};
    QStringList statements;
    for (const char* table : {"BM_SP", "KC_KCDTB"})
        statements << QStringLiteral(
                          "do $$ begin if not coalesce((select reloptions from pg_class where "
                          "oid='%1'::regclass)@>'{parallel_workers=4}',false) then alter table %1 "
                          "set (parallel_workers=4); end if; end $$")
                          .arg(QLatin1String(table));
    return statements;
}

// Joins a fixed list with indexes derived from the catalog. The fixed part is not checked against
// the catalog, so its tables must exist when the statements run, and the unique index fails on a
// stock table that holds the same CKBM and SPBM pair twice.
QStringList indexStatements(const TableCatalog& catalog)
{
    QStringList statements{
        QStringLiteral("create index INDEX_BM_YP_JP on BM_YP(JP)"),
        QStringLiteral("create index INDEX_BM_SP_JP on BM_SP(JP)"),
        QStringLiteral("create index INDEX_BM_SP_HH on BM_SP(HH)"),
        QStringLiteral("create index INDEX_BM_YP_TM on BM_YP(TM)"),
        QStringLiteral("create index INDEX_BM_SP_TM on BM_SP(TM)"),
        QStringLiteral("create index INDEX_BM_SP_SX04 on BM_SP(SX04)"),
        QStringLiteral("create index INDEX_BM_CP_TM on BM_CP(TM)"),
        QStringLiteral("create index INDEX_XSD_ZB_ZDR on XSD_ZB(ZDR)"),
        QStringLiteral("create index INDEX_XTD_ZB_ZDR on XTD_ZB(ZDR)"),
        QStringLiteral("create index INDEX_GG_QX_ZJF on GG_QX(ZJF)"),
        QStringLiteral("create index INDEX_XSD_ZB_DWBM on XSD_ZB(DWBM)"),
        QStringLiteral("create index INDEX_BM_SP_MC on BM_SP(MC)"),
        QStringLiteral("create index INDEX_BM_SP_LB on BM_SP(LB,BM)"),
        QStringLiteral("create unique index INDEX_KC_KCDTB_CK_SP on KC_KCDTB(CKBM,SPBM)"),
    };
    statements += laterIndexStatements();
    // Lines by goods; heads by date and by partner.
    for (const CatalogTable& t : catalog.tables()) {
        // Tables marked as not in use get no derived indexes.
        if (!t.IsUse)
            continue;
        const QString& name = t.TableName;
        // The name ending decides the kind and the column must exist. XTD_ZB with both RQ and DWBM
        // gets INDEX_XTD_ZB_RQ and INDEX_XTD_ZB_DWBM.
        if (name.endsWith(QLatin1String("_MX")) && t.column(QStringLiteral("SPBM")))
            statements << QStringLiteral("create index INDEX_%1_SPBM on %1(SPBM)").arg(name);
        if (name.endsWith(QLatin1String("_ZB"))) {
            if (t.column(QStringLiteral("RQ")))
                statements << QStringLiteral("create index INDEX_%1_RQ on %1(RQ)").arg(name);
            // XSD_ZB is left out because the fixed list above already creates INDEX_XSD_ZB_DWBM.
            if (t.column(QStringLiteral("DWBM")) && name != QLatin1String("XSD_ZB"))
                statements << QStringLiteral("create index INDEX_%1_DWBM on %1(DWBM)").arg(name);
        }
    }
    return statements;
}

}  // namespace accountsets
