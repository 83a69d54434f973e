/*
 * Runs two in-memory datasets through the Excel export and the report layout and checks the cells
 * and texts that come out. The fixture builds one head record and two line records. The first test
 * exports the lines to a workbook and reads it back, while the second lays out a report template
 * over head and lines and then asks for table columns. The last test builds a table report from a
 * dataset of its own. Field kind, scale, tag and display format decide how a value looks in both
 * outputs.
 */
#include "platform/data/Dataset.h"
#include "platform/files/DatasetExport.h"
#include "platform/files/XlsxReader.h"
#include "platform/print/DatasetReportData.h"
#include "platform/print/ReportLayout.h"
#include "platform/print/TableReport.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>

namespace {

using data::FieldKind;
using files::XlsxCell;

// A document head and its lines in memory; the cost column is hidden.
class DatasetPrinting : public ::testing::Test {
protected:
    // appendRecord() takes its values in the order of the addField() calls, so a new field needs a
    // value at the same position in each record below. Both datasets end on their first record,
    // which gives the tests a known starting row.
    void SetUp() override
    {
        head.addField("ID", FieldKind::Text, 20);
        head.addField("RQ", FieldKind::DateTime);
        head.addField("BZ", FieldKind::Text, 50);
        head.createDataset();
        head.appendRecord({"XS0001", QDateTime(QDate(2026, 3, 5), QTime(9, 0)), QVariant()});
        head.first();

        lines.addField("SPBM", FieldKind::Text, 20).setDisplayLabel("商品编码");
        lines.addField("SL", FieldKind::Integer).setDisplayLabel("数量");
        lines.addField("JE", FieldKind::Float, 0, 2).setDisplayLabel("实洋");
        lines.addField("CB", FieldKind::Float, 0, 2).setVisible(false);
        lines.addField("RQ", FieldKind::DateTime).setDisplayLabel("日期");
        lines.addField("SJ", FieldKind::DateTime).setDisplayLabel("时间");
        // Both date columns of the first line hold the same moment. The tag alone makes this one
        // show its time, while RQ with its default tag shows the date.
        lines.field("SJ").setTag(1);
        lines.createDataset();
        const QDateTime when(QDate(2026, 3, 5), QTime(18, 0));
        lines.appendRecord({"0012", 3, 56.5, 40.0, when, when});
        // The empty quantity and date show what becomes of nulls: empty cells in the workbook,
        // nothing between the blanks in the report.
        lines.appendRecord({"0013", QVariant(), 7.0, 5.0, QVariant(), when});
        lines.first();
    }

    data::Dataset head;
    data::Dataset lines;
};

TEST_F(DatasetPrinting, ExportsTheVisibleFieldsTyped)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("lines.xlsx");
    // The cursor is put on the second record so that an export which walks the rows and fails to
    // return to the starting one is noticed below.
    lines.moveTo(1);
    files::exportDataset(lines, file, "销售明细", "宋体", 14);
    EXPECT_FALSE(lines.controlsDisabled());
    EXPECT_EQ(lines.currentRow(), 1);

    // Sheet rows and columns count from 0: row 0 is the merged title, row 1 the captions, and
    // records start at row 2.
    const files::XlsxSheet sheet = files::XlsxSheet::read(file);
    EXPECT_EQ(sheet.columnCount(), 5);  // the hidden cost is not exported
    EXPECT_EQ(sheet.mergedRanges(), QStringList{"A1:E1"});
    QStringList captions;
    for (int c = 0; c < 5; ++c)
        captions << sheet.cell(1, c).text;
    EXPECT_EQ(captions, (QStringList{"商品编码", "数量", "实洋", "日期", "时间"}));
    EXPECT_EQ(sheet.cell(2, 0).text, "0012");
    EXPECT_EQ(sheet.cell(2, 0).numberFormat, "@");
    EXPECT_EQ(sheet.cell(2, 1).number, 3);
    EXPECT_EQ(sheet.cell(2, 2).number, 56.5);
    EXPECT_EQ(sheet.cell(2, 3).numberFormat, "yyyy-mm-dd");  // tag 0: the date only
    EXPECT_EQ(sheet.cell(2, 4).numberFormat, "yyyy-mm-dd hh:mm:ss");
    EXPECT_EQ(sheet.cell(3, 1).type, XlsxCell::Type::Empty);
    EXPECT_EQ(sheet.cell(3, 3).type, XlsxCell::Type::Empty);
}

