#pragma once

#include "platform/db/Database.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <vector>

namespace documents {

// How a posting sets the stock row's moving-average cost CBJJ.
enum class StockCostRule {
    Average,  // KCJE / KCSL at PriceDecimals while KCSL > 0; kept at 0 or below
    Keep,     // CBJJ untouched (a cost-difference adjustment moves only KCJE)
    Given,    // CBJJ := StockMove::cost (cost already worked out by the document)
};

// One change of one stock row, as a document line feeds it.
struct StockMove {
    QString warehouse;  // KC_KCDTB.CKBM
    QString goods;      // KC_KCDTB.SPBM
    double quantity = 0;  // signed: + into stock, - out of stock
    double amount = 0;    // signed, added to KCJE without rounding
    StockCostRule costRule = StockCostRule::Average;
    double cost = 0;  // for StockCostRule::Given
    // The negative-stock refusal; off also when the account set allows negative stock.
    bool checkNegative = true;
    // Who the refusal names: "<label>后，<subject>的库存数量(<before>)将为负数！".
    QString subject = QStringLiteral("当前行商品");
    // Other columns written with the row: only DWBM, DWMC, RKRQ, THTS and THQZ are taken
    // (last supplier, receipt date, return days and deadline of a purchase receipt).
    QVariantMap otherColumns;
};

// The stock row before and after one posting.
struct StockPostingResult {
    double quantityBefore = 0;
    double quantity = 0;
    double amount = 0;
    double cost = 0;  // CBJJ after the posting (0 when null)
};

// The refusal text of a stock row going negative: label + "后，" + subject + "的库存数量(" +
// the quantity before in its shortest decimal form + ")将为负数！".
QString NegativeStockText(const QString& label, const QString& subject, double quantityBefore);

// Posts one document line to the stock row of its warehouse and goods, inside the caller's
// transaction. A missing row is created. KCSL and KCJE move by the signed quantity and amount;
// CBJJ follows the move's cost rule. Unless negative stock is allowed (`allowNegative`, the
// account set's ALLOW_FKC) or the move does not check it, a KCSL below 0 throws db::Refusal
// with NegativeStockText and writes nothing, so the caller rolls the whole posting back. The
// row is written at once: a later line of the same goods sees it. Database errors throw
// db::Error.
StockPostingResult PostStockLine(db::Database& database, const StockMove& move,
                                 const QString& label, bool allowNegative, int priceDecimals);

// The stock rows a posting locked, as they stand after its postings so far.
class LockedStockRows {
public:
    struct Row {
        double quantity = 0;
        double amount = 0;
        QVariant cost;
    };
    // The row of a warehouse and goods (codes compare ignoring letter case); null when it was
    // not locked.
    Row* find(const QString& warehouse, const QString& goods);
    void insert(const QString& warehouse, const QString& goods, const Row& row);
    int size() const { return int(m_rows.size()); }

    // A changed row's quantity, amount and cost are to be written by WriteStockRows.
    void markUnwritten(const QString& warehouse, const QString& goods);
    void markWritten(const QString& warehouse, const QString& goods);
    int unwrittenCount() const { return int(m_unwritten.size()); }

private:
    friend void WriteStockRows(db::Database& database, LockedStockRows& rows);
    struct Codes {
        QString warehouse;
        QString goods;
    };
    static QString key(const QString& warehouse, const QString& goods);
    QHash<QString, Row> m_rows;
    std::map<QString, Codes> m_unwritten;  // by key, so that statements come in one order
};

// Locks the stock rows of these moves (FOR UPDATE on PostgreSQL) in key order, creating the
// missing ones (with empty quantity, amount and cost) in key order too, so that two postings
// over the same goods do not wait on each other in a cycle, and answers them as read. Call it
// once at the start of a posting transaction, before any row is changed.
LockedStockRows LockStockRows(db::Database& database, const std::vector<StockMove>& moves);

// PostStockLine on a row locked by LockStockRows: the row is taken from `rows` instead of being
// read again, and `rows` follows the posting. Its new quantity, amount and cost stay in `rows`
// until WriteStockRows (a move with other columns writes the row at once). A row not among
// them is read and written as above.
StockPostingResult PostStockLine(db::Database& database, const StockMove& move,
                                 const QString& label, bool allowNegative, int priceDecimals,
                                 LockedStockRows& rows);

// Writes the locked rows changed since the last write, a few statements for all of them (one
// per warehouse and up to 50 rows). Call it before the posting's transaction commits.
void WriteStockRows(db::Database& database, LockedStockRows& rows);

}  // namespace documents
