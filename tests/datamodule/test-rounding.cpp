#include "datamodule/Rounding.h"

#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct RoundCase {
    double value;
    int decimals;
    double expected;
};

class RoundingTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundingTest, RoundsHalfAwayFromZeroOnTheDecimalValue)
{
    const RoundCase& c = GetParam();
    const double rounded = dm::roundHalfAwayFromZero(c.value, c.decimals);
    // Exactly the double nearest to the decimal result, not merely close to it.
    EXPECT_EQ(rounded, c.expected) << c.value << " to " << c.decimals;
    EXPECT_EQ(std::signbit(rounded), std::signbit(c.expected)) << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Values, RoundingTest,
    ::testing::Values(
        // Decimal halves whose binary value lies just below the half.
        RoundCase{1.005, 2, 1.01}, RoundCase{-1.005, 2, -1.01}, RoundCase{2.675, 2, 2.68},
        RoundCase{1.255, 2, 1.26}, RoundCase{4.35, 1, 4.4}, RoundCase{8.0345, 3, 8.035},
        RoundCase{0.125, 2, 0.13}, RoundCase{-0.125, 2, -0.13},
        // Just below a half stays down.
        RoundCase{1.0049999, 2, 1.0}, RoundCase{0.4999999, 0, 0.0},
        // Whole numbers.
        RoundCase{1.5, 0, 2.0}, RoundCase{-1.5, 0, -2.0}, RoundCase{2.5, 0, 3.0},
        RoundCase{12345.4, 0, 12345.0},
        // Carries through nines.
        RoundCase{9.995, 2, 10.0}, RoundCase{-99.9996, 3, -100.0}, RoundCase{0.0005, 3, 0.001},
        // Binary noise of a sum vanishes.
        RoundCase{0.1 + 0.2, 2, 0.3}, RoundCase{1.1 * 3, 4, 3.3}, RoundCase{3 * 1.115, 2, 3.35},
        RoundCase{9 * 1.005, 2, 9.05}, RoundCase{1.23456789, 4, 1.2346},
        RoundCase{123456.785, 2, 123456.79}, RoundCase{98765432.105, 2, 98765432.11},
        // Nothing to round, or too small to reach the last place.
        RoundCase{1e20, 2, 1e20},
        RoundCase{-std::numeric_limits<double>::max(), 4, -std::numeric_limits<double>::max()},
        RoundCase{0.25, 4, 0.25}, RoundCase{1e-7, 2, 0.0}, RoundCase{0.00049, 3, 0.0},
        // Zero is always +0, also when a negative value rounds to it.
        RoundCase{0.0, 2, 0.0}, RoundCase{-0.0, 2, 0.0}, RoundCase{-0.004, 2, 0.0},
        RoundCase{-0.4, 0, 0.0},
        // Negative decimals count as none; more than a double holds round nothing.
        RoundCase{2.5, -1, 3.0}, RoundCase{2.5, std::numeric_limits<int>::min(), 3.0},
        RoundCase{12.345, 1000, 12.345},
        RoundCase{12.345, std::numeric_limits<int>::max(), 12.345}));

struct RangeCase {
    double value;
    const char* text;  // range text of the rounded value
    bool outOfRange;
};

class RangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeTest, LimitsWholeNumbersToTenAndDecimalsToTwelveCharacters)
{
    const RangeCase& c = GetParam();
    EXPECT_EQ(dm::rangeText(c.value), QString::fromLatin1(c.text));
    EXPECT_EQ(dm::isOutOfRange(c.value), c.outOfRange) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Values, RangeTest,
    ::testing::Values(RangeCase{1234567890, "1234567890", false},
                      RangeCase{12345678901, "12345678901", true},
                      RangeCase{-1234567890, "-1234567890", true},
                      RangeCase{123456789.12, "123456789.12", false},
                      RangeCase{1234567890.12, "1234567890.12", true},
                      RangeCase{-12345678.12, "-12345678.12", false},
                      RangeCase{-123456789.12, "-123456789.12", true},
                      RangeCase{0.0001, "0.0001", false}, RangeCase{-0.0, "0", false},
                      // Never in exponent form, so huge values cannot slip through.
                      RangeCase{1e20, "100000000000000000000", true},
                      RangeCase{1e15, "1000000000000000", true},
                      // At most 15 significant digits.
                      RangeCase{0.1 + 0.2, "0.3", false},
                      RangeCase{1234567.1234567891, "1234567.12345679", true}));

TEST(RoundMoney, RefusesOutOfRangeResultsWithTheRoundedText)
{
    test::ScriptedUi ui;
    ui.prompter().expectMessage(QStringLiteral("[实洋]的值[12345678901]超出允许范围！"), ui::Ok,
                                QStringLiteral("提示"));
    EXPECT_EQ(dm::RoundMoney(QStringLiteral("实洋"), 12345678901.0), 0.0);

    // Rounding itself can carry a value past the limit: the message names the rounded value.
    ui.prompter().expectMessage(QStringLiteral("[码洋]的值[1234567890.12]超出允许范围！"), ui::Ok,
                                QStringLiteral("提示"));
    EXPECT_EQ(dm::RoundMoney(QStringLiteral("码洋"), 1234567890.115), 0.0);
    ui.verify();

    EXPECT_EQ(dm::RoundMoney(QStringLiteral("实洋"), 999999999.994), 999999999.99);
    EXPECT_EQ(dm::RoundMoney(QStringLiteral("实洋"), -1.005), -1.01);
}

TEST(RoundToDigits, ShowsTheRangeMessageOnlyWithACaption)
{
    test::ScriptedUi ui;
    // 9999999999.5 rounds to 11 digits at 0 decimals.
    ui.prompter().expectMessage(QStringLiteral("[数量]的值[10000000000]超出允许范围！"), ui::Ok,
                                QStringLiteral("提示"));
    EXPECT_EQ(dm::RoundToDigits(0, QStringLiteral("数量"), 9999999999.5), 0.0);
    ui.verify();

    EXPECT_EQ(dm::RoundToDigits(2, QString(), 12345678901.0), 0.0);
    EXPECT_EQ(dm::RoundToDigits(0, QString(), 9999999999.4), 9999999999.0);
    EXPECT_EQ(dm::RoundToDigits(4, QString(), 2.00005), 2.0001);
    EXPECT_EQ(dm::RoundToDigits(2, QString(), std::numeric_limits<double>::quiet_NaN()), 0.0);
}

}  // namespace
