/*
 * Applies changes to the lines of a sales slip and recomputes what depends on them. A change to
 * one line ends in calculate with that line's index, which refills its gifts and bundle before
 * totalling. A change to the whole slip prices each line with goods, runs the gift rule per goods
 * item, totals without refill and then adds the tier reduction. Gift and bundle rules can add or
 * remove lines, so positions are passed by reference and corrected as lines go.
 */
#include "sales/SalesSlipLines.h"

#include <QSet>

#include <algorithm>

namespace sales {

namespace {

bool sameCode(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

SalesSlipLines::SalesSlipLines(SalesData& data, GiftPromotions promotions)
    : m_data(data), m_promotions(std::move(promotions))
{
}

SlipTotals SalesSlipLines::fillGoods(int index, const GoodsRow& goods, int* filled)
{
    if (index < 0 || index > int(m_lines.size()))
        throw std::out_of_range("no such sales line");
    if (index == int(m_lines.size()))
        m_lines.emplace_back();
    // Copied before the fill overwrites it: goodsLeft needs the old goods, promotion and bundle
    // flag.
    const SalesLine before = m_lines[index];
    fillLineWithGoods(m_lines[index], goods, m_context, m_data);
    // Goods typed over other goods: the gifts and components of those go with them.
    if (before.hasGoods() && !sameCode(before.SPBM, goods.BM))
        goodsLeft(before, index);
    if (filled)
        *filled = index;
    return calculate(index);
}

SlipTotals SalesSlipLines::enterScanned(int current, const GoodsRow& goods, bool addUp, int* filled)
{
    // -1 stands for no current line; with no lines at all the range is -1 to -1, so any `current`
    // ends there.
    int target = std::clamp(current, -1, int(m_lines.size()) - 1);
    if (addUp) {
        for (int i = 0; i < int(m_lines.size()); ++i) {
            SalesLine& line = m_lines[i];
            // A gift or a bundle's component line is set by its rule: it takes nothing added.
            if (!line.ZP && line.SSSP.isEmpty() &&
                line.SPBM.compare(goods.BM, Qt::CaseInsensitive) == 0) {
                line.SL += 1;
                if (filled)
                    *filled = i;
                return lineEdited(i, QStringLiteral("SL"));
            }
        }
        // No line to add to: the last line is tried, and used if it has no goods yet.
        target = int(m_lines.size()) - 1;
    }
    // The line count as target makes fillGoods append a line.
    if (target < 0 || m_lines[target].hasGoods())
        target = int(m_lines.size());
    return fillGoods(target, goods, filled);
}

SlipTotals SalesSlipLines::lineEdited(int index, const QString& field)
{
    if (index < 0 || index >= int(m_lines.size()))
        throw std::out_of_range("no such sales line");
    if (field.compare(QLatin1String("JF"), Qt::CaseInsensitive) != 0) {
        bool guard = true;
        SalesLineFields fields(m_lines[index]);
        dm::RecalcLine(field, fields, guard, false, m_context.decimals);
    }
    return calculate(index);
}

SlipTotals SalesSlipLines::removeLine(int index)
{
    if (index < 0 || index >= int(m_lines.size()))
        throw std::out_of_range("no such sales line");
    // Copied because the erase destroys the line, while its goods and promotion are still needed
    // below.
    const SalesLine removed = m_lines[index];
    m_lines.erase(m_lines.begin() + index);
    // The line that moved up becomes current, or the new last one: of three lines, removing index
    // 0 gives 0 and removing index 2 gives 1.
    int current = std::min(index, int(m_lines.size()) - 1);
    goodsLeft(removed, current);
    if (m_lines.empty()) {
        SlipTotals totals = calculate();
        // The last line under a tier promotion went: so does its reduction.
        if (isUnderTiers(removed))
            totals.TJE = Decimal();
        return totals;
    }
    // Limited again because goodsLeft may have erased the current line itself. With lines A, B and
    // B's gift, removing B makes the gift current at 1; the gift goes too, and 1 becomes 0.
    return calculate(std::min(current, int(m_lines.size()) - 1));
}

SlipTotals SalesSlipLines::reprice()
{
    for (SalesLine& line : m_lines)
        if (line.hasGoods())
            repriceLine(line, m_context, m_data);
    // Runs after all lines are priced, since the gift rule reads their new amounts, and before
    // calculate, so that the totals include the gift amounts.
    refreshGifts();
    return withTierReduction(calculate());
}

SlipTotals SalesSlipLines::setDocumentDiscount(double discount)
{
    // Stored in the context as well, because later fills and repricings work from it.
    m_context.customerDiscount = discount;
    for (SalesLine& line : m_lines)
        if (line.hasGoods())
            applyDocumentDiscount(line, discount, m_context.decimals);
    refreshGifts();
    return withTierReduction(calculate());
}

bool SalesSlipLines::isUnderTiers(const SalesLine& line) const
{
    return std::any_of(m_promotions.begin(), m_promotions.end(), [&line](const auto& tiers) {
        return tiers.amountTiers() && sameCode(tiers.BM, line.ZPCX);
    });
}

SlipTotals SalesSlipLines::withTierReduction(SlipTotals totals) const
{
    if (std::any_of(m_lines.begin(), m_lines.end(),
                    [this](const SalesLine& line) { return isUnderTiers(line); }))
        totals.TJE = tierReduction(m_lines, m_promotions);
    return totals;
}

SlipTotals SalesSlipLines::calculate(std::optional<int> refillLine)
{
    SlipTotals totals;
    if (refillLine) {
        // fillGifts moves this index when lines above it go, so fillBundle still gets the same
        // line.
        int index = *refillLine;
        fillGifts(m_lines, index, m_promotions, m_context, m_data);
        fillBundle(m_lines, index, m_context, m_data);
        const Decimal reduction = tierReduction(m_lines, m_promotions);
        // Totalled last, so that added gift and component lines count; TJE is set afterwards
        // because this call replaces the whole struct.
        totals = calculateTotals(m_lines, m_context, m_isMember);
        totals.TJE = reduction;
        return totals;
    }
    return calculateTotals(m_lines, m_context, m_isMember);
}

void SalesSlipLines::eraseLines(const std::function<bool(const SalesLine&)>& test, int& index)
{
    // Runs backwards so that an erase does not shift lines still to be tested. With index 3,
    // erasing 4, 2 and 0 leaves index 1, the same line. If the line at `index` is itself erased,
    // the index stays and may equal the line count.
    for (int at = int(m_lines.size()) - 1; at >= 0; --at) {
        if (!test(m_lines[at]))
            continue;
        m_lines.erase(m_lines.begin() + at);
        if (at < index)
            --index;
    }
}

void SalesSlipLines::goodsLeft(const SalesLine& line, int& index)
{
    if (!line.ZP && !line.ZPCX.isEmpty())
        refreshGiftsOf(line.SPBM, index);
    // Component lines carry SSSP and are passed over; this call continues with the index as the
    // gift step left it.
    if (line.KB && line.SSSP.isEmpty())
        refreshBundleOf(line.SPBM, index);
}

void SalesSlipLines::refreshGiftsOf(const QString& goods, int& index)
{
    const auto isGift = [&goods](const SalesLine& line) { return isGiftLineOf(line, goods); };
    for (int i = 0; i < int(m_lines.size()); ++i) {
        if (!m_lines[i].ZP && sameCode(m_lines[i].SPBM, goods)) {
            // The rule sets or appends its gift lines, or removes them all.
            const int end = std::clamp(index, 0, int(m_lines.size()));
            // fillGifts corrects `i`, not `index`, so the gifts above `index` are counted
            // beforehand. If the rule removes them all, index 4 with one gift at 2 becomes 3.
            const int giftsBefore =
                int(std::count_if(m_lines.begin(), m_lines.begin() + end, isGift));
            fillGifts(m_lines, i, m_promotions, m_context, m_data);
            if (std::none_of(m_lines.begin(), m_lines.end(), isGift))
                index -= giftsBefore;
            return;
        }
    }
    // The last line of the goods went: so do its gifts.
    eraseLines(isGift, index);
}

void SalesSlipLines::refreshBundleOf(const QString& bundle, int& index)
{
    for (int i = 0; i < int(m_lines.size()); ++i) {
        if (m_lines[i].KB && m_lines[i].SSSP.isEmpty() && sameCode(m_lines[i].SPBM, bundle)) {
            fillBundle(m_lines, i, m_context, m_data);
            return;
        }
    }
    // The last line of the bundle went: so do its components.
    const std::vector<BundleComponent> components = m_data.bundleComponents(bundle);
    eraseLines(
        [&](const SalesLine& line) {
            // SSSP alone is not enough: an other-goods gift of the same goods carries it too, so
            // the line's goods must also be a component.
            return sameCode(line.SSSP, bundle) &&
                   std::any_of(components.begin(), components.end(),
                               [&line](const BundleComponent& component) {
                                   return sameCode(line.SPBM, component.goods.BM);
                               });
        },
        index);
}

void SalesSlipLines::refreshGifts()
{
    // Re-pricing gives every gift line the amount 0; the gift rule gives an amount gift back
    // its negative amount, and follows the new amounts of its goods.
    QSet<QString> done;
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const SalesLine& line = m_lines[i];
        if (line.ZP || line.ZPCX.isEmpty() || done.contains(line.SPBM.toUpper()))
            continue;
        // Upper case makes the set ignore case as sameCode does. The insert comes before
        // fillGifts, which may change the list and leave `line` stale.
        done.insert(line.SPBM.toUpper());
        int index = i;
        fillGifts(m_lines, index, m_promotions, m_context, m_data);
        i = index;
    }
}

}  // namespace sales
