/*
 * Builds a text report in two passes over the database, which it only reads. The first pass takes
 * table names from the field catalog and queries them one by one for unknown goods codes; the
 * second finds shared barcodes with a single query. Headings are added only where there are
 * findings, so an empty list means that nothing was reported.
 */
#include "admin/GoodsDataCheck.h"

#include "datamodule/QueryHelpers.h"
#include "platform/db/Database.h"

#include <stdexcept>

namespace admin {

QStringList CheckGoodsData(db::Database& database,
                           const std::function<void(int position, int count)>& progress)
{
    QStringList lines;
    QStringList tables;
    QSqlQuery found = database.exec(
        QStringLiteral("select distinct TableName from GG_TB_MX where MC=? order by TableName"),
        {QStringLiteral("SPBM")}, QStringLiteral("读取字段目录"));
    while (found.next())
        tables << found.value(0).toString().trimmed();
    for (int i = 0; i < tables.size(); ++i) {
        QString table;
        try {
            // The name becomes part of the SQL text, since a table name cannot be a bound
            // parameter, so it must pass this check first.
            table = dm::CheckedTableName(database, tables.at(i));
        } catch (const std::invalid_argument&) {
            // A catalog row of a table this account set does not hold.
        }
        if (!table.isEmpty()) {
            // Not every table has the SPMC column, and selecting a missing one would fail the
            // query. The flag also decides whether the second result column may be read.
            const bool named =
                database.columns(table).contains(QStringLiteral("SPMC"), Qt::CaseInsensitive);
            // distinct covers both columns, so a code stored under two names gives two lines.
            QSqlQuery orphans = database.exec(
                QStringLiteral("select distinct SPBM%1\nfrom %2 where SPBM not in (select BM from "
                               "BM_SP) order by SPBM")
                    .arg(named ? QStringLiteral(",SPMC") : QString(), table),
                {}, QStringLiteral("检查商品编码"));
            QStringList found;
            while (orphans.next()) {
                QString line = QStringLiteral("商品编码：") + orphans.value(0).toString();
                if (named)
                    line += QStringLiteral(" 商品名称：") + orphans.value(1).toString();
                found << line;
            }
            if (!found.isEmpty()) {
                const QString displayName =
                    database
                        .scalar(QStringLiteral("select DisplayName from GG_TB_ZB where "
                                               "TableName=?"),
                                {table}, QStringLiteral("读取表目录"))
                        .toString();
                lines << QStringLiteral(" ")
                      << QStringLiteral("=>在[") + displayName +
                             QStringLiteral("]有，在[商品编码表]不存在的商品：")
                      << found;
            }
        }
        // Skipped tables and those without findings are reported too, so the position always
        // reaches the count.
        if (progress)
            progress(i + 1, int(tables.size()));
    }
    // The inner query finds barcodes that occur more than once, and the join brings back the goods
    // that carry them. Empty barcodes are left out, or goods without one would be listed as
    // sharing it. Ordering by barcode puts the goods that share one next to each other.
    QSqlQuery duplicates = database.exec(
        QStringLiteral("select BM,MC,T.TM from BM_SP\n"
                       "inner join (select TM,count(*) as SL from BM_SP where TM is not null "
                       "and TM<>'' group by TM having(count(*))>1) as T on BM_SP.TM=T.TM\n"
                       "order by T.TM,BM"),
        {}, QStringLiteral("检查商品条码"));
    bool first = true;
    while (duplicates.next()) {
        if (first) {
            lines << QStringLiteral(" ") << QStringLiteral("=>在[商品编码表]中[条码]重复的商品：");
            first = false;
        }
        lines << QStringLiteral("商品编码：") + duplicates.value(0).toString() +
                     QStringLiteral("  商品名称：") + duplicates.value(1).toString() +
                     QStringLiteral("  商品条码：") + duplicates.value(2).toString();
    }
    return lines;
}

}  // namespace admin
