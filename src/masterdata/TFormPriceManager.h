/*
 * Declares the window that feeds user input to PriceManagement and shows its goods dataset; the
 * accessors hand out the window's own live widgets and rules.
 */
#pragma once

#include "masterdata/PriceManagement.h"

#include <QWidget>

#include <array>

class QComboBox;
class QLineEdit;
class QTreeWidget;

namespace ui {
class DataGrid;
}

namespace masterdata {

// The bulk price list "定价管理": category tree, price conditions, selling discounts, filter and
// the grid of goods prices. The rules live in PriceManagement.
class TFormPriceManager : public QWidget {
    Q_OBJECT

public:
    explicit TFormPriceManager(dm::TFormDM& module, QWidget* parent = nullptr);
    ~TFormPriceManager() override;

    PriceManagement& rules() { return m_rules; }
    QTreeWidget* tree() const { return m_tree; }
    ui::DataGrid* grid() const { return m_grid; }
    // Conditions run from 0 to 2, in the order equal, greater, less; the index is not checked.
    QComboBox* conditionField(int condition) const { return m_fields[std::size_t(condition)]; }
    QLineEdit* conditionValue(int condition) const { return m_values[std::size_t(condition)]; }
    QLineEdit* discountBox(PriceManagement::Discount discount) const
    {
        return m_discounts[std::size_t(discount)];
    }
    QComboBox* filterField() const { return m_filterField; }
    QLineEdit* filterText() const { return m_filter; }

    // "汇总[&H]" with the window's conditions.
    void listGoods();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void guarded(const std::function<void()>& work);
    void setUpGrid();

    // Held by reference, so the module has to outlive the window.
    dm::TFormDM& m_module;
    PriceManagement m_rules;
    QTreeWidget* m_tree = nullptr;
    ui::DataGrid* m_grid = nullptr;
    std::array<QComboBox*, 3> m_fields{};
    std::array<QLineEdit*, 3> m_values{};
    // Indexed by the Discount value, as discountBox does.
    std::array<QLineEdit*, 3> m_discounts{};
    QComboBox* m_filterField = nullptr;
    QLineEdit* m_filter = nullptr;
    // Set once a close is accepted, before the write is tried; keeps the destructor from writing a
    // second time.
    bool m_discountsWritten = false;
};

}  // namespace masterdata
