/*
 * Runs a bulk price list: reads the enabled goods of a category into a batch dataset, lets prices
 * be edited singly or discounted all at once, and saves the pending changes together. list()
 * builds the query from the category and the conditions, then hooks the price rules to the fields,
 * and applyDiscounts() relies on those hooks to turn each discount into a price. Edits stay in the
 * dataset until save() passes them to saveRegister.
 */
#include "masterdata/PriceManagement.h"

#include "datamodule/NumericEntry.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/TFormDM.h"
#include "masterdata/GoodsCategoryTree.h"
#include "masterdata/RegisterHelpers.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/Prompter.h"

namespace masterdata {

namespace {

const char* const Section = "PriceManager";

struct DiscountBox {
    const char* field;
    const char* caption;
};
// Same order as the Discount enum and m_discounts, which share its index; the field name also
// serves as the key in the ini section.
constexpr std::array<DiscountBox, 3> discountBoxes{{
    {"ZK_PF", "批发折扣"},
    {"ZK_LS", "零售折扣"},
    {"ZK_HY", "会员折扣"},
}};

}  // namespace

PriceManagement::PriceManagement(dm::TFormDM& module)
    : m_module(module)
    , m_goods(module.MainConnection)
    , m_prices(module, m_goods, PriceFamily::PurchaseRounding::Money)
{
    m_goods.setUpdateTable(QStringLiteral("BM_SP"), {QStringLiteral("BM")});
    // Batch mode keeps posted rows pending, so applyDiscounts can post each row and still leave
    // the database untouched until save().
    m_goods.setUpdateMode(data::Dataset::UpdateMode::Batch);
}

void PriceManagement::setFilter(const QString& searchField, const QString& text)
{
    m_filterField = searchField;
    m_filterText = text;
    if (m_goods.isOpen())
        dm::SearchGoods(m_module.session(), m_filterField, m_filterText, m_goods, 1);
}

// Answering no to the save offer drops the pending changes and reads anew; a failed save returns
// early with the old list and its changes kept.
bool PriceManagement::list()
{
    if (m_category.isEmpty())
        return false;
    // Changes of a whole list are not dropped by a click in the tree: the save is offered.
    if (m_goods.isOpen() && !offerSave(m_goods, [this] { return save(); }))
        return false;
    const auto [category, pattern] = goodsOfCategory(m_category);
    // Only the columns the list shows, edits or filters by: 200,000 goods open at once.
    QString sql = QStringLiteral(
                      "select BM,TM,MC,JP,LB,SX01,SX02,SX03,SX04,JLDW,HWBH,PRICE,"
                      "ZK_JH,JHJ,ZK_PF,PFJ,ZK_LS,LSJ,ZK_HY,HYJ,ZP_FLAG,DZ_FLAG,JF_FLAG,"
                      "QY_FLAG from BM_SP where ") +
                  category;
    QVariantList params{pattern};
    // The category pattern is bound first because its placeholder comes first in the text; the
    // conditions add theirs behind it, ahead of the order clause.
    m_conditions.append(sql, params);
    sql += QStringLiteral(" and QY_FLAG='T' order by LB,BM");
    m_goods.setFiltered(false);
    m_goods.setSql(sql, params);
    m_goods.open();
    hookFields();
    if (!m_filterText.isEmpty())
        dm::SearchGoods(m_module.session(), m_filterField, m_filterText, m_goods, 1);
    return true;
}

void PriceManagement::hookFields()
{
    if (m_hooked)
        return;
    m_hooked = true;
    m_prices.describeFields(2);
    m_prices.hookEntry(true);
    m_prices.hookRecalculation();
}

void PriceManagement::setDiscountText(Discount discount, const QString& text)
{
    m_discounts[std::size_t(discount)] = text.trimmed();
}

void PriceManagement::readDiscounts()
{
    if (!m_module.DefaultIni())
        return;
    for (std::size_t i = 0; i < discountBoxes.size(); ++i)
        m_discounts[i] = m_module.DefaultIni()
                             ->ReadString(Section, QString::fromLatin1(discountBoxes[i].field), {})
                             .trimmed();
}

void PriceManagement::writeDiscounts() const
{
    if (!m_module.DefaultIni())
        return;
    for (std::size_t i = 0; i < discountBoxes.size(); ++i)
        m_module.DefaultIni()->WriteString(Section, QString::fromLatin1(discountBoxes[i].field),
                                           m_discounts[i]);
}

bool PriceManagement::applyDiscounts()
{
    // Checks the boxes before touching a row, so a bad one leaves the whole list unchanged. An
    // empty box is left out, while "0" counts as filled and sets discount and price to 0.
    for (std::size_t i = 0; i < discountBoxes.size(); ++i) {
        if (!m_discounts[i].isEmpty() && !dm::IsNumeric(m_discounts[i])) {
            ui::warn(QStringLiteral("[%1]的值[%2]不是合法的数字！")
                         .arg(QString::fromUtf8(discountBoxes[i].caption), m_discounts[i]));
            return false;
        }
    }
    if (m_goods.isOpen() && !m_goods.isEmpty()) {
        if (m_goods.isEditing())
            m_goods.post();
        const data::Dataset::Bookmark current = m_goods.bookmark();
        const data::ControlsOff quiet(m_goods);
        // Goes backwards, so that a row leaving the local filter when posted would not shift the
        // rows still to come.
        for (int row = m_goods.recordCount() - 1; row >= 0; --row) {
            m_goods.moveTo(row);
            m_goods.edit();
            for (std::size_t i = 0; i < discountBoxes.size(); ++i) {
                if (!m_discounts[i].isEmpty())
                    m_goods.field(QString::fromLatin1(discountBoxes[i].field))
                        .setValue(m_discounts[i].toDouble());
            }
            m_goods.post();
        }
        m_goods.gotoBookmark(current);
    }
    ui::inform(QStringLiteral("调价成功！"));
    return true;
}

bool PriceManagement::mayClose() const
{
    // Qualified because the member of the same name hides the free function.
    return masterdata::mayClose(m_goods);
}

bool PriceManagement::save()
{
    if (!m_goods.isOpen())
        return false;
    // An empty RowCheck skips the caller's row check; saveRegister still runs its own code checks.
    return saveRegister(m_goods, RowCheck());
}

}  // namespace masterdata
