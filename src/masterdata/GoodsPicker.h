#pragma once

#include "datamodule/Paging.h"
#include "datamodule/Rights.h"
#include "masterdata/GoodsRegister.h"
#include "masterdata/GoodsSelection.h"
#include "masterdata/PagedQuery.h"

#include <QString>
#include <QStringList>

#include <utility>

namespace db {
class Dialect;
}

namespace dm {
class TFormDM;
}

namespace masterdata {

// The condition of a goods list on the category column and the in-use flag beside it: the
// category and all below it ("%" for every goods item that has a category: goods with an empty
// category are never listed), and only goods in use; for every category with the goods it
// leaves out as the failing part. `alias` is "" or the table's alias.
dm::SqlCondition goodsListCondition(const db::Dialect& dialect, const QString& alias,
                                    const QString& category);
// Opens page `state.page` of a picker's list of `table` by code through OpenPagedQuery (with
// `extras` added); without paging every row, one page. With countLater a full page's count may
// be left for later.
void openPickerPage(data::Dataset& rows, const QString& table, const dm::SqlCondition& condition,
                    PageState& state, const dm::PageExtras& extras = {});
// "<QY_FLAG> in ('T','t')" as the dialect compares it fastest.
QString inUseCondition(const db::Dialect& dialect, const QString& column, QVariantList& params);

// The rules of the goods picker TFormChoiceSP: pages of the enabled goods of a category, limited
// to a supplier while the account set limits goods by supplier, filtered literally, with ticks
// kept across pages; its rows are edited by the goods register's rules.
class GoodsPicker {
public:
    static constexpr const char* AddNewCodeMarker = "@@AddNewCode@@";
    static constexpr const char* WindowName = "FormChoiceSP";

    // `options`: item 0 a supplier code, the marker or empty; item 1 "0" for a single choice.
    GoodsPicker(dm::TFormDM& module, const QStringList& options);

    bool singleSelection() const { return m_single; }
    // The window serves to enter new goods: the list starts empty and is not paged.
    bool addNewMode() const { return m_addNew; }
    const QString& supplier() const { return m_supplier; }

    GoodsRegister& editing() { return m_register; }
    data::Dataset& goods() { return m_register.goods(); }
    PageState& pageState() { return m_page; }
    QStringList searchFields() const;
    void setFilter(const QString& item, const QString& text);

    // Shows page 1 of a tree node's goods; pending changes are offered for saving first. False
    // when the user wanted the save and it failed (nothing else changed then).
    bool selectCategory(const QString& code, const QString& nodeText);
    bool loadPage(int page);

    const GoodsSelection& selection() const { return m_selection; }
    // Ticks or unticks the current row (multi-selection only).
    void toggleCurrent();
    // "全选": ticks every row of the page not yet ticked, in grid order; "全撤" unticks them.
    void tickPage();
    void untickPage();

    // The codes to hand back: the ticked ones in order, else the current row's; empty when there
    // is nothing to choose. Pending changes are saved first (silently), so an unsaved new row is
    // never handed back; a refused or failed save answers empty.
    QStringList choose();

    // Saves the page's changes; a paged list counts its rows again.
    bool save();
    bool addRow() { return m_register.addRow(); }
    bool removeCurrent() { return m_register.removeCurrent(); }
    bool mayClose() const { return m_register.mayClose(); }

private:
    dm::SqlCondition condition() const;
    // After a load refused for a failed save: the filter of the rows shown.
    bool keepShownFilter();

    dm::TFormDM& m_module;
    GoodsRegister m_register;
    GoodsSelection m_selection;
    PageState m_page;
    QString m_supplier;
    bool m_addNew = false;
    bool m_single = false;
    QString m_category = QStringLiteral("%");
    QString m_filterItem;
    QString m_filterText;
    std::pair<QString, QString> m_shownFilter;  // the filter of the rows shown
};

}  // namespace masterdata
