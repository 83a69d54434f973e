/*
 * Exports a small workbook, has LibreOffice convert it to CSV and compares the cells, so the
 * export is judged by a program that shares no code with it. The CSV holds values as displayed,
 * which brings number and date formats under test along with the contents. parseCsv() turns the
 * converter's output into rows; the test is skipped where LibreOffice is missing.
 */
#include "platform/files/TCovExcel.h"
#include "support/QtPrinters.h"
#include "support/Spreadsheets.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace {

// Rows held as lists of values. A column past the end of a list reads as an invalid QVariant, but
// the row index is not checked and must be in range.
class Rows : public files::ExportRows {
public:
    std::vector<QVariantList> rows;
    int rowCount() const override { return int(rows.size()); }
    QVariant value(int row, int column) const override { return rows[std::size_t(row)].value(column); }
};

// Splits LibreOffice's CSV (comma-separated, quoted where needed) into rows of cells.
QList<QStringList> parseCsv(const QString& text)
{
    // Lines are cut before quotes are looked at, so no cell of the test data may contain a line
    // break.
    QList<QStringList> rows;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QStringList cells;
        QString cell;
        bool quoted = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (quoted) {
                // Inside quotes a doubled quote stands for one character, and the extra ++i steps
                // over its second half. The cell 围城 "新版" arrives as "围城 ""新版""" and comes out with
                // single quotes again.
                if (c == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"'))
                    cell += QLatin1Char('"'), ++i;
                else if (c == QLatin1Char('"'))
                    quoted = false;
                else
                    cell += c;
            } else if (c == QLatin1Char('"')) {
                quoted = true;
            } else if (c == QLatin1Char(',')) {
                cells << cell.trimmed();  // the integer format pads with a blank
                cell.clear();
            } else if (c != QLatin1Char('\r')) {
                cell += c;
            }
        }
        // The last cell has no comma after it and is added here. A line ending in a comma thus
        // yields an empty last cell, which the record without a date relies on.
        cells << cell.trimmed();
        rows << cells;
    }
    return rows;
}

// The exported workbook as another spreadsheet program reads it: LibreOffice converts it to CSV.
TEST(ExcelExportInLibreOffice, CellsReadBackAsExported)
{
    if (testsupport::officeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";

    QTemporaryDir folder;
    const QString workbook = folder.filePath(QStringLiteral("export.xlsx"));
    files::TCovExcel excel;
    excel.setFileName(workbook);
    excel.setTitle(QStringLiteral("商品库存"));
    excel.setColumns({{QStringLiteral("商品编码"), files::ColumnKind::Text},
                      {QStringLiteral("商品名称"), files::ColumnKind::Text},
                      {QStringLiteral("数量"), files::ColumnKind::Integer},
                      {QStringLiteral("定价"), files::ColumnKind::Number},
                      {QStringLiteral("入库日期"), files::ColumnKind::Date}});
    Rows rows;
    // Each record carries something that is easily lost: leading zeros, a comma and quotes inside
    // a text, a thirteen-digit code, a zero quantity and a missing date.
    rows.rows = {
        {"0012", "红楼梦, 精装", 3, 59.8, QDate(2026, 3, 5)},
        {"0100", "围城 \"新版\"", 12, 39, QDate(2026, 12, 21)},
        {"9787020020034", "三国演义", 0, 0.5, QVariant()},
    };
    excel.exportRows(rows);

    // 44 and 34 are the character codes of the comma and the double quote, the two signs that
    // parseCsv() looks for. The result is put beside the workbook under its base name.
    const QString failed = testsupport::convertWithOffice(
        {workbook}, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), folder.path());
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    QFile csv(folder.filePath(QStringLiteral("export.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QStringList> cells = parseCsv(QString::fromUtf8(csv.readAll()));

    ASSERT_EQ(cells.size(), 5);
    // The title row is compared by its first cell, as the converter may add empty cells for the
    // other columns.
    EXPECT_EQ(cells[0].value(0), QStringLiteral("商品库存"));
    EXPECT_EQ(cells[1], (QStringList{"商品编码", "商品名称", "数量", "定价", "入库日期"}));
    // The prices show their format: 59.8 was exported and 59.80 is displayed.
    EXPECT_EQ(cells[2], (QStringList{"0012", "红楼梦, 精装", "3", "59.80", "2026-03-05"}));
    EXPECT_EQ(cells[3], (QStringList{"0100", "围城 \"新版\"", "12", "39.00", "2026-12-21"}));
    // Long codes stay text, not a number in exponent form; an empty date stays empty.
    EXPECT_EQ(cells[4], (QStringList{"9787020020034", "三国演义", "0", "0.50", ""}));
}

}  // namespace
