#include "datamodule/NumericEntry.h"

#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

namespace {

class TestField : public dm::EntryField {
public:
    explicit TestField(int scale) : m_scale(scale) {}

    int scale() const override { return m_scale; }
    QString displayLabel() const override { return QStringLiteral("单价"); }
    void store(const QVariant& value) override
    {
        // The parameter hides the member of the same name, hence this->. Counting the calls also
        // reveals a second store of the same value.
        this->value = value;
        ++stores;
    }

    // Starts at a value that no case stores, so a refused entry can be told from an accepted empty
    // one, which stores a null variant.
    QVariant value = 7.0;
    int stores = 0;

private:
    int m_scale;
};

struct DecimalCase {
    int scale;
    const char* text;
    const char* caption;
    const char* message;  // nullptr: stored
    QVariant stored;
};

class DecimalEntryTest : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalEntryTest, StoresValidTextAndRefusesTheRestWithItsMessage)
{
    const DecimalCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const QString caption = QString::fromUtf8(c.caption);
    TestField field(c.scale);
    {
        // Lives just for this block; the second half expects the same message again and announces
        // it to a prompter of its own.
        test::ScriptedUi ui;
        if (c.message)
            ui.prompter().expectMessage(QString::fromUtf8(c.message), ui::Ok,
                                        QStringLiteral("提示"));
        // True means stored. IsBadDecimalText below answers the other way round, with true for
        // refused text.
        EXPECT_EQ(dm::SetDecimalField(field, text, caption), c.message == nullptr);
    }
    if (c.message) {
        EXPECT_EQ(field.stores, 0);
        EXPECT_EQ(field.value, QVariant(7.0));
    } else {
        EXPECT_EQ(field.stores, 1);
        EXPECT_EQ(field.value, c.stored);
    }

    // The check alone gives the same message and never stores.
    TestField checked(c.scale);
    test::ScriptedUi ui;
    if (c.message)
        ui.prompter().expectMessage(QString::fromUtf8(c.message), ui::Ok, QStringLiteral("提示"));
    EXPECT_EQ(dm::IsBadDecimalText(checked, text, caption), c.message != nullptr);
    EXPECT_EQ(checked.stores, 0);
}

// With scale 2, -1E10 is measured as -10000000000, 12 characters where 10 fit, and 1e-5 as
// 0.00001, five decimals where two fit. 1.5e2 is 150 and has no decimals left. Empty text and
// blanks alone are accepted and store a null value.
INSTANTIATE_TEST_SUITE_P(
    Texts, DecimalEntryTest,
    ::testing::Values(
        DecimalCase{2, "", "定价", nullptr, QVariant()},
        DecimalCase{2, "12.50", "定价", nullptr, 12.5},
        DecimalCase{2, "1e3", "定价", nullptr, 1000.0},
        // Blanks around a pasted number are not counted as its digits.
        DecimalCase{2, " 12.50\t", "定价", nullptr, 12.5},
        DecimalCase{2, " -123456789.5", "定价", nullptr, -123456789.5},
        DecimalCase{2, "  ", "定价", nullptr, QVariant()},
        // A number written with an exponent is measured by its digits written out.
        DecimalCase{2, "1e308", "收款", "对于[收款]的值[1e308],其整数部分超出允许范围！", {}},
        DecimalCase{2, "-1E10", "收款", "对于[收款]的值[-1E10],其整数部分超出允许范围！", {}},
        DecimalCase{2, "1e-5", "定价", "对于[定价]的值[1e-5],其小数部分超出允许范围！", {}},
        DecimalCase{2, "1.5e2", "定价", nullptr, 150.0},
        // Ten integer characters, the sign included, fit 12 - 2.
        DecimalCase{2, "-123456789.5", "定价", nullptr, -123456789.5},
        DecimalCase{0, "123456789012", "数量", nullptr, 123456789012.0},
        DecimalCase{2, "12.345", "定价", "对于[定价]的值[12.345],其小数部分超出允许范围！", {}},
        DecimalCase{0, "12.5", "数量", "对于[数量]的值[12.5],其小数部分超出允许范围！", {}},
        DecimalCase{
            2, "12345678901", "定价", "对于[定价]的值[12345678901],其整数部分超出允许范围！", {}},
        DecimalCase{
            2, "-1234567890", "定价", "对于[定价]的值[-1234567890],其整数部分超出允许范围！", {}},
        // Both parts too long: the decimal part is named.
        DecimalCase{2,
                    "12345678901.123",
                    "定价",
                    "对于[定价]的值[12345678901.123],其小数部分超出允许范围！",
                    {}},
        DecimalCase{2, "12a", "定价", "[定价]的值[12a]不是合法的数字！", {}},
        DecimalCase{2, "inf", "定价", "[定价]的值[inf]不是合法的数字！", {}},
        // Without a caption the field's label is named.
        DecimalCase{2, "1,5", "", "[单价]的值[1,5]不是合法的数字！", {}}));

