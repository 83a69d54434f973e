/*
 * Tests the workbook writer by reading its files back with the project's own reader, then tests
 * that reader on damaged and extreme workbooks. The fixture's exportAndRead() writes six typed
 * columns to one fixed path and returns the parsed sheet, so a second export in a test replaces
 * the first. Several tests place a file, a link or a size limit there beforehand and check what a
 * failure leaves behind. The reader's tests build their archives from raw bytes, since the writer
 * would not produce such files.
 */
#include "platform/files/TCovExcel.h"
#include "platform/files/XlsxReader.h"
#include "FuzzSupport.h"
#include "support/FileSizeLimit.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <limits>
#include <vector>

namespace {

using files::ColumnKind;
using files::XlsxCell;

// A record may be shorter than the column list: value() on a QVariantList gives an invalid
// QVariant past its end, which is exported as an empty cell.
class Rows : public files::ExportRows {
public:
    std::vector<QVariantList> rows;
    int rowCount() const override { return int(rows.size()); }
    QVariant value(int row, int column) const override
    {
        return rows[std::size_t(row)].value(column);
    }
};

// The day number that Excel stores for a date. Counting from 1899-12-30 is right from 1900-03-01
// on, because Excel also counts a 29 February 1900 that did not exist. For 1900-01-01 this gives 2
// where Excel stores 1, so do not use it for such early dates.
double excelDay(const QDate& date)
{
    return double(QDate(1899, 12, 30).daysTo(date));
}

class ExcelExport : public ::testing::Test {
protected:
    // An ExportError from exportRows() passes through to the test, and the reader is then not
    // reached.
    files::XlsxSheet exportAndRead(const Rows& rows)
    {
        files::TCovExcel excel;
        excel.setFileName(path());
        excel.setTitle("商品销售明细");
        excel.setTitleFont("黑体", 18);
        excel.setColumns({{"商品编码", ColumnKind::Text},
                          {"商品名称", ColumnKind::Text},
                          {"数量", ColumnKind::Integer},
                          {"单价", ColumnKind::Number},
                          {"日期", ColumnKind::Date},
                          {"时间", ColumnKind::DateTime}});
        excel.exportRows(rows);
        return files::XlsxSheet::read(path());
    }
    QString path() const { return m_dir.filePath("明细.xlsx"); }

