/*
 * Report definitions written in XML are parsed, laid out with head values and rows into pages of
 * positioned items, and then painted to a PDF, a printer or an image, and these tests check each
 * stage. The PDF tests print into a fixture's temporary folder and read the result back with
 * pdftotext and pdfinfo, while messages and dialogs are answered by a script that must be set up
 * before the call that raises them. The layout tests skip painting and compare the items' texts
 * and rectangles directly. Definitions measure in millimetres, PDF tools in points. The chosen
 * printer outlives a single test, so the test that changes it also puts it back.
 */
#include "platform/print/ReportDefinition.h"
#include "platform/print/ReportLayout.h"
#include "platform/system/Gbk.h"
#include "platform/ui/print/PrinterSetup.h"
#include "platform/ui/print/ReportOutput.h"
#include "platform/ui/print/ReportPainter.h"
#include "support/FileSizeLimit.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

using print::LayoutOptions;
using print::ReportDefinition;
using print::ReportTable;

// The slip tests read this file from the source tree, so a change to its texts, bands or object
// order can break expectations below. The macro must expand to a string literal, because it is
// joined to the path at compile time.
const QString kSalesSlip = QStringLiteral(STOREKEEP_SOURCE_DIR "/data/formats/XSD.frf");

// A sales slip with `lines` lines, and the capital amount a document window would supply.
class Sale : public ReportTable {
public:
    // Rows are computed from their index, so expected texts can be worked out by hand. Nothing is
    // random or taken from the clock.
    explicit Sale(int lines)
    {
        setHeadValue("ID", "XS20260305-0007");
        setHeadValue("RQ", QDate(2026, 3, 5));
        setHeadValue("DWMC", "新华书店江北门市");
        setHeadValue("CKMC", "总仓");
        setHeadValue("JBRMC", "王小明");
        setHeadValue("JSFSMC", "现金");
        setHeadValue("ZDR", "李会计");
        // The order here must match the values passed to appendRow below, since a row carries no
        // names of its own.
        setColumns({"SPBM", "SPMC", "JLDW", "SL", "PRICE", "ZK", "DJ", "JE", "HJ"});
        static const char* const titles[] = {"红楼梦", "三国演义", "水浒传", "西游记", "论语译注"};
        for (int i = 0; i < lines; ++i) {
            // Runs from 20 to 26 and starts again every seven rows. The first four rows cost 20,
            // 21, 22 and 23.
            const double price = 20 + i % 7;
            // Quantity is 2 and the discount 85 percent, so row 0 has DJ 17, JE 34 and HJ 40. Over
            // four rows JE adds up to 146.20 and HJ to 172.00, the totals the one-page test looks
            // for. The full-width brackets in the title become ASCII ones once the PDF text is
            // normalised.
            appendRow({QStringLiteral("978%1").arg(7020000 + i),
                       QStringLiteral("%1（第%2册）").arg(titles[i % 5]).arg(i + 1), "册", 2, price,
                       85, price * 0.85, 2 * price * 0.85, 2 * price});
        }
    }

    // Supplies values that are in neither the head nor the rows. The second argument is ignored,
    // so the answer is the same wherever it is asked for.
    QVariant variable(const QString& name, int) const override
    {
        if (name == "TITLE")
            return "书香文化销售出库单";
        if (name == "DXJE")
            return "合计：叁拾肆元整 ￥34.00";
        // An invalid QVariant means that this class has no value under that name.
        return {};
    }
};

// NFKC, so that full-width signs compare with their ASCII forms.
QString normalized(const QString& text)
{
    return text.normalized(QString::NormalizationForm_KC);
}

// The text of a PDF page range, normalised.
QString pdfText(const QString& file, int first = 0, int last = 0)
{
    // With first left at 0 the whole file is read. A caller that gives first must give last too,
    // as both are passed on together. The final "-" sends the text to standard output instead of a
    // file beside the PDF.
    QStringList arguments{"-layout"};
    if (first > 0)
        arguments << "-f" << QString::number(first) << "-l" << QString::number(last);
    arguments << file << "-";
    QProcess process;
    process.start("pdftotext", arguments);
    // False on a timeout and also when the program could not be started. The empty text then fails
    // the caller's checks for expected words.
    if (!process.waitForFinished(30000))
        return QString();
    return normalized(QString::fromUtf8(process.readAllStandardOutput()));
}

