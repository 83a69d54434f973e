#pragma once

#include <QString>
#include <QVariant>

#include <stdexcept>
#include <vector>

namespace files {

// A workbook could not be written; the text names the file.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text)
    {
    }
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// How a column's cells are stored and shown in the workbook.
enum class ColumnKind {
    Text,      // text cells shown as typed ("@"): codes keep their leading zeros
    Integer,   // numbers shown "0_ "
    Number,    // numbers shown "0.00" (float, currency and BCD fields)
    Date,      // dates shown "yyyy-mm-dd"
    DateTime,  // dates shown "yyyy-mm-dd hh:mm:ss"
    Time,      // times shown "hh:mm:ss"
};

struct ExportColumn {
    QString caption;
    ColumnKind kind = ColumnKind::Text;
};

// The rows to export, read by index in order. Values may be numbers, QDate, QDateTime, QTime,
// or text (dates as "yyyy-MM-dd hh:mm:ss"); a null value leaves the cell empty.
class ExportRows {
public:
    virtual ~ExportRows() = default;
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, int column) const = 0;
};

// The grid exporter: writes one .xlsx workbook with the title merged and centred over all
// columns in row 1 (in the title font), the captions in row 2 and one row per record from
// row 3, each cell typed by its column, thin borders around captions and data, and column
// widths fitted to the texts.
class TCovExcel {
public:
    void setFileName(const QString& fileName) { m_fileName = fileName; }
    void setTitle(const QString& title) { m_title = title; }
    void setTitleFont(const QString& family, int pointSize)
    {
        m_titleFontName = family;
        m_titleFontSize = pointSize;
    }
    void setColumns(std::vector<ExportColumn> columns) { m_columns = std::move(columns); }

    // The rows of one worksheet; the title and the captions take two of them.
    static constexpr qint64 kSheetRowLimit = 1048576;
    // The characters one cell holds.
    static constexpr int kCellTextLimit = 32767;

    // Writes the workbook beside the file and then puts it in the file's place, so that a
    // failed export leaves an older file as it was. More rows than the sheet can take are
    // refused before anything is written, a text longer than a cell holds when it is met.
    // Throws ExportError.
    void exportRows(const ExportRows& rows) const;

private:
    QString m_fileName;
    QString m_title;
    QString m_titleFontName = QStringLiteral("宋体");
    int m_titleFontSize = 16;
    std::vector<ExportColumn> m_columns;
};

}  // namespace files
