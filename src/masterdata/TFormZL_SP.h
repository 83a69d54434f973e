#pragma once

#include "masterdata/GoodsRegister.h"
#include "masterdata/RegisterPanel.h"

class QCheckBox;
class QLabel;
class QTabWidget;

namespace ui {
class FieldEdit;
}

namespace dm {
struct CategoryNode;
}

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
    QTabWidget* tabs() const { return m_tabs; }
    QCheckBox* morePropertiesBox() const { return m_moreProperties; }

protected:
    data::Dataset& rows() override { return m_rules.goods(); }
    bool saveRows() override;
    bool addRow() override { return m_rules.addRow(); }
    bool removeRow() override { return m_rules.removeCurrent(); }
    bool closeAllowed() override;
    bool nodeChosen(QTreeWidgetItem* item) override;
    void nodeClicked(QTreeWidgetItem* item) override;
    void filterEdited(bool enter) override;
    void pageRequested(int button) override;
    int paperCode() const override { return 8; }  // A3

private:
    // Page `page` of the filter in the boxes; showPage: of the filter of the rows shown.
    void reload(int page);
    void showPage(int page);
    void updatePager();
    static QString selectionCode(const dm::CategoryNode& node);
    void updateFooter();
    void setUpColumns();
    void buildTabs();
    void showSchemeName();
    // Opens a window of another area for the current goods item, which must have a code.
    void openForCurrentGoods(const QString& className, const QVariantMap& arguments);
    void importRows();

    dm::TFormDM& m_module;
    GoodsRegister m_rules;
    QCheckBox* m_hideUnused = nullptr;
    QCheckBox* m_moreProperties = nullptr;
    QTabWidget* m_tabs = nullptr;
    QLabel* m_schemeName = nullptr;
    QList<ui::FieldEdit*> m_commissionEdits;
};

}  // namespace masterdata
