/*
 * Checks how a preset's Chinese label and a work date become a date range with both ends included.
 * A parameterized suite passes each label and date to dm::ApplyPeriod and compares both ends; two
 * plain tests cover labels that give no range and the list of presets itself. Presets still
 * running, such as 本周 or 今年, end on the work date and not at the end of their period.
 */
#include "datamodule/Periods.h"

#include <gtest/gtest.h>

namespace {

struct PeriodCase {
    const char* preset;
    QDate workDate;
    QDate from;
    QDate to;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PeriodCase; without it a failed case would print as raw bytes.
void PrintTo(const PeriodCase& c, std::ostream* os)
{
    *os << c.preset << " on " << c.workDate.toString(Qt::ISODate).toStdString();
}

class PeriodTest : public ::testing::TestWithParam<PeriodCase> {};

// 近七天 goes back seven days and so spans eight dates, 2024-02-25 to 2024-03-03; 近一个月 goes back 30
// days, from 2024-03-13 to 2024-02-12.
TEST_P(PeriodTest, GivesTheRangeOfThePreset)
{
    const PeriodCase& c = GetParam();
    const auto range = dm::ApplyPeriod(QString::fromUtf8(c.preset), c.workDate);
    // Ends the test on an empty optional, which the next lines would dereference.
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->from, c.from);
    EXPECT_EQ(range->to, c.to);
}

// 2024-03-13 is a Wednesday; 2024-03-17 a Sunday.
INSTANTIATE_TEST_SUITE_P(
    Presets, PeriodTest,
    ::testing::Values(PeriodCase{"今天", {2024, 3, 13}, {2024, 3, 13}, {2024, 3, 13}},
                      PeriodCase{"昨天", {2024, 3, 1}, {2024, 2, 29}, {2024, 2, 29}},
                      PeriodCase{"前天", {2024, 1, 1}, {2023, 12, 30}, {2023, 12, 30}},
                      PeriodCase{"本周", {2024, 3, 13}, {2024, 3, 11}, {2024, 3, 13}},
                      PeriodCase{"本周", {2024, 3, 17}, {2024, 3, 11}, {2024, 3, 17}},
                      PeriodCase{"本周", {2024, 3, 11}, {2024, 3, 11}, {2024, 3, 11}},
                      PeriodCase{"上周", {2024, 3, 17}, {2024, 3, 4}, {2024, 3, 10}},
                      PeriodCase{"本月", {2024, 3, 13}, {2024, 3, 1}, {2024, 3, 13}},
                      PeriodCase{"上月", {2024, 1, 15}, {2023, 12, 1}, {2023, 12, 31}},
                      PeriodCase{"上月", {2024, 3, 31}, {2024, 2, 1}, {2024, 2, 29}},
                      PeriodCase{"上旬", {2024, 3, 25}, {2024, 3, 1}, {2024, 3, 10}},
                      PeriodCase{"中旬", {2024, 3, 2}, {2024, 3, 11}, {2024, 3, 20}},
                      PeriodCase{"下旬", {2024, 2, 5}, {2024, 2, 21}, {2024, 2, 29}},
                      PeriodCase{"下旬", {2023, 2, 5}, {2023, 2, 21}, {2023, 2, 28}},
                      PeriodCase{"近七天", {2024, 3, 3}, {2024, 2, 25}, {2024, 3, 3}},
                      PeriodCase{"近一个月", {2024, 3, 13}, {2024, 2, 12}, {2024, 3, 13}},
                      PeriodCase{"今年", {2024, 3, 13}, {2024, 1, 1}, {2024, 3, 13}},
                      PeriodCase{"去年", {2024, 3, 13}, {2023, 1, 1}, {2023, 12, 31}}));

TEST(Periods, NeutralAndUnknownPresetsChangeNothing)
{
    EXPECT_FALSE(dm::ApplyPeriod(QStringLiteral("时段选择"), {2024, 3, 13}));
    EXPECT_FALSE(dm::ApplyPeriod(QStringLiteral("明天"), {2024, 3, 13}));
    EXPECT_FALSE(dm::ApplyPeriod(QString(), {2024, 3, 13}));
}

TEST(Periods, EveryListedPresetButTheFirstGivesARange)
{
    const QStringList presets = dm::PeriodPresetTexts();
    ASSERT_EQ(presets.size(), 15);
    EXPECT_EQ(presets.first(), QStringLiteral("时段选择"));
    // Skips index 0, the neutral label that gives no range, which leaves 14 presets to try.
    for (qsizetype i = 1; i < presets.size(); ++i)
        EXPECT_TRUE(dm::ApplyPeriod(presets.at(i), {2024, 3, 13})) << presets.at(i).toStdString();
}

}  // namespace
