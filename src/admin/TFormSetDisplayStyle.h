#pragma once

#include "admin/ColumnSettings.h"

#include <QDialog>

#include <memory>

class QSpinBox;
class QTableWidget;

namespace ui {
class DataGrid;
}

namespace admin {

// ColumnTarget over a DataGrid. A column's tag comes from the grid's property "columnTags"
// (a list of ints by column; missing entries are 0).
class DataGridTarget : public ColumnTarget {
public:
    explicit DataGridTarget(ui::DataGrid& grid) : m_grid(grid) {}
    int columnCount() const override;
    QString fieldName(int column) const override;
    QString title(int column) const override;
    int width(int column) const override;
    bool isVisible(int column) const override;
    int tag(int column) const override;
    int frozenColumns() const override;
    void setTitle(int column, const QString& title) override;
    void setWidth(int column, int width) override;
    void setVisible(int column, bool visible) override;
    void setFrozenColumns(int count) override;

private:
    ui::DataGrid& m_grid;
};

// "表栏设置": the operator's layout of one grid, applied to it when the window closes; closing
// with edits not saved asks first.
class TFormSetDisplayStyle : public QDialog {
public:
    TFormSetDisplayStyle(dm::TFormDM& module, const QString& extraCostFields,
                         const QString& gridName, ui::DataGrid& grid, QWidget* parent = nullptr);

    ColumnSettings& rules() { return m_rules; }
    QTableWidget* rowsGrid() const { return m_rows; }
    QSpinBox* frozenEdit() const { return m_ls; }
    void tbSaveClick();
    void tbDeleteClick();
    void done(int result) override;

private:
    void showRows();
    void rowChanged(int row, int column);

    DataGridTarget m_target;
    ColumnSettings m_rules;
    QTableWidget* m_rows = nullptr;
    QSpinBox* m_ls = nullptr;
    bool m_filling = false;
};

}  // namespace admin
