/*
 * Finds the running promotion's percentage with one query that is limited to a single row.
 */
#include "datamodule/PromotionDiscount.h"

#include "platform/db/Database.h"

namespace dm {

double GetPromotionDiscount(db::Database& database)
{
    const db::Dialect& dialect = database.dialect();
    const QVariant discount = database.scalar(
        QStringLiteral("select ZK from GG_CXSD where %1 between QSSJ and JZSJ and QY_FLAG=?"
                       " order by XH")
                .arg(dialect.currentTime()) +
            dialect.limit(1),
        {QStringLiteral("T")}, QStringLiteral("读取促销折扣"));
    const double value = discount.isNull() ? 0.0 : discount.toDouble();
    // A missing row, a null ZK and a stored 0 end as 100; a stored 85 stays 85.
    return value == 0.0 ? 100.0 : value;
}

}  // namespace dm
