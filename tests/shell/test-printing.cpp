/*
 * Prints sales documents, counter receipts and tables, exports workbooks, and checks what comes
 * out. A shared fixture opens an account set, installs the shipped formats into its home folder
 * and holds one slip head with an empty line dataset; tests fill the lines and then call the dm
 * print or export functions. PDF output is read back through the external pdftotext and pdfinfo,
 * receipts through a plain file mapped to LPT1, and workbooks through the XLSX reader. Boxes are
 * answered by a scripted prompter, so an expected box is queued before the call that shows it.
 */
#include "datamodule/ui/Printing.h"

#include "datamodule/PrintFormats.h"
#include "datamodule/TFormDM.h"
#include "platform/data/Dataset.h"
#include "platform/devices/PortPaths.h"
#include "platform/files/XlsxReader.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/ui/grid/DataGrid.h"
#include "shell/StartUp.h"
#include "support/AccountSetFixture.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <memory>

namespace {

using data::FieldKind;

// NFKC, so that full-width signs compare with their ASCII forms.
QString normalized(const QString& text)
{
    return text.normalized(QString::NormalizationForm_KC);
}

// Answers what the program wrote to standard output. Neither the wait's result nor the exit code
// is looked at: a program that cannot start gives an empty string, and one still running after 30
// seconds gives what it has written so far, so the caller sees a failure only as text that does
// not match.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The "-" sends the text to standard output, where run() picks it up, and -layout keeps the
// columns of a line side by side. Expected strings have to be in NFKC form: a printed "：" is found
// as ":".
QString pdfText(const QString& file)
{
    return normalized(run("pdftotext", {"-layout", file, "-"}));
}

// Answers 0 when pdfinfo gives no "Pages:" line, since the empty capture converts to 0; a file
// that was not written therefore fails the page count check.
int pdfPages(const QString& file)
{
    static const QRegularExpression pages("Pages:\\s+(\\d+)");
    return pages.match(run("pdfinfo", {file})).captured(1).toInt();
}

// A file that cannot be opened reads the same as an empty one.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A sales slip of an account set with the shipped formats installed, printed by operator 007.
class Printing : public ::testing::Test {
protected:
    Printing() : m_module(m_fixture.home())
    {
        // The module is connected to the same account set that exec() writes to, so the rows a
        // test inserts or updates are the ones the print code works with.
        m_module.MainConnection.open(m_fixture.accountSet().settings());
        dm::Session& s = m_module.session();
        s.OperatorCode = "007";
        s.OperatorLoginName = "liming";
        s.OperatorName = "李明";
        s.MachineName = "POS1";
        s.CompanyShortName = "书香文化";
        // The rights are a comma-separated list of quoted entries. With 'XSD5' the sales slip
        // prints; the refusal test swaps it for 'XSD1' and is turned away.
        s.DocumentRights = "'XSD5'";
        s.PriceDecimals = 2;
        exec("insert into BM_YG (BM, MC, PrintFormatDJ) values ('007', '李明', '2')");
        // AllRows is the number of lines to a page, and 0 leaves that to the format. FileName
        // stays empty, so the format is found through the document's short name among the shipped
        // files.
        exec(
            "insert into GG_PZ (ID, ShortName, FullName, Attribute, FileName, Preview, AllRows, "
            "AllCopies) values (21, 'XSD', '销售出库单', '－后台', '', 'F', 0, 0)");
        exec(
            "insert into GG_PZ (ID, ShortName, FullName, Attribute, FileName, Preview, AllRows, "
            "AllCopies) values (23, 'XSD_POS', '销售出库单', '－前台', '', 'F', 0, 0)");
        shell::installShippedData(m_fixture.home(), STOREKEEP_BINARY_DIR "/data");

        // The record appended below gives its values by position, in the order of these fields.
        // The amounts ZJE and XJS start at 0; addLines() sets the first and the sales return test
        // the second.
        m_head.addField("ID", FieldKind::Text, 20);
        m_head.addField("RQ", FieldKind::DateTime);
        m_head.addField("CKMC", FieldKind::Text, 20);
        m_head.addField("DWMC", FieldKind::Text, 50);
        m_head.addField("JBRMC", FieldKind::Text, 20);
        m_head.addField("JSFSMC", FieldKind::Text, 20);
        m_head.addField("ZY", FieldKind::Text, 50);
        m_head.addField("ZDR", FieldKind::Text, 20);
        m_head.addField("ZJE", FieldKind::Float, 0, 2);
        m_head.addField("XJS", FieldKind::Float, 0, 2);
        m_head.createDataset();
        m_head.appendRecord({"XS20260305-0007", QDateTime(QDate(2026, 3, 5), QTime(9, 30)), "总仓",
                             "新华书店江北门市", "王小明", "现金", "开学季", "李会计", 0, 0});

        // The order of these nine fields counts twice: addLines() fills them by position, and a
        // workbook exported straight from the dataset has its columns in the same order, with SPBM
        // at 0 and JE at 7.
        for (const char* name : {"SPBM", "SPMC", "JLDW"})
            m_lines.addField(name, FieldKind::Text, 50);
        for (const char* name : {"SL", "PRICE", "ZK", "DJ", "JE", "HJ"})
            m_lines.addField(name, FieldKind::Float, 0, 2);
        m_lines.createDataset();
    }