// Takes the count from pdfinfo's "Pages:" line. If there is no such line, the capture is empty and
// toInt gives 0, which matches none of the counts expected here.
int pdfPages(const QString& file)
{
    QProcess process;
    process.start("pdfinfo", {file});
    process.waitForFinished(30000);
    const QRegularExpression pages("Pages:\\s+(\\d+)");
    return pages.match(QString::fromUtf8(process.readAllStandardOutput())).captured(1).toInt();
}

// Each test gets a new instance, hence its own empty folder and its own script of messages and
// dialogs. No PDF is carried over from one test to the next.
class ReportPdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so a machine without the tool
        // reports a skip rather than a failure.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }

    // The Chinese file name also takes a non-ASCII path through printing, the messages and the
    // external tools. A second print in the same test goes to the same path.
    QString pdf() const { return m_dir.filePath("销售单.pdf"); }

    QTemporaryDir m_dir;
    test::ScriptedUi m_ui;
};

// Checks the whole path from the format file to readable PDF text. Four lines stay below the limit
// of seven per page, so one page is expected. Expected texts use ASCII brackets and colons because
// pdfText normalises. "9787020003" is the code of the fourth row, 7020000 + 3 after the prefix
// 978.
TEST_F(ReportPdf, SalesSlipHoldsHeadLinesTotalsAndPageNumber)
{
    const Sale sale(4);
    ASSERT_TRUE(print::printReportFile(kSalesSlip, sale, LayoutOptions{7, 1},
                                       print::ReportDestination::Pdf, pdf()));
    const QString text = pdfText(pdf());
    EXPECT_EQ(pdfPages(pdf()), 1);
    for (const char* expected :
         {"书香文化销售出库单", "XS20260305-0007", "2026-03-05", "新华书店江北门市", "总仓",
          "王小明", "现金", "李会计", "商品名称", "红楼梦(第1册)", "三国演义(第2册)",
          "水浒传(第3册)", "西游记(第4册)", "9787020003", "共4种", "146.20", "码洋 172.00",
          "合计:叁拾肆元整", "第1页 共1页"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " in\n"
                                                                << text.toStdString();
    }
    // Each line's amount: 2 x price x 0.85.
    for (const char* amount : {"34.00", "35.70", "37.40", "39.10"})
        EXPECT_TRUE(text.contains(amount)) << amount;
}

// The text layer as pdftotext gives it, without any normalisation.
QString rawPdfText(const QString& file)
{
    // NFKC would fold a compatibility character, such as a Kangxi radical, into the ordinary
    // ideograph and so hide a wrong code point in the text layer. That is why this does not go
    // through pdfText.
    QProcess process;
    process.start("pdftotext", {file, "-"});
    if (!process.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Spaces and line ends in pdftotext's output depend on how it reads the page, so both sides of a
// comparison are stripped of them.
QString withoutBlanks(QString text)
{
    text.remove(QRegularExpression("\\s+"));
    return text;
}

// Prints the characters as rows of a one-column table and compares what can be copied out of the
// PDF, code point by code point, for three fonts. The extra strings put digits next to Latin
// letters, hyphens and ideographs.
TEST_F(ReportPdf, TextLayerGivesBackEveryGb2312Level1CharacterAndDigitsBesideLetters)
{
    print::ReportTable lines;
    lines.setColumns({"T"});
    QString line;
    QString all;
    for (int lead = 0xB0; lead <= 0xD7; ++lead) {
        // Each lead byte has 94 trail bytes, but the last one, 0xD7, stops at 0xF9. That makes 40
        // x 94 - 5 = 3755 characters.
        for (int trail = 0xA1; trail <= 0xFE && !(lead == 0xD7 && trail > 0xF9); ++trail) {
            line += sys::fromGbk(QByteArray(1, char(lead)) + char(trail));
            // Forty full-width characters at 10 points take 400 points, about 141 mm, which fits
            // the 190 mm box. A row that did not fit would be shortened and the comparison would
            // fail.
            if (line.size() == 40) {
                lines.appendRow({line});
                all += line;
                line.clear();
            }
        }
    }
    // 3755 is 93 full rows of 40 and 35 characters over. These are added before the count is
    // checked, and the loop below prints them as a row of their own.
    all += line;
    ASSERT_EQ(all.size(), 3755);  // the whole first level
    for (const QString& rest : {line, QStringLiteral("ab12cd 34x5 A4纸 第1页 共2页 户口页角"),
                                QStringLiteral("XS20260305-0007 Ver15.1012 ISBN978-7-02-000")}) {
        lines.appendRow({rest});
        // The leftover characters are in the expected text already, and adding them again would
        // make it longer than the printed one.
        if (rest != line)
            all += rest;
    }
    for (const char* font : {"宋体", "黑体", "楷体"}) {
        SCOPED_TRACE(font);
        const ReportDefinition definition =
            ReportDefinition::parse(QStringLiteral(R"(<storekeep-report><page font="%1" size="10"/>
            <band kind="masterData" height="6"><text width="190" height="6">[T]</text></band>
            </storekeep-report>)")
                                        .arg(QString::fromUtf8(font))
                                        .toUtf8(),
                                    "字表.frf");
        ASSERT_TRUE(print::printReport(definition, lines, LayoutOptions{},
                                       print::ReportDestination::Pdf, pdf()));
        const QString text = withoutBlanks(rawPdfText(pdf()));
        // Must stay ahead of the loop: it stops the test on different lengths, so the index is
        // valid in both strings.
        ASSERT_EQ(text.size(), withoutBlanks(all).size());
        for (qsizetype i = 0; i < text.size(); ++i)
            ASSERT_EQ(QString(text[i]).toStdString(), QString(withoutBlanks(all)[i]).toStdString())
                << "character " << i;
    }
}

// The same name is printed in a 30 mm box, where it must be cut, and in a 150 mm box, where it
// must be complete. A cut number would read as a different amount, so the number must appear whole
// and between the edges of its 14 mm box.
TEST_F(ReportPdf, TooLongTextEndsInAnEllipsisAndNumbersStayWholeInTheirBox)
{
    print::ReportTable data;
    data.setHeadValue("MC", "红楼梦（上下册）人民文学出版社精装");
    data.setHeadValue("JE", 123456789.12);
    const ReportDefinition definition = ReportDefinition::parse(
        R"(<storekeep-report><page left="10" top="10"/><band kind="title" height="20">
        <text x="0" y="0" width="30" height="6">[MC]</text>
        <text x="90" y="0" width="14" height="6" align="right">[JE:2]</text>
        <text x="0" y="8" width="150" height="6">[MC]</text>
        </band></storekeep-report>)",
        "窄.frf");
    ASSERT_TRUE(print::printReport(definition, data, LayoutOptions{}, print::ReportDestination::Pdf,
                                   pdf()));
    QProcess process;
    // With -bbox each word comes with its edges in points, measured from the page's left side for
    // x.
    process.start("pdftotext", {"-bbox", pdf(), "-"});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString words = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(words.contains(">红楼梦（上下册）人民文学出版社精装</word>")) << "room enough";
    EXPECT_TRUE(words.contains("…</word>")) << words.toStdString();
    // The closing "<" straight after the digits makes this match only when the number is one
    // unbroken word.
    const QRegularExpression number(
        R"re(xMin="([\d.]+)"[^>]*xMax="([\d.]+)"[^>]*>123456789\.12<)re");
    const QRegularExpressionMatch match = number.match(words);
    ASSERT_TRUE(match.hasMatch()) << words.toStdString();
    // A point is 1/72 inch and an inch 25.4 mm. The box starts at 10 mm margin + 90 mm, about
    // 283.5 points, and ends 14 mm later at about 323.1. Half a point is allowed on the right.
    const double points = 72 / 25.4;
    EXPECT_GE(match.captured(1).toDouble(), (10 + 90) * points);
    EXPECT_LE(match.captured(2).toDouble(), (10 + 90 + 14) * points + 0.5);
}

TEST_F(ReportPdf, ForcedBreakEveryAllRowsLines)
{
    const Sale sale(75);
    ASSERT_TRUE(print::printReportFile(kSalesSlip, sale, LayoutOptions{30, 1},
                                       print::ReportDestination::Pdf, pdf()));
    EXPECT_EQ(pdfPages(pdf()), 3);
    const QString first = pdfText(pdf(), 1, 1);
    const QString last = pdfText(pdf(), 3, 3);
    EXPECT_TRUE(first.contains("第1页 共3页"));
    EXPECT_TRUE(first.contains("(第30册)"));
    EXPECT_FALSE(first.contains("(第31册)"));
    EXPECT_TRUE(last.contains("第3页 共3页"));
    EXPECT_TRUE(last.contains("(第61册)"));
    EXPECT_TRUE(last.contains("(第75册)"));
    EXPECT_TRUE(last.contains("共75种"));
    EXPECT_FALSE(last.contains("书香文化销售出库单"));  // the title is on the first page only
    EXPECT_TRUE(last.contains("商品名称"));             // the column header on every page
}

// A QPrinter that writes PDF stands in for a device, so its pages can be read back. Landscape is
// set on the definition and not on the printer, so the page size at the end shows that the paper
// came from the document.
TEST_F(ReportPdf, PrinterPathPrintsEveryCopyOnTheDocumentsPaper)
{
    ReportDefinition definition = ReportDefinition::load(kSalesSlip);
    definition.landscape = true;
    // Twelve lines at seven a page make two pages, and two copies make four. The temporary Sale is
    // destroyed at the end of this statement, so the document has to stand without its data from
    // here on.
    const print::LaidOutDocument document =
        print::layoutReport(definition, Sale(12), LayoutOptions{7, 2});
    ASSERT_EQ(document.pages.size(), 4u);  // two pages, twice

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf());
    ASSERT_TRUE(print::printToPrinter(document, printer));
    EXPECT_EQ(pdfPages(pdf()), 4);
    // Page 3 of the file is the first page of the second copy: numbering starts again, and the
    // total counts one copy only.
    EXPECT_TRUE(pdfText(pdf(), 3, 3).contains("第1页 共2页"));
    EXPECT_TRUE(pdfText(pdf(), 4, 4).contains("(第12册)"));
    QProcess info;
    info.start("pdfinfo", {pdf()});
    info.waitForFinished(30000);
    const QString pageInfo = QString::fromUtf8(info.readAllStandardOutput());
    // A4 landscape in points.
    EXPECT_TRUE(pageInfo.contains(QRegularExpression("Page size:\\s+84[12][.\\d]* x 595")))
        << pageInfo.toStdString();
}

TEST_F(ReportPdf, PrinterSetupChoiceIsWhereLaterPrintsGo)
{
    // 打印设置 answered by the test: print to a file; the print after it, and the preview's
    // print button, go there.
    m_ui.dialogs().expect("PrinterSetup", [this](const QVariantMap& current) {
        // Holds only while no earlier test in the process has left a printer choice behind.
        EXPECT_EQ(current.value("outputFile").toString(), "");
        print::PrinterChoice choice;
        choice.outputFile = pdf();
        return ui::DialogResult{ui::Accepted, choice.toValues()};
    });
    ASSERT_TRUE(print::runPrinterSetup(nullptr));
    EXPECT_EQ(print::currentPrinterChoice().outputFile, pdf());
    // No file is passed here, so the output can reach pdf() only through the choice just made.
    ASSERT_TRUE(print::printReportFile(kSalesSlip, Sale(3), LayoutOptions{7, 1},
                                       print::ReportDestination::Printer));
    EXPECT_TRUE(pdfText(pdf()).contains("书香文化销售出库单"));

    // Cancelled, the choice stays.
    m_ui.dialogs().expect("PrinterSetup", ui::Rejected);
    EXPECT_FALSE(print::runPrinterSetup(nullptr));
    EXPECT_EQ(print::currentPrinterChoice().outputFile, pdf());
    m_ui.verify();
    // The choice is shared by the whole process. Left in place, it would send later printer output
    // to a folder that is removed with this fixture.
    print::currentPrinterChoice() = {};
}

// One element with `count` attributes: the XML reader alone would take seconds on it.
QByteArray manyAttributes(int count)
{
    // The attributes are named a0, a1 and so on, because XML forbids repeating a name within an
    // element and the reader would then report that error instead of the number of attributes.
    QByteArray xml = "<storekeep-report><page";
    for (int i = 0; i < count; ++i)
        xml += " a" + QByteArray::number(i) + "=\"1\"";
    return xml + "/></storekeep-report>";
}

TEST_F(ReportPdf, BadDefinitionIsToldNamingTheFileAndPrintsNothing)
{
    // A null contents means that no file is written at all, which gives the case of a definition
    // that does not exist. An empty but non-null array would create an empty file.
    struct Case {
        const char* name;
        QByteArray contents;
        const char* problem;
    };
    const Case cases[] = {
        {"old_engine.frf", QByteArray("\x17\x00\x00\x00" "FastReport", 14), "不是本系统的打印格式"},
        {"other.frf", "<?xml version=\"1.0\"?><Report><Band/></Report>", "不是本系统的打印格式"},
        {"cut.frf", "<storekeep-report version=\"1\"><band kind=\"title\" height=\"5\"><text",
         "第1行"},
        {"band.frf", "<storekeep-report><band kind=\"footer\" height=\"5\"/></storekeep-report>",
         "未知的区域footer"},
        {"height.frf",
         "<storekeep-report>\n<band kind=\"title\" height=\"abc\"/></storekeep-report>",
         "第2行：属性height的值“abc”不是数字"},
        {"missing.frf", QByteArray(), "不存在或不能读取"},
        {"nan.frf", "<storekeep-report><band kind=\"title\" height=\"nan\"/></storekeep-report>",
         "属性height的值“nan”不是数字"},
        {"attributes.frf", manyAttributes(40000), "元素的属性超过256个"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString definition = m_dir.filePath(c.name);
        if (!c.contents.isNull()) {
            // The file is closed at the end of this block, which writes out its buffer before the
            // definition is read.
            QFile file(definition);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.contents);
        }
        // Expected before printing, since the message comes up during the call. This part checks
        // the common opening and the full path; the reason, which differs by case, is checked on
        // the shown text afterwards.
        m_ui.prompter().expectMessageContaining("打印失败！原因：打印格式文件" + definition, ui::Ok,
                                                "提示");
        EXPECT_FALSE(print::printReportFile(definition, Sale(3), LayoutOptions{},
                                            print::ReportDestination::Pdf, pdf()));
        m_ui.verify();
        const QString shown = m_ui.prompter().shownTexts().last();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.problem))) << shown.toStdString();
        // No case prints successfully, so a file here could only come from a failed print.
        EXPECT_FALSE(QFile::exists(pdf()));
    }
}

