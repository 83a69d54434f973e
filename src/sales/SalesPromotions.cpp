/*
 * Adds and updates the gift and bundle component lines of a slip, and computes its tier reduction,
 * points and totals. fillGifts and fillBundle find lines they generated earlier by goods code, ZP
 * and SSSP, so calling them again updates those lines instead of adding more. Both change the size
 * of the shared line vector, so lines are addressed by index and references are taken after an
 * insert. tierReduction and calculateTotals read the amounts on the lines, so quantities, gifts
 * and prices must be settled first. Sums run in Decimal and become double where they are stored on
 * a line.
 */
#include "sales/SalesPromotions.h"

#include "datamodule/Rounding.h"

#include <algorithm>
#include <functional>

namespace sales {

namespace {

Decimal dec(double value)
{
    return Decimal::fromDouble(value);
}

const GiftPromotion* findPromotion(const GiftPromotions& promotions, const QString& code)
{
    // An empty code means no promotion and must not match a promotion whose code is empty.
    if (code.isEmpty())
        return nullptr;
    for (const GiftPromotion& promotion : promotions)
        if (promotion.BM.compare(code, Qt::CaseInsensitive) == 0)
            return &promotion;
    return nullptr;
}

bool sameCode(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The empty SSSP tells a gift of the goods itself from a line of the same goods that was generated
// for other goods.
bool isSameGoodsGiftOf(const SalesLine& line, const QString& goods)
{
    return line.ZP && sameCode(line.SPBM, goods) && line.SSSP.isEmpty();
}

bool isOtherGoodsGiftOf(const SalesLine& line, const QString& goods)
{
    return line.ZP && sameCode(line.SSSP, goods);
}

// Removes the line at `at`, keeping `index` on the same line (it never is that line).
void removeAt(SalesLines& lines, int at, int& index)
{
    lines.erase(lines.begin() + at);
    if (at < index)
        --index;
}

int findLine(const SalesLines& lines, const std::function<bool(const SalesLine&)>& test)
{
    for (int i = 0; i < int(lines.size()); ++i)
        if (test(lines[i]))
            return i;
    return -1;
}

void recomputeListAmount(SalesLine& line)
{
    // Example: SL 3 and PRICE 12.35 give HJ 37.05. The 2 decimals are fixed here, not taken from
    // the context.
    line.HJ = (dec(line.SL).times(dec(line.PRICE))).rounded(2).toDouble();
}

// After the last price, and unlike priceNewLine, a period discount below 100 goes before the price
// columns and works on the list price, and a column price is taken without the customer discount.
// A component that may not be discounted ends at 100, its list price.
void priceComponent(SalesLine& line, const GoodsRow& goods, const PricingContext& context,
                    SalesData& data)
{
    const dm::LineDecimals& decimals = context.decimals;
    if (const double last = lastPriceIfAsked(context, data, goods.BM); last > 0) {
        line.DJ = last;
        priceLineFromUnitPrice(line, decimals);
        return;
    }
    if (goods.DZ_FLAG && context.periodDiscount < 100) {
        priceLineFromDiscount(line, context.periodDiscount, decimals);
        return;
    }
    if (goods.DZ_FLAG && !isListPriceColumn(context.priceColumn)) {
        const double listed =
            data.promotionListValue(context.priceColumn, context.warehouse, goods.BM, context.date);
        line.DJ = listed != 0 ? listed : goods.price(context.priceColumn);
        priceLineFromUnitPrice(line, decimals);
        return;
    }
    // The period's discount was taken above when it lowers the price.
    priceLineFromDiscount(
        line, goods.DZ_FLAG ? listPriceDiscount(context, data, goods.BM, goods.ZK_HY, false) : 100,
        decimals);
}

}  // namespace

bool isGiftLineOf(const SalesLine& line, const QString& goods)
{
    return isSameGoodsGiftOf(line, goods) || isOtherGoodsGiftOf(line, goods);
}

void fillGifts(SalesLines& lines, int& index, const GiftPromotions& promotions,
               const PricingContext& context, SalesData& data)
{
    if (index < 0 || index >= int(lines.size()))
        return;
    const GiftPromotion* promotion = findPromotion(promotions, lines[index].ZPCX);
    if (!promotion || !promotion->singleGoods())
        return;
    const Decimal thresholdQuantity = dec(promotion->MZSL);
    const Decimal thresholdAmount = dec(promotion->MZJE);
    if ((thresholdQuantity + thresholdAmount).isZero())
        return;
    // A copy, because adding or removing lines moves the elements a reference would point to; the
    // lambdas below rely on it too.
    const QString goods = lines[index].SPBM;

    Decimal quantity;
    Decimal amount;
    // Sums the paid lines of the goods, so two lines of 2 together reach a threshold of 3. Gift
    // lines are left out, or gifts would earn further gifts.
    for (const SalesLine& line : lines) {
        if (sameCode(line.SPBM, goods) && !line.ZP) {
            quantity += dec(line.SL);
            amount += dec(line.JE);
        }
    }
    const bool byQuantity = thresholdQuantity > 0 && quantity >= thresholdQuantity;
    const bool byAmount = thresholdAmount > 0 && amount >= thresholdAmount;
    const auto sameGoodsGift = [&goods](const SalesLine& line) {
        return isSameGoodsGiftOf(line, goods);
    };
    const auto otherGoodsGift = [&goods](const SalesLine& line) {
        return isOtherGoodsGiftOf(line, goods);
    };
    const auto anyGift = [&goods](const SalesLine& line) { return isGiftLineOf(line, goods); };

    if (!byQuantity && !byAmount) {
        // Each removal shifts the later lines, so the search starts again until no gift is left.
        for (int at = findLine(lines, anyGift); at >= 0; at = findLine(lines, anyGift))
            removeAt(lines, at, index);
        return;
    }
    // Quantity goes first when both thresholds are reached. Buying 7 at a threshold of 3 gives 7 /
    // 3 = 2.33, so the gift is given 2 times. The divisor is above 0, as byQuantity and byAmount
    // require it.
    const Decimal times = Decimal(int(byQuantity ? quantity.dividedBy(thresholdQuantity).wholePart()
                                                 : amount.dividedBy(thresholdAmount).wholePart()));

    if (promotion->ZSSL > 0 || promotion->ZSJE > 0) {
        int at = findLine(lines, sameGoodsGift);
        if (at < 0) {
            SalesLine copy = lines[index];
            copy.ZP = true;
            copy.JF = false;  // a gift earns no points
            lines.push_back(copy);
            at = int(lines.size()) - 1;
        }
        SalesLine& gift = lines[at];
        // A gift quantity takes precedence over a gift amount. The amount case has SL 0 and a
        // negative JE: ZSJE 5 given 2 times makes JE -10, which lowers the slip's total.
        if (promotion->ZSSL > 0) {
            gift.SL =
                dec(promotion->ZSSL).times(times).rounded(context.quantityDecimals).toDouble();
            gift.JE = 0;
        } else {
            gift.SL = 0;
            gift.JE =
                (-dec(promotion->ZSJE).times(times).rounded(context.decimals.amount)).toDouble();
        }
        recomputeListAmount(gift);
    }
    if (!promotion->ZPBM.isEmpty()) {
        // The gift goods are read only for a new gift line: the line is edited far more often.
        int at = findLine(lines, otherGoodsGift);
        if (at < 0) {
            // If the gift goods are not found, no line is added.
            if (const std::optional<GoodsRow> giftGoods = data.goods(promotion->ZPBM)) {
                SalesLine line;
                line.takeGoods(*giftGoods);
                // Without ZPCX and KB the gift counts toward no promotion and is not opened as a
                // bundle.
                line.ZPCX.clear();
                line.KB = false;
                line.SSSP = goods;
                line.JF = false;
                line.ZP = true;
                line.DZ = false;
                line.CBJJ = newLineCost(data, context.warehouse, *giftGoods, false);
                line.ZK = 100;
                line.DJ = line.PRICE;
                line.JE = 0;
                lines.push_back(line);
                at = int(lines.size()) - 1;
            }
        }
        if (at >= 0) {
            SalesLine& gift = lines[at];
            gift.SL =
                times.times(dec(promotion->ZPSL)).rounded(context.quantityDecimals).toDouble();
            recomputeListAmount(gift);
        }
    }
}

void fillBundle(SalesLines& lines, int index, const PricingContext& context, SalesData& data)
{
    if (index < 0 || index >= int(lines.size()) || !lines[index].KB)
        return;
    const QString bundle = lines[index].SPBM;
    const std::vector<BundleComponent> components = data.bundleComponents(bundle);
    if (components.empty())
        return;
    // Example: bundle lines of 1 and 2 make 3, so a component with KBSL 2 gets SL 6.
    Decimal count;
    for (const SalesLine& line : lines)
        if (sameCode(line.SPBM, bundle))
            count += dec(line.SL);
    for (const BundleComponent& component : components) {
        const GoodsRow& goods = component.goods;
        int at = findLine(lines, [&](const SalesLine& line) {
            return sameCode(line.SSSP, bundle) && sameCode(line.SPBM, goods.BM);
        });
        if (at < 0) {
            SalesLine line;
            line.takeGoods(goods);
            line.ZPCX.clear();
            line.KB = false;
            line.SSSP = bundle;
            line.CBJJ = newLineCost(data, context.warehouse, goods, true);
            lines.push_back(line);
            at = int(lines.size()) - 1;
        }
        SalesLine& line = lines[at];
        line.SL = count.times(dec(component.KBSL)).rounded(context.quantityDecimals).toDouble();
        priceComponent(line, goods, context, data);
    }
}

Decimal tierReduction(const SalesLines& lines, const GiftPromotions& promotions)
{
    Decimal reduction;
    for (const GiftPromotion& promotion : promotions) {
        if (!promotion.amountTiers())
            continue;
        Decimal sum;
        for (const SalesLine& line : lines)
            if (sameCode(line.ZPCX, promotion.BM))
                sum += dec(line.JE);
        if (sum <= Decimal())
            continue;
        // From the last tier down, one tier per promotion: with tiers 100, 200, 300 and reductions
        // 5, 12, 20 a sum of 250 gives 12. The amounts must rise from tier to tier for this to
        // find the highest one reached.
        for (int tier = 2; tier >= 0; --tier) {
            const Decimal reached = dec(promotion.JE[tier]);
            // A tier left at 0 would be reached by any amount and win with nothing.
            if (reached > Decimal() && sum >= reached) {
                reduction += dec(promotion.ZS[tier]);
                break;
            }
        }
    }
    return reduction;
}

Decimal rulePoints(const SalesLine& line, int pointsDecimals)
{
    // The '-' test also makes sure the text has a first character for at(0) below.
    if (!line.JF || line.ZP || !line.JFGZ.contains(QLatin1Char('-')))
        return {};
    Decimal rate;
    // The rate stands in characters 3 to 10. Example: "1-20" is rule 1 with rate 20, so JE 500
    // earns 500 / 20 = 25 points; "3-5" is rule 3 with 5 percent, so JE 200 earns 10. Rule 1
    // divides by the rate, so it must be above 0.
    if (!Decimal::parse(line.JFGZ.left(10).mid(2), rate) || rate <= Decimal())
        return {};
    const QChar rule = line.JFGZ.at(0);
    Decimal points;
    if (rule == QLatin1Char('1'))
        points = dec(line.JE).dividedBy(rate);
    else if (rule == QLatin1Char('2'))
        points = rate.times(dec(line.SL));
    else if (rule == QLatin1Char('3'))
        points = rate.times(dec(line.JE)).dividedBy(Decimal(100));
    else if (rule == QLatin1Char('4'))
        points = rate.times(dec(line.XSML)).dividedBy(Decimal(100));
    else
        return {};
    return points.rounded(pointsDecimals);
}

SlipTotals calculateTotals(SalesLines& lines, const PricingContext& context, bool isMember)
{
    SlipTotals totals;
    Decimal points;
    Decimal generalBase;
    for (SalesLine& line : lines) {
        if (!line.hasGoods())
            continue;
        const Decimal cost = dec(line.CBJJ).times(dec(line.SL)).rounded(2);
        const Decimal margin = (dec(line.JE) - cost).rounded(2);
        // Set before rulePoints is called below, because rule 4 reads XSML.
        line.XSCB = cost.toDouble();
        line.XSML = margin.toDouble();
        // ZZK adds up ZKJE, so a gift with HJ 20 and JE 0 raises ZHJ by 20 but not ZZK.
        if (line.ZP)
            line.ZKJE.reset();
        else
            line.ZKJE = (dec(line.HJ) - dec(line.JE)).toDouble();
        totals.ZSL += dec(line.SL);
        totals.ZJE += dec(line.JE);
        totals.ZHJ += dec(line.HJ);
        totals.ZCB += cost;
        totals.ZML += margin;
        if (line.ZKJE)
            totals.ZZK += dec(*line.ZKJE);
        if (line.JF && !line.ZP) {
            // Lines with a rule of their own are rounded one by one; the amounts of the others are
            // summed and divided once at the end, so 15 and 25 at 10 per point give 4.
            if (line.JFGZ.contains(QLatin1Char('-')))
                points += rulePoints(line, context.pointsDecimals);
            else
                generalBase += dec(line.JE);
        }
    }
    totals.ZSL = totals.ZSL.rounded(2);
    totals.ZJE = totals.ZJE.rounded(2);
    totals.ZHJ = totals.ZHJ.rounded(2);
    totals.ZZK = totals.ZZK.rounded(2);
    totals.ZCB = totals.ZCB.rounded(2);
    totals.ZML = totals.ZML.rounded(2);
    if (isMember) {
        const Decimal perPoint =
            context.amountPerPoint == 0 ? Decimal(1) : dec(context.amountPerPoint);
        totals.BCJF = points + generalBase.dividedBy(perPoint).rounded(context.pointsDecimals);
    }
    return totals;
}

}  // namespace sales
