/*
 * Changes the stock rows of KC_KCDTB for a document's lines: new quantity, amount and cost are
 * worked out in memory and written back to the database. A posting first calls LockStockRows,
 * which reads its rows under lock and creates the missing ones, then PostStockLine for each line,
 * then WriteStockRows before the commit. Between those calls LockedStockRows holds the current
 * figures, so a second line of the same goods starts from the first line's result. The
 * PostStockLine without LockedStockRows reads and writes its row at once, and serves as the
 * fallback for a row that was not locked. A refusal is thrown before the line concerned is stored
 * or written, and the caller's transaction has to be rolled back to undo the earlier lines.
 */
#include "documents/StockPosting.h"

#include "datamodule/Rounding.h"
#include "platform/db/Database.h"

#include <QSqlQuery>

#include <map>
#include <set>

namespace documents {

namespace {

const QString lockPurpose = QStringLiteral("锁定商品库存");
const QString postPurpose = QStringLiteral("写入商品库存");

// The stock columns a document may write besides quantity, amount and cost.
const QStringList otherStockColumns = {QStringLiteral("DWBM"), QStringLiteral("DWMC"),
                                       QStringLiteral("RKRQ"), QStringLiteral("THTS"),
                                       QStringLiteral("THQZ")};

// A row freshly created by LockStockRows has null quantity and amount; they count as 0 in the
// sums.
double number(const QVariant& value)
{
    return value.isNull() ? 0 : value.toDouble();
}

void lockRows(db::Database& database, const QString& warehouse, const QStringList& goods,
              LockedStockRows& rows)
{
    // The goods list must not be empty, or the statement would end in "in ()", which is not valid
    // SQL. LockStockRows ensures this, since a warehouse enters its map only together with a goods
    // code.
    QStringList marks;
    QVariantList params{warehouse};
    for (const QString& code : goods) {
        marks << QStringLiteral("?");
        params << code;
    }
    db::Statement statement = database.statement(
        QStringLiteral("select CKBM,SPBM,KCSL,KCJE,CBJJ from KC_KCDTB where CKBM=? and SPBM in "
                       "(%1) order by CKBM,SPBM")
                .arg(marks.join(u',')) +
            database.dialect().forUpdate(),
        lockPurpose);
    QSqlQuery& query = statement.read(params);
    // Codes without a row in the table simply stay out of `rows`; LockStockRows recognises the
    // missing ones by that.
    while (query.next())
        rows.insert(query.value(0).toString(), query.value(1).toString(),
                    {number(query.value(2)), number(query.value(3)), query.value(4)});
}

// The new quantity, amount and cost of a row after a move; throws the refusals.
StockPostingResult applyMove(const LockedStockRows::Row& before, const StockMove& move,
                             const QString& label, bool allowNegative, int priceDecimals,
                             QVariant& cost)
{
    StockPostingResult result;
    result.quantityBefore = before.quantity;
    // At the columns' decimals: three tenths out of three tenths leave 0, not a binary residue
    // below it that the negative-stock rule would refuse, and a reversal gives back the figures.
    result.quantity =
        dm::roundHalfAwayFromZero(before.quantity + move.quantity, dm::StoredDecimals);
    result.amount = dm::roundHalfAwayFromZero(before.amount + move.amount, dm::StoredDecimals);
    // The cost stays a QVariant, so that a null cost that the rule leaves alone is written back as
    // null and not as 0.
    cost = before.cost;
    switch (move.costRule) {
    case StockCostRule::Average:
        // Example: 10 pieces worth 100 plus 5 worth 80 give 15 worth 180, so the cost becomes 12.
        // When the move brings the quantity to 0 or below there is nothing to divide by, and the
        // last cost stays for later lines.
        if (result.quantity > 0) {
            const double rounded =
                dm::roundHalfAwayFromZero(result.amount / result.quantity, priceDecimals);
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
    // The test is on the rounded quantity, so selling out to exactly 0 passes. The text names the
    // quantity before the move, not the negative result.
    if (move.checkNegative && !allowNegative && result.quantity < 0)
        throw db::Refusal(NegativeStockText(label, move.subject, result.quantityBefore));
    result.cost = number(cost);
    return result;
}

// Writes the finished figures, not differences, so the row must have been read under lock in the
// same transaction; otherwise another posting's change would be overwritten.
void writeRow(db::Database& database, const StockMove& move, bool exists,
              const StockPostingResult& result, const QVariant& cost)
{
    QStringList columns{QStringLiteral("KCSL"), QStringLiteral("KCJE"), QStringLiteral("CBJJ")};
    QVariantList values{result.quantity, result.amount, cost};
    // Column names put into the SQL text come from this fixed list and not from the move's keys; a
    // key outside it is ignored. Columns and values grow in step, because the placeholders are
    // filled by position.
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
        // Two more marks than columns: the warehouse and goods codes come first in the insert.
        QStringList marks(columns.size() + 2, QStringLiteral("?"));
        database.execute(QStringLiteral("insert into KC_KCDTB(CKBM,SPBM,%1) values(%2)")
                             .arg(columns.join(u','), marks.join(u',')),
                         QVariantList{move.warehouse, move.goods} + values, postPurpose);
    }
}

}  // namespace

QString NegativeStockText(const QString& label, const QString& subject, double quantityBefore)
{
    return label + QStringLiteral("后，") + subject + QStringLiteral("的库存数量(") +
           dm::rangeText(quantityBefore) + QStringLiteral(")将为负数！");
}

QString LockedStockRows::key(const QString& warehouse, const QString& goods)
{
    // The separator keeps pairs apart that would otherwise run together: "A" with "BC" and "AB"
    // with "C" give different keys. Upper case makes the lookup ignore letter case.
    return warehouse.toUpper() + QChar(u'\x1f') + goods.toUpper();
}

LockedStockRows::Row* LockedStockRows::find(const QString& warehouse, const QString& goods)
{
    const auto it = m_rows.find(key(warehouse, goods));
    return it == m_rows.end() ? nullptr : &it.value();
}

void LockedStockRows::insert(const QString& warehouse, const QString& goods, const Row& row)
{
    // Replaces a row already held under the key, which the second read in LockStockRows relies on.
    // After postings have begun this would discard their figures.
    m_rows.insert(key(warehouse, goods), row);
}

void LockedStockRows::markUnwritten(const QString& warehouse, const QString& goods)
{
    // Several lines of the same goods leave a single entry, so the row is written once with its
    // final figures.
    m_unwritten.insert_or_assign(key(warehouse, goods), Codes{warehouse, goods});
}

void LockedStockRows::markWritten(const QString& warehouse, const QString& goods)
{
    m_unwritten.erase(key(warehouse, goods));
}

LockedStockRows LockStockRows(db::Database& database, const std::vector<StockMove>& moves)
{
    // The sorted map and set drop duplicate codes and fix the order in which rows are locked and
    // created. Without moves, no statement is run and the result is empty.
    std::map<QString, std::set<QString>> byWarehouse;
    for (const StockMove& move : moves)
        byWarehouse[move.warehouse].insert(move.goods);
    LockedStockRows rows;
    for (const auto& [warehouse, goodsSet] : byWarehouse) {
        const QStringList goods(goodsSet.begin(), goodsSet.end());
        lockRows(database, warehouse, goods, rows);
        bool created = false;
        for (const QString& code : goods) {
            if (rows.find(warehouse, code))
                continue;
            // Another terminal may create the same row at the same time: the second insert
            // then waits for the first and does nothing.
            database.execute(QStringLiteral("insert into KC_KCDTB(CKBM,SPBM) values(?,?) "
                                            "on conflict do nothing"),
                             {warehouse, code}, postPurpose);
            created = true;
        }
        // The second read takes in the rows just created, including one the insert skipped because
        // another terminal had made it. It reads the whole warehouse list again, which is harmless
        // as no figure has been changed yet.
        if (created)
            lockRows(database, warehouse, goods, rows);
    }
    return rows;
}

StockPostingResult PostStockLine(db::Database& database, const StockMove& move,
                                 const QString& label, bool allowNegative, int priceDecimals)
{
    // Locks the row before the figures are worked out, so that no other posting can change it
    // between this read and the write.
    db::Statement statement = database.statement(
        QStringLiteral("select KCSL,KCJE,CBJJ from KC_KCDTB where CKBM=? and SPBM=?") +
            database.dialect().forUpdate(),
        postPurpose);
    QSqlQuery& row = statement.read({move.warehouse, move.goods});
    const bool exists = row.next();
    LockedStockRows::Row before;
    // For a missing row the figures start at 0 with a null cost, so an issue from it is refused as
    // negative stock unless that is allowed.
    if (exists)
        before = {number(row.value(0)), number(row.value(1)), row.value(2)};
    QVariant cost;
    const StockPostingResult result =
        applyMove(before, move, label, allowNegative, priceDecimals, cost);
    writeRow(database, move, exists, result, cost);
    return result;
}

StockPostingResult PostStockLine(db::Database& database, const StockMove& move,
                                 const QString& label, bool allowNegative, int priceDecimals,
                                 LockedStockRows& rows)
{
    LockedStockRows::Row* locked = rows.find(move.warehouse, move.goods);
    if (!locked)
        return PostStockLine(database, move, label, allowNegative, priceDecimals);
    // applyMove may throw; the held row is replaced only after it returns, so a refused line
    // leaves `rows` as it was.
    QVariant cost;
    const StockPostingResult result =
        applyMove(*locked, move, label, allowNegative, priceDecimals, cost);
    *locked = {result.quantity, result.amount, cost};
    // The immediate write carries the accumulated figures, including those of earlier lines still
    // waiting. That is why markWritten may drop the waiting entry altogether.
    if (move.otherColumns.isEmpty()) {
        rows.markUnwritten(move.warehouse, move.goods);
    } else {
        writeRow(database, move, true, result, cost);
        rows.markWritten(move.warehouse, move.goods);
    }
    return result;
}

void WriteStockRows(db::Database& database, LockedStockRows& rows)
{
    constexpr int rowsPerStatement = 50;
    // Grouped by warehouse; the key starts with it.
    std::vector<std::vector<std::pair<LockedStockRows::Codes, const LockedStockRows::Row*>>>
        groups;
    QString warehouseKey;
    for (const auto& [key, codes] : rows.m_unwritten) {
        const QString keyWarehouse = codes.warehouse.toUpper();
        // A new group starts at a change of warehouse or when the group is full: 120 rows of one
        // warehouse make groups of 50, 50 and 20.
        if (groups.empty() || keyWarehouse != warehouseKey ||
            int(groups.back().size()) == rowsPerStatement)
            groups.emplace_back();
        warehouseKey = keyWarehouse;
        // PostStockLine marks only rows that find returned, so this lookup meets an existing key
        // and adds nothing that could move the rows already pointed to.
        groups.back().emplace_back(codes, &rows.m_rows[key]);
    }
    for (const auto& group : groups) {
        // Each column takes its row's value by the goods code; the codes compare as in the
        // row's own update (ignoring letter case), and the column's old value types the values.
        QString cases;
        QStringList marks;
        QVariantList params;
        // Each row takes a code and a value for each of three columns and its code once more in
        // the "in" list, 7 in all; the warehouse adds one. Two rows need 15.
        params.reserve(7 * qsizetype(group.size()) + 1);
        for (std::size_t i = 0; i < group.size(); ++i) {
            cases += QStringLiteral(" when ? then ?");
            marks << QStringLiteral("?");
        }
        // The outer loop must follow the order of the set clause, quantity, amount, cost, since
        // the placeholders are filled by position; the warehouse and the "in" list come after
        // them.
        for (int column = 0; column < 3; ++column)
            for (const auto& [codes, row] : group)
                params << codes.goods
                       << (column == 0 ? QVariant(row->quantity)
                                       : column == 1 ? QVariant(row->amount) : row->cost);
        params << group.front().first.warehouse;
        for (const auto& entry : group)
            params << entry.first.goods;
        database.execute(
            QStringLiteral("update KC_KCDTB set KCSL=case SPBM%1 else KCSL end,"
                           "KCJE=case SPBM%1 else KCJE end,CBJJ=case SPBM%1 else CBJJ end "
                           "where CKBM=? and SPBM in (%2)")
                .arg(cases, marks.join(u',')),
            params, postPurpose);
    }
    // Reached only when all statements went through; after a database error the rows stay marked.
    rows.m_unwritten.clear();
}

}  // namespace documents
