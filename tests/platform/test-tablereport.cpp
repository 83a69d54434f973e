/*
 * Tests the path from a plain table description to printed pages. buildTableReport() turns titles,
 * columns and rows into a report definition plus the data to go with it, layoutReport() breaks
 * these into pages of positioned items, and printReport() writes a PDF. Most checks join a page's
 * item texts into one string, which shows both their wording and their order. The fixture's rows
 * and titles are shared by the paging and PDF tests.
 */
#include "platform/print/ReportLayout.h"
#include "platform/print/TableReport.h"
#include "platform/ui/print/ReportOutput.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

using print::HorizontalAlign;

// Keeps the items in page order, so a test can tell what comes before what; the bar marks where
// one item ends.
QString itemTexts(const print::LaidOutPage& page)
{
    QStringList texts;
    for (const print::PageItem& item : page.items)
        texts << item.text;
    return texts.join(QLatin1Char('|'));
}

class TablePrinter : public ::testing::Test {
protected:
    TablePrinter()
    {
        m_lines.setColumns({"BM", "MC", "KCSL"});
        // Row 1 is "0001", "商品[1]", 1.5 and row 90 is "0090", "商品[90]", 135. Ninety rows are
        // enough for at least three pages, so there is a page that is neither first nor last.
        for (int i = 1; i <= 90; ++i)
            m_lines.appendRow({QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')),
                               QStringLiteral("商品[%1]").arg(i), i * 1.5});
        // Square brackets mark fields in a definition, so the ones in this title and in the goods
        // names must come through as ordinary text.
        m_table.title = "库存[汇总]表";
        m_table.pageHeader = "仓库：总仓";
        m_table.pageFooter = "制表：张三";
        m_table.titleAlign = print::alignmentOfCode(1);
        m_table.headerAlign = print::alignmentOfCode(7);
        m_table.landscape = true;
        // The last value is the number of decimals: 2 prints 1.5 as "1.50", while -1 leaves it
        // unset.
        m_table.columns = {{"BM", "编码", HorizontalAlign::Left, -1},
                           {"MC", "商品名称", HorizontalAlign::Left, -1},
                           {"KCSL", "库存数量", HorizontalAlign::Right, 2}};
    }

    print::ReportTable m_lines;
    print::TablePrint m_table;
};

TEST_F(TablePrinter, AlignmentCodesAndFooterText)
{
    // Code 0 is left and 1 is centre; the other codes tried, 2 and -1, are right, and so is the 7
    // used by the fixture.
    EXPECT_EQ(print::alignmentOfCode(0), HorizontalAlign::Left);
    EXPECT_EQ(print::alignmentOfCode(1), HorizontalAlign::Center);
    EXPECT_EQ(print::alignmentOfCode(2), HorizontalAlign::Right);
    EXPECT_EQ(print::alignmentOfCode(-1), HorizontalAlign::Right);
    // The page number field is added even without a footer text; with one, four spaces separate
    // the two.
    EXPECT_EQ(print::tableFooterText(""), "第[PAGE#]页");
    EXPECT_EQ(print::tableFooterText("制表"), "制表    第[PAGE#]页");
}

