#pragma once

#include <QString>

namespace data {
class Dataset;
}

namespace dm {
class TFormDM;
}

namespace masterdata {

// The prices of a BM_SP row: the list price PRICE, the four discount and price pairs (purchase
// ZK_JH/JHJ, wholesale ZK_PF/PFJ, retail ZK_LS/LSJ, member ZK_HY/HYJ) and the discount flag
// DZ_FLAG. A change of one recomputes the others; one rule runs at a time, so the values it
// writes start no other rule.
class PriceFamily {
public:
    // How a changed purchase discount rounds its price JHJ: to the price decimals, as the goods
    // register and picker do, or as money to 2 decimals, as the bulk price list does.
    enum class PurchaseRounding { PriceDecimals, Money };

    PriceFamily(dm::TFormDM& module, data::Dataset& goods,
                PurchaseRounding rounding = PurchaseRounding::PriceDecimals);

    // Captions of the discounts and prices ("进货折扣", "进货价", ...) and the fields' scales
    // and display formats, once the goods are open.
    void describeFields(int displayDecimals = -1);
    // The recalculation of the family on every change of its fields; a row is then saved only
    // while its family is as read.
    void hookRecalculation();
    // Typed text: a selling discount (and, with `pricesNeedDiscountFlag`, a selling price) is
    // checked and stored only while DZ_FLAG is set, else "该商品不允许打折！"; every other decimal
    // field of the goods is entered through SetDecimalField.
    void hookEntry(bool pricesNeedDiscountFlag);

    // While held, changes recompute nothing (values that already agree are being written).
    void setHeld(bool held) { m_running = held; }

private:
    void listPriceChanged();
    void discountChanged(int pair);
    void priceChanged(int pair);
    void discountFlagChanged();

    dm::TFormDM& m_module;
    data::Dataset& m_goods;
    PurchaseRounding m_rounding;
    bool m_running = false;
};

}  // namespace masterdata
