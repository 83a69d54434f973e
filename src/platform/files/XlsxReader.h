#pragma once

#include "platform/files/ImportError.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace files {

// One cell of a worksheet with the parts of its style that matter to our workbooks.
struct XlsxCell {
    enum class Type { Empty, Number, Text, Boolean };
    Type type = Type::Empty;
    QString text;          // text cells: the text; numbers: the stored decimal text
    double number = 0;     // number and boolean cells
    QString numberFormat;  // "General", "0.00", "yyyy-mm-dd", "@", ...
    QString fontName;
    double fontSize = 0;
    bool bordered = false;  // a border on every side
    // A number in a date or time format: the moment it stands for in the workbook's date system
    // (a time alone falls on 1899-12-30); invalid for every other cell.
    QDateTime moment;
};

// Receives the cells of a worksheet one by one, in file order ("A1" is row 0, column 0).
using XlsxCellVisitor = std::function<void(int row, int column, const XlsxCell& cell)>;

// The first worksheet of an .xlsx workbook, read whole into memory.
class XlsxSheet {
public:
    // What a spreadsheet holds: rows 1 to 1,048,576, columns A to XFD.
    static constexpr int MaxRows = 1 << 20;
    static constexpr int MaxColumns = 1 << 14;

    // Throws ImportError naming the file when it is not a readable workbook.
    static XlsxSheet read(const QString& fileName);
    // Reads the worksheet named `sheetName` (letter case ignored) cell by cell without keeping
    // the cells: `visit` gets every cell written in the sheet. Answers the sheet's own name.
    // Throws ImportError naming the file when it is not a readable workbook, when it has no
    // sheet of that name, or when the sheet holds more than MaxCells cells.
    static QString readCells(const QString& fileName, const QString& sheetName,
                             const XlsxCellVisitor& visit);

    // Far past any real import (200,000 rows of 50 columns), and a bound on the memory a
    // crafted sheet of tiny cells could take.
    static constexpr qint64 MaxCells = 10'000'000;

    QString name() const { return m_name; }
    // Rows and columns count from 0 ("A1" is 0, 0); a cell never written reads as Empty.
    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }
    XlsxCell cell(int row, int column) const
    {
        return inSheet(row, column) ? m_cells.value(key(row, column)) : XlsxCell();
    }
    // Merged areas as written, such as "A1:D1".
    QStringList mergedRanges() const { return m_merged; }
    // Width set for a column in character units; 0 when the column keeps the default.
    double columnWidth(int column) const { return m_widths.value(column); }

private:
    // The first sheet when `sheetName` is empty; `layout` (when given) takes the name, the
    // merged areas and the column widths.
    static QString parse(const QString& fileName, const QString& sheetName,
                         const XlsxCellVisitor& visit, XlsxSheet* layout);
    static bool inSheet(int row, int column)
    {
        return row >= 0 && row < MaxRows && column >= 0 && column < MaxColumns;
    }
    static qint64 key(int row, int column) { return (qint64(row) << 14) | column; }

    QString m_name;
    int m_rowCount = 0;
    int m_columnCount = 0;
    QHash<qint64, XlsxCell> m_cells;
    QStringList m_merged;
    QHash<int, double> m_widths;
};

}  // namespace files
