/*
 * Finds partner rows in BM_WLDW and turns a chosen one into the values a sales slip takes from it.
 * The lookups share one reader, which maps each record by column name to a CustomerRow. That row
 * then goes to chooseCustomer for a newly picked customer or to pricesOfLoadedSlip for a saved
 * slip; both let choosePriceColumn pick the prices and differ in the discount. Only walkInCustomer
 * writes to the database.
 */
#include "sales/SalesCustomer.h"

#include "platform/db/Database.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace sales {

namespace {

// Columns are read by name, so the queries use select *. A NULL gives an empty text or 0; a NULL
// DWLX therefore becomes 0, not the struct's default 3.
CustomerRow customerFromRecord(const QSqlRecord& record)
{
    CustomerRow row;
    row.BM = record.value(QStringLiteral("BM")).toString();
    row.MC = record.value(QStringLiteral("MC")).toString();
    row.DWLX = record.value(QStringLiteral("DWLX")).toInt();
    row.SYJG = record.value(QStringLiteral("SYJG")).toString();
    row.SYZK = record.value(QStringLiteral("SYZK")).toDouble();
    row.LLR = record.value(QStringLiteral("LLR")).toString();
    row.XYTS = record.value(QStringLiteral("XYTS")).toInt();
    row.YUSYE = record.value(QStringLiteral("YUSYE")).toDouble();
    row.YINSYE = record.value(QStringLiteral("YINSYE")).toDouble();
    row.YINFYE = record.value(QStringLiteral("YINFYE")).toDouble();
    return row;
}

std::vector<CustomerRow> readCustomers(QSqlQuery& query)
{
    std::vector<CustomerRow> rows;
    while (query.next())
        rows.push_back(customerFromRecord(query.record()));
    return rows;
}

}  // namespace

std::vector<CustomerRow> findCustomers(db::Database& database, const QString& text, bool typed)
{
    if (text.isEmpty())
        return {};
    const db::Dialect& dialect = database.dialect();
    // The parenthesis stays open until all alternatives are added; without it QY_FLAG='T' would
    // bind only to the last "or" branch and disabled partners would match.
    QString sql = QStringLiteral("select * from BM_WLDW where (BM=?");
    QVariantList params{text};
    if (typed) {
        const QString pattern = db::Dialect::literalContainsPattern(text);
        // Each column adds one placeholder and one parameter, keeping both in step: a typed entry
        // binds the text once and the pattern three times.
        for (const char* column : {"JP", "DH", "SJ"}) {
            sql += QStringLiteral(" or ") + dialect.literalContainsMatch(QLatin1String(column));
            params << pattern;
        }
    }
    sql += QStringLiteral(") and QY_FLAG='T' order by BM");
    QSqlQuery query = database.exec(sql, params, QStringLiteral("查找客户"));
    return readCustomers(query);
}

CustomerRow walkInCustomer(db::Database& database)
{
    const QString first = QStringLiteral("select * from BM_WLDW where DWLX=3 order by BM") +
                          database.dialect().limit(1);
    // Run again after the insert or its failure, so each lookup sees the table as it is then.
    const auto firstOrdinary = [&database, &first] {
        QSqlQuery query = database.exec(first, {}, QStringLiteral("查找零散客户"));
        return readCustomers(query);
    };
    if (std::vector<CustomerRow> rows = firstOrdinary(); !rows.empty())
        return rows.front();
    try {
        database.exec(QStringLiteral("insert into BM_WLDW(BM,MC,JP,DWLX,QY_FLAG)"
                                     " values('30001','零散客户','LSKH',3,'T')"),
                      {}, QStringLiteral("新建零散客户"));
    } catch (const db::Error&) {
        // Another program made it at the same moment: its row serves.
        if (std::vector<CustomerRow> rows = firstOrdinary(); !rows.empty())
            return rows.front();
        // Still no ordinary customer, so the insert failed for another reason and its error goes
        // to the caller.
        throw;
    }
    // Read back rather than built here, so columns the insert leaves out carry what the database
    // gave them.
    std::vector<CustomerRow> rows = firstOrdinary();
    if (rows.empty())
        throw db::Error(QStringLiteral("新建零散客户"), QStringLiteral("没有零散客户"));
    return rows.front();
}

// QY_FLAG is not tested, so a partner disabled since is still found by its code.
std::optional<CustomerRow> customerByCode(db::Database& database, const QString& code)
{
    QSqlQuery query = database.exec(QStringLiteral("select * from BM_WLDW where BM=?"), {code},
                                    QStringLiteral("读取客户"));
    std::vector<CustomerRow> rows = readCustomers(query);
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

CustomerChoice chooseCustomer(const CustomerRow& customer, const QString& operatorCode,
                              const QString& saleType, const SettlementMethods& methods)
{
    CustomerChoice choice;
    choice.DWBM = customer.BM;
    choice.DWMC = customer.MC;
    choice.JBRBM = customer.LLR.isEmpty() ? operatorCode : customer.LLR;
    choice.SKQX = customer.XYTS;
    choice.prices = choosePriceColumn(customer.pricing(), saleType, 100);
    // With a zero YUSYE or no stored-value method, settlementMethod stays empty.
    if (customer.isMember() && customer.YUSYE != 0) {
        if (const SettlementMethod* card = methods.firstOfType(StoredValueMethod))
            choice.settlementMethod = card->BM;
    }
    return choice;
}

PriceChoice pricesOfLoadedSlip(const CustomerRow& customer, const QString& saleType,
                               double storedDiscount)
{
    // The discount is set again after the column is chosen: a stored 85 stays 85, while a stored 0
    // counts as none given and becomes 100.
    PriceChoice choice = choosePriceColumn(customer.pricing(), saleType, storedDiscount);
    // The slip was priced with the discount it stored, the member's own one included.
    choice.customerDiscount = storedDiscount == 0 ? 100 : storedDiscount;
    return choice;
}

}  // namespace sales
