#pragma once

#include "sales/Decimal.h"
#include "sales/SalesData.h"
#include "sales/SalesLine.h"
#include "sales/SalesPricing.h"

#include <optional>

namespace sales {

// The head totals of a sales document as Calculate leaves them.
struct SlipTotals {
    Decimal ZSL;                  // quantity
    Decimal ZJE;                  // amount
    Decimal ZHJ;                  // list-price amount
    Decimal ZZK;                  // discount amount
    Decimal ZCB;                  // cost
    Decimal ZML;                  // margin
    std::optional<Decimal> BCJF;  // points earned; members only
    std::optional<Decimal> TJE;   // the tier reduction, when the promotions were refilled
};

// A gift line generated for `goods`: its same-goods gift (goods, ZP, no SSSP) or its
// other-goods gift (SSSP goods, ZP).
bool isGiftLineOf(const SalesLine& line, const QString& goods);

// FillZP for the line at `index` (goods g): the same-goods gift line (goods g, ZP) or the
// other-goods gift line (SSSP g, ZP) is added, set or removed by the single-goods promotion of
// the line's ZPCX. A same-goods gift line copied from the line earns no points (JF off).
// Lines may be appended or removed; `index` follows its line when lines before it go.
void fillGifts(SalesLines& lines, int& index, const GiftPromotions& promotions,
               const PricingContext& context, SalesData& data);

// FillZH: the sum over the amount-tier promotions of the highest tier their lines' amount
// reaches. A tier whose amount is 0 or less is passed over (an empty tier is no tier).
Decimal tierReduction(const SalesLines& lines, const GiftPromotions& promotions);

// FillKB for the line at `index` when it is a bundle (KB and components): one component line
// per component (SSSP the bundle goods) with the quantity of all lines of the bundle goods x
// KBSL, each priced by its own rules.
void fillBundle(SalesLines& lines, int index, const PricingContext& context, SalesData& data);

// The points of one line by its points rule JFGZ ("<rule>-<number>"): 1 JE / n, 2 n x SL,
// 3 n x JE / 100, 4 n x XSML / 100, at the points decimals; none for gift lines or lines
// without JF. A rule text without "-" gives nothing here: its JE counts to the general rule.
Decimal rulePoints(const SalesLine& line, int pointsDecimals);

// Calculate without refill: cost XSCB, margin XSML and discount amount ZKJE of every line with
// goods, and the head totals; points (BCJF) for a member, by the lines' rules and the general
// rule (the amounts of lines without a rule / amountPerPoint).
SlipTotals calculateTotals(SalesLines& lines, const PricingContext& context, bool isMember);

}  // namespace sales
