/*
 * Keeps the prices, discount and totals of a document line consistent. RecalcLine answers a change
 * of one field, while CalcLineFromDiscount and CalcLineFromPrice start from a given discount or
 * unit price. They settle DJ, ZK or PRICE first and then derive JE and HJ through amountStep and
 * totalStep, except after a change of JE. All access goes through LineFields, so the same rules
 * serve a bound line and a LineRecord in memory.
 */
#include "datamodule/LineArithmetic.h"

#include "datamodule/Rounding.h"
#include "datamodule/Session.h"

namespace dm {

namespace {

bool isField(const QString& field, const char* name)
{
    return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// JE follows from SL and DJ, so DJ must be final before this runs. The gift flag is read for sales
// lines only.
void amountStep(LineFields& line, bool purchase, const LineDecimals& decimals)
{
    const double amount = line.number(QStringLiteral("SL")) * line.number(QStringLiteral("DJ"));
    if (purchase)
        line.setNumber(QStringLiteral("JE"), RoundMoney(QStringLiteral("实洋"), amount));
    else if (line.flag(QStringLiteral("ZP")))
        line.setNumber(QStringLiteral("JE"), 0.0);
    else
        line.setNumber(QStringLiteral("JE"),
                       RoundToDigits(decimals.amount, QStringLiteral("实洋"), amount));
}

void totalStep(LineFields& line)
{
    const double total = line.number(QStringLiteral("SL")) * line.number(QStringLiteral("PRICE"));
    line.setNumber(QStringLiteral("HJ"), RoundMoney(QStringLiteral("码洋"), total));
}

// The discount from the unit price, or the list price from the discount when there is none.
void discountOrListPriceFromUnitPrice(LineFields& line, double discount,
                                      const LineDecimals& decimals)
{
    const double price = line.number(QStringLiteral("PRICE"));
    const double unitPrice = line.number(QStringLiteral("DJ"));
    // A list price takes precedence: DJ 15 against PRICE 20 gives ZK 75. Without one, DJ 15 at ZK
    // 75 gives PRICE 20. With neither, nothing is written, which also avoids dividing by zero.
    if (price != 0.0) {
        line.setNumber(
            QStringLiteral("ZK"),
            RoundToDigits(decimals.discount, QStringLiteral("折扣"), unitPrice / price * 100));
    } else if (discount > 0) {
        line.setNumber(QStringLiteral("PRICE"),
                       RoundMoney(QStringLiteral("定价"), unitPrice / discount * 100));
    }
}

// Clears the guard for its lifetime and sets it again, also when a write throws.
class GuardClear {
public:
    explicit GuardClear(bool& guard) : m_guard(guard) { m_guard = false; }
    // Sets true instead of restoring an earlier value, so an instance belongs only where the guard
    // was true, as RecalcLine checks beforehand.
    ~GuardClear() { m_guard = true; }
    GuardClear(const GuardClear&) = delete;
    GuardClear& operator=(const GuardClear&) = delete;

private:
    bool& m_guard;
};

}  // namespace

LineDecimals LineDecimals::fromSession(const Session& session)
{
    // The values are matched by position to price, discount and amount, so the order must follow
    // the struct's declaration.
    return {session.PriceDecimals, session.DiscountDecimals, session.AmountDecimals};
}

// Null for an unknown name makes number give 0 and setNumber do nothing. ZP is not in the table
// because it is a bool; flag reads it.
double* LineRecord::slot(const QString& field)
{
    struct Entry {
        const char* name;
        double LineRecord::*member;
    };
    static constexpr Entry entries[] = {
        {"SL", &LineRecord::SL},       {"PRICE", &LineRecord::PRICE}, {"ZK", &LineRecord::ZK},
        {"DJ", &LineRecord::DJ},       {"JE", &LineRecord::JE},       {"HJ", &LineRecord::HJ},
        {"SL_DH", &LineRecord::SL_DH}, {"YDSL", &LineRecord::YDSL},   {"WDSL", &LineRecord::WDSL},
    };
    for (const Entry& entry : entries) {
        if (isField(field, entry.name))
            return &(this->*entry.member);
    }
    return nullptr;
}

double LineRecord::number(const QString& field) const
{
    const double* value = const_cast<LineRecord*>(this)->slot(field);
    return value ? *value : 0.0;
}

bool LineRecord::flag(const QString& field) const
{
    return isField(field, "ZP") && ZP;
}

void LineRecord::setNumber(const QString& field, double value)
{
    if (double* target = slot(field))
        *target = value;
}

void CalcLineFromDiscount(LineFields& line, bool purchase, double discount,
                          const LineDecimals& decimals)
{
    // With SL 3, PRICE 25 and discount 80, DJ becomes 20, JE 60 and HJ 75. ZK itself is not
    // written here.
    if (discount != 0.0) {
        line.setNumber(QStringLiteral("DJ"),
                       RoundToDigits(decimals.price, QStringLiteral("单价"),
                                     discount * line.number(QStringLiteral("PRICE")) / 100));
    }
    amountStep(line, purchase, decimals);
    totalStep(line);
}

void CalcLineFromPrice(LineFields& line, bool purchase, const LineDecimals& decimals)
{
    const double price = line.number(QStringLiteral("PRICE"));
    // With PRICE 0 the discount stays as it was, and no list price is derived from it as
    // RecalcLine would do.
    if (price != 0.0) {
        line.setNumber(QStringLiteral("ZK"),
                       RoundToDigits(decimals.discount, QStringLiteral("折扣"),
                                     line.number(QStringLiteral("DJ")) / price * 100));
    }
    amountStep(line, purchase, decimals);
    totalStep(line);
}

void RecalcLine(const QString& changedField, LineFields& line, bool& guard, bool purchase,
                const LineDecimals& decimals)
{
    if (!guard)
        return;
    const GuardClear clear(guard);
    const double discount = line.number(QStringLiteral("ZK"));

    // Here a ZK of 0 does bring DJ to 0, unlike a discount of 0 in CalcLineFromDiscount.
    if (isField(changedField, "PRICE") || isField(changedField, "ZK")) {
        line.setNumber(QStringLiteral("DJ"),
                       RoundToDigits(decimals.price, QStringLiteral("单价"),
                                     discount * line.number(QStringLiteral("PRICE")) / 100));
    } else if (isField(changedField, "DJ")) {
        discountOrListPriceFromUnitPrice(line, discount, decimals);
    } else if (isField(changedField, "JE")) {
        const double quantity = line.number(QStringLiteral("SL"));
        if (quantity != 0.0) {
            line.setNumber(QStringLiteral("DJ"),
                           RoundToDigits(decimals.price, QStringLiteral("单价"),
                                         line.number(QStringLiteral("JE")) / quantity));
            discountOrListPriceFromUnitPrice(line, discount, decimals);
        }
        // A sales gift is free: a typed amount gives the unit price, but nothing is charged.
        if (!purchase && line.flag(QStringLiteral("ZP")))
            line.setNumber(QStringLiteral("JE"), 0.0);
        // Going on to amountStep would replace the typed amount: at two decimals, JE 100 for SL 3
        // gives DJ 33.33, which would multiply back to 99.99.
        return;
    } else if (isField(changedField, "SL_DH")) {
        line.setNumber(QStringLiteral("WDSL"),
                       line.number(QStringLiteral("SL")) - line.number(QStringLiteral("YDSL")));
    }
    // A change of SL comes straight here. The totals come last because the branches above may have
    // just written DJ or PRICE.
    amountStep(line, purchase, decimals);
    totalStep(line);
}

}  // namespace dm
