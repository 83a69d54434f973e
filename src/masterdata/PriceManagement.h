#pragma once

#include "masterdata/PriceConditions.h"
#include "masterdata/PriceFamily.h"
#include "platform/data/Dataset.h"

#include <QString>

#include <array>

namespace dm {
class TFormDM;
}

namespace masterdata {

// The rules of the bulk price list "定价管理": the enabled goods of a category narrowed by the
// price conditions, edited prices, discounts and flags, one set of selling discounts for every
// listed goods item at once, and the save of all changes in one transaction.
class PriceManagement {
public:
    // The selling discounts of "调价[&T]": wholesale, retail and member.
    enum Discount { Wholesale = 0, Retail = 1, Member = 2 };

    explicit PriceManagement(dm::TFormDM& module);

    data::Dataset& goods() { return m_goods; }
    PriceConditions& conditions() { return m_conditions; }
    // The category tree's selected code; empty while no node is selected.
    void setCategory(const QString& code) { m_category = code; }
    // The goods search field ("全部", "编码", ...) and text that filter the open list locally.
    void setFilter(const QString& searchField, const QString& text);

    // "汇总[&H]": the enabled goods of the category under the conditions, then the filter
    // again. Pending changes are offered for saving first. False (and nothing listed anew)
    // while no category is selected or when the offered save failed.
    bool list();

    // The discount boxes of "调价[&T]", remembered in [PriceManager] of Default.ini.
    void setDiscountText(Discount discount, const QString& text);
    const QString& discountText(Discount discount) const
    {
        return m_discounts[std::size_t(discount)];
    }
    void readDiscounts();
    void writeDiscounts() const;
    // "调价[&T]": every listed row, from the last to the first, takes each filled discount box,
    // whatever its DZ_FLAG, and so the price made from it; then "调价成功！". A box that holds
    // no number is refused with a message and nothing changes. Nothing is written.
    bool applyDiscounts();

    // "保存[&S]": every change in one transaction; "保存成功！" or the failure, the changes kept.
    bool save();
    // Asks before pending changes are dropped; true when the window may close.
    bool mayClose() const;

private:
    void hookFields();

    dm::TFormDM& m_module;
    data::Dataset m_goods;
    PriceFamily m_prices;
    PriceConditions m_conditions;
    QString m_category;
    QString m_filterField;
    QString m_filterText;
    std::array<QString, 3> m_discounts;
    bool m_hooked = false;
};

}  // namespace masterdata