    QTemporaryDir m_dir;
};

TEST_F(ExcelExport, WritesTitleCaptionsAndTypedCells)
{
    Rows rows;
    // The values deliberately do not all match their column's kind: the second price and the first
    // time are strings and must still be written as numbers. The second record also has two
    // invalid values and a null date, which must give empty cells.
    rows.rows = {
        {"0012", "红楼梦（全四册）精装典藏版", 3, 12.5, QDate(2026, 3, 5), "2026-03-05 14:30:00"},
        {"0013", QVariant(), QVariant(), "7.25", QDate(),
         QDateTime(QDate(2026, 1, 2), QTime(6, 0))},
    };
    const files::XlsxSheet sheet = exportAndRead(rows);

    // One title row, one caption row and two records.
    EXPECT_EQ(sheet.rowCount(), 4);
    EXPECT_EQ(sheet.columnCount(), 6);
    EXPECT_EQ(sheet.mergedRanges(), QStringList{"A1:F1"});
    const XlsxCell title = sheet.cell(0, 0);
    EXPECT_EQ(title.text, "商品销售明细");
    EXPECT_EQ(title.fontName, "黑体");
    EXPECT_EQ(title.fontSize, 18);
    EXPECT_FALSE(title.bordered);

    // One cell to check. The text is compared for text cells and the number for number cells, so
    // the other of the two is just a filler.
    struct Expected {
        int row, column;
        XlsxCell::Type type;
        QString text;  // text cells
        double number;
        QString format;
    };
    // This is day 46086. A time is a fraction of a day, so 14:30 adds 14.5 / 24, about 0.604, and
    // 6:00 adds 0.25.
    const double march5 = excelDay(QDate(2026, 3, 5));
    const Expected expected[] = {
        {1, 0, XlsxCell::Type::Text, "商品编码", 0, "General"},
        {1, 5, XlsxCell::Type::Text, "时间", 0, "General"},
        {2, 0, XlsxCell::Type::Text, "0012", 0, "@"},  // codes stay text
        {2, 1, XlsxCell::Type::Text, "红楼梦（全四册）精装典藏版", 0, "@"},
        {2, 2, XlsxCell::Type::Number, "", 3, "0_ "},
        {2, 3, XlsxCell::Type::Number, "", 12.5, "0.00"},
        {2, 4, XlsxCell::Type::Number, "", march5, "yyyy-mm-dd"},
        {2, 5, XlsxCell::Type::Number, "", march5 + 14.5 / 24, "yyyy-mm-dd hh:mm:ss"},
        {3, 1, XlsxCell::Type::Empty, "", 0, "@"},
        {3, 2, XlsxCell::Type::Empty, "", 0, "0_ "},
        {3, 3, XlsxCell::Type::Number, "", 7.25, "0.00"},  // a number given as text
        {3, 4, XlsxCell::Type::Empty, "", 0, "yyyy-mm-dd"},
        {3, 5, XlsxCell::Type::Number, "", excelDay(QDate(2026, 1, 2)) + 0.25,
         "yyyy-mm-dd hh:mm:ss"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(testing::Message() << "row " << e.row << " column " << e.column);
        const XlsxCell cell = sheet.cell(e.row, e.column);
        EXPECT_EQ(cell.type, e.type);
        if (e.type == XlsxCell::Type::Text) {
            EXPECT_EQ(cell.text, e.text);
        }
        if (e.type == XlsxCell::Type::Number) {
            // Fractions of a day are not exact in binary; the tolerance of one millionth of a day
            // is less than a tenth of a second.
            EXPECT_NEAR(cell.number, e.number, 1e-6);
        }
        // Checked for empty cells as well: a missing value still carries the number format of its
        // column.
        EXPECT_EQ(cell.numberFormat, e.format);
        EXPECT_TRUE(cell.bordered);  // every caption and data cell, empty ones too
    }

    // Columns fit their longest text; wide characters count double.
    EXPECT_GE(sheet.columnWidth(1), 26);
    // The long name has thirteen wide characters, which is where the 26 comes from. The widest
    // text in the code column is its caption, four wide characters or 8.
    EXPECT_LT(sheet.columnWidth(0), sheet.columnWidth(1));
    // A date with its time, such as 2026-03-05 14:30:00, takes 19 characters.
    EXPECT_GE(sheet.columnWidth(5), 19);
}

TEST_F(ExcelExport, EmptyRowsGiveTitleAndCaptionsOnly)
{
    const files::XlsxSheet sheet = exportAndRead(Rows());
    EXPECT_EQ(sheet.rowCount(), 2);
    EXPECT_EQ(sheet.cell(1, 2).text, "数量");
}

TEST_F(ExcelExport, UnwritableFileIsAnErrorNamingIt)
{
    files::TCovExcel excel;
    // The folder "missing" does not exist, so the file cannot be created. The message has to
    // contain the full path.
    const QString target = m_dir.filePath("missing/导出.xlsx");
    excel.setFileName(target);
    excel.setColumns({{"编码", ColumnKind::Text}});
    try {
        excel.exportRows(Rows());
        FAIL() << "no error";
    } catch (const files::ExportError& error) {
        EXPECT_TRUE(error.text().contains(target)) << error.what();
    }
}

// A workbook marked read-only is not replaced, though its folder is writable.
TEST_F(ExcelExport, AReadOnlyFileIsRefusedAndKept)
{
    // Closed before the permissions change, and opened again below to prove that its contents were
    // left alone.
    QFile old(path());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("kept");
    old.close();
    ASSERT_TRUE(old.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    try {
        exportAndRead(Rows());
        ADD_FAILURE() << "exported";
    } catch (const files::ExportError& error) {
        EXPECT_EQ(error.text(), "不能写入文件" + path());
    }
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "kept");
    // The export must not have made the file writable on its way to failing.
    EXPECT_EQ(old.permissions() & QFile::WriteOwner, 0);
}

// A name that is a link to a workbook elsewhere writes that workbook; the link stays a link.
TEST_F(ExcelExport, ALinkedFileIsWrittenWhereTheLinkPoints)
{
    QTemporaryDir shared;
    const QString real = shared.filePath("日报.xlsx");
    QFile old(real);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // The link takes the fixture's usual path, so exportAndRead() goes through it without knowing.
    // Replacing the link by a new file would leave the old contents in the shared folder.
    ASSERT_TRUE(QFile::link(real, path()));

    Rows rows;
    rows.rows = {{"0012", "红楼梦", 3, 12.5, QDate(2026, 3, 5), QVariant()}};
    EXPECT_EQ(exportAndRead(rows).cell(2, 1).text, "红楼梦");
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(files::XlsxSheet::read(real).cell(2, 1).text, "红楼梦");
    // Hidden files are listed too, so a temporary file left in the folder of the real workbook
    // would show up.
    EXPECT_EQ(QDir(shared.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"日报.xlsx"});
}

// Rows that a sheet cannot hold; no value is ever read.
class TooManyRows : public files::ExportRows {
public:
    // One less than the limit: the records alone would fit, but the rows above them take the sheet
    // past its end. The check therefore has to count the heading rows as well.
    int rowCount() const override { return int(files::TCovExcel::kSheetRowLimit) - 1; }
    QVariant value(int, int) const override
    {
        ADD_FAILURE() << "a refused export reads no rows";
        return {};
    }
};

TEST_F(ExcelExport, AFailedExportKeepsTheOldFile)
{
    Rows few;
    few.rows = {{"0012", "红楼梦", 3, 12.5, QDate(2026, 3, 5), "2026-03-05 14:30:00"}};
    // A good workbook comes first; both failures below are aimed at the same path and must leave
    // its bytes unchanged.
    exportAndRead(few);
    QFile old(path());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const QByteArray before = old.readAll();
    old.close();

    files::TCovExcel excel;
    excel.setFileName(path());
    excel.setColumns({{"编码", ColumnKind::Text}});
    try {
        excel.exportRows(TooManyRows());
        FAIL() << "no error";
    } catch (const files::ExportError& error) {
        // The message has to name the row limit, so the user learns how much a sheet can hold.
        EXPECT_TRUE(error.text().contains("1048576")) << error.what();
    }

    // A disk that fills up while the workbook is written: files may not grow past 16 KB.
    Rows many;
    // Each text is different, which keeps the file well above the size limit even when packed. The
    // product stays within int: the largest is 19999 * 7919 = 158372081. The last two columns are
    // left out and export as empty cells.
    for (int i = 0; i < 20000; ++i)
        many.rows.push_back(
            {QString::number(i), QStringLiteral("新华字典第%1版").arg(i * 7919), i, i * 1.5});
    bool failed = false;
    {
        // The limit ends with this block, before the old file is opened again and any later test
        // writes its own.
        const testsupport::FileSizeLimit limit(16 * 1024);
        try {
            exportAndRead(many);
        } catch (const files::ExportError&) {
            failed = true;
        }
    }
    EXPECT_TRUE(failed);

    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), before);
    // Neither the refused export nor the broken-off one may leave a partial or temporary file in
    // the folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"明细.xlsx"})
        << "nothing is left beside it";
}

