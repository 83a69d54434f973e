/*
 * Works out the due, paid, settled, unsettled and change amounts of a document and writes them
 * into its head. DueAmount gives the input for either payment rule, whose result ApplyOpenAmounts
 * stores without posting the head. Computed differences are rounded to 2 decimals.
 */
#include "documents/OpenAmounts.h"

#include "datamodule/Rounding.h"
#include "platform/data/Dataset.h"

namespace documents {

namespace {

double money(double value)
{
    return dm::roundHalfAwayFromZero(value, 2);
}

}  // namespace

double DueAmount(double total, double reduction)
{
    return money(total - reduction);
}

OpenAmounts ReceivedAmounts(double due, double received)
{
    OpenAmounts amounts;
    amounts.due = due;
    // Due 100 and received 60 leave 40 unsettled and change null; received 120 gives paid 100,
    // change 20 and unsettled null.
    if (due >= received) {
        amounts.paid = received;
        amounts.settled = received;
        amounts.unsettled = money(due - received);
    } else {
        amounts.paid = due;
        amounts.settled = due;
        amounts.change = money(received - due);
    }
    return amounts;
}

OpenAmounts PaidNowAmounts(double due, double paidNow)
{
    OpenAmounts amounts;
    amounts.due = due;
    amounts.paid = paidNow;
    amounts.settled = paidNow;
    amounts.unsettled = money(due - paidNow);
    return amounts;
}

void ApplyOpenAmounts(data::Dataset& head, const OpenAmounts& amounts)
{
    if (!head.isEditing())
        head.edit();
    head.field(QStringLiteral("YJS")).setValue(amounts.due);
    head.field(QStringLiteral("XJS")).setValue(amounts.paid);
    head.field(QStringLiteral("EJS")).setValue(amounts.settled);
    head.field(QStringLiteral("WJS")).setValue(amounts.unsettled);
    if (data::Field* change = head.findField(QStringLiteral("ZL")))
        change->setValue(amounts.change);
}

bool SettledByOthers(double settled, double paid)
{
    // Rounding both sides keeps binary fractions, such as 0.1 + 0.2 against 0.3, from counting as
    // a difference.
    return money(settled) != money(paid);
}

}  // namespace documents
