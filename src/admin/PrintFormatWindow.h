#pragma once

#include "admin/PrintFormatAdmin.h"

#include <QWidget>

class QAction;

namespace ui {
class DataGrid;
}

namespace admin {

// The window of the global print formats of documents or reports: one row per type, the
// format file chosen by the cell's button, designed with "设计[&D]" or a double click, and
// stored in the database with "保存[&S]".
class PrintFormatWindow : public QWidget {
    Q_OBJECT

public:
    PrintFormatWindow(dm::TFormDM& module, FormatKind kind, const QString& caption,
                      QWidget* parent);

    GlobalFormats& formats() { return m_formats; }
    ui::DataGrid* grid() const { return m_grid; }

    void tbDesignClick();
    void tbSaveClick();
    void tbExitClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Runs an action; a database error is told instead of ending it silently.
    void guarded(const std::function<void()>& action);

    GlobalFormats m_formats;
    ui::DataGrid* m_grid = nullptr;
};

}  // namespace admin