// A text longer than an Excel cell holds (32,767 characters) is refused naming its record and
// column, never left out of a workbook that looks complete.
TEST_F(ExcelExport, TextPastTheCellLimitIsRefused)
{
    Rows rows;
    rows.rows.push_back({"0012", "红楼梦", 1, 1.5, QDate(2026, 3, 5), QVariant()});
    // One character over the limit, in the second record. The message counts records from 1 and
    // leaves out title and captions, so it says 2 although the text would go to sheet row 3.
    rows.rows.push_back({"0013", QString(32768, u'书'), 1, 1.5, QDate(2026, 3, 5), QVariant()});
    try {
        exportAndRead(rows);
        ADD_FAILURE() << "exported";
    } catch (const files::ExportError& error) {
        EXPECT_EQ(error.text(), "第2条记录的[商品名称]超过32767个字符，Excel单元格放不下，不能导出。");
    }
    // There was no file at this path before, and a refused export must not start one.
    EXPECT_FALSE(QFile::exists(path()));

    // Exactly at the limit the text is accepted and comes back whole, which fixes the boundary
    // between 32767 and 32768.
    rows.rows.back()[1] = QString(32767, u'书');
    EXPECT_EQ(exportAndRead(rows).cell(3, 1).text.size(), 32767);
}