TEST(SetIntegerField, StoresIntegersAndRefusesOthers)
{
    // Digits beyond the range get a different message from text that is no integer at all.
    // 2147483647 is the largest value stored; -2147483648 is refused as out of range although a
    // 32-bit int can hold it.
    struct Case {
        const char* text;
        const char* message;
        QVariant stored;
    };
    const Case cases[] = {
        {"", nullptr, QVariant()},
        {"-42", nullptr, -42},
        {"2147483647", nullptr, 2147483647},
        {"12a", "[数量]的值[12a]不是合法的整数！", {}},
        {"1.5", "[数量]的值[1.5]不是合法的整数！", {}},
        {"12345678901", "[数量]的值[12345678901]超出允许范围！", {}},
        {"2147483648", "[数量]的值[2147483648]超出允许范围！", {}},
        {"-2147483648", "[数量]的值[-2147483648]超出允许范围！", {}},
    };
    for (const Case& c : cases) {
        TestField field(0);
        test::ScriptedUi ui;
        if (c.message)
            ui.prompter().expectMessage(QString::fromUtf8(c.message), ui::Ok,
                                        QStringLiteral("提示"));
        EXPECT_EQ(dm::SetIntegerField(field, QString::fromUtf8(c.text), QStringLiteral("数量")),
                  c.message == nullptr)
            << c.text;
        EXPECT_EQ(field.value, c.message ? QVariant(7.0) : c.stored) << c.text;
    }
}

TEST(NumericText, TellsNumbersPricesAndQuantitiesApart)
{
    // 123456789.12 still counts as decimal input, but with one more digit 1234567890.12 is merely
    // numeric, and 125 has no decimal point to make it one. After a plus sign twelve digits are
    // accepted and thirteen are not; +2.5 is both kinds at once. A result of 0 from StrToIntOrZero
    // does not tell a failed conversion from a real zero.
    struct Case {
        const char* text;
        bool numeric;
        bool decimalInput;
        bool plusInput;
        int integer;
    };
    const Case cases[] = {
        {"", false, false, false, 0},
        {"125", true, false, false, 125},
        {"12.5", true, true, false, 0},
        {" 12.5 ", true, true, false, 0},
        {"123456789.12", true, true, false, 0},
        {"1234567890.12", true, false, false, 0},
        {"12.5a", false, false, false, 0},
        {"6901234567892", true, false, false, 0},  // a barcode beyond 32 bits
        {"+3", true, false, true, 3},
        {"+2.5", true, true, true, 0},
        {"+123456789012", true, false, true, 0},
        {"+1234567890123", true, false, false, 0},
        {"+", false, false, false, 0},
        {"-7", true, false, false, -7},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(dm::IsNumeric(text), c.numeric) << c.text;
        EXPECT_EQ(dm::IsDecimalInput(text), c.decimalInput) << c.text;
        EXPECT_EQ(dm::IsPlusInput(text), c.plusInput) << c.text;
        EXPECT_EQ(dm::StrToIntOrZero(text), c.integer) << c.text;
    }
}

TEST(FormatNumber, FormatsNonZeroValuesOrForcedZeros)
{
    // Zero gives an empty text unless it is forced. The 10 adds no padding: the forced zero comes
    // back as 0.00 without leading blanks.
    EXPECT_EQ(dm::FormatNumber(10, 2, false, 0.0), QString());
    EXPECT_EQ(dm::FormatNumber(10, 2, true, 0.0), QStringLiteral("0.00"));
    // The double nearest to 1.005 lies slightly below it, so rounding the binary value would give
    // 1.00; 1.01 needs rounding by the decimal digits. Halves go away from zero, as -2.5 to -3
    // shows.
    EXPECT_EQ(dm::FormatNumber(10, 2, false, 1.005), QStringLiteral("1.01"));
    EXPECT_EQ(dm::FormatNumber(8, 0, false, -2.5), QStringLiteral("-3"));
    EXPECT_EQ(dm::FormatNumber(0, 3, false, 1234.5678), QStringLiteral("1234.568"));
    // The value is not zero, so it is formatted without being forced, and the minus sign goes when
    // rounding leaves nothing but zeros.
    EXPECT_EQ(dm::FormatNumber(10, 2, false, -0.001), QStringLiteral("0.00"));
}

}  // namespace
