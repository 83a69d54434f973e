// Workbooks: a zip archive is read as an .xlsx file; anything else is taken as the XML of the
// first sheet of a workbook, so that the sheet reader is fuzzed on its own as well.
#include "FuzzSupport.h"

#include "platform/files/TCovExcel.h"
#include "platform/files/XlsxReader.h"

#include <QDateTime>

#include <cstdlib>

namespace {

// Reads the input as a workbook, directly if it starts like a zip archive and otherwise wrapped as
// the sheet of a ready-made workbook, then checks that the sheet's size is within spreadsheet
// limits. An ImportError is an accepted outcome. The class here only feeds the exporter that makes
// the first seed; its columns must match, in order and type, those set in the seeds.
class SampleRows : public files::ExportRows {
public:
    int rowCount() const override { return 3; }
    QVariant value(int row, int column) const override
    {
        switch (column) {
            case 0:
                return QStringLiteral("00%1").arg(row);
            case 1:
                return QStringLiteral("红楼梦（第%1册）").arg(row + 1);
            case 2:
                return row * 2 + 1;
            case 3:
                return 12.5 * (row + 1);
            default:
                // Column 4, the date-time: rows 0 to 2 give 5 to 7 March.
                return QDateTime(QDate(2026, 3, 5 + row), QTime(9, 30));
        }
    }
};

}  // namespace

std::vector<fuzz::Input> fuzz::seeds()
{
    files::TCovExcel excel;
    const QString path = scratchFile(QStringLiteral("seed.xlsx"), {});
    excel.setFileName(path);
    excel.setTitle(QStringLiteral("商品销售明细"));
    excel.setColumns({{QStringLiteral("商品编码"), files::ColumnKind::Text},
                      {QStringLiteral("商品名称"), files::ColumnKind::Text},
                      {QStringLiteral("数量"), files::ColumnKind::Integer},
                      {QStringLiteral("单价"), files::ColumnKind::Number},
                      {QStringLiteral("时间"), files::ColumnKind::DateTime}});
    excel.exportRows(SampleRows());
    // The handmade sheet mixes shared, inline, boolean and plain number cells. Some cells and one
    // row have no reference, so their place must follow from their neighbours, and XFD1048576 is
    // the last cell a sheet can have.
    return {
        {QStringLiteral("exported.xlsx"), readFile(path)},
        {QStringLiteral("sheet.xml"),
         "<worksheet><cols><col min=\"1\" max=\"2\" width=\"12\"/></cols><sheetData>"
         "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>1.5</v></c>"
         "<c t=\"inlineStr\"><is><r><t>书</t></r><rPh><t>しょ</t></rPh></is></c></row>"
         "<row><c t=\"b\"><v>1</v></c><c r=\"XFD1048576\" t=\"str\"><v>end</v></c></row>"
         "</sheetData><mergeCells><mergeCell ref=\"A1:B1\"/></mergeCells></worksheet>"},
    };
}

std::vector<fuzz::Input> fuzz::madeRegressions()
{
    return {};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = fuzz::bytesOf(data, size);
    // Zip archives begin with "PK", so mutations of the exported seed that keep these two bytes
    // test the archive reader too.
    if (!bytes.startsWith("PK")) {
        // The shared string table holds two entries, so a cell of type s can point at 0 or 1. The
        // second also carries a phonetic run next to its text.
        bytes = fuzz::workbookWithSheet(
            bytes, "<sst><si><t>红楼梦</t></si><si><r><t>三国</t></r><rPh><t>さんごく</t></rPh></si></sst>");
    }
    try {
        // An empty sheet passes the size check, and the lookup of the last cell is then made with
        // -1 for row or column.
        const files::XlsxSheet sheet =
            files::XlsxSheet::read(fuzz::scratchFile(QStringLiteral("fuzz.xlsx"), bytes));
        // What a spreadsheet can hold: rows 1 to 1,048,576, columns A to XFD.
        if (sheet.rowCount() < 0 || sheet.rowCount() > 1048576 || sheet.columnCount() < 0 ||
            sheet.columnCount() > 16384)
            std::abort();
        (void)sheet.cell(sheet.rowCount() - 1, sheet.columnCount() - 1);
    } catch (const files::ImportError&) {
    }
    return 0;
}