// A text that already looks like an escape, such as _x0041_, must not come back as the character
// it would stand for. The lengths given to fromUtf16() are needed for the text with a NUL, which
// would otherwise end there.
TEST_F(ExcelExport, TextsComeBackWhateverTheyHold)
{
    // Control characters, a NUL and runs that spreadsheets read as escapes.
    const QString texts[] = {QString("a\x01b"), QString::fromUtf16(u"前\0后", 3), "_x0041_",
                             "_x005F_x0041_", "a_xbad_b", "_x2026\x01", "行\r\n尾\r",
                             QString::fromUtf16(u"\xfffe\xffff", 2)};
    Rows rows;
    for (const QString& text : texts)
        rows.rows.push_back({text, 1, 1.5, QDate(2026, 3, 5), QVariant()});
    const files::XlsxSheet sheet = exportAndRead(rows);
    for (int i = 0; i < int(std::size(texts)); ++i)
        EXPECT_EQ(sheet.cell(2 + i, 0).text, texts[i]) << texts[i].toStdString();
}

// Values a cell cannot hold as a number or a date are written as text: a date before 1900
// would show as "####", an infinite number or NaN would make the workbook unreadable.
TEST_F(ExcelExport, ValuesExcelCannotHoldAreWrittenAsText)
{
    // The column selects the kind under test: 2 is an integer, 3 a number, 4 a date and 5 a date
    // with time. Each value fits the kind of its column but has no valid form there in a sheet.
    const struct {
        int column;
        QVariant value;
        const char* text;
    } cases[] = {
        {4, QDate(1899, 12, 30), "1899-12-30"},
        {4, QDate(1800, 1, 1), "1800-01-01"},
        {5, QDateTime(QDate(1899, 12, 30), QTime(8, 5)), "1899-12-30 08:05:00"},
        {5, "1899-12-31 10:00:00", "1899-12-31 10:00:00"},
        {3, std::numeric_limits<double>::infinity(), "inf"},
        {2, std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    Rows rows;
    for (const auto& c : cases) {
        // A good record in which one value is exchanged, so a failure can be traced to that value
        // alone.
        QVariantList row{"0012", "红楼梦", 1, 1.5, QDate(2026, 3, 5), QVariant()};
        row[c.column] = c.value;
        rows.rows.push_back(row);
    }
    const files::XlsxSheet sheet = exportAndRead(rows);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].text);
        const XlsxCell cell = sheet.cell(2 + i, cases[i].column);
        EXPECT_EQ(cell.type, XlsxCell::Type::Text);
        EXPECT_EQ(cell.text, cases[i].text);
    }
    // 1900-01-01 is a date again.
    Rows first;
    // The boundary from the other side: the first day that Excel can show is stored as the number
    // 1.
    first.rows.push_back({"0012", "红楼梦", 1, 1.5, QDate(1900, 1, 1), QVariant()});
    EXPECT_EQ(exportAndRead(first).cell(2, 4).number, 1);
}

// Workbooks from outside: what they declare is checked, and a refusal names the file and what
// is wrong.
struct BrokenWorkbook {
    // Serves as the file's name on disk and, with its punctuation replaced, as the name of the
    // test, so it has to be unique in the table.
    const char* name;
    QByteArray bytes;
    // A part of the expected message; the path is checked separately.
    const char* told;
};

