#pragma once

#include "masterdata/PickerPanel.h"
#include "masterdata/StockPicker.h"

namespace masterdata {

// The goods-with-stock picker "<<商品资料>>选择": read-only pages of goods with their stock in one
// warehouse and one selling-price column; hands back the chosen goods codes as "codes".
class TFormChoiceSP_KC : public PickerPanel {
    Q_OBJECT

public:
    TFormChoiceSP_KC(dm::TFormDM& module, const QStringList& options, QWidget* parent = nullptr);

    StockPicker& rules() { return m_rules; }
    QVariantMap outputs() const override { return {{QStringLiteral("codes"), m_chosen}}; }
    void windowClosing() override;

protected:
    data::Dataset& rows() override { return m_rules.goods(); }
    bool saveRows() override { return false; }
    bool addRow() override { return false; }
    bool removeRow() override { return false; }
    bool closeAllowed() override { return true; }
    bool chooseNow() override;
    void nodeChosen(QTreeWidgetItem* item) override;
    void nodeClicked(QTreeWidgetItem* item) override;
    PageState* pagedState() override { return &m_rules.pageState(); }
    void reload(int page) override;

private:
    void setUpColumns();

    dm::TFormDM& m_module;
    StockPicker m_rules;
    QStringList m_chosen;
};

}  // namespace masterdata