// A write that fails half-way (a full disk, here a file size limit) is told and leaves the
// PDF printed before as it was.
TEST_F(ReportPdf, FailedWriteKeepsTheOldPdf)
{
    const Sale sale(4);
    ASSERT_TRUE(print::printReportFile(kSalesSlip, sale, LayoutOptions{7, 1},
                                       print::ReportDestination::Pdf, pdf()));
    // Closed again after reading and reopened by name later, so the second read sees whatever file
    // stands at that path after the failed print.
    QFile old(pdf());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const QByteArray before = old.readAll();
    old.close();

    m_ui.prompter().expectMessage("打印失败！原因：不能写入文件" + pdf(), ui::Ok, "提示");
    bool printed = false;
    {
        // The limit of 4096 bytes lasts until the end of this block, so the checks after it run
        // without it. The job, 60 lines at 30 a page in two copies, is made larger than the limit
        // so that writing breaks off part-way.
        const testsupport::FileSizeLimit limit(4 * 1024);
        printed = print::printReportFile(kSalesSlip, Sale(60), LayoutOptions{30, 2},
                                         print::ReportDestination::Pdf, pdf());
    }
    EXPECT_FALSE(printed);
    m_ui.verify();

    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), before);
    // Hidden files are listed too, so a temporary file with a leading dot would also be noticed.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"销售单.pdf"})
        << "nothing is left beside it";
}

