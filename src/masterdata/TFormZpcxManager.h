#pragma once

#include "masterdata/GiftSchemes.h"

#include <QWidget>

#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTreeWidget;

namespace ui {
class DataGrid;
}

namespace masterdata {

// The assignment window "赠品促销管理": scheme, category tree, conditions and the goods in or
// not yet in the scheme. The rules live in GiftSchemeAssignment.
class TFormZpcxManager : public QWidget {
    Q_OBJECT

public:
    explicit TFormZpcxManager(dm::TFormDM& module, QWidget* parent = nullptr);

    GiftSchemeAssignment& rules() { return m_rules; }
    QComboBox* schemeBox() const { return m_scheme; }
    QTabBar* tabs() const { return m_tabs; }
    QTreeWidget* tree() const { return m_tree; }
    QPushButton* moveAllButton() const { return m_moveAll; }
    ui::DataGrid* grid() const { return m_grid; }

    // "汇总[&H]" with the window's conditions.
    void listGoods();

private:
    void fillSchemes();
    void tabChanged();

    dm::TFormDM& m_module;
    GiftSchemeAssignment m_rules;
    QComboBox* m_scheme = nullptr;
    QTabBar* m_tabs = nullptr;
    QTreeWidget* m_tree = nullptr;
    std::array<QComboBox*, 3> m_fields{};
    std::array<QLineEdit*, 3> m_values{};
    QLineEdit* m_filter = nullptr;
    QComboBox* m_filterField = nullptr;
    QPushButton* m_moveAll = nullptr;
    ui::DataGrid* m_grid = nullptr;
};

}  // namespace masterdata
