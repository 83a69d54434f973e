#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <stdexcept>
#include <vector>

namespace accountsets {

// The file types of the table import and export, in the order the window lists them.
enum class TableFileType { Dbf = 0, Xlsx = 1, Dat = 2 };

// ".dbf", ".xlsx" or ".dat".
QString tableFileSuffix(TableFileType type);

// How a column's values are held in a table file.
enum class ValueKind { Integer, Number, Text, DateTime, Binary };

struct TableColumn {
    QString name;
    ValueKind kind = ValueKind::Text;
    int width = 0;  // text: the declared width, 0 when none
    int scale = 0;  // numbers: the digits after the point
};

// The kind, width and scale of a column from its declared type ("varchar(20)", "numeric(12,2)",
// "timestamp(0)", "bytea", ...).
TableColumn columnOfDeclaredType(const QString& name, const QString& declared);

// A table file that cannot be read or written; the text names the file and the fault.
class TableFileError : public std::runtime_error {
public:
    explicit TableFileError(const QString& text)
        : std::runtime_error(text.toStdString()), m_text(text)
    {
    }
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// What a file may declare before it is refused.
struct TableFileLimits {
    static constexpr qint64 MaxFileBytes = qint64(4) << 30;
    static constexpr qint64 MaxRows = 20'000'000;
    static constexpr int MaxColumns = 1000;
    static constexpr int MaxNameLength = 64;
    static constexpr int MaxValueBytes = 64 << 20;
};

// The rows of one table file, read one after the other. Opening checks the whole structure the
// file declares (kind, sizes, counts, names) so that a bad file is refused before anything
// reads its rows.
class TableFileReader {
public:
    virtual ~TableFileReader() = default;
    const std::vector<TableColumn>& columns() const { return m_columns; }
    qint64 rowCount() const { return m_rowCount; }
    // The next row's values in column order: null, qlonglong, double, QString or QByteArray.
    // False after the last row. Throws TableFileError.
    virtual bool next(QVariantList& row) = 0;

protected:
    std::vector<TableColumn> m_columns;
    qint64 m_rowCount = 0;
};

// Opens the file of `table`. Throws TableFileError.
std::unique_ptr<TableFileReader> openTableFile(TableFileType type, const QString& path,
                                               const QString& table);

// The rows an export writes; `next` fills the values in column order.
class TableRowSource {
public:
    virtual ~TableRowSource() = default;
    virtual bool next(QVariantList& row) = 0;
};

// Writes the rows as the file of `table`, first beside it and then in its place, so that a
// failed export leaves an older file as it was. Workbooks and dBASE files hold no binary
// columns, and dBASE field names are cut to ten characters: the columns a file cannot hold are
// left out and named in `leftOut`. Throws TableFileError.
void writeTableFile(TableFileType type, const QString& path, const QString& table,
                    const std::vector<TableColumn>& columns, TableRowSource& rows,
                    QStringList* leftOut = nullptr);

}  // namespace accountsets
