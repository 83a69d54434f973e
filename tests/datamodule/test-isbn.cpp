#include "datamodule/Isbn.h"

#include <gtest/gtest.h>

namespace {

struct ConversionCase {
    const char* input;
    const char* output;  // "" when there is none
};

class Isbn10To13Test : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Isbn10To13Test, BuildsTheEan13)
{
    EXPECT_EQ(dm::ConvertIsbn10To13(QString::fromLatin1(GetParam().input)),
              QString::fromLatin1(GetParam().output))
        << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Isbn10To13Test,
    ::testing::Values(ConversionCase{"0-306-40615-2", "9780306406157"},
                      ConversionCase{"  7-5063-3052-0 ", "9787506330527"},
                      // The old check character, "X" too, is dropped.
                      ConversionCase{"734234785X", "9787342347857"},
                      // Weighted sum a multiple of 10: check digit 0.
                      ConversionCase{"7281796579", "9787281796570"},
                      // An ISBN-10 of the 978 group (Nigeria) is an ISBN-10 like any other.
                      ConversionCase{"978-123-456-3", "9789781234569"},
                      ConversionCase{"9780306405", "9789780306403"},
                      // Thirteen digits are no ISBN-10: the length decides the direction.
                      ConversionCase{"9787506330521", ""}, ConversionCase{"978-7-5063-3052-7", ""},
                      // Too short or long, or a non-digit among the first nine.
                      ConversionCase{"750633052", ""}, ConversionCase{"", ""},
                      ConversionCase{"75063305201", ""}, ConversionCase{"75063A3052", ""},
                      ConversionCase{"X506330520", ""}, ConversionCase{"750633052Y", ""}));

class Isbn13To10Test : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Isbn13To10Test, BuildsTheIsbn10)
{
    EXPECT_EQ(dm::ConvertIsbn13To10(QString::fromLatin1(GetParam().input)),
              QString::fromLatin1(GetParam().output))
        << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Isbn13To10Test,
    ::testing::Values(ConversionCase{"9780306406157", "0306406152"},
                      // Weighted sum a multiple of 11: "0"; remainder 1: "X".
                      ConversionCase{"9787506330527", "7506330520"},
                      ConversionCase{"9787342347857", "734234785X"},
                      ConversionCase{" 9787281796570\t", "7281796579"},
                      ConversionCase{"978-7-5063-3052-7", "7506330520"},
                      // Only 978 with a valid check digit has an ISBN-10: not 979, not the EAN-13
                      // of a pencil, not a mistyped barcode.
                      ConversionCase{"9791090636071", ""}, ConversionCase{"6901234567892", ""},
                      ConversionCase{"6907506330521", ""}, ConversionCase{"9787506330521", ""},
                      ConversionCase{"978750633052", ""}, ConversionCase{"97875063305270", ""},
                      ConversionCase{"978-750633052", ""}, ConversionCase{"978750633052X", ""}));

TEST(Ean13, CheckDigitAndValidity)
{
    EXPECT_EQ(dm::ean13CheckDigit(u"978030640615"), 7);
    EXPECT_EQ(dm::ean13CheckDigit(u"978728179657"), 0);
    EXPECT_EQ(dm::ean13CheckDigit(u"97803064061"), -1);
    EXPECT_EQ(dm::ean13CheckDigit(u"97803064061X"), -1);

    EXPECT_TRUE(dm::isValidEan13(u"9780306406157"));
    EXPECT_FALSE(dm::isValidEan13(u"9780306406158"));
    EXPECT_FALSE(dm::isValidEan13(u"978030640615X"));
    EXPECT_FALSE(dm::isValidEan13(u"978030640615"));
}

TEST(Isbn, ConversionsPairBothWays)
{
    for (const char* ean : {"9780306406157", "9787506330527", "9787342347857"}) {
        const QString barcode = QString::fromLatin1(ean);
        EXPECT_EQ(dm::ConvertIsbn10To13(dm::ConvertIsbn13To10(barcode)), barcode);
    }
}

}  // namespace