    void exec(const QString& sql) { m_fixture.accountSet().exec(sql); }
    QString path(const QString& relative) const
    {
        return QDir(m_fixture.home()).filePath(relative);
    }

    // Lines "书目n", 2 copies at 10 + n less 15 %; answers the document's amount.
    double addLines(int count)
    {
        double amount = 0;
        for (int n = 1; n <= count; ++n) {
            // For n = 1 the price is 11, the reduced price 9.35 and the line amount 18.70; for n =
            // 2 they are 12, 10.20 and 20.40. The last value of the record, 2 * price, is the
            // amount before the reduction.
            const double price = 10 + n;
            const double each = price * 0.85;
            m_lines.appendRecord({QStringLiteral("97870200%1").arg(n, 4, 10, QLatin1Char('0')),
                                  QStringLiteral("书目%1").arg(n), "本", 2, price, 85, each,
                                  2 * each, 2 * price});
            amount += 2 * each;
        }
        // The head's amount covers only the lines added by this call. A test that adds lines a
        // second time has to empty m_lines first, or head and lines disagree.
        m_head.edit();
        m_head.field("ZJE").setAsDouble(amount);
        m_head.post();
        return amount;
    }

    // The amount is passed beside the head's own ZJE, so a test can ask for a figure the lines do
    // not add up to, as the one with 3e9 does.
    bool printSlip(double amount, const QString& pdf)
    {
        return dm::PrintDocument(m_module, "XSD", m_head, m_lines, amount, "销售出库单",
                                 {print::ReportDestination::Pdf, pdf, nullptr});
    }

