/*
 * Checks the writing of money amounts in Chinese capital numerals, with a table of amounts and
 * their expected texts and a separate test of the range limit.
 */
#include "datamodule/CapitalAmount.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct AmountCase {
    double amount;
    const char* text;
};

class CapitalAmountTest : public ::testing::TestWithParam<AmountCase> {};

TEST_P(CapitalAmountTest, WritesTheAmountInCapitals)
{
    EXPECT_EQ(dm::FormatCapitalAmount(GetParam().amount), QString::fromUtf8(GetParam().text))
        << GetParam().amount;
}

// A run of zero digits inside the number gives a single 零, as in 1005. The closing 整 appears only
// without cents: 12.5 ends in 伍角. An amount that rounds to zero, such as -0.004, loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Amounts, CapitalAmountTest,
    ::testing::Values(AmountCase{1005, "壹仟零伍元整"}, AmountCase{12.5, "壹拾贰元伍角"},
                      AmountCase{12.05, "壹拾贰元零伍分"}, AmountCase{0.5, "伍角"},
                      AmountCase{100000, "壹拾万整"}, AmountCase{-3, "负叁元整"},
                      AmountCase{0.05, "零伍分"}, AmountCase{10000, "壹万整"},
                      AmountCase{0, "零元整"}, AmountCase{12.34, "壹拾贰元叁角肆分"},
                      AmountCase{100010, "壹拾万零壹拾元整"},
                      AmountCase{10203.4, "壹万零贰佰零叁元肆角"},
                      AmountCase{100000000, "壹亿元整"},
                      AmountCase{2147483647, "贰拾壹亿肆仟柒佰肆拾捌万叁仟陆佰肆拾柒元整"},
                      // Rounded to cents on the decimal value first.
                      AmountCase{1.005, "壹元零壹分"}, AmountCase{0.995, "壹元整"},
                      AmountCase{9.999, "壹拾元整"}, AmountCase{-0.004, "零元整"}));

TEST(CapitalAmount, RefusesAmountsBeyondTheIntegerRange)
{
    EXPECT_THROW(dm::FormatCapitalAmount(2147483648.0), std::out_of_range);
    // The whole part still fits, but rounding to cents gives 2147483648.00, so the limit holds for
    // the rounded amount.
    EXPECT_THROW(dm::FormatCapitalAmount(2147483647.995), std::out_of_range);
    EXPECT_THROW(dm::FormatCapitalAmount(-1e12), std::out_of_range);
    EXPECT_NO_THROW(dm::FormatCapitalAmount(-2147483647.0));
}

}  // namespace
