/*
 * Reads what sales slips need from the database: goods, costs, prices, bundle components,
 * reference lines, gift promotions and settlement methods. Goods rows from a single record and
 * from a whole query pass through one template, goodsRow, which takes column positions and two
 * accessors, so both give the same result. Columns are located by name, and an absent one yields
 * an empty or zero value instead of an error. This lets queries with different extra columns share
 * the readers. Names inserted into SQL text are checked against fixed lists first, and all other
 * caller values are bound as parameters.
 */
#include "sales/SalesData.h"

#include "platform/db/Database.h"
#include "sales/SalesLineRecords.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <array>
#include <iterator>

namespace sales {

namespace {

// The index is looked up first because the joined queries do not all carry the same columns. An
// absent column and a NULL both give an empty text.
QString text(const QSqlRecord& record, const char* name)
{
    const int index = record.indexOf(QLatin1String(name));
    return index < 0 ? QString() : record.value(index).toString();
}

double number(const QSqlRecord& record, const char* name)
{
    const int index = record.indexOf(QLatin1String(name));
    return index < 0 ? 0.0 : record.value(index).toDouble();
}

// Every query using this list must give BM_SP the alias S. GoodsLookup also strips each "S." from
// it to use the columns in a subquery without alias, so keep to plain prefixed names here.
const QString GoodsColumnsForLines = QStringLiteral(
    "S.BM,S.TM,S.MC,S.SX01,S.SX02,S.SX03,S.SX04,S.JLDW,S.JFGZ,S.HWBH,S.ZPCX,S.LB,S.PRICE,S.PFJ,"
    "S.LSJ,S.HYJ,S.ZK_HY,S.JHJ,S.KB_FLAG,S.JF_FLAG,S.ZP_FLAG,S.DZ_FLAG");

// The price-list columns a caller may ask for.
bool isPriceListColumn(const QString& column)
{
    for (const char* name : {"PFJ", "LSJ", "HYJ", "ZK_HY", "PRICE"})
        if (column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

namespace {

// The columns of a goods row, in the order of GoodsColumnsForLines, then the stock.
constexpr const char* goodsFields[] = {
    "BM",  "TM",   "MC",    "SX01", "SX02",    "SX03",    "SX04",    "JLDW",
    "JFGZ", "HWBH", "ZPCX", "LB",   "PRICE",   "PFJ",     "LSJ",     "HYJ",
    "ZK_HY", "JHJ", "KB_FLAG", "JF_FLAG", "ZP_FLAG", "DZ_FLAG", "SL"};
// The values index goodsFields and GoodsFieldPlaces, so the order must match the names above. SL
// comes last because the goods list does not contain it; a query has to supply it under that
// alias. A new column needs an entry in the select list, the names, this enum and goodsRow.
enum GoodsField {
    BM, TM, MC, SX01, SX02, SX03, SX04, JLDW, JFGZ, HWBH, ZPCX, LB, PRICE, PFJ, LSJ, HYJ, ZK_HY,
    JHJ, KB_FLAG, JF_FLAG, ZP_FLAG, DZ_FLAG, SL, GoodsFieldCount
};
// Compares only the counts: a forgotten entry stops the build, but two swapped entries do not.
static_assert(std::size(goodsFields) == GoodsFieldCount);
// Where each column is in a query's record (-1: missing).
using GoodsFieldPlaces = std::array<int, GoodsFieldCount>;

// Resolves the names once, so that reading many rows needs no name search for each value.
GoodsFieldPlaces goodsFieldPlaces(const QSqlRecord& record)
{
    GoodsFieldPlaces places{};
    for (int field = 0; field < GoodsFieldCount; ++field)
        places[field] = record.indexOf(QLatin1String(goodsFields[field]));
    return places;
}

// The goods row of the values `value(place)` gives, null where `isNull(place)`.
template <typename Value, typename IsNull>
GoodsRow goodsRow(const GoodsFieldPlaces& places, const Value& value, const IsNull& isNull)
{
    // The place is tested before the accessor is called, since -1 is no column position.
    const auto text = [&](GoodsField field) {
        return places[field] < 0 ? QString() : value(places[field]).toString();
    };
    const auto number = [&](GoodsField field) {
        return places[field] < 0 ? 0.0 : value(places[field]).toDouble();
    };
    // "T" and "t" are true; NULL, a missing column or any other text is false.
    const auto flag = [&](GoodsField field) {
        return text(field).compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
    };
    GoodsRow goods;
    goods.BM = text(BM);
    goods.TM = text(TM);
    goods.MC = text(MC);
    goods.SX = {text(SX01), text(SX02), text(SX03), text(SX04)};
    goods.JLDW = text(JLDW);
    goods.JFGZ = text(JFGZ);
    goods.HWBH = text(HWBH);
    goods.ZPCX = text(ZPCX);
    goods.LB = text(LB);
    goods.PRICE = number(PRICE);
    goods.PFJ = number(PFJ);
    goods.LSJ = number(LSJ);
    goods.HYJ = number(HYJ);
    goods.ZK_HY = number(ZK_HY);
    goods.JHJ = number(JHJ);
    goods.KB_FLAG = flag(KB_FLAG);
    goods.JF_FLAG = flag(JF_FLAG);
    goods.ZP_FLAG = flag(ZP_FLAG);
    goods.DZ_FLAG = flag(DZ_FLAG);
    // Without an SL column, or with NULL because the warehouse has no stock row for the goods,
    // goods.SL keeps the default of GoodsRow. This keeps unknown stock from being written as a 0
    // read from the database.
    if (places[SL] >= 0 && !isNull(places[SL]))
        goods.SL = value(places[SL]).toDouble();
    return goods;
}

}  // namespace

// Looks up all column positions on each call, which suits a single record; for a plain list of
// goods goodsRowsFromQuery does it once.
GoodsRow goodsRowFromRecord(const QSqlRecord& record)
{
    return goodsRow(
        goodsFieldPlaces(record), [&record](int place) { return record.value(place); },
        [&record](int place) { return record.isNull(place); });
}

// Expects a query not yet advanced: the first next() both detects an empty result and moves to the
// first row, hence the do-while below, which must not skip that row.
std::vector<GoodsRow> goodsRowsFromQuery(QSqlQuery& query)
{
    std::vector<GoodsRow> rows;
    if (!query.next())
        return rows;
    // All rows of a result have the same columns, so the places found on the first row serve for
    // the rest, and values are read straight from the query without a record per row.
    const GoodsFieldPlaces places = goodsFieldPlaces(query.record());
    const auto value = [&query](int place) { return query.value(place); };
    const auto isNull = [&query](int place) { return query.isNull(place); };
    do
        rows.push_back(goodsRow(places, value, isNull));
    while (query.next());
    return rows;
}

QString goodsColumnsForLines()
{
    return GoodsColumnsForLines;
}

std::optional<GoodsRow> DatabaseSalesData::goods(const QString& code)
{
    QSqlQuery query = m_database.exec(
        QStringLiteral("select %1 from BM_SP S where S.BM=?").arg(GoodsColumnsForLines), {code},
        QStringLiteral("读取商品"));
    if (!query.next())
        return std::nullopt;
    return goodsRowFromRecord(query.record());
}

// With stockedOnly, a stock row whose KCSL is 0 or less does not count. A NULL CBJJ reads as 0, so
// 0 can also mean that no cost is known.
double DatabaseSalesData::stockCost(const QString& warehouse, const QString& goods,
                                    bool stockedOnly)
{
    QString sql = QStringLiteral("select CBJJ from KC_KCDTB where CKBM=? and SPBM=?");
    if (stockedOnly)
        sql += QStringLiteral(" and KCSL>0");
    return m_database.scalar(sql, {warehouse, goods}, QStringLiteral("读取成本均价")).toDouble();
}

// The newest slip by RQ decides, and among slips with equal RQ the one with the highest ID.
double DatabaseSalesData::lastPrice(const QString& customer, const QString& goods)
{
    return m_database
        .scalar(QStringLiteral("select M.DJ from XSD_ZB Z,XSD_MX M where Z.ID=M.ID"
                               " and Z.DWBM=? and M.SPBM=? order by Z.RQ desc,Z.ID desc") +
                    m_database.dialect().limit(1),
                {customer, goods}, QStringLiteral("读取最近一次购买价格"))
        .toDouble();
}

double DatabaseSalesData::promotionListValue(const QString& column, const QString& warehouse,
                                             const QString& goods, const QDate& date)
{
    // The column name becomes part of the statement text, where no placeholder can stand, so only
    // the listed names pass, in any case.
    if (!isPriceListColumn(column))
        throw std::invalid_argument("not a price-list column");
    // Z.CKBM='%' is a plain comparison: a list stored with that sign applies to every warehouse.
    // Such a list and one for this warehouse compete by RQ alone, so the later one wins even if it
    // is the general one.
    const db::Dialect& dialect = m_database.dialect();
    // Compared by day, so a list is in force on its first and on its last day.
    const QString sql = QStringLiteral(
                            "select M.%1 from TJD_ZB Z,TJD_MX M where Z.ID=M.ID"
                            " and (Z.CKBM=? or Z.CKBM='%') and M.SPBM=?"
                            " and %2<=? and %3>=? and Z.SH='T' order by Z.RQ desc,Z.ID desc")
                            .arg(column.toUpper(), dialect.dateText(QStringLiteral("Z.SSSJ1")),
                                 dialect.dateText(QStringLiteral("Z.SSSJ2"))) +
                        dialect.limit(1);
    const QString day = db::dateText(date);
    // The day is bound twice, once for the start and once for the end of the list's period.
    return m_database.scalar(sql, {warehouse, goods, day, day}, QStringLiteral("读取调价单"))
        .toDouble();
}

std::vector<BundleComponent> DatabaseSalesData::bundleComponents(const QString& goods)
{
    // In SP_KB, SPBM is the bundle and KBBM a component. The inner join drops a component that has
    // no row in BM_SP.
    QSqlQuery query = m_database.exec(
        QStringLiteral("select %1,K.KBSL from BM_SP S,SP_KB K where S.BM=K.KBBM and K.SPBM=?"
                       " order by K.XH")
            .arg(GoodsColumnsForLines),
        {goods}, QStringLiteral("读取捆绑商品"));
    std::vector<BundleComponent> components;
    while (query.next()) {
        const QSqlRecord record = query.record();
        components.push_back({goodsRowFromRecord(record), number(record, "KBSL")});
    }
    return components;
}

SalesLines referenceLines(db::Database& database, const QString& lineTable,
                          const QString& documentNumber, const QString& warehouse)
{
    // The table name is inserted into the SQL, so anything but these two exact names is refused.
    if (lineTable != QLatin1String("XDD_MX") && lineTable != QLatin1String("XSD_MX"))
        throw std::invalid_argument("not a sales line table");
    // The left joins keep a line whose goods or stock row is gone. The aliases keep the joined
    // columns apart from same-named ones M.* may bring, as a lookup by name returns the first
    // match. The warehouse is bound first because its placeholder stands in the join, before the
    // where clause.
    QSqlQuery query = database.exec(
        QStringLiteral("select M.*,S.HWBH as GOODS_HWBH,S.JHJ as GOODS_JHJ,K.CBJJ as STOCK_CBJJ"
                       " from %1 M left join BM_SP S on S.BM=M.SPBM"
                       " left join KC_KCDTB K on K.CKBM=? and K.SPBM=M.SPBM"
                       " where M.ID=? order by M.XH")
            .arg(lineTable),
        {warehouse, documentNumber}, QStringLiteral("读取参考单据"));
    SalesLines lines;
    while (query.next()) {
        const QSqlRecord record = query.record();
        // Only what the reference line holds; the rest stays empty.
        SalesLine line = salesLineFromValues([&record](const char* name) {
            const int index = record.indexOf(QLatin1String(name));
            return index < 0 ? QVariant() : record.value(index);
        });
        // Cleared after the conversion, so values the source line stored in these fields do not
        // reach the new slip.
        line.SSSP.clear();
        line.ZPCX.clear();
        line.KB = false;
        line.XSCB = 0;
        line.XSML = 0;
        line.ZKJE.reset();
        line.HWBH = text(record, "GOODS_HWBH");
        // The cost comes from the present stock row, not from the source line. With CBJJ missing
        // or 0 and a JHJ of 12.5, the line gets 12.5; with neither, it stays 0.
        line.CBJJ = number(record, "STOCK_CBJJ");
        if (line.CBJJ == 0)
            line.CBJJ = number(record, "GOODS_JHJ");
        lines.push_back(line);
    }
    return lines;
}

GiftPromotions loadPromotionsInForce(db::Database& database)
{
    // The upper bound excludes the start of the day after JZSJ, so a promotion with JZSJ at 10:00
    // still holds at 23:59 that day.
    const db::Dialect& dialect = database.dialect();
    // In force from QSSJ to the end of JZSJ's day.
    QSqlQuery query = database.exec(
        QStringLiteral("select * from BM_ZPCX where %1>=QSSJ and %1<%2 and QY_FLAG='T'"
                       " order by BM")
            .arg(dialect.currentTime(), dialect.dayStartOf(QStringLiteral("JZSJ"), 1)),
        {}, QStringLiteral("读取赠品促销方案"));
    GiftPromotions promotions;
    while (query.next()) {
        const QSqlRecord record = query.record();
        GiftPromotion promotion;
        promotion.BM = text(record, "BM");
        promotion.LX = text(record, "LX");
        promotion.MZSL = number(record, "MZSL");
        promotion.MZJE = number(record, "MZJE");
        promotion.ZSSL = number(record, "ZSSL");
        promotion.ZSJE = number(record, "ZSJE");
        promotion.ZPBM = text(record, "ZPBM");
        promotion.ZPSL = number(record, "ZPSL");
        // Both arrays keep the column numbers in order, so index 0 holds JE1 and ZS1, and index 2
        // holds JE3 and ZS3.
        promotion.JE = {number(record, "JE1"), number(record, "JE2"), number(record, "JE3")};
        promotion.ZS = {number(record, "ZS1"), number(record, "ZS2"), number(record, "ZS3")};
        promotions.push_back(promotion);
    }
    return promotions;
}

SettlementMethods loadSettlementMethods(db::Database& database, const QString& defaultMethod)
{
    QSqlQuery query = database.exec(
        QStringLiteral("select BM,MC,KM1BM,KM2BM,KM3BM,KMBM,KMQC,LX from BM_JSFS"
                       " where QY_FLAG='T' order by BM"),
        {}, QStringLiteral("读取结算方式"));
    SettlementMethods methods;
    // Taken as given: it is not checked against the enabled methods read below.
    methods.defaultMethod = defaultMethod;
    while (query.next()) {
        const QSqlRecord record = query.record();
        // The values are matched to the fields by position. Seven of them are texts, so a swapped
        // pair would still compile; keep the order of SettlementMethod. A NULL LX becomes 0.
        methods.methods.push_back({text(record, "BM"), text(record, "MC"), text(record, "KM1BM"),
                                   text(record, "KM2BM"), text(record, "KM3BM"),
                                   text(record, "KMBM"), text(record, "KMQC"),
                                   int(number(record, "LX"))});
    }
    return methods;
}

}  // namespace sales