TEST_F(TablePrinter, RepeatsHeadersOnEveryPageAndKeepsBracketsInTexts)
{
    const print::TableReport report = print::buildTableReport(m_table, m_lines);
    const print::ReportDefinition& definition = report.definition;
    EXPECT_TRUE(definition.landscape);
    // The long side of an A4 sheet in millimetres, as the page lies on its side.
    EXPECT_EQ(definition.printedWidth(), 297);

    const print::LaidOutDocument document = print::layoutReport(definition, *report.data);
    ASSERT_GE(document.pages.size(), 3u);
    const QString first = itemTexts(document.pages.front());
    const QString last = itemTexts(document.pages.back());
    // The order is page header, title, column captions, then rows. The title belongs to the first
    // page only, so the last page goes from the page header straight to the captions.
    EXPECT_TRUE(
        first.startsWith("仓库：总仓|库存[汇总]表|编码|商品名称|库存数量|0001|商品[1]|1.50|"))
        << first.toStdString();
    EXPECT_TRUE(first.endsWith("|制表：张三    第1页"));
    EXPECT_TRUE(last.startsWith("仓库：总仓|编码|商品名称|库存数量|")) << last.toStdString();
    EXPECT_TRUE(last.contains("|0090|商品[90]|135.00|"));
    EXPECT_TRUE(last.endsWith(QStringLiteral("第%1页").arg(document.pages.size())));

    // Columns share the printable width, the name column the widest; the title is centred.
    const auto& items = document.pages.front().items;
    // Items 0 and 1 are the page header and the title, 2 to 4 the column captions, and 5 to 7 the
    // first row, which makes item 7 its quantity.
    const double code = items[2].rect.width(), name = items[3].rect.width(),
                 quantity = items[4].rect.width();
    // 297 less 20 for the side margins leaves 277 for the three columns together, compared with a
    // small tolerance because the widths are fractions.
    EXPECT_NEAR(code + name + quantity, 297 - 20, 1e-6);
    EXPECT_GT(name, code);
    EXPECT_EQ(items[1].object.align, HorizontalAlign::Center);
    // The fixture gives the page header code 7, which must arrive here as right-aligned.
    EXPECT_EQ(items[0].object.align, HorizontalAlign::Right);
    EXPECT_EQ(items[7].object.align, HorizontalAlign::Right);
}

TEST_F(TablePrinter, ColumnsFormatDatesAndNumbers)
{
    print::ReportTable lines;
    lines.setColumns({"RQ", "SJ", "JE"});
    lines.appendRow({QDateTime(QDate(2026, 4, 12), QTime(0, 0)),
                     QDateTime(QDate(2026, 4, 12), QTime(14, 30)), 1234.5});
    print::TablePrint table;
    // A date at midnight without a format prints as the date alone. In a format mm is the month
    // and nn the minutes, so 14:30 gives 14:30:00. The amount column has both a date and a number
    // format, and the value's type decides: 1234.5 becomes 1,234.50.
    table.columns = {{"RQ", "日期", HorizontalAlign::Left, -1},
                     {"SJ", "时间", HorizontalAlign::Left, -1, "yyyy-mm-dd hh:nn:ss"},
                     {"JE", "金额", HorizontalAlign::Right, -1, "yyyy-mm-dd", "#,##0.00"}};
    const print::TableReport report = print::buildTableReport(table, lines);
    const print::LaidOutDocument document = print::layoutReport(report.definition, *report.data);
    ASSERT_EQ(document.pages.size(), 1u);
    EXPECT_TRUE(itemTexts(document.pages[0]).contains("|2026-04-12|2026-04-12 14:30:00|1,234.50|"))
        << itemTexts(document.pages[0]).toStdString();
}

TEST_F(TablePrinter, PrintsLandscapePdf)
{
    // The page size is read back by an outside tool, so without it the test is skipped rather than
    // failed.
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty())
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    test::ScriptedUi ui;
    QTemporaryDir dir;
    const QString pdf = dir.filePath("table.pdf");
    const print::TableReport report = print::buildTableReport(m_table, m_lines);
    ASSERT_TRUE(print::printReport(report.definition, *report.data, {},
                                   print::ReportDestination::Pdf, pdf));
    QProcess info;
    info.start("pdfinfo", {pdf});
    info.waitForFinished(30000);
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    // Captures width and height in the order pdfinfo prints them, so a portrait page would give
    // the two numbers swapped and fail.
    const QRegularExpressionMatch size =
        QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+)").match(text);
    ASSERT_TRUE(size.hasMatch()) << text.toStdString();
    // 297 mm / 25.4 * 72 = 841.89 and 210 mm / 25.4 * 72 = 595.28; one point either way allows for
    // rounding by the PDF writer.
    EXPECT_NEAR(size.captured(1).toDouble(), 841.89, 1);  // A4 landscape in points
    EXPECT_NEAR(size.captured(2).toDouble(), 595.28, 1);
}

}  // namespace
