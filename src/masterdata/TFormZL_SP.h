#pragma once

#include "masterdata/GoodsRegister.h"
#include "masterdata/RegisterPanel.h"

class QCheckBox;

namespace masterdata {

// The goods register window "商品资料": the category tree, the filter, the pager and a batch grid
// of one page of goods.
class TFormZL_SP : public RegisterPanel {
    Q_OBJECT

public:
    explicit TFormZL_SP(dm::TFormDM& module, QWidget* parent = nullptr);

    GoodsRegister& rules() { return m_rules; }
    // Rebuilds the tree and shows all goods.
    void buildTree();

protected:
    data::Dataset& rows() override { return m_rules.goods(); }
    bool saveRows() override;
    bool addRow() override { return m_rules.addRow(); }
    bool removeRow() override { return m_rules.removeCurrent(); }
    bool closeAllowed() override;
    void nodeChosen(QTreeWidgetItem* item) override;
    void nodeClicked(QTreeWidgetItem* item) override;
    void filterEdited(bool enter) override;
    void pageRequested(int button) override;
    int paperCode() const override { return 8; }  // A3

private:
    void reload(int page);
    void updatePager();
    void setUpColumns();

    dm::TFormDM& m_module;
    GoodsRegister m_rules;
    QCheckBox* m_hideUnused = nullptr;
    bool m_building = false;
};

}  // namespace masterdata
