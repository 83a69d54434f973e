/*
 * Pins down the arithmetic and text form of Decimal: exact sums, four decimal places, and halves
 * rounded away from zero. Most expected values are built with d(), which parses text and so keeps
 * binary fractions out of the comparison.
 */
#include "sales/Decimal.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using sales::Decimal;

Decimal d(const char* text)
{
    Decimal value;
    EXPECT_TRUE(Decimal::parse(QString::fromLatin1(text), value)) << text;
    return value;
}

TEST(Decimal, SumsAndComparesExactly)
{
    EXPECT_EQ(Decimal::fromDouble(0.1) + Decimal::fromDouble(0.2), Decimal::fromDouble(0.3));
    EXPECT_LT(d("299.99"), Decimal(300));
    // As a double, 1.005 lies slightly below its written value and would round to 1.00; the
    // expected 1.01 needs the value settled to decimal places first.
    EXPECT_EQ(Decimal::fromDouble(1.005).rounded(2), d("1.01"));
    EXPECT_EQ(Decimal::fromDouble(-1.005).rounded(2), d("-1.01"));
    // 1.115 times 3 is 3.345, whose half rounds up to 3.35.
    EXPECT_EQ((Decimal::fromDouble(1.115).times(Decimal(3))).rounded(2), d("3.35"));
}

struct TextCase {
    const char* text;
    bool valid;
    const char* shown;
};

// GoogleTest finds this by argument lookup and shows the row's text in its messages instead of raw
// bytes.
void PrintTo(const TextCase& row, std::ostream* os)
{
    *os << '"' << row.text << '"';
}

class DecimalText : public ::testing::TestWithParam<TextCase> {};

TEST_P(DecimalText, ParsesAndShowsTheShortestForm)
{
    Decimal value;
    ASSERT_EQ(Decimal::parse(QString::fromLatin1(GetParam().text), value), GetParam().valid);
    if (GetParam().valid) {
        EXPECT_EQ(value.toString(), QString::fromLatin1(GetParam().shown));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, DecimalText,
                         ::testing::Values(TextCase{"18", true, "18"},
                                           TextCase{"-0.5", true, "-0.5"},
                                           TextCase{"299.990", true, "299.99"},
                                           TextCase{"0.00005", true, "0.0001"},
                                           TextCase{".5", true, "0.5"}, TextCase{"1e3", false, ""},
                                           TextCase{"12a", false, ""}, TextCase{"", false, ""},
                                           TextCase{"-", false, ""}));

TEST(Decimal, DividesAndRoundsHalfAwayFromZero)
{
    EXPECT_EQ(Decimal(88).dividedBy(Decimal(10)), d("8.8"));
    // 2.5 loses its fraction here and is not rounded to 3.
    EXPECT_EQ(Decimal(250).dividedBy(Decimal(100)).wholePart(), 2);
    EXPECT_EQ(Decimal(1).dividedBy(Decimal(3)), d("0.3333"));
    EXPECT_EQ(Decimal(-2).dividedBy(Decimal(3)), d("-0.6667"));
    // Dividing by zero gives zero, with no exception.
    EXPECT_EQ(Decimal(5).dividedBy(Decimal()), Decimal());
    EXPECT_EQ(d("8.5").rounded(0), Decimal(9));
    EXPECT_EQ(d("-8.5").rounded(0), Decimal(-9));
}

}  // namespace
