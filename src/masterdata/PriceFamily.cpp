/*
 * Keeps the list price, the four discount and price pairs and the discount flag of a goods row in
 * step through change handlers on the dataset's fields. A new list price or discount recomputes
 * prices, a changed price recomputes its discount, and clearing the flag resets the selling pairs.
 * The handlers share m_running, which the first one sets so that its own writes do not set off the
 * others. The entry handlers act earlier, on typed text, and decide whether a value reaches the
 * field at all.
 */
#include "masterdata/PriceFamily.h"

#include "datamodule/DatasetBinding.h"
#include "datamodule/Rounding.h"
#include "datamodule/TFormDM.h"
#include "masterdata/RegisterHelpers.h"
#include "platform/data/Dataset.h"
#include "platform/prompts/Prompter.h"

#include <QScopedValueRollback>

#include <array>

namespace masterdata {

namespace {

struct PricePair {
    const char* discount;
    const char* price;
    const char* discountCaption;
    const char* priceCaption;
};
// Pair 0 is the purchase pair: loops that start at 1 cover just the selling pairs, and
// discountChanged picks its rounding by index 0, so the order matters.
constexpr std::array<PricePair, 4> pairs{{
    {"ZK_JH", "JHJ", "进货折扣", "进货价"},
    {"ZK_PF", "PFJ", "批发折扣", "批发价"},
    {"ZK_LS", "LSJ", "零售折扣", "零售价"},
    {"ZK_HY", "HYJ", "会员折扣", "会员价"},
}};

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

}  // namespace

PriceFamily::PriceFamily(dm::TFormDM& module, data::Dataset& goods, PurchaseRounding rounding)
    : m_module(module), m_goods(goods), m_rounding(rounding)
{
}

void PriceFamily::describeFields(int displayDecimals)
{
    const auto& s = m_module.session();
    // A scale of 2 gives "0.00" and a scale of 0 gives "0", without a trailing point.
    const auto format = [](int scale) {
        return scale > 0 ? QStringLiteral("0.") + QString(scale, u'0') : QStringLiteral("0");
    };
    m_goods.field("PRICE").setScale(s.PriceDecimals);
    m_goods.field("PRICE").setDisplayFormat(
        format(displayDecimals < 0 ? s.PriceDecimals : displayDecimals));
    for (const PricePair& p : pairs) {
        data::Field& discount = m_goods.field(q(p.discount));
        data::Field& price = m_goods.field(q(p.price));
        discount.setDisplayLabel(q(p.discountCaption));
        price.setDisplayLabel(q(p.priceCaption));
        discount.setScale(s.DiscountDecimals);
        price.setScale(s.PriceDecimals);
        discount.setDisplayFormat(
            format(displayDecimals < 0 ? s.DiscountDecimals : displayDecimals));
        price.setDisplayFormat(format(displayDecimals < 0 ? s.PriceDecimals : displayDecimals));
    }
}

void PriceFamily::hookRecalculation()
{
    // A price saved from a list price another user changed meanwhile is refused, not written.
    QStringList linked{QStringLiteral("PRICE"), QStringLiteral("DZ_FLAG")};
    for (const PricePair& p : pairs)
        linked << q(p.discount) << q(p.price);
    m_goods.setLinkedFields(linked);
    m_goods.field("PRICE").setOnChange([this](data::Field&) { listPriceChanged(); });
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        m_goods.field(q(pairs[i].discount)).setOnChange([this, i](data::Field&) {
            discountChanged(int(i));
        });
        m_goods.field(q(pairs[i].price)).setOnChange([this, i](data::Field&) {
            priceChanged(int(i));
        });
    }
    m_goods.field("DZ_FLAG").setOnChange([this](data::Field&) { discountFlagChanged(); });
}