// Wraps rows into a sheet that is otherwise complete. The shared string table holds a single
// entry, so index 0 is valid and index 1 is already past its end.
QByteArray sheetWith(const QByteArray& cells)
{
    return fuzz::workbookWithSheet("<worksheet><sheetData>" + cells + "</sheetData></worksheet>",
                                   "<sst><si><t>x</t></si></sst>");
}

// Expects an archive that starts with a local file header, where the checksum lies at offset 14;
// in a directory entry it lies 16 bytes after the signature. Both copies get the same wrong value,
// lowest byte first, so they agree with each other and only the contents contradict them. A crc of
// 1 is written as the bytes 1, 0, 0, 0.
QByteArray withCrcOf(QByteArray zip, quint32 crc)
{
    // The CRC-32 of the first member, in its local header and in the directory.
    const qsizetype directory = zip.indexOf(QByteArray("PK\x01\x02", 4));
    for (const qsizetype at : {qsizetype(14), directory + 16})
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char((crc >> (8 * i)) & 0xff);
    return zip;
}

class XlsxRefusal : public ::testing::TestWithParam<BrokenWorkbook> {};

TEST_P(XlsxRefusal, NamesTheFileAndWhatIsWrong)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8(GetParam().name));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().bytes);
    file.close();
    try {
        // The result is dropped, as returning at all is the failure. Another type of exception
        // would also fail the test, because just ImportError is caught.
        files::XlsxSheet::read(path);
        FAIL() << "no error";
    } catch (const files::ImportError& error) {
        EXPECT_TRUE(error.text().contains(path)) << error.what();
        EXPECT_TRUE(error.text().contains(QString::fromUtf8(GetParam().told))) << error.what();
    }
}

