/*
 * Moves a trading partner's balances in one of two ways: by editing the partner query's row in
 * memory, or by building a single UPDATE that the database applies to the stored row. Both keep
 * WLYE equal to YINSYE - YUSYE - YINFYE + YUFYE and round to StoredDecimals. The in-memory calls
 * share one open edit: UpdatePartnerBalance reloads and locks the row, UpdateMemberTotals adds its
 * changes to the same edit, and the caller then writes it back.
 */
#include "datamodule/Balances.h"

#include "datamodule/Rounding.h"
#include "datamodule/TFormDM.h"
#include "platform/data/Dataset.h"
#include "platform/db/Database.h"

#include <QSqlQuery>
#include <QTime>

#include <algorithm>
#include <iterator>
#include <utility>

namespace dm {

namespace {

double kept(double value)
{
    return roundHalfAwayFromZero(value, StoredDecimals);
}

void addTo(data::Dataset& row, const char* name, double amount)
{
    data::Field& field = row.field(QLatin1String(name));
    field.setAsDouble(kept(field.asDouble() + amount));
}

// A column the query lacks reads as 0 instead of failing, so a document head without BCJF posts no
// points.
double number(const data::Dataset& row, const char* name)
{
    const data::Field* field = row.findField(QLatin1String(name));
    return field ? field->asDouble() : 0;
}

// Must run after a change to one of the four terms. For example, YINSYE 100, YUSYE 30, YINFYE 20
// and YUFYE 5 give 100 - 30 - 20 + 5 = 55.
void recomputeNetBalance(data::Dataset& partner)
{
    partner.field(QStringLiteral("WLYE"))
        .setAsDouble(kept(number(partner, "YINSYE") - number(partner, "YUSYE") -
                          number(partner, "YINFYE") + number(partner, "YUFYE")));
}

// An edit left open by an earlier call is continued, so its unsaved values and the new ones add up
// in the same row.
void beginEdit(data::Dataset& partner)
{
    if (!partner.isEditing())
        partner.edit();
}

// Reading the row again is not enough on PostgreSQL: two transactions could both read the
// same balances and each write its own sum. A write to the row first makes the second
// terminal wait until the first commits, and its fresh read then sees the first's result.
void lockPartnerRow(data::Dataset& partner)
{
    db::Database* database = partner.database();
    const data::Field* code = partner.findField(QStringLiteral("BM"));
    // Outside a transaction the lock would end with the statement itself, so no update is sent
    // then.
    if (!database || !database->inTransaction() || !code || partner.isEmpty())
        return;
    // Setting WLYE to itself changes no value but takes the row lock.
    database->execute(QStringLiteral("update BM_WLDW set WLYE=WLYE where BM=?"), {code->asString()},
                      QStringLiteral("锁定往来单位"));
}

// SX is the inclusive lower bound and XX the exclusive upper one, where XX 0 means no upper limit;
// rows with both at 0 are skipped. With levels 0 to 1000 and 500 to 0, a member with 700 points
// matches both and gets the second, while 1000 points match the second alone.
void applyLevel(data::Dataset& partner)
{
    const data::Field& points = partner.field(QStringLiteral("LJJF"));
    db::Database* database = partner.database();
    if (points.isNull() || !database)
        return;
    // Overlapping ranges: the level with the highest lower bound wins.
    QSqlQuery level =
        database->exec(QStringLiteral("select BM,ZK from BM_HYJB where SX+XX>0 and SX<=? and "
                                      "(XX>? or XX=0) order by SX desc") +
                           database->dialect().limit(1),
                       {points.asDouble(), points.asDouble()}, QStringLiteral("读取会员级别"));
    if (!level.next())
        return;
    partner.field(QStringLiteral("HYJB")).setValue(level.value(0));
    partner.field(QStringLiteral("SYZK")).setValue(level.value(1));
}

}  // namespace

void UpdatePartnerBalance(data::Dataset& partner, const QString& field, bool add, bool keepOpen,
                          double amount)
{
    // The order matters: the row must be open for its BM to be known to the lock, and it is read
    // again after the lock so that the values include what another terminal has just committed.
    if (!keepOpen) {
        if (!partner.isOpen())
            partner.open();
        lockPartnerRow(partner);
        partner.close();
        partner.open();
    }
    // With an amount of 0 the row has still been locked and reloaded above unless keepOpen is set;
    // it is just not put into edit mode.
    if (amount == 0 || !partner.isOpen() || partner.isEmpty())
        return;
    beginEdit(partner);
    data::Field& balance = partner.field(field);
    balance.setAsDouble(kept(balance.asDouble() + (add ? amount : -amount)));
    recomputeNetBalance(partner);
}

PartnerBalanceStatement PartnerBalanceUpdate(const QString& code, const QString& field, bool add,
                                             double amount, const QStringList& returning)
{
    // The terms of WLYE, with their signs.
    static const std::pair<const char*, char> terms[] = {
        {"YINSYE", '+'}, {"YUSYE", '-'}, {"YINFYE", '-'}, {"YUFYE", '+'}};
    // The field is matched without regard to case, and the spelling from the table, not the
    // caller's, goes into the SQL.
    const auto term = std::find_if(std::begin(terms), std::end(terms), [&field](const auto& t) {
        return field.compare(QLatin1String(t.first), Qt::CaseInsensitive) == 0;
    });
    if (term == std::end(terms))
        throw db::Error(QStringLiteral("写入往来单位"), QStringLiteral("[%1]不是往来余额").arg(field));
    const QString answer = QStringLiteral(" where BM=? returning ") + returning.join(u',');
    // The statement still locks and returns the row, but WLYE is kept as stored and not
    // recomputed.
    if (amount == 0)
        return {QStringLiteral("update BM_WLDW set WLYE=WLYE") + answer, {code}};
    // The right side reads the row before the update: the moved field is written out again
    // for WLYE.
    const QString moved =
        QStringLiteral("round(coalesce(%1,0)+?,%2)").arg(QLatin1String(term->first)).arg(StoredDecimals);
    // Builds the sum for WLYE with the moved field replaced by its new value. For YUSYE at four
    // decimals it reads
    // coalesce(YINSYE,0)-round(coalesce(YUSYE,0)+?,4)-coalesce(YINFYE,0)+coalesce(YUFYE,0). The
    // leading plus is left out.
    QString net;
    for (const auto& [name, sign] : terms) {
        if (!net.isEmpty() || sign == '-')
            net += QLatin1Char(sign);
        // This compares pointers, not text, which works because both come from the same terms
        // array.
        net += name == term->first ? moved : QStringLiteral("coalesce(%1,0)").arg(QLatin1String(name));
    }
    const double signedAmount = add ? amount : -amount;
    // The moved expression occurs twice, once for the field and once inside WLYE, so the amount is
    // bound twice before the code. Subtracting 25 binds -25, -25 and the code.
    return {QStringLiteral("update BM_WLDW set %1=%2,WLYE=round(%3,%4)")
                    .arg(QLatin1String(term->first), moved, net)
                    .arg(StoredDecimals) +
                answer,
            {signedAmount, signedAmount, code}};
}

// A balance column dropped from this list would be read as 0 by number() and give a wrong WLYE
// without an error.
const QStringList& PartnerPostingColumns()
{
    static const QStringList columns{
        QStringLiteral("BM"),     QStringLiteral("MC"),      QStringLiteral("DWLX"),
        QStringLiteral("YINSYE"), QStringLiteral("YINFYE"),  QStringLiteral("YUSYE"),
        QStringLiteral("YUFYE"),  QStringLiteral("WLYE"),    QStringLiteral("LJXF"),
        QStringLiteral("LJJF"),   QStringLiteral("DXJF"),    QStringLiteral("SYJF"),
        QStringLiteral("ZJXFRQ"), QStringLiteral("HYJB"),    QStringLiteral("SYZK"),
        QStringLiteral("CARD_XF"), QStringLiteral("CARD_YE")};
    return columns;
}

void UpdateMemberTotals(data::Dataset& partner, data::Dataset& head, int mode,
                        const QDate& workDate)
{
    if (!partner.isOpen() || partner.isEmpty() ||
        partner.field(QStringLiteral("DWLX")).asInt() != 2)
        return;
    const double spending = number(head, "YJS");
    const double points = number(head, "BCJF");
    const data::Field* settlementKind = head.findField(QStringLiteral("JSFSLX"));
    // XJS counts as a card payment for JSFSLX "2"; otherwise card stays 0 and the card block below
    // is skipped.
    const double card = settlementKind && settlementKind->asString() == QLatin1String("2")
                            ? number(head, "XJS")
                            : 0;
    // The head-office merge counts as posting here and differs from mode 1 just in the balance
    // check at the end.
    const bool posting = mode != ReverseMemberTotals;
    const double sign = posting ? 1 : -1;

    beginEdit(partner);
    addTo(partner, "LJXF", sign * spending);
    addTo(partner, "LJJF", sign * points);
    if (posting)
        partner.field(QStringLiteral("ZJXFRQ")).setValue(QDateTime(workDate, QTime(0, 0)));
    // Comes after LJJF has moved: 480 points plus 40 make 520, and with DXJF at 100 SYJF becomes
    // 420.
    partner.field(QStringLiteral("SYJF"))
        .setAsDouble(kept(number(partner, "LJJF") - number(partner, "DXJF")));
    // Reads the new LJJF from the row, so a reversal can lower the level again.
    applyLevel(partner);

    // A card payment of 30 raises CARD_XF by 30 and lowers CARD_YE and YUSYE by 30, which raises
    // WLYE by 30 because YUSYE enters it with a minus. A reversal turns these signs round.
    if (card > 0) {
        addTo(partner, "CARD_XF", sign * card);
        addTo(partner, "CARD_YE", -sign * card);
        addTo(partner, "YUSYE", -sign * card);
        recomputeNetBalance(partner);
        // Tested after the deduction, so a card emptied to exactly 0 is accepted.
        if (mode == PostMemberTotals && number(partner, "CARD_YE") < 0) {
            const QString text = QStringLiteral("%1(%2)的卡中没有足够的金额支付！")
                                     .arg(partner.field(QStringLiteral("MC")).asString(),
                                          partner.field(QStringLiteral("BM")).asString());
            // Cancelling also drops changes that UpdatePartnerBalance left unsaved in this edit.
            partner.cancel();
            throw db::Refusal(text);
        }
    }
}

void UpdateMemberTotals(TFormDM& module, data::Dataset& partner, data::Dataset& head, int mode)
{
    UpdateMemberTotals(partner, head, mode, module.session().WorkDate);
}

}  // namespace dm