void PriceFamily::hookEntry(bool pricesNeedDiscountFlag)
{
    // The selling pairs have their own rules; every other decimal field the common one.
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        m_goods.field(q(pairs[i].discount)).setTag(2);
        m_goods.field(q(pairs[i].price)).setTag(2);
    }
    dm::HookBCDSetText(m_goods, dm::decimalEntryHook());
    const auto needingFlag = [this](const QString& caption) {
        return [this, caption](data::Field& field, const QString& text) {
            // Unusable text is turned away before the flag is looked at, so it does not also bring
            // up the discount message.
            if (dm::IsBadDecimalText(field, text, caption))
                return;
            if (!flagIsTrue(m_goods.field("DZ_FLAG").value())) {
                ui::warn(QStringLiteral("该商品不允许打折！"));
                return;
            }
            dm::SetDecimalField(field, text, caption);
        };
    };
    // Runs after HookBCDSetText so that the handlers set here are the ones left on the selling
    // fields.
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        m_goods.field(q(pairs[i].discount)).setOnSetText(needingFlag(q(pairs[i].discountCaption)));
        if (pricesNeedDiscountFlag)
            m_goods.field(q(pairs[i].price)).setOnSetText(needingFlag(q(pairs[i].priceCaption)));
        else
            m_goods.field(q(pairs[i].price)).setOnSetText(dm::decimalEntryHook());
    }
}

void PriceFamily::listPriceChanged()
{
    if (m_running)
        return;
    // Without the guard, writing a rounded price would start priceChanged and shift the discount:
    // with two decimals, 9.99 at 85 gives 8.49, and 8.49 / 9.99 * 100 would turn 85 into 84.98.
    // The rollback restores the earlier value however the method is left.
    const QScopedValueRollback running(m_running, true);
    const auto& s = m_module.session();
    const double listPrice = m_goods.field("PRICE").asDouble();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const double discount = m_goods.field(q(pairs[i].discount)).asDouble();
        // A pair without a discount keeps its price; computing it would overwrite the price with
        // 0.
        if (discount <= 0)
            continue;
        const int decimals = i == 0 ? s.PriceDecimals : s.AmountDecimals;
        m_goods.field(q(pairs[i].price))
            .setValue(
                dm::RoundToDigits(decimals, q(pairs[i].priceCaption), listPrice * discount / 100));
    }
}

// A discount of 0 is not skipped here, unlike in listPriceChanged: it makes the price 0. A list
// price of 80 and a discount of 75 give 60.
void PriceFamily::discountChanged(int pair)
{
    if (m_running)
        return;
    const QScopedValueRollback running(m_running, true);
    const auto& p = pairs[std::size_t(pair)];
    const double value =
        m_goods.field("PRICE").asDouble() * m_goods.field(q(p.discount)).asDouble() / 100;
    m_goods.field(q(p.price))
        .setValue(
            pair == 0 && m_rounding == PurchaseRounding::Money
                ? dm::RoundMoney(q(p.priceCaption), value)
                : dm::RoundToDigits(m_module.session().PriceDecimals, q(p.priceCaption), value));
}

void PriceFamily::priceChanged(int pair)
{
    if (m_running)
        return;
    const double listPrice = m_goods.field("PRICE").asDouble();
    // Avoids dividing by zero: without a positive list price the new price stands and the discount
    // stays as it was.
    if (listPrice <= 0)
        return;
    const QScopedValueRollback running(m_running, true);
    const auto& p = pairs[std::size_t(pair)];
    const double price = m_goods.field(q(p.price)).asDouble();
    m_goods.field(q(p.discount))
        .setValue(dm::RoundToDigits(m_module.session().DiscountDecimals, q(p.discountCaption),
                                    price / listPrice * 100));
}

// Acts on clearing the flag; setting it leaves the pairs alone. The selling discounts go to 100
// and their prices to the list price as stored, or to 0 when that is null, while the purchase pair
// keeps its values.
void PriceFamily::discountFlagChanged()
{
    if (flagIsTrue(m_goods.field("DZ_FLAG").value()) || m_running)
        return;
    const QScopedValueRollback running(m_running, true);
    const QVariant listPrice = m_goods.field("PRICE").value();
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        m_goods.field(q(pairs[i].discount)).setValue(100.0);
        m_goods.field(q(pairs[i].price)).setValue(listPrice.isNull() ? 0.0 : listPrice);
    }
}

}  // namespace masterdata