// The first cases break the archive: no zip, too large, packed too tightly (8 MiB of blanks),
// wrong checksums with and without the packing flag, and a cut file that has lost the directory at
// its end. The others break the sheet just past a limit. The last column is XFD, number 16384, so
// XFE is one too far. BGQCW is 1048577, one more than 2^20, whose low twenty bits alone would read
// as column A. Rows are tried at 0, 1048577 and around the limits of a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    XlsxReader, XlsxRefusal,
    ::testing::Values(
        BrokenWorkbook{"fake.xlsx", "not a zip", "不是压缩文件"},
        BrokenWorkbook{"declares-4GiB.xlsx",
                       fuzz::readFile(STOREKEEP_SOURCE_DIR
                                      "/fuzz/regressions/workbook/declares-4GiB.xlsx"),
                       "xl/workbook.xml太大"},
        BrokenWorkbook{"ratio.xlsx",
                       fuzz::zipArchive({{"xl/workbook.xml", QByteArray(8 << 20, ' ')}}, true),
                       "压缩比"},
        BrokenWorkbook{"crc.xlsx",
                       withCrcOf(fuzz::zipArchive({{"xl/workbook.xml", "<workbook/>"}}, true), 1),
                       "xl/workbook.xml校验不符"},
        BrokenWorkbook{"stored-crc.xlsx",
                       withCrcOf(fuzz::zipArchive({{"xl/workbook.xml", "<workbook/>"}}), 1),
                       "校验不符"},
        BrokenWorkbook{"cut.xlsx", fuzz::workbookWithSheet("<worksheet/>").left(200), "不是压缩文件"},
        BrokenWorkbook{"column-BGQCW.xlsx", sheetWith("<row r=\"1\"><c r=\"BGQCW1\"><v>1</v></c></row>"),
                       "单元格引用BGQCW1不对"},
        BrokenWorkbook{"column-past-XFD.xlsx", sheetWith("<row><c r=\"XFE1\"><v>1</v></c></row>"),
                       "单元格引用XFE1不对"},
        BrokenWorkbook{"row-0.xlsx", sheetWith("<row><c r=\"A0\"><v>1</v></c></row>"),
                       "单元格引用A0不对"},
        BrokenWorkbook{"row-past-limit.xlsx", sheetWith("<row><c r=\"A1048577\"><v>1</v></c></row>"),
                       "单元格引用A1048577不对"},
        BrokenWorkbook{"row-int-min.xlsx", sheetWith("<row><c r=\"A-2147483648\"><v>1</v></c></row>"),
                       "单元格引用A-2147483648不对"},
        BrokenWorkbook{"row-element.xlsx", sheetWith("<row r=\"2147483648\"/>"), "行号2147483648不对"},
        BrokenWorkbook{"col-overflow.xlsx",
                       fuzz::workbookWithSheet("<worksheet><cols><col min=\"2147483647\" "
                                               "max=\"2147483647\" width=\"9\"/></cols></worksheet>"),
                       "列宽的列2147483647到2147483647不对"},
        BrokenWorkbook{"shared-string.xlsx", sheetWith("<row><c r=\"A1\" t=\"s\"><v>1</v></c></row>"),
                       "单元格1的文字不存在"}),
    [](const auto& info) {
        // GoogleTest accepts letters, digits and underscores in such a name, so row-0.xlsx becomes
        // row_0_xlsx. The cast matters because isalnum() is undefined for negative char values.
        std::string name = info.param.name;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// Fills the far corners of the largest sheet and checks that each value is found at its own place
// and nowhere else.
TEST(XlsxReader, HoldsEveryCellOfASpreadsheetWithoutAliasing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("edges.xlsx");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The sheet also tries the looser forms a file may use: a row without a number, which follows
    // row 2 and so is row 3, a cell without a reference, the lower-case a3, and texts split into
    // several runs, both shared and inline.
    file.write(fuzz::workbookWithSheet(
        "<worksheet><cols><col min=\"16384\" max=\"16384\" width=\"7\"/></cols><sheetData>"
        "<row r=\"1\"><c r=\"XFD1\"><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c><v>3</v></c></row>"
        "<row><c r=\"a3\" t=\"s\"><v>0</v></c><c t=\"inlineStr\"><is><r><t>三</t></r><r><t>国"
        "</t></r><rPh sb=\"0\" eb=\"1\"><t>さんごく</t></rPh></is></c></row>"
        "<row r=\"1048576\"><c r=\"XFD1048576\"><v>4</v></c></row></sheetData></worksheet>",
        "<sst><si><r><t>红楼</t></r><r><t>梦</t></r><rPh sb=\"0\" eb=\"2\"><t>こうろうむ</t></rPh>"
        "<phoneticPr fontId=\"1\"/></si></sst>"));
    file.close();

    const files::XlsxSheet sheet = files::XlsxSheet::read(path);
    // The count runs to the last row in use, not over the rows present, of which there are four.
    EXPECT_EQ(sheet.rowCount(), 1048576);
    EXPECT_EQ(sheet.columnCount(), 16384);
    // The reader counts from 0, so XFD1 is row 0, column 16383.
    EXPECT_EQ(sheet.cell(0, 16383).number, 1);
    EXPECT_EQ(sheet.cell(1, 0).number, 2);
    EXPECT_EQ(sheet.cell(1, 1).number, 3);  // a cell without a reference follows the one before
    EXPECT_EQ(sheet.cell(2, 0).text, "红楼梦");  // the phonetic guide is not part of the text
    EXPECT_EQ(sheet.cell(2, 1).text, "三国");
    EXPECT_EQ(sheet.cell(1048575, 16383).number, 4);
    EXPECT_EQ(sheet.cell(0, 0).type, XlsxCell::Type::Empty);
    // One column past the edge must be empty. If rows and columns were joined into one index of
    // 16384 columns a row, this place would coincide with A2 and wrongly give 2.
    EXPECT_EQ(sheet.cell(0, 16384).type, XlsxCell::Type::Empty);
    // The file numbers its columns from 1, so its column 16384 is 16383 here.
    EXPECT_EQ(sheet.columnWidth(16383), 7);
}

}  // namespace