TEST_F(DatasetPrinting, ReportReadsHeadLinesAndVariables)
{
    print::DatasetReportData data(&head, &lines);
    data.setVariableLookup([](const QString& name, int line) -> QVariant {
        if (name == "DX")
            return "陆拾叁元伍角";
        if (name == "SPBM" && line == 1)
            return "赠品";  // variables come before fields
        return {};
    });
    const print::ReportDefinition definition = print::ReportDefinition::parse(
        R"(<storekeep-report><page width="100" height="100"/>
        <band kind="title" height="5"><text width="80" height="5">[ID] [RQ] [BZ]|[DX]</text></band>
        <band kind="masterData" height="5"><text width="80" height="5">[SPBM] [SL] [JE:2]</text></band>
        <band kind="summary" height="5"><text width="80" height="5">[SUM(JE)]</text></band>
        </storekeep-report>)",
        "doc.frf");
    // The second line has no quantity, so two blanks stand between its name and 7.00. [JE:2]
    // forces two decimals, 56.5 becoming 56.50, but the sum has no such suffix and prints 56.5 +
    // 7.0 as 63.5.
    const print::LaidOutDocument document = print::layoutReport(definition, data);
    ASSERT_EQ(document.pages.size(), 1u);
    QStringList texts;
    for (const print::PageItem& item : document.pages[0].items)
        texts << item.text;
    // A date-time prints as its date unless the text asks for more.
    EXPECT_EQ(texts, (QStringList{"XS0001 2026-03-05 |陆拾叁元伍角", "0012 3 56.50", "赠品  7.00",
                                  "63.5"}));

    // Five columns come back for six fields, since the hidden CB is skipped; the indexes below
    // therefore count visible fields.
    const std::vector<print::TableColumn> columns = print::tableColumnsOf(lines);
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(columns[0].caption, "商品编码");
    EXPECT_EQ(columns[0].align, print::HorizontalAlign::Left);
    EXPECT_EQ(columns[1].align, print::HorizontalAlign::Right);
    // An integer column has no fixed number of decimals, which is told as -1.
    EXPECT_EQ(columns[1].decimals, -1);
    EXPECT_EQ(columns[2].decimals, 2);
    EXPECT_EQ(columns[3].field, "RQ");
    EXPECT_EQ(columns[3].dateFormat, "yyyy-mm-dd");
    EXPECT_EQ(columns[4].dateFormat, "yyyy-mm-dd hh:nn:ss");  // tagged as the Excel export

    // A display format set on the field reaches the column as it stands. It arrives in
    // numberFormat for a number and in dateFormat for a date, where it replaces the default
    // yyyy-mm-dd.
    lines.field("JE").setDisplayFormat("#,##0.00");
    lines.field("RQ").setDisplayFormat("yyyy/mm/dd");
    const std::vector<print::TableColumn> formatted = print::tableColumnsOf(lines);
    EXPECT_EQ(formatted[2].numberFormat, "#,##0.00");
    EXPECT_EQ(formatted[3].dateFormat, "yyyy/mm/dd");
}

// A number column whose scale the engine does not report (a sum, a subquery, "real") prints
// its value, never one rounded to whole units.
TEST(DatasetTablePrint, NumbersOfNoKnownScalePrintWhole)
{
    data::Dataset totals;
    totals.addField("MC", FieldKind::Text, 20).setDisplayLabel("名称");
    // No scale is given here, unlike the next field with its two decimals. That difference is what
    // the test is about: 1234.56 must stay whole, while 12.346 becomes 12.35.
    totals.addField("HJ", FieldKind::Float).setDisplayLabel("合计");
    totals.addField("JE", FieldKind::Float, 0, 2).setDisplayLabel("金额");
    totals.createDataset();
    totals.appendRecord({"红楼梦", 1234.56, 0.5});
    totals.appendRecord({"新华字典", -0.4, 12.346});

    print::TablePrint table;
    table.columns = print::tableColumnsOf(totals);
    // A table needs no head record, so the head dataset is null.
    const print::DatasetReportData data(nullptr, &totals);
    const print::TableReport report = print::buildTableReport(table, data);
    const print::LaidOutDocument document = print::layoutReport(report.definition, *report.data);
    ASSERT_EQ(document.pages.size(), 1u);
    QStringList texts;
    for (const print::PageItem& item : document.pages[0].items)
        texts << item.text;
    // Joining with bars lets a whole cell be matched: "|-0.4|" is not found if the cell printed as
    // "-0" or "-0.40". Each row's cells must also follow one another directly in the page's items.
    const QString printed = texts.join('|');
    for (const char* cells : {"|红楼梦|1234.56|0.50|", "|新华字典|-0.4|12.35|"})
        EXPECT_TRUE(printed.contains(cells)) << cells << " in " << printed.toStdString();
}

}  // namespace
