#include "sales/SalesSlipLines.h"

#include <QSet>

namespace sales {

SalesSlipLines::SalesSlipLines(SalesData& data, GiftPromotions promotions)
    : m_data(data), m_promotions(std::move(promotions))
{
}

SlipTotals SalesSlipLines::fillGoods(int index, const GoodsRow& goods)
{
    if (index < 0 || index > int(m_lines.size()))
        throw std::out_of_range("no such sales line");
    if (index == int(m_lines.size()))
        m_lines.emplace_back();
    fillLineWithGoods(m_lines[index], goods, m_context, m_data);
    return calculate(index);
}

SlipTotals SalesSlipLines::enterScanned(int current, const GoodsRow& goods, bool addUp, int* filled)
{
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
        target = int(m_lines.size()) - 1;
    }
    if (target < 0 || m_lines[target].hasGoods())
        target = int(m_lines.size());
    if (filled)
        *filled = target;
    return fillGoods(target, goods);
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
    const SalesLine removed = m_lines[index];
    m_lines.erase(m_lines.begin() + index);
    if (!removed.ZP && !removed.ZPCX.isEmpty())
        refreshGiftsOf(removed.SPBM);
    if (m_lines.empty())
        return calculate();
    return calculate(std::min(index, int(m_lines.size()) - 1));
}

SlipTotals SalesSlipLines::reprice()
{
    for (SalesLine& line : m_lines)
        if (line.hasGoods())
            repriceLine(line, m_context, m_data);
    refreshGifts();
    return calculate();
}

SlipTotals SalesSlipLines::setDocumentDiscount(double discount)
{
    m_context.customerDiscount = discount;
    for (SalesLine& line : m_lines)
        if (line.hasGoods())
            applyDocumentDiscount(line, discount, m_context.decimals);
    refreshGifts();
    return calculate();
}

SlipTotals SalesSlipLines::calculate(std::optional<int> refillLine)
{
    SlipTotals totals;
    if (refillLine) {
        int index = *refillLine;
        fillGifts(m_lines, index, m_promotions, m_context, m_data);
        fillBundle(m_lines, index, m_context, m_data);
        const Decimal reduction = tierReduction(m_lines, m_promotions);
        totals = calculateTotals(m_lines, m_context, m_isMember);
        totals.TJE = reduction;
        return totals;
    }
    return calculateTotals(m_lines, m_context, m_isMember);
}

void SalesSlipLines::refreshGiftsOf(const QString& goods)
{
    const auto same = [&goods](const QString& code) {
        return code.compare(goods, Qt::CaseInsensitive) == 0;
    };
    for (int i = 0; i < int(m_lines.size()); ++i) {
        if (!m_lines[i].ZP && same(m_lines[i].SPBM)) {
            fillGifts(m_lines, i, m_promotions, m_context, m_data);
            return;
        }
    }
    // The last line of the goods went: so do its gifts.
    std::erase_if(m_lines, [&goods](const SalesLine& line) { return isGiftLineOf(line, goods); });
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
        done.insert(line.SPBM.toUpper());
        int index = i;
        fillGifts(m_lines, index, m_promotions, m_context, m_data);
        i = index;
    }
}

}  // namespace sales
