#include "documents/StockPosting.h"

#include "datamodule/Rounding.h"
#include "platform/db/Database.h"

#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace documents {

namespace {

const QString lockPurpose = QStringLiteral("锁定商品库存");
const QString postPurpose = QStringLiteral("写入商品库存");

// The stock columns a document may write besides quantity, amount and cost.
const QStringList otherStockColumns = {QStringLiteral("DWBM"), QStringLiteral("DWMC"),
                                       QStringLiteral("RKRQ"), QStringLiteral("THTS"),
                                       QStringLiteral("THQZ")};

double number(const QVariant& value)
{
    return value.isNull() ? 0 : value.toDouble();
}

using StockKey = std::pair<QString, QString>;

// Rows of the keys found, in the order the database locked them.
std::set<StockKey> lockRows(db::Database& database, const QString& warehouse,
                            const QStringList& goods)
{
    QStringList marks;
    QVariantList params{warehouse};
    for (const QString& code : goods) {
        marks << QStringLiteral("?");
        params << code;
    }
    QSqlQuery query = database.exec(
        QStringLiteral("select CKBM,SPBM from KC_KCDTB where CKBM=? and SPBM in (%1) "
                       "order by CKBM,SPBM")
                .arg(marks.join(u',')) +
            database.dialect().forUpdate(),
        params, lockPurpose);
    std::set<StockKey> found;
    while (query.next())
        found.emplace(query.value(0).toString(), query.value(1).toString());
    return found;
}

bool sameKey(const StockKey& a, const StockKey& b)
{
    // Codes compare ignoring letter case, as the text columns do.
    return a.first.compare(b.first, Qt::CaseInsensitive) == 0 &&
           a.second.compare(b.second, Qt::CaseInsensitive) == 0;
}

}  // namespace

QString NegativeStockText(const QString& label, const QString& subject, double quantityBefore)
{
    return label + QStringLiteral("后，") + subject + QStringLiteral("的库存数量(") +
           dm::rangeText(quantityBefore) + QStringLiteral(")将为负数！");
}

void LockStockRows(db::Database& database, const std::vector<StockMove>& moves)
{
    std::map<QString, std::set<QString>> byWarehouse;
    for (const StockMove& move : moves)
        byWarehouse[move.warehouse].insert(move.goods);
    for (const auto& [warehouse, goodsSet] : byWarehouse) {
        const QStringList goods(goodsSet.begin(), goodsSet.end());
        const std::set<StockKey> found = lockRows(database, warehouse, goods);
        bool created = false;
        for (const QString& code : goods) {
            const StockKey key{warehouse, code};
            const bool exists = std::any_of(found.begin(), found.end(), [&](const StockKey& row) {
                return sameKey(row, key);
            });
            if (exists)
                continue;
            // Another terminal may create the same row at the same time: the second insert
            // then waits for the first and does nothing.
            database.execute(QStringLiteral("insert into KC_KCDTB(CKBM,SPBM) values(?,?) "
                                            "on conflict do nothing"),
                             {warehouse, code}, postPurpose);
            created = true;
        }
        if (created)
            lockRows(database, warehouse, goods);
    }
}

StockPostingResult PostStockLine(db::Database& database, const StockMove& move,
                                 const QString& label, bool allowNegative, int priceDecimals)
{
    QSqlQuery row = database.exec(
        QStringLiteral("select KCSL,KCJE,CBJJ from KC_KCDTB where CKBM=? and SPBM=?") +
            database.dialect().forUpdate(),
        {move.warehouse, move.goods}, postPurpose);
    const bool exists = row.next();
    StockPostingResult result;
    QVariant cost;
    double amountBefore = 0;
    if (exists) {
        result.quantityBefore = number(row.value(0));
        amountBefore = number(row.value(1));
        cost = row.value(2);
    }
    result.quantity = result.quantityBefore + move.quantity;
    result.amount = amountBefore + move.amount;

    switch (move.costRule) {
    case StockCostRule::Average:
        if (result.quantity > 0) {
            const double average = result.amount / result.quantity;
            const double rounded = dm::roundHalfAwayFromZero(average, priceDecimals);
            // A value too long for the column is refused here rather than in a box, since the
            // posting's transaction is open.
            if (dm::isOutOfRange(rounded))
                throw db::Refusal(QStringLiteral("[成本均价]的值[") + dm::rangeText(rounded) +
                                  QStringLiteral("]超出允许范围！"));
            cost = rounded;
        }
        break;
    case StockCostRule::Keep:
        break;
    case StockCostRule::Given:
        cost = move.cost;
        break;
    }

    if (move.checkNegative && !allowNegative && result.quantity < 0)
        throw db::Refusal(NegativeStockText(label, move.subject, result.quantityBefore));

    QStringList columns{QStringLiteral("KCSL"), QStringLiteral("KCJE"), QStringLiteral("CBJJ")};
    QVariantList values{result.quantity, result.amount, cost};
    for (const QString& column : otherStockColumns) {
        const auto it = move.otherColumns.constFind(column);
        if (it != move.otherColumns.constEnd()) {
            columns << column;
            values << it.value();
        }
    }
    if (exists) {
        QStringList assignments;
        for (const QString& column : columns)
            assignments << column + QStringLiteral("=?");
        database.execute(QStringLiteral("update KC_KCDTB set %1 where CKBM=? and SPBM=?")
                             .arg(assignments.join(u',')),
                         values + QVariantList{move.warehouse, move.goods}, postPurpose);
    } else {
        QStringList marks(columns.size() + 2, QStringLiteral("?"));
        database.execute(QStringLiteral("insert into KC_KCDTB(CKBM,SPBM,%1) values(%2)")
                             .arg(columns.join(u','), marks.join(u',')),
                         QVariantList{move.warehouse, move.goods} + values, postPurpose);
    }
    result.cost = number(cost);
    return result;
}

}  // namespace documents
