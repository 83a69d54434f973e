#pragma once

#include "masterdata/RegisterPanel.h"
#include "masterdata/TreeRegister.h"

namespace masterdata {

// The window of a code tree register: the tree on the left, the children of the selected node
// in the grid. Goods categories ("商品类别", with "更新[&U]") and warehouses ("仓库(门店)资料").
class TreeRegisterPanel : public RegisterPanel {
    Q_OBJECT

public:
    TreeRegisterPanel(db::Database& database, TreeRegister::Kind kind, const QString& caption,
                      QWidget* parent = nullptr);

    TreeRegister& rules() { return m_rules; }
    void buildTree();

protected:
    data::Dataset& rows() override { return m_rules.rows(); }
    bool saveRows() override;
    bool addRow() override { return m_rules.addRow(); }
    bool removeRow() override { return m_rules.removeCurrent(); }
    bool closeAllowed() override { return m_rules.mayClose(); }
    bool nodeChosen(QTreeWidgetItem* item) override;
    QList<TreeNode> childNodes(const QString& code) override { return m_rules.childrenOf(code); }

private:
    void setUpColumns();

    TreeRegister m_rules;
};

}  // namespace masterdata
