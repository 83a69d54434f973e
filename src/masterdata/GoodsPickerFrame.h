#pragma once

#include "datamodule/Paging.h"
#include "datamodule/TFormDM.h"
#include "masterdata/PickerPanel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QTreeWidgetItem>

namespace masterdata {

// What the two goods pickers "<<商品资料>>选择" share over their rules (GoodsPicker, StockPicker):
// the goods pickers' set-up, the category tree, the filter and the pager loading the rules' pages
// and the chosen codes handed back as "codes"; the page size is written back under the rules'
// window name, which also names the window and its grid.
template <class Rules>
class GoodsPickerFrame : public PickerPanel {
public:
    Rules& rules() { return m_rules; }
    QVariantMap outputs() const override { return {{QStringLiteral("codes"), m_chosen}}; }
    void windowClosing() override
    {
        if (m_module.DefaultIni())
            dm::WritePageSize(*m_module.DefaultIni(), QString::fromLatin1(Rules::WindowName),
                              m_rules.pageState().pageSize);
    }

protected:
    // `editable`: rows are edited in the grid and a double click chooses only while "双击选中".
    GoodsPickerFrame(dm::TFormDM& module, const QStringList& options, bool editable,
                     QWidget* parent)
        : PickerPanel(QStringLiteral("<<商品资料>>选择"), {true, true, true},
                      {editable, editable, true, QStringLiteral("[F1过滤][F2明细][F3商品类别]"),
                       QString::fromLatin1(Rules::WindowName)},
                      parent)
        , m_module(module)
        , m_rules(module, options)
    {
        setObjectName(QString::fromLatin1(Rules::WindowName));
    }
    // The goods pickers' common set-up, which loads the first page; called first by the window.
    void setUpFrame()
    {
        setUpGoodsPicker(m_module,
                         {m_rules.singleSelection(), [this] { m_rules.tickPage(); },
                          [this] { m_rules.untickPage(); }, [this] { m_rules.toggleCurrent(); },
                          [this] { setUpColumns(); }},
                         QString::fromLatin1(Rules::WindowName), m_rules.pageState());
    }
    // The grid's columns once the rows are open.
    virtual void setUpColumns() = 0;
    virtual void updatePager() { showPager(m_rules.pageState()); }

    data::Dataset& rows() override { return m_rules.goods(); }
    bool chooseNow() override
    {
        m_chosen = m_rules.choose();
        updatePager();
        return !m_chosen.isEmpty();
    }
    bool nodeChosen(QTreeWidgetItem* item) override
    {
        if (buildingTree())
            return true;
        m_rules.setFilter(filterField()->currentText(), filterText()->text());
        const QString code = item->data(0, NodeCodeRole).toString();
        bool shown = true;
        // New goods rows take the category's node text too.
        if constexpr (requires { m_rules.selectCategory(code, item->text(0)); })
            shown = m_rules.selectCategory(code, item->text(0));
        else
            m_rules.selectCategory(code);
        setUpColumns();
        updatePager();
        return shown;
    }
    void nodeClicked(QTreeWidgetItem* item) override { expandCategoryItem(m_module, item); }
    PageState* pagedState() override { return &m_rules.pageState(); }
    void reload(int page) override
    {
        m_rules.setFilter(filterField()->currentText(), filterText()->text());
        turnPage(page);
    }
    void turnPage(int page) override
    {
        m_rules.loadPage(page);
        setUpColumns();
        updatePager();
    }

    dm::TFormDM& m_module;
    Rules m_rules;
    QStringList m_chosen;
};

}  // namespace masterdata
