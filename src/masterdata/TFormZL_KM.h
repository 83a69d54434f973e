#pragma once

#include "masterdata/LedgerAccounts.h"
#include "masterdata/RegisterPanel.h"

class QTabBar;

namespace masterdata {

// The ledger-account window "会计科目": class tabs, the class's tree and a batch grid of the
// children of the selected node, with the extraction and clearing commands on the grid's menu.
class TFormZL_KM : public RegisterPanel {
    Q_OBJECT

public:
    explicit TFormZL_KM(db::Database& database, QWidget* parent = nullptr);

    LedgerAccounts& rules() { return m_rules; }
    QTabBar& classTabs() const { return *m_tabs; }
    void buildTree();

protected:
    data::Dataset& rows() override { return m_rules.rows(); }
    bool saveRows() override;
    bool addRow() override { return m_rules.addRow(); }
    bool removeRow() override { return m_rules.removeCurrent(); }
    bool closeAllowed() override { return m_rules.mayClose(); }
    bool nodeChosen(QTreeWidgetItem* item) override;
    QList<TreeNode> childNodes(const QString& id) override { return m_rules.childrenOf(id); }

private:
    void setUpColumns();

    LedgerAccounts m_rules;
    QTabBar* m_tabs;
};

}  // namespace masterdata
