#pragma once

#include "sales/SalesLine.h"
#include "sales/SalesSettlement.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class QSqlQuery;
class QSqlRecord;

namespace db {
class Database;
}

namespace sales {

// A gift promotion of BM_ZPCX in force.
struct GiftPromotion {
    QString BM;
    QString LX;                  // "0" single goods, "1" amount tiers
    double MZSL = 0;             // quantity threshold
    double MZJE = 0;             // amount threshold
    double ZSSL = 0;             // gift quantity of the same goods
    double ZSJE = 0;             // gift amount of the same goods
    QString ZPBM;                // other gift goods
    double ZPSL = 0;             // its quantity
    std::array<double, 3> JE{};  // tiers: amount reached (JE1 .. JE3)
    std::array<double, 3> ZS{};  // tiers: reduction (ZS1 .. ZS3)

    bool singleGoods() const { return LX == QLatin1String("0"); }
    bool amountTiers() const { return LX == QLatin1String("1"); }
};

using GiftPromotions = std::vector<GiftPromotion>;

// One component of a bundle (SP_KB) with its goods row and quantity per bundle unit.
struct BundleComponent {
    GoodsRow goods;
    double KBSL = 0;
};

// The small queries the sales rules read the goods, stock, earlier sales and price lists
// through. The database one below serves the windows; tests may give their own.
class SalesData {
public:
    virtual ~SalesData() = default;
    // The goods row of BM_SP by its exact code (in use or not).
    virtual std::optional<GoodsRow> goods(const QString& code) = 0;
    // CBJJ of the goods' stock row in the warehouse; 0 without one. With `stockedOnly` a row
    // whose KCSL is 0 or less counts as none.
    virtual double stockCost(const QString& warehouse, const QString& goods, bool stockedOnly) = 0;
    // The customer's unit price on the newest sales slip line of the goods (approved or not),
    // 0 when none.
    virtual double lastPrice(const QString& customer, const QString& goods) = 0;
    // `column` (PFJ, LSJ, HYJ or ZK_HY) of the newest approved promotion price list for the
    // warehouse (or "%") whose period covers `date`, first and last day included; 0 when none.
    virtual double promotionListValue(const QString& column, const QString& warehouse,
                                      const QString& goods, const QDate& date) = 0;
    // The bundle's components in their order; empty when the goods is no bundle.
    virtual std::vector<BundleComponent> bundleComponents(const QString& goods) = 0;
};

// SalesData over an account set's database. Throws db::Error.
class DatabaseSalesData : public SalesData {
public:
    explicit DatabaseSalesData(db::Database& database) : m_database(database) {}

    std::optional<GoodsRow> goods(const QString& code) override;
    double stockCost(const QString& warehouse, const QString& goods, bool stockedOnly) override;
    double lastPrice(const QString& customer, const QString& goods) override;
    double promotionListValue(const QString& column, const QString& warehouse, const QString& goods,
                              const QDate& date) override;
    std::vector<BundleComponent> bundleComponents(const QString& goods) override;

private:
    db::Database& m_database;
};

// The gift promotions in force at the server's current time (QSSJ up to the end of JZSJ's
// day, QY_FLAG 'T'). Throws db::Error.
GiftPromotions loadPromotionsInForce(db::Database& database);

// The active settlement methods of BM_JSFS (QY_FLAG 'T') in code order, with the given default.
// Throws db::Error.
SettlementMethods loadSettlementMethods(db::Database& database, const QString& defaultMethod);

// The lines of an earlier sales order ("XDD_MX") or sales slip ("XSD_MX") copied onto a slip of
// `warehouse`: goods, quantities, prices and flags as they were, the shelf position from the
// goods register, the cost from the warehouse's stock row (the goods' JHJ when 0 or none).
// Throws std::invalid_argument for another table and db::Error.
SalesLines referenceLines(db::Database& database, const QString& lineTable,
                          const QString& documentNumber, const QString& warehouse);

// The goods row of a record of BM_SP read by a query (columns by name; missing ones stay
// empty), for the lookups that read goods themselves.
GoodsRow goodsRowFromRecord(const QSqlRecord& record);
// The goods rows of the rows a query has still to give, as goodsRowFromRecord reads them (the
// columns placed once, by the first row).
std::vector<GoodsRow> goodsRowsFromQuery(QSqlQuery& query);
// The columns of BM_SP, with alias S, that a goods row holds.
QString goodsColumnsForLines();

}  // namespace sales