// A small definition whose layout is checked item by item.
const char* const kGrouped = R"(<storekeep-report name="分组">
  <page width="100" height="100" left="5" top="5" right="5" bottom="5"/>
  <band kind="pageHeader" height="5"><text x="0" y="0" width="90" height="5">头[PAGE]</text></band>
  <band kind="title" height="10"><text x="0" y="0" width="90" height="10">[TITLE]</text></band>
  <band kind="groupHeader" height="5" group="[LB]">
    <text x="0" y="0" width="90" height="5">组[LB]</text></band>
  <band kind="masterData" height="12">
    <text x="0" y="0" width="45" height="12">[LINE#].[MC]</text>
    <text x="45" y="0" width="45" height="12">[JE:1]</text></band>
  <band kind="groupFooter" height="5" group="[LB]">
    <text x="0" y="0" width="90" height="5">小计[SUM(JE)]/[COUNT]</text></band>
  <band kind="summary" height="5"><text x="0" y="0" width="90" height="5">总计[SUM(JE)]</text></band>
  <band kind="pageFooter" height="5">
    <text x="0" y="0" width="90" height="5">页计[SUM(JE)] [PAGE#]/[TOTALPAGES]</text></band>
</storekeep-report>)";

// Keeps the order of the page's items, so comparing the list also checks the order in which bands
// and their objects were placed.
QStringList pageTexts(const print::LaidOutPage& page)
{
    QStringList texts;
    for (const print::PageItem& item : page.items)
        texts << item.text;
    return texts;
}

// The same SUM is used in three bands and covers what its band closes: the page in the page
// footer, the group in the group footer, all lines in the summary. The history group runs over the
// page break, yet its footer gives 4 + 8 + 16 = 28 for 3 lines.
TEST(ReportLayout, GroupsTotalsPagesAndCopies)
{
    const ReportDefinition definition = ReportDefinition::parse(kGrouped, "分组.frf");
    ReportTable data;
    data.setHeadValue("TITLE", "标题");
    data.setColumns({"LB", "MC", "JE"});
    data.appendRow({"文学", "甲", 1.5});
    data.appendRow({"文学", "乙", 2});
    data.appendRow({"历史", "丙", 4});
    data.appendRow({"历史", "丁", 8});
    data.appendRow({"历史", "戊", 16});

    // 85 mm between the top margin and the page footer: the fifth line no longer fits.
    const print::LaidOutDocument document = print::layoutReport(definition, data);
    // On page 1 the header, title, first group and second group's heading with two lines take 5 +
    // 10 + 34 + 29 = 78 mm. Of the 85 mm, 7 are left, and a line needs 12. The group heading is
    // not repeated on page 2.
    ASSERT_EQ(document.pages.size(), 2u);
    EXPECT_EQ(pageTexts(document.pages[0]),
              (QStringList{"头1", "标题", "组文学", "1.甲", "1.5", "2.乙", "2.0", "小计3.5/2",
                           "组历史", "3.丙", "4.0", "4.丁", "8.0", "页计15.5 1/2"}));
    EXPECT_EQ(pageTexts(document.pages[1]),
              (QStringList{"头2", "5.戊", "16.0", "小计28/3", "总计31.5", "页计16 2/2"}));
    // Items stand where their band was placed, margins included.
    EXPECT_EQ(document.pages[0].items[3].rect, QRectF(5, 25, 45, 12));
    EXPECT_EQ(document.pages[0].items.back().rect, QRectF(5, 90, 90, 5));

    const print::LaidOutDocument copies = print::layoutReport(definition, data, {1, 2});
    // One line a page gives five pages for each copy. Index 4 therefore ends the first copy, and
    // index 5 starts the second with the title, page number 1 and fresh page totals.
    ASSERT_EQ(copies.pages.size(), 10u);  // a break after every line, twice
    EXPECT_EQ(pageTexts(copies.pages[4]).last(), "页计16 5/5");
    EXPECT_EQ(pageTexts(copies.pages[5]).mid(0, 2), (QStringList{"头1", "标题"}));
    EXPECT_EQ(pageTexts(copies.pages[6]).last(), "页计2 2/5");
}

// Evaluates texts without any layout, on a table that has head values but no rows.
TEST(ReportLayout, ExpressionsLookUpVariablesLinesAndHead)
{
    ReportTable data;
    data.setHeadValue("ID", "0001");
    data.setHeadValue("ZJE", 1234.5);
    data.setHeadValue("RQ", QDate(2026, 1, 31));
    struct Case {
        const char* text;
        const char* expected;
    };
    // Names are matched without regard to case or surrounding blanks. 1234.5 without decimals
    // gives 1235, where rounding half to even would give 1234. An unknown name prints as nothing,
    // while a bracket that is never closed stays as it was typed.
    const Case cases[] = {
        {"单号[ID]", "单号0001"}, {"[ zje ]|[ZJE:2]|[ZJE:0]", "1234.5|1234.50|1235"},
        {"[RQ]", "2026-01-31"},   {"[NOFIELD]", ""},
        {"[ID", "[ID"},           {"没有表达式", "没有表达式"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(print::evaluateText(c.text, data), c.expected) << c.text;
}

// The same values go through the default formats and through formats set on the text object. In a
// date format "m" is the month and "nn" the minutes; a plain date prints 00:00 as its time.
// Decimals given in the brackets win over the object's number format, so [ZJE:0] prints 123457
// without a separator.
TEST(ReportLayout, TextObjectsFormatDatesAndNumbers)
{
    const ReportDefinition definition = ReportDefinition::parse(R"(<storekeep-report>
  <band kind="title" height="40">
    <text x="0" y="0" width="90" height="5">[RQ]|[ZJE]|[SL]</text>
    <text x="0" y="5" width="90" height="5" dateFormat="yyyy年m月d日 hh:nn">[RQ]|[DAY]</text>
    <text x="0" y="10" width="90" height="5" numberFormat="#,##0.00">[ZJE]|[ZJE:0]|[SL]</text>
  </band></storekeep-report>)",
                                                                "格式.frf");
    ReportTable data;
    data.setHeadValue("RQ", QDateTime(QDate(2026, 4, 12), QTime(9, 5)));
    data.setHeadValue("DAY", QDate(2026, 4, 12));
    data.setHeadValue("ZJE", 123456.78);
    data.setHeadValue("SL", 12);
    const print::LaidOutDocument document = print::layoutReport(definition, data);
    ASSERT_EQ(document.pages.size(), 1u);
    EXPECT_EQ(pageTexts(document.pages[0]),
              (QStringList{"2026-04-12|123456.78|12", "2026年4月12日 09:05|2026年4月12日 00:00",
                           "123,456.78|123457|12.00"}));

    // Formats survive writing; the default date format is not written.
    const QByteArray xml = definition.toXml();
    // Only the second object has a format other than the default, hence one attribute. After
    // reading back, the first object must still report the default.
    EXPECT_EQ(xml.count("dateFormat="), 1) << xml.constData();
    const ReportDefinition again = ReportDefinition::parse(xml, "again.frf");
    const auto& objects = again.bands.at(0).objects;
    EXPECT_EQ(objects.at(0).dateFormat, "yyyy-mm-dd");
    EXPECT_EQ(objects.at(1).dateFormat, "yyyy年m月d日 hh:nn");
    EXPECT_EQ(objects.at(2).numberFormat, "#,##0.00");
}

// "[X:2]" rounds as the grids show the value: on its decimal digits, half away from zero,
// and a value that rounds to nothing has no sign.
TEST(ReportLayout, DecimalsRoundOnTheDecimalDigits)
{
    const ReportDefinition definition = ReportDefinition::parse(R"(<storekeep-report>
  <band kind="title" height="5">
    <text x="0" y="0" width="90" height="5">[DJ:2]|[JE:2]|[SL:0]|[YE:2]</text>
  </band></storekeep-report>)",
                                                                "小数.frf");
    ReportTable data;
    data.setHeadValue("DJ", 5.025);
    // The nearest double to 1.005 lies slightly below it, so rounding the binary value would print
    // -1.00. Rounding the decimal digits gives -1.01.
    data.setHeadValue("JE", -1.005);
    data.setHeadValue("SL", 2.5);
    data.setHeadValue("YE", -0.001);
    const print::LaidOutDocument document = print::layoutReport(definition, data);
    ASSERT_EQ(document.pages.size(), 1u);
    EXPECT_EQ(pageTexts(document.pages[0]), QStringList{"5.03|-1.01|3|0.00"});
}

// Sums and values without decimals of their own print without the binary noise of adding.
TEST(ReportLayout, SumsPrintWithoutBinaryNoise)
{
    const ReportDefinition definition = ReportDefinition::parse(R"(<storekeep-report>
  <band kind="masterData" height="5"><text x="0" y="0" width="90" height="5">[SL]</text></band>
  <band kind="summary" height="5">
    <text x="0" y="0" width="90" height="5">[SUM(SL)]|[SUM(JE)]|[YE]</text></band>
</storekeep-report>)",
                                                                "合计.frf");
    ReportTable data;
    data.setColumns({"SL", "JE"});
    // In doubles 0.1 + 0.2 is 0.30000000000000004, and the 1.1 * 3 below is 3.3000000000000003.
    // Both must print with one decimal.
    data.appendRow({0.1, 12.5});
    data.appendRow({0.2, 0.7});
    data.setHeadValue("YE", 1.1 * 3);
    const print::LaidOutDocument document = print::layoutReport(definition, data);
    ASSERT_EQ(document.pages.size(), 1u);
    EXPECT_EQ(pageTexts(document.pages[0]), (QStringList{"0.1", "0.2", "0.3|13.2|3.3"}));
}

