#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace data {
class Dataset;
}

namespace dm {

class TFormDM;

// Posting a document on a trading partner, inside the caller's transaction. Both routines only
// change the values of the partner query's row (a query over BM_WLDW by BM); the caller writes
// the row back (applyUpdates) and commits, or rolls everything back. New values are kept at the
// four decimals the columns store, so that a posting and its reversal cancel exactly.

// Unless `keepOpen` is set, first reads the partner row again and locks it until the caller's
// transaction ends, so that two terminals posting on one partner each start from the stored
// values (call it that way first in a posting; keepOpen only for later calls on the same row).
// Then, for a non-zero amount and a row, adds (or, without `add`, subtracts) the amount to the
// balance field (YINSYE, YINFYE, YUSYE or YUFYE) and recomputes WLYE.
void UpdatePartnerBalance(data::Dataset& partner, const QString& field, bool add, bool keepOpen,
                          double amount);

// UpdatePartnerBalance's change made by the database on the stored row, for a posting that has
// not read the row: one statement that locks the row until the caller's transaction ends, moves
// the balance field as UpdatePartnerBalance does (at the stored decimals, WLYE following; an
// amount of 0 moves nothing) and answers the row as stored afterwards in the `returning`
// columns (no row for a missing partner). Throws db::Error for a field that is no balance.
struct PartnerBalanceStatement {
    QString sql;
    QVariantList params;
};
PartnerBalanceStatement PartnerBalanceUpdate(const QString& code, const QString& field, bool add,
                                             double amount, const QStringList& returning);

// The partner columns UpdatePartnerBalance and UpdateMemberTotals read or write, with the key BM
// and the name MC their refusal shows: a partner query for them needs no others.
const QStringList& PartnerPostingColumns();

// Modes of UpdateMemberTotals.
enum MemberTotalsMode {
    ReverseMemberTotals = 0,  // un-approving a document
    PostMemberTotals = 1,     // approving; refuses a card balance below zero
    MergeMemberTotals = 2,    // approving without that refusal (head-office merge)
};

// For a member (DWLX 2) posts or reverses the document head (YJS, BCJF, JSFSLX, XJS) on the
// member's spending LJXF, points LJJF and SYJF, level HYJB with discount SYZK (from BM_HYJB on
// the partner query's database; no matching level keeps the old one), last purchase date
// ZJXFRQ (posting only) and, for a stored-value payment (JSFSLX 2), CARD_XF, CARD_YE and
// YUSYE with WLYE. Call it after UpdatePartnerBalance on the same query. Posting in mode 1
// that leaves CARD_YE below zero cancels the row's edit and throws db::Refusal with
// "<MC>(<BM>)的卡中没有足够的金额支付！". Does nothing for other partners or an empty query.
void UpdateMemberTotals(data::Dataset& partner, data::Dataset& head, int mode,
                        const QDate& workDate);
// The same on the session's work date.
void UpdateMemberTotals(TFormDM& module, data::Dataset& partner, data::Dataset& head, int mode);

}  // namespace dm