    // Members are built in this order and destroyed in reverse: m_module takes its home folder
    // from m_fixture, and it is gone before the account set it is connected to.
    testsupport::AccountSetFixture m_fixture;
    dm::TFormDM m_module;
    test::ScriptedUi m_ui;
    data::Dataset m_head;
    data::Dataset m_lines;
};

// Both tools are needed: without pdfinfo every page count would read as 0 and without pdftotext
// every text as empty, and a good PDF would look wrong.
bool havePdfTools()
{
    return !QStandardPaths::findExecutable("pdftotext").isEmpty() &&
           !QStandardPaths::findExecutable("pdfinfo").isEmpty();
}

TEST_F(Printing, SalesSlipFromDatasetsHoldsHeadLinesTotalsAndPageNumber)
{
    if (!havePdfTools())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const double amount = addLines(3);  // 18.70 + 20.40 + 22.10
    const QString pdf = path("slip.pdf");

    ASSERT_TRUE(printSlip(amount, pdf));

    const QString text = pdfText(pdf);
    EXPECT_EQ(pdfPages(pdf), 1);
    // The three lines come to 61.20 after the reduction and to 22 + 24 + 26 = 72.00 before it. The
    // colon in the total is the ASCII one because pdfText() has normalized the page.
    for (const char* expected : {"书香文化销售出库单",
                                 "XS20260305-0007",
                                 "2026-03-05",
                                 "总仓",
                                 "新华书店江北门市",
                                 "王小明",
                                 "现金",
                                 "开学季",
                                 "李会计",
                                 "书目1",
                                 "书目2",
                                 "书目3",
                                 "978702000003",
                                 "18.70",
                                 "20.40",
                                 "22.10",
                                 "共3种",
                                 "61.20",
                                 "码洋 72.00",
                                 "合计:陆拾壹元贰角 ¥61.20",
                                 "第1页 共1页"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " in\n"
                                                                << text.toStdString();
}

TEST_F(Printing, SalesReturnPrintsWithItsShippedFormat)
{
    if (!havePdfTools())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // The return gets an entry of its own in the rights, next to the slip's, and a GG_PZ row under
    // its own short name.
    m_module.session().DocumentRights = "'XSD5','XTD5'";
    exec(
        "insert into GG_PZ (ID, ShortName, FullName, Attribute, FileName, Preview, AllRows, "
        "AllCopies) values (22, 'XTD', '销售退货单', '－后台', '', 'F', 0, 0)");
    const double amount = addLines(2);  // 18.70 + 20.40
    // XJS supplies the 30.00 expected after "本次现付:"; it is independent of the document's amount of
    // 39.10.
    m_head.edit();
    m_head.field("XJS").setAsDouble(30);
    m_head.post();
    const QString pdf = path("return.pdf");

    ASSERT_TRUE(dm::PrintDocument(m_module, "XTD", m_head, m_lines, amount, "销售退货单",
                                  {print::ReportDestination::Pdf, pdf, nullptr}));

    const QString text = pdfText(pdf);
    for (const char* expected : {"书香文化销售退货单", "新华书店江北门市", "书目2", "39.10",
                                 "合计:叁拾玖元壹角 ¥39.10", "本次现付:30.00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " in\n"
                                                                << text.toStdString();
}

// An amount beyond what capital characters are written for is told in words the clerk reads.
TEST_F(Printing, AnAmountTooLargeForItsCapitalsIsToldInChinese)
{
    addLines(1);
    m_ui.prompter().expectMessage(
        "操作失败！原因：金额[3000000000.00]超出了大写金额的范围！", ui::Ok,
        QStringLiteral("提示："));
    // The result of printSlip() is dropped inside the lambda, so the false checked here is the one
    // from runGuarded(), which reports the failure in the box expected above.
    EXPECT_FALSE(ui::runGuarded(QString(), [&] { printSlip(3e9, path("large.pdf")); }));
    m_ui.verify();
}

TEST_F(Printing, LinesPerPageOfTheFormatBreakThePages)
{
    if (!havePdfTools())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // 75 lines at 30 to a page fill two pages and leave 15 lines for the third.
    exec("update GG_PZ set AllRows=30, AllCopies=1 where ShortName='XSD'");
    const QString pdf = path("long.pdf");
    ASSERT_TRUE(printSlip(addLines(75), pdf));
    EXPECT_EQ(pdfPages(pdf), 3);
    EXPECT_TRUE(pdfText(pdf).contains("第3页 共3页"));

    // A format that leaves the lines open prints 7 to a page.
    exec("update GG_PZ set AllRows=0 where ShortName='XSD'");
    // Without this the eight new lines would follow the 75 old ones. Eight is one more than a page
    // holds, the smallest count that needs a second page. The same PDF file is written again.
    m_lines.emptyDataset();
    ASSERT_TRUE(printSlip(addLines(8), pdf));
    EXPECT_EQ(pdfPages(pdf), 2);
}

// Each step takes away the cause of the refusal before it: the right is given back before the
// format file is removed, and then a file of the same name with other content takes its place. The
// check at the end covers the PDF for all three calls.
TEST_F(Printing, RefusalsAndMissingFormatsAreToldAndPrintNothing)
{
    addLines(1);
    const QString pdf = path("none.pdf");

    m_module.session().DocumentRights = "'XSD1'";
    m_ui.prompter().expectMessage(
        "对不起，您没有该单据的[打印权]！\r\r请在[系统维护->权限设置->单据]中设置！");
    EXPECT_FALSE(printSlip(0, pdf));

    m_module.session().DocumentRights = "'XSD5'";
    QFile::remove(path("PrintFormatDJ/全局打印格式/XSD.frf"));
    m_ui.prompter().expectMessage("没有找到单据[XSD]的打印格式！", ui::Ok, QStringLiteral("提示"));
    EXPECT_FALSE(printSlip(0, pdf));

    // A file that is not a definition of ours is named in the message.
    QFile broken(path("PrintFormatDJ/全局打印格式/XSD.frf"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("FRF2.4 binary layout");
    broken.close();
    m_ui.prompter().expectMessageContaining(broken.fileName(), ui::Ok, QStringLiteral("提示"));
    EXPECT_FALSE(printSlip(0, pdf));
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST_F(Printing, MissingPrinterIsToldAndNeverBlocks)
{
    // The call below passes no destination and so goes to a printer; where one is installed, the
    // test would really print and the expected box would not appear.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a printer is installed here";
    addLines(2);
    m_ui.prompter().expectMessage("打印失败！原因：没有正确安装打印机驱动程序！", ui::Ok,
                                  QStringLiteral("提示"));
    EXPECT_FALSE(dm::PrintDocument(m_module, "XSD", m_head, m_lines, 0, "销售出库单"));
}

TEST_F(Printing, CounterFormatPrintsTheShippedReceiptToItsPort)
{
    // An empty file takes the place of the device, so what is sent to LPT1 can be read back byte
    // for byte.
    const QString port = path("lp0");
    QFile device(port);
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    device.close();
    devices::PortPaths::current().setDevicePath("LPT1", port);
    addLines(2);

    // EXPECT rather than ASSERT, so that a failed print still reaches the next line. The port
    // paths are reached through current() and outlive this test; left in place, the mapping would
    // carry over to later ones.
    EXPECT_TRUE(dm::PrintDocument(m_module, "XSD_POS", m_head, m_lines, 0, "销售出库单"));
    devices::PortPaths::current().clearDevicePaths();

    const QByteArray bytes = readFile(port);
    EXPECT_TRUE(bytes.startsWith("\x1c&\r\n"));
    EXPECT_TRUE(bytes.endsWith("\x1bi\x1c."));
    EXPECT_TRUE(bytes.contains("XS20260305-0007"));
    EXPECT_TRUE(bytes.contains("\xbb\xb6\xd3\xad\xb9\xe2\xc1\xd9"));  // 欢迎光临 in GBK
    // The spaces are part of the check: number, copies, reduced price and amount stand in padded
    // columns, here 2 copies at 9.35 making 18.70.
    EXPECT_TRUE(bytes.contains("978702000001     2   9.35  18.70"));
}

TEST_F(Printing, BrokenReceiptTemplateIsNamedAndNothingPrints)
{
    const QString port = path("lp0");
    devices::PortPaths::current().setDevicePath("LPT1", port);
    addLines(2);
    const QString jcf = path("PrintFormatDJ/全局打印格式/XSD_POS.jcf");
    // Both [Data] cases promise more lines than the single D0 they hold, one by a little and one
    // with the largest 32-bit int; the [Title] case goes below zero. The reason told has to quote
    // the section and the count as written.
    const struct {
        // The case with zero bytes passes its length of 16, because a QByteArray made from the
        // literal alone would stop at the first zero, after 8 bytes.
        QByteArray bytes;
        const char* told;
    } cases[] = {
        {"", "是空的或已损坏"},
        {QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "是空的或已损坏"},
        {"[Public]\nXPPort=LPT1\n[Data]\nCount=2147483647\nD0=[SPMC]\n",
         "[Data]的行数Count=2147483647不对"},
        {"[Data]\nCount=3\nD0=[SPMC]\n", "[Data]的行数Count=3不对"},
        {"[Title]\nCount=-1\n", "[Title]的行数Count=-1不对"},
    };
    for (const auto& each : cases) {
        QFile::remove(port);
        QFile file(jcf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(each.bytes);
        file.close();
        // The box has to name the template's path. Its reason is checked after the call on the
        // same box, the last entry of shown().
        m_ui.prompter().expectMessageContaining(jcf, ui::Ok,
                                                QStringLiteral("提示"));
        EXPECT_FALSE(dm::PrintDocument(m_module, "XSD_POS", m_head, m_lines, 0, "销售出库单"))
            << each.told;
        EXPECT_TRUE(m_ui.prompter().shown().back().text.contains(QString::fromUtf8(each.told)))
            << m_ui.prompter().shown().back().text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(port)) << each.told;
    }
    devices::PortPaths::current().clearDevicePaths();
}

TEST_F(Printing, TablePrinterPrintsTheDatasetOnItsPaper)
{
    if (!havePdfTools())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    addLines(3);
    m_lines.field("SPBM").setDisplayLabel("商品编码");
    m_lines.field("SPMC").setDisplayLabel("商品名称");
    // Starts the print from the last of three rows, index 2. The first row being current at the
    // end then shows that printing has moved the cursor, which a caller should not expect to find
    // where it was.
    m_lines.last();
    const QString pdf = path("table.pdf");

    ASSERT_TRUE(dm::PrintDataset("销售明细表", "2026年3月", "制表：李明", 0, 1, true, 9, m_lines,
                                 {print::ReportDestination::Pdf, pdf, nullptr}));

    const QString text = pdfText(pdf);
    for (const char* expected :
         {"销售明细表", "2026年3月", "商品编码", "商品名称", "书目3", "22.1", "制表:李明", "第1页"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " in\n"
                                                                << text.toStdString();
    // pdfinfo gives the page size in points: 297 mm are about 842 and 210 mm about 595, with the
    // wide side first.
    EXPECT_TRUE(run("pdfinfo", {pdf}).contains("842 x 595")) << "landscape A4";
    EXPECT_EQ(m_lines.currentRow(), 0);
}

// A grid's table and workbook hold the columns it shows, in its order and under its titles:
// not a hidden column, not a field without a column, a field shown twice once.
TEST_F(Printing, AGridPrintsAndExportsTheColumnsItShows)
{
    addLines(2);
    ui::DataGrid grid;
    grid.setDataset(&m_lines);
    grid.setColumns({ui::columnOf("SPMC", "书名"), ui::columnOf("SPBM", "书号"),
                     ui::columnOf("SPBM", "书号|名称"), ui::columnOf("DJ", "单价"),
                     ui::columnOf("HJ", "码洋")});
    // Index 3 is the 单价 column. Of the two SPBM columns the first one counts, so 书名, 书号 and 码洋
    // remain.
    grid.setColumnVisible(3, false);

    const QString file = path("grid.xlsx");
    m_ui.prompter().expectSaveFile(file);
    ASSERT_TRUE(dm::ExportToExcel(grid, "销售明细", "黑体", 18));
    const files::XlsxSheet sheet = files::XlsxSheet::read(file);
    QStringList captions;
    // Row 0 holds the title and row 1 the captions; the lines start at row 2.
    for (int c = 0; c < sheet.columnCount(); ++c)
        captions << sheet.cell(1, c).text;
    EXPECT_EQ(captions.join(u',').toStdString(), "书名,书号,码洋");
    EXPECT_EQ(sheet.cell(2, 1).text, "978702000001");
    EXPECT_EQ(sheet.cell(3, 2).type, files::XlsxCell::Type::Number);

    // The skip stands only here, so the workbook is checked even where the PDF tools are absent.
    if (!havePdfTools())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QString pdf = path("grid.pdf");
    ASSERT_TRUE(dm::PrintDataset("销售明细表", {}, {}, 0, 1, true, 9, grid,
                                 {print::ReportDestination::Pdf, pdf, nullptr}));
    const QString text = pdfText(pdf);
    static const QRegularExpression titles("书名\\s+书号\\s+码洋");
    EXPECT_TRUE(titles.match(text).hasMatch()) << text.toStdString();
    // Each string stands for one way a wrong column could get in: field names used as titles, the
    // hidden column, the second title of SPBM, and fields that have no column in the grid.
    for (const char* left : {"SPMC", "SPBM", "单价", "名称", "JLDW", "PRICE"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(left))) << left << " in\n"
                                                             << text.toStdString();
}

TEST_F(Printing, ExportWritesAWorkbookTheReaderReadsBack)
{
    addLines(2);
    m_lines.field("SPBM").setDisplayLabel("商品编码");
    const QString chosen = path("销售明细");

    // No file name stands for a cancelled dialog: the export answers false, and the last thing
    // shown is the save dialog itself.
    m_ui.prompter().expectSaveFile(std::nullopt);
    EXPECT_FALSE(dm::ExportToExcel(m_lines, "销售明细", "黑体", 18));
    EXPECT_EQ(m_ui.prompter().shown().back().text, "另存为");
    EXPECT_EQ(m_ui.prompter().shown().back().initial, "Excel files (*.xlsx)|*.xlsx");

    m_ui.prompter().expectSaveFile(chosen);
    ASSERT_TRUE(dm::ExportToExcel(m_lines, "销售明细", "黑体", 18));

    const files::XlsxSheet sheet = files::XlsxSheet::read(chosen + ".xlsx");
    // Nine fields give columns A to I, and the title is merged across them.
    EXPECT_EQ(sheet.mergedRanges(), QStringList{"A1:I1"});
    EXPECT_EQ(sheet.cell(0, 0).text, "销售明细");
    EXPECT_EQ(sheet.cell(0, 0).fontName, "黑体");
    EXPECT_EQ(sheet.cell(1, 0).text, "商品编码");
    // The number stays text although it holds only digits, while the amount in column 7 is stored
    // as a number; for the second line it is 20.4.
    EXPECT_EQ(sheet.cell(2, 0).type, files::XlsxCell::Type::Text);
    EXPECT_EQ(sheet.cell(2, 0).text, "978702000001");
    EXPECT_EQ(sheet.cell(3, 1).text, "书目2");
    EXPECT_EQ(sheet.cell(3, 7).type, files::XlsxCell::Type::Number);
    EXPECT_DOUBLE_EQ(sheet.cell(3, 7).number, 20.4);
    // One title row, one caption row and two lines.
    EXPECT_EQ(sheet.rowCount(), 4);
}

// The workbook's file ends in ".xlsx" whatever the name chosen ends in; a file of the longer
// name that already exists is replaced only when the clerk says so.
TEST_F(Printing, ExportNamesEndInXlsxAndAskBeforeReplacingAnotherFile)
{
    addLines(1);
    // The first name has a dot that starts no real extension, the second ends in a different one,
    // and both get ".xlsx" added. The third already ends in it, in capitals, and is left as it is.
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"12.28盘点", "12.28盘点.xlsx"},
        {"商品.xls", "商品.xls.xlsx"},
        {"明细.XLSX", "明细.XLSX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        m_ui.prompter().expectSaveFile(path(QString::fromUtf8(c.chosen)));
        ASSERT_TRUE(dm::ExportToExcel(m_lines, "销售明细", "黑体", 18));
        EXPECT_EQ(files::XlsxSheet::read(path(QString::fromUtf8(c.written))).cell(0, 0).text,
                  "销售明细");
    }
    EXPECT_FALSE(QFile::exists(path("12.28盘点")));

    // The file of the longer name exists now: No keeps it, Yes replaces it.
    QFile old(path("12.28盘点.xlsx"));
    // Opening for writing empties the workbook the loop left here, so the four bytes "kept" are
    // its whole content and show whether a later export has touched it.
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("kept");
    old.close();
    const QString question =
        QStringLiteral("文件[%1]已经存在，您确信要覆盖吗？").arg(path("12.28盘点.xlsx"));
    // The name chosen in the dialog is the short one, under which no file exists; the question is
    // about the longer name that the export makes of it.
    m_ui.prompter().expectSaveFile(path("12.28盘点"));
    m_ui.prompter().expectMessage(question, ui::No, QStringLiteral("提示"));
    EXPECT_FALSE(dm::ExportToExcel(m_lines, "销售明细", "黑体", 18));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "kept");
    old.close();
    m_ui.prompter().expectSaveFile(path("12.28盘点"));
    m_ui.prompter().expectMessage(question, ui::Yes, QStringLiteral("提示"));
    EXPECT_TRUE(dm::ExportToExcel(m_lines, "销售明细", "黑体", 18));
    EXPECT_EQ(files::XlsxSheet::read(path("12.28盘点.xlsx")).cell(0, 0).text, "销售明细");
    m_ui.verify();
}

// The files are already there when the test begins, since the fixture's constructor installs them.
// Document formats lie under PrintFormatDJ, the one for plain tables under PrintFormatBB.
TEST_F(Printing, ShippedFormatsLandInBothGlobalFolders)
{
    for (const char* file :
         {"PrintFormatDJ/全局打印格式/XSD.frf", "PrintFormatDJ/全局打印格式/XSD_POS.jcf",
          "PrintFormatDJ/全局打印格式/XTD.frf", "PrintFormatBB/全局打印格式/PrintDataset.frf"})
        EXPECT_TRUE(QFileInfo(path(file)).isFile()) << file;
    // The sales slip and the sales return print before anyone designs a format.
    for (const char* type : {"XSD", "XTD"})
        EXPECT_EQ(dm::GetDocPrintFormat(m_module, type).fileName,
                  path(QStringLiteral("PrintFormatDJ/全局打印格式/%1.frf").arg(type)));
}

}  // namespace