// Writes a real format file to XML, reads it back and writes it again; the two XML texts must be
// equal. A property lost by the writer would be absent from both, so some values are also compared
// directly.
TEST(ReportLayout, DefinitionSurvivesWritingAndReading)
{
    const ReportDefinition original = ReportDefinition::load(kSalesSlip);
    const ReportDefinition again = ReportDefinition::parse(original.toXml(), "again.frf");
    ASSERT_EQ(again.bands.size(), original.bands.size());
    EXPECT_EQ(again.toXml(), original.toXml());
    EXPECT_EQ(again.name, "销售出库单");
    const print::ReportBand* data = again.band(print::BandKind::MasterData);
    ASSERT_NE(data, nullptr);
    // Index 8 relies on the amount being the ninth object of the line band in the format file.
    // Moving objects there means changing this index.
    EXPECT_EQ(data->objects.at(8).text, "[JE:2]");
    EXPECT_EQ(data->objects.at(8).align, print::HorizontalAlign::Right);
}

// Renders one page to an image and probes pixels at places worked out from the definition's
// millimetres.
TEST(ReportPainting, ObjectsLandAtTheirMillimetres)
{
    QTemporaryDir dir;
    QImage logo(10, 10, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    // The definition names the picture without a folder, so it is saved beside the definition,
    // which is then loaded by its path instead of being parsed from memory.
    ASSERT_TRUE(logo.save(dir.filePath("logo.png")));
    QFile file(dir.filePath("画.frf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<storekeep-report><page width="100" height="50" left="0" top="0"/>
      <band kind="title" height="50">
        <box x="10" y="10" width="20" height="10" fill="#ff0000" lineWidth="0"/>
        <picture x="50" y="10" width="10" height="10" file="logo.png"/>
        <barcode x="10" y="30" width="40" height="15" symbology="code128">6901234567892</barcode>
      </band></storekeep-report>)");
    // Writes out the buffer, so that load below finds the complete text.
    file.close();
    const print::LaidOutDocument document =
        print::layoutReport(ReportDefinition::load(file.fileName()), ReportTable());
    // 254 dots per inch over 25.4 mm gives the 10 pixels. The box covers x 100 to 300 and y 100 to
    // 200, so (200, 150) is its centre; the picture covers x 500 to 600, with its centre at (550,
    // 150). (50, 50) lies outside all objects.
    const QImage page = print::renderPage(document, 0, 254);  // 10 pixels per millimetre
    EXPECT_EQ(page.size(), QSize(1000, 500));
    EXPECT_EQ(page.pixelColor(200, 150), QColor(Qt::red));
    EXPECT_EQ(page.pixelColor(550, 150), QColor(Qt::blue));
    EXPECT_EQ(page.pixelColor(50, 50), QColor(Qt::white));
    // The bars: dark and light columns across the barcode's middle line.
    int changes = 0;
    // The barcode covers x 100 to 500 and y 300 to 450. Starting at 101 keeps the left neighbour
    // inside it. Each Code 128 character has three bars and three spaces, so 13 digits give well
    // over 20 changes, while a blank or solid area gives next to none.
    for (int x = 101; x < 500; ++x)
        changes += page.pixelColor(x, 330).lightness() != page.pixelColor(x - 1, 330).lightness();
    EXPECT_GT(changes, 20);
}

}  // namespace
