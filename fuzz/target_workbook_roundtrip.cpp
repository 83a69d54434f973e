// Workbooks our exporter writes read back as written. The input gives the rows: one per line,
// cells separated by tabs, under the columns text, integer, number and date-time.
#include "FuzzSupport.h"

#include "platform/files/TCovExcel.h"
#include "platform/files/XlsxReader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Turns the input into rows, exports them to a workbook, reads that back and compares the text and
// number columns with what was given. The same TextRows object feeds the exporter and later serves
// as the expected result, so it must give the same value each time it is asked. An ExportError
// ends the run quietly, but once the export has succeeded, a file that cannot be read is a
// failure.
class TextRows : public files::ExportRows {
public:
    explicit TextRows(const QString& text)
    {
        // Caps the work at 200 lines of 4 cells. Splitting an empty text still gives one empty
        // line, so there is always at least one row.
        for (const QString& line : text.split(QLatin1Char('\n')).mid(0, 200))
            m_rows.push_back(line.split(QLatin1Char('\t')).mid(0, 4));
    }
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, int column) const override
    {
        // A line may have fewer than four cells; the missing ones are null, not empty text.
        const QStringList& cells = m_rows[std::size_t(row)];
        return column < cells.size() ? QVariant(cells[column]) : QVariant();
    }

private:
    std::vector<QStringList> m_rows;
};

}  // namespace

std::vector<fuzz::Input> fuzz::seeds()
{
    // The seed covers leading zeros, an empty row, surrounding spaces, an integer just past 32
    // bits, a word in the number column and a time without a date.
    return {{QStringLiteral("rows.txt"),
             "0012\t3\t12.5\t2026-03-05 14:30:00\n红楼梦（全四册）\t-1\t1e-7\t2026-03-05\n\t\t\t\n"
             "  前后有空格  \t2147483648\tabc\t09:30:00"}};
}

std::vector<fuzz::Input> fuzz::madeRegressions()
{
    return {};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    const TextRows rows(text);
    const QString path = fuzz::scratchFile(QStringLiteral("roundtrip.xlsx"), {});
    files::TCovExcel excel;
    excel.setFileName(path);
    excel.setTitle(QStringLiteral("往返"));
    excel.setColumns({{QStringLiteral("文字"), files::ColumnKind::Text},
                      {QStringLiteral("整数"), files::ColumnKind::Integer},
                      {QStringLiteral("数字"), files::ColumnKind::Number},
                      {QStringLiteral("时间"), files::ColumnKind::DateTime}});
    try {
        excel.exportRows(rows);
    } catch (const files::ExportError&) {
        return 0;
    }
    // This stands outside any try block, so an exception from the reader escapes and stops the
    // run.
    const files::XlsxSheet sheet = files::XlsxSheet::read(path);  // what we write we read
    for (int r = 0; r < rows.rowCount(); ++r) {
        // Data starts two rows down, below the title and the column headings: input row 0 is sheet
        // row 2.
        const files::XlsxCell textCell = sheet.cell(r + 2, 0);
        const QString written = rows.value(r, 0).toString();
        if (!written.isEmpty() && textCell.text != written) {
            // Percent-encoding makes control and non-ASCII characters visible in the message;
            // spaces are left as they are.
            std::fprintf(stderr, "row %d: wrote \"%s\", read \"%s\"\n", r,
                         written.toUtf8().toPercentEncoding(" ").constData(),
                         textCell.text.toUtf8().toPercentEncoding(" ").constData());
            std::abort();
        }
        bool isNumber = false;
        const double number = rows.value(r, 2).toDouble(&isNumber);
        const files::XlsxCell numberCell = sheet.cell(r + 2, 2);
        if (isNumber && std::isfinite(number) &&
            (numberCell.type != files::XlsxCell::Type::Number ||
             std::abs(numberCell.number - number) > 1e-15 * std::abs(number)))
            std::abort();
    }
    return 0;
}
