/*
 * Declares the hot key dialog. The rules object it owns holds the data, and the grid only displays
 * it.
 */
#pragma once

#include "admin/HotKeyDefinitions.h"

#include <QDialog>

class QComboBox;
class QTableWidget;

namespace admin {

// "热键(快捷键)定义": the account set's hot keys, filtered by the window they apply to.
class TFormHotKeyDef : public QDialog {
public:
    TFormHotKeyDef(dm::TFormDM& module, const QString& windowCode, QWidget* parent = nullptr);

    HotKeyDefinitions& rules() { return m_rules; }
    QComboBox* rangeBox() const { return m_range; }
    QTableWidget* rowsGrid() const { return m_rows; }
    void tbSaveClick();
    void tbPrintClick();
    void tbDCClick();
    void done(int result) override;

private:
    void DBLookupComboboxEh1KeyValueChanged();
    void showRows();
    void rowChanged(int row, int column);

    HotKeyDefinitions m_rules;
    QComboBox* m_range = nullptr;
    QTableWidget* m_rows = nullptr;
    // True while code, not the operator, fills the range box or the grid; the change handlers
    // return at once then. Reset it after every fill, or later edits are ignored.
    bool m_filling = false;
};

}  // namespace admin
