#pragma once

#include "datamodule/Rights.h"
#include "masterdata/GoodsSelection.h"
#include "masterdata/PagedQuery.h"
#include "platform/data/Dataset.h"

#include <QString>
#include <QStringList>

namespace dm {
class TFormDM;
}

namespace masterdata {

// The rules of the goods-with-stock picker TFormChoiceSP_KC: read-only pages of the enabled goods
// of a category with their stock SL in one warehouse (only goods with positive stock unless
// negative stock is allowed or the document is a sales order), filtered literally, with ticks
// kept across pages.
class StockPicker {
public:
    static constexpr const char* WindowName = "FormChoiceSP_KC";

    // `options`: warehouse code, price column ("PFJ", "LSJ", "HYJ"; "CBJJ" counts as "LSJ"),
    // document kind ("XSD", "XDD" ...), "0" for a single choice; each may be missing or blank.
    StockPicker(dm::TFormDM& module, const QStringList& options);

    const QString& warehouse() const { return m_warehouse; }
    const QString& priceColumn() const { return m_priceColumn; }
    const QString& documentKind() const { return m_kind; }
    bool singleSelection() const { return m_single; }
    // The fields the grid hides: "[SL]" for a sales slip without the right POS_SEE_KCSL, then
    // the price columns other than the chosen one.
    const QString& hiddenFields() const { return m_hidden; }

    data::Dataset& goods() { return m_goods; }
    PageState& pageState() { return m_page; }
    QStringList searchFields() const;
    void setFilter(const QString& item, const QString& text);
    void selectCategory(const QString& code);
    void loadPage(int page);

    const GoodsSelection& selection() const { return m_selection; }
    void toggleCurrent();
    void tickPage();
    void untickPage();
    // The ticked codes in order, else the current row's; empty when nothing can be chosen.
    QStringList choose() const;

private:
    // Only goods with positive stock in the warehouse are listed.
    bool stockedOnly() const;
    // The goods of the category and the filter, their columns named by the table's name (the
    // stock beside them is named K).
    dm::SqlCondition goodsCondition() const;
    // The count of the goods of `goods` with positive stock in the warehouse.
    dm::SqlPart countStatement(const dm::SqlCondition& goods) const;

    dm::TFormDM& m_module;
    data::Dataset m_goods;
    GoodsSelection m_selection;
    PageState m_page;
    QString m_warehouse;
    QString m_priceColumn;
    QString m_kind;
    QString m_hidden;
    bool m_single = false;
    QString m_category = QStringLiteral("%");
    QString m_filterItem;
    QString m_filterText;
};

}  // namespace masterdata
