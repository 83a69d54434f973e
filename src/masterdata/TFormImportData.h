#pragma once

#include "platform/data/Dataset.h"
#include "platform/files/Worksheet.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QLineEdit;

namespace db {
class Database;
}

namespace ui {
class DataGrid;
}

namespace masterdata {

// A visible column of the caller's grid: the field it shows and its title.
struct ImportColumn {
    QString field;
    QString title;
};

// The rules of the Excel import into a caller's grid: the mapping rows of the caller's key in
// GG_IMPORT (worksheet column to field), the worksheet Sheet1 of the chosen workbook, and the
// import that appends its rows to the caller's dataset. Nothing is written to the caller's
// tables here: the caller's own save writes the rows.
class ExcelImport {
public:
    // The sheet every workbook must hold.
    static constexpr const char* SheetName = "Sheet1";

    // Opens the mapping rows of `key`; without any, one unselected row per column (written only
    // by saveMapping). Database errors propagate.
    ExcelImport(db::Database& database, const QString& key, data::Dataset& target,
                const QList<ImportColumn>& columns);

    // The rules the window shows about the workbook.
    static QString workbookRules();

    data::Dataset& mapping() { return m_mapping; }
    const QString& fileName() const { return m_fileName; }
    bool hasWorksheet() const { return m_sheet.has_value(); }
    // The worksheet's column names for the mapping's drop-down; "空" before a file is chosen.
    QStringList sourceColumns() const;

    // "浏览...": the open dialog, then openFile. False when cancelled or not opened.
    bool browse();
    // Opens Sheet1 of the workbook; a missing file, a failure and a sheet without columns are
    // told, and no worksheet is open then.
    bool openFile(const QString& fileName);
    void closeFile();

    // Asks before a mapping changed since the last saveMapping is dropped; true when the window
    // may close. The rows first proposed for a new key are no change of the user's.
    bool mayClose() const;

    // "全选" / "全撤".
    void selectAll(bool selected);
    // "保存定义": writes the mapping rows of the key in one transaction.
    bool saveMapping();
    // "清空定义": removes every mapping row from the list (written by the next saveMapping).
    void clearMapping();
    // "导入": after the question, appends a row to the caller's dataset per worksheet row with
    // the mapped cells; "导入成功！" at the end. A failure stops with its message and keeps the
    // rows appended before. True when every row was imported.
    bool importRows();

private:
    db::Database& m_database;
    QString m_key;
    data::Dataset& m_target;
    data::Dataset m_mapping;
    QString m_fileName;
    std::optional<files::Worksheet> m_sheet;
    bool m_mappingChanged = false;
};

// "导入外部数据": the modal window of the import, opened by a register with its key and grid.
class TFormImportData : public QDialog {
    Q_OBJECT

public:
    // The target is the grid's dataset; its visible columns make the first mapping.
    TFormImportData(db::Database& database, const QString& key, ui::DataGrid& grid,
                    QWidget* parent = nullptr);

    ExcelImport& rules() { return m_rules; }
    ui::DataGrid& mappingGrid() { return *m_grid; }
    QLineEdit& fileBox() { return *m_file; }

    void reject() override;

    // The visible columns of a grid, in order.
    static QList<ImportColumn> visibleColumns(const ui::DataGrid& grid);

private:
    void showSourceColumns();

    ExcelImport m_rules;
    QLineEdit* m_file = nullptr;
    ui::DataGrid* m_grid = nullptr;
};

}  // namespace masterdata
