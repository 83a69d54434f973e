/*
 * Declares the log window, which keeps its SystemLog by value and plain pointers to widgets that
 * Qt's parent-child tree owns. The accessors and click handlers are public, so other code can set
 * the range and filter and run a command without the toolbar.
 */
#pragma once

#include "admin/SystemLog.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLineEdit;

namespace ui {
class DataGrid;
}

namespace admin {

// "系统日志": the system log for a date range, filtered, printed, exported or emptied.
class TFormSystemLog : public QWidget {
    Q_OBJECT

public:
    explicit TFormSystemLog(dm::TFormDM& module, QWidget* parent = nullptr);

    SystemLog& log() { return m_log; }
    ui::DataGrid* grid() const { return m_grid; }
    QDateEdit* fromEdit() const { return m_from; }
    QDateEdit* toEdit() const { return m_to; }
    QComboBox* periodBox() const { return m_period; }
    QComboBox* filterItemBox() const { return m_filterItem; }
    QLineEdit* filterEdit() const { return m_filterText; }

    void tbHZClick();
    void tbPrintClick();
    void tbDCClick();
    void tbClearClick();

private:
    void guarded(const std::function<void()>& action);
    void closeWindow();

    // Held by reference, so the module must outlive the window.
    dm::TFormDM& m_module;
    // The grid shows this object's entries(), so reading and filtering go through it and not
    // through the grid.
    SystemLog m_log;
    ui::DataGrid* m_grid = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QComboBox* m_period = nullptr;
    QComboBox* m_filterItem = nullptr;
    QLineEdit* m_filterText = nullptr;
};

}  // namespace admin
