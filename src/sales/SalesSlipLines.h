#pragma once

#include "sales/SalesData.h"
#include "sales/SalesLine.h"
#include "sales/SalesPricing.h"
#include "sales/SalesPromotions.h"

#include <functional>

namespace sales {

// The lines of one sales slip with everything they are priced by, and the order in which a
// change of one of them recomputes the others: the line, its gift lines, the tier reduction,
// its bundle components, then costs, totals and points. Every change answers the new totals
// (with TJE when the promotions were refilled); the caller writes them to the head and runs
// the settlement rule of the totals.
class SalesSlipLines {
public:
    SalesSlipLines(SalesData& data, GiftPromotions promotions);

    SalesLines& lines() { return m_lines; }
    const SalesLines& lines() const { return m_lines; }
    PricingContext& context() { return m_context; }
    const GiftPromotions& promotions() const { return m_promotions; }
    bool isMember() const { return m_isMember; }
    void setMember(bool isMember) { m_isMember = isMember; }

    // Fills the line at `index` (appended when index is the line count) with the goods as a new
    // line, then Calculate with refill for it; the gifts and components of other goods the line
    // held follow the lines of those left. `filled` receives the line's index after them.
    SlipTotals fillGoods(int index, const GoodsRow& goods, int* filled = nullptr);
    // A goods item entered in the barcode box: with `addUp` a line of the same goods (not a gift)
    // gets one more; otherwise the goods fill the current line when it has none, else (or with
    // `addUp`, after the last line) a new line. `filled` receives the line's index.
    SlipTotals enterScanned(int current, const GoodsRow& goods, bool addUp, int* filled = nullptr);
    // The user changed `field` (SL, PRICE, ZK, DJ or JE; JF only recomputes) of the line at
    // `index`: RecalcLine, then Calculate with refill for it.
    SlipTotals lineEdited(int index, const QString& field);
    // Removes the line at `index`, then Calculate with refill for the line then current; the
    // gifts of the removed line's goods and the components of a bundle follow too, whichever
    // line is current.
    SlipTotals removeLine(int index);
    // Prices every line again after a customer, option or sale-type change; gift lines get
    // their amount from the gift rule again, so an amount gift stays, and the tier reduction
    // follows the new amounts. Calculate without refill.
    SlipTotals reprice();
    // The whole-document discount ZDZK: it becomes the customer discount and every discountable
    // line's discount; amount gifts stay and the tier reduction follows. Calculate without
    // refill.
    SlipTotals setDocumentDiscount(double discount);
    // Calculate: with `refillLine` its gifts and bundle components and the tier reduction first.
    SlipTotals calculate(std::optional<int> refillLine = std::nullopt);

private:
    // The totals with the tier reduction of the lines when one of them is under a tier
    // promotion; a reduction typed on a slip without such lines stays.
    SlipTotals withTierReduction(SlipTotals totals) const;
    bool isUnderTiers(const SalesLine& line) const;
    // The gift rule again for every goods item under a gift promotion.
    void refreshGifts();
    // A line of `line`'s goods went or took other goods: its gifts and bundle components
    // follow the lines of those goods left. `index` follows its line.
    void goodsLeft(const SalesLine& line, int& index);
    // The gift rule again for one goods item; its gift lines go with its last line.
    void refreshGiftsOf(const QString& goods, int& index);
    // The components of a bundle again from its lines left; they go with its last line.
    void refreshBundleOf(const QString& bundle, int& index);
    void eraseLines(const std::function<bool(const SalesLine&)>& test, int& index);

    SalesData& m_data;
    GiftPromotions m_promotions;
    PricingContext m_context;
    SalesLines m_lines;
    bool m_isMember = false;
};

}  // namespace sales
