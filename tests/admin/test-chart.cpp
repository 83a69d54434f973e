/*
 * Checks which fields of a report can be charted and what the chart window draws from them. The
 * window works on the caller's own dataset: it filters the rows while open and gives them all back
 * on closing. The tests pick a field and a type in the lists, call drawChart and compare the title
 * and the marks.
 */
#include "admin/ChartData.h"
#include "admin/TFormChart.h"
#include "platform/data/Dataset.h"

#include <gtest/gtest.h>

#include <QListWidget>

namespace {

using admin::ChartType;

// A purchase report's rows: two goods and the totals row.
std::unique_ptr<data::Dataset> reportRows()
{
    // The totals row has an empty BM, which is how the window test filters it out, and its sums
    // would distort the shares if it stayed. CS is an integer field and so is not offered for
    // charting.
    auto rows = std::make_unique<data::Dataset>();
    rows->addField("BM", data::FieldKind::Text, 20);
    rows->addField("MC", data::FieldKind::Text, 40);
    rows->addField("SL", data::FieldKind::Float, 0, 2).setDisplayLabel("数量|合计");
    rows->addField("XSCB", data::FieldKind::Float, 0, 2).setDisplayLabel("成本");
    rows->addField("XSML", data::FieldKind::Float, 0, 2).setDisplayLabel("毛利");
    rows->addField("JE", data::FieldKind::Float, 0, 2).setDisplayLabel("金额");
    rows->addField("CS", data::FieldKind::Integer);
    rows->createDataset();
    rows->appendRecord({"0001", "论语", 3.0, 30.0, 6.0, 36.0, 1});
    rows->appendRecord({"0002", "孟子", 1.0, 10.0, 2.0, 12.0, 1});
    rows->appendRecord({"", "合计", 4.0, 40.0, 8.0, 48.0, 2});
    return rows;
}

TEST(ChartData, OffersFloatFieldsWithoutBarsAndHidesCosts)
{
    const auto rows = reportRows();
    const admin::ChartFields all = admin::OfferedChartFields(*rows, "je", false);
    EXPECT_EQ(all.names, (QStringList{"SL", "XSCB", "XSML", "JE"}));
    EXPECT_EQ(all.captions, (QStringList{"数量合计", "成本", "毛利", "金额"}));
    // The field is found whatever its case: "je" selects JE, at index 3 of the names.
    EXPECT_EQ(all.selected, 3);
    const admin::ChartFields hidden = admin::OfferedChartFields(*rows, "XSCB", true);
    EXPECT_EQ(hidden.names, (QStringList{"SL", "JE"}));
    EXPECT_EQ(hidden.selected, 0);  // the preselected field is not offered

    data::Dataset texts;
    texts.addField("BM", data::FieldKind::Text, 20);
    texts.createDataset();
    EXPECT_EQ(admin::OfferedChartFields(texts, "BM", false).selected, -1);
    EXPECT_EQ(admin::ChartTitle("采购报表", ChartType::Bar), "采购报表柱状图");
}

// The filter drops the totals row while the chart is open and is switched off on close; the
// pie shows labels with percentages and no axes.
TEST(ChartWindow, DrawsTheChosenFieldAndGivesTheRowsBack)
{
    const auto rows = reportRows();
    admin::TFormChart chart(nullptr, rows.get(), "BM<>''", "SL", "MC", "采购报表");
    EXPECT_EQ(chart.windowTitle(), "采购报表分析");
    EXPECT_EQ(rows->recordCount(), 2);
    EXPECT_EQ(chart.view()->title(), "采购报表柱状图");
    EXPECT_EQ(chart.view()->markTexts(), (QStringList{"3", "1"}));
    EXPECT_TRUE(chart.view()->showsAxes());

    chart.typeList()->setCurrentRow(1);
    chart.drawChart();
    EXPECT_EQ(chart.view()->type(), ChartType::Pie);
    // The shares are taken from the filtered rows: 3 / (3 + 1) is 75 %, 1 / 4 is 25 %. With the
    // totals row they would be 37.5 % and 12.5 %.
    EXPECT_EQ(chart.view()->markTexts(), (QStringList{"论语 75.0%", "孟子 25.0%"}));
    EXPECT_FALSE(chart.view()->showsAxes());
    EXPECT_FALSE(chart.view()->grab().isNull());

    // Row 3 is JE only because the cost fields are listed here. A new choice in the lists is drawn
    // by drawChart.
    chart.fieldList()->setCurrentRow(3);
    chart.typeList()->setCurrentRow(2);
    chart.drawChart();
    EXPECT_EQ(chart.view()->title(), "采购报表曲线图");
    EXPECT_EQ(chart.view()->markTexts(), (QStringList{"36", "12"}));
    EXPECT_FALSE(chart.view()->grab().isNull());

    chart.reject();
    EXPECT_EQ(rows->recordCount(), 3);
}

// Sums of decimals are marked as they add up in decimals, without a double's binary rest.
TEST(ChartWindow, MarksShowSumsOfDecimalsAsTyped)
{
    data::Dataset rows;
    rows.addField("MC", data::FieldKind::Text, 20);
    rows.addField("JE", data::FieldKind::Float, 0, 2);
    rows.createDataset();
    // As doubles these two are slightly more than 0.3 and 3.3. The next rows check that negative
    // zero loses its sign and that a large value is written out without an exponent.
    rows.appendRecord({"论语", 0.1 + 0.2});
    rows.appendRecord({"孟子", 1.1 * 3});
    rows.appendRecord({"大学", -0.0});
    rows.appendRecord({"中庸", 1234567.5});
    admin::TFormChart chart(nullptr, &rows, {}, "JE", "MC", "销售报表");
    EXPECT_EQ(chart.view()->markTexts(), (QStringList{"0.3", "3.3", "0", "1234567.5"}));
    EXPECT_FALSE(chart.view()->grab().isNull());
}

TEST(ChartWindow, NoNumericFieldDrawsNothing)
{
    data::Dataset texts;
    texts.addField("MC", data::FieldKind::Text, 20);
    texts.createDataset();
    texts.appendRecord({"论语"});
    // With no field to offer, the window must still open and simply hold no points.
    admin::TFormChart chart(nullptr, &texts, {}, {}, "MC", "报表");
    EXPECT_EQ(chart.fieldList()->count(), 0);
    EXPECT_TRUE(chart.view()->points().isEmpty());
}

}  // namespace
