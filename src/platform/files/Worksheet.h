#pragma once

#include "platform/files/ImportError.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace files {

// One worksheet of an Excel workbook, read whole: an .xlsx workbook through our zip and sheet
// readers, an .xls workbook (BIFF) through FreeXL in a child process (a crash there refuses the
// file and nothing more). The kind is told by the file's first bytes,
// not by its name. Every value keeps the cell's own type: a QString for text, a double for
// numbers, a bool, a QDate for a date, a QDateTime for a date with a time or a time alone (on
// 1899-12-30); an empty cell is a null QVariant.
class Worksheet {
public:
    // Far past any real workbook, as for the zip archives.
    static constexpr qint64 MaxFileSize = qint64(256) << 20;
    // What an .xls sheet can hold (BIFF8): 65,536 rows of 256 columns.
    static constexpr int MaxXlsRows = 65536;
    static constexpr int MaxXlsColumns = 256;
    static constexpr int MaxXlsSheets = 4096;

    // Reads the sheet named `sheetName`, letter case ignored (in .xls workbooks that of Latin
    // letters only). Throws ImportError naming the file
    // when it is missing, not a workbook, broken, protected by a password, declares more than
    // the bounds above or has no sheet of that name.
    static Worksheet read(const QString& fileName, const QString& sheetName);

    // The sheet's name as the workbook spells it.
    const QString& name() const { return m_name; }
    // Rows and columns from 0 up to the last cell that holds a value.
    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }
    QVariant value(int row, int column) const { return m_values.value(key(row, column)); }
    // The names of the columns in the first row: a cell's text (a number as it reads), "F<n>"
    // for the n-th column when that cell is empty.
    QStringList columnNames() const;

private:
    static qint64 key(int row, int column) { return (qint64(row) << 14) | column; }
    void put(int row, int column, const QVariant& value);
    void readXlsx(const QString& fileName, const QString& sheetName);
    void readXls(const QString& fileName, const QString& sheetName);

    QString m_name;
    int m_rowCount = 0;
    int m_columnCount = 0;
    QHash<qint64, QVariant> m_values;
};

}  // namespace files
