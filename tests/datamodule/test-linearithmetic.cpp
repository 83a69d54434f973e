/*
 * Checks how the amounts of a document line follow from each other when one field changes. Each
 * test fills a LineRecord from a Values, calls RecalcLine or one of the two CalcLine functions,
 * and compares the whole line or the fields that matter. RecalcLine also takes a guard flag by
 * reference, which has to be true for it to work and must be true again afterwards, even after an
 * exception. BoundLine shows why: its writes call RecalcLine again.
 */
#include "datamodule/LineArithmetic.h"

#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

namespace {

// Distinct decimals for DJ, ZK and sales JE, so that a mix-up shows; purchase JE always uses 2.
const dm::LineDecimals decimals{3, 1, 0};

// A plain copy of a line's fields that can be written with named initialisers, compared and
// printed. Fields not named take these defaults, so a case that leaves out ZK means 100, both
// before and after.
struct Values {
    double SL = 0;
    double PRICE = 0;
    double ZK = 100;
    double DJ = 0;
    double JE = 0;
    double HJ = 0;
    bool ZP = false;
    double YDSL = 0;
    double WDSL = 0;

    // Doubles are compared exactly, so a result has to be rounded to the very number written in
    // the case.
    bool operator==(const Values&) const = default;
};

// Lets the test framework print both lines by field name when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Values& v)
{
    return out << "SL=" << v.SL << " PRICE=" << v.PRICE << " ZK=" << v.ZK << " DJ=" << v.DJ
               << " JE=" << v.JE << " HJ=" << v.HJ << " ZP=" << v.ZP << " YDSL=" << v.YDSL
               << " WDSL=" << v.WDSL;
}

// Sets all nine fields, so a reused line keeps nothing from before. It writes the members directly
// and not through setNumber, so it doesn't fire the handler of a BoundLine.
void assign(dm::LineRecord& line, const Values& v)
{
    line.SL = v.SL;
    line.PRICE = v.PRICE;
    line.ZK = v.ZK;
    line.DJ = v.DJ;
    line.JE = v.JE;
    line.HJ = v.HJ;
    line.ZP = v.ZP;
    line.YDSL = v.YDSL;
    line.WDSL = v.WDSL;
}

// The values are matched by position, so their order must stay that of the fields in Values.
Values valuesOf(const dm::LineRecord& line)
{
    return {line.SL, line.PRICE, line.ZK, line.DJ, line.JE, line.HJ, line.ZP, line.YDSL, line.WDSL};
}

struct RecalcCase {
    const char* name;
    // Decides what is derived: PRICE or ZK gives DJ; DJ gives ZK, or PRICE when that is 0; JE
    // gives DJ first and then ZK or PRICE.
    const char* changed;
    // A purchase rounds JE to two decimals, 3 x 1.115 = 3.345 to 3.35, where the sales cases here
    // round to whole numbers. It also keeps the amount of a gift line.
    bool purchase;
    Values before;
    Values after;
};

class RecalcLineTest : public ::testing::TestWithParam<RecalcCase> {};

TEST_P(RecalcLineTest, BringsTheOtherFieldsInLine)
{
    const RecalcCase& c = GetParam();
    dm::LineRecord line;
    assign(line, c.before);
    bool guard = true;
    dm::RecalcLine(QString::fromLatin1(c.changed), line, guard, c.purchase, decimals);
    EXPECT_EQ(valuesOf(line), c.after);
    EXPECT_TRUE(guard);
}

// In the first case DJ is 12.5 x 85% = 10.625, JE 3 x 10.625 = 31.875, rounded to 32, and HJ 3 x
// 12.5 = 37.5. A typed DJ of 15.55 against a PRICE of 20 gives 77.75%, rounded to 77.8. Without a
// list price, 10.01 / 80% gives 12.51. A JE of 25 for 3 pieces gives a DJ of 8.333 and a ZK of
// 83.3. For SL_DH, WDSL becomes SL less YDSL, 10 - 4 = 6.
INSTANTIATE_TEST_SUITE_P(
    ChangedFields, RecalcLineTest,
    ::testing::Values(
        RecalcCase{"ListPrice",
                   "PRICE",
                   false,
                   {.SL = 3, .PRICE = 12.5, .ZK = 85},
                   {.SL = 3, .PRICE = 12.5, .ZK = 85, .DJ = 10.625, .JE = 32, .HJ = 37.5}},
        RecalcCase{"Discount",
                   "ZK",
                   false,
                   {.SL = 2, .PRICE = 19.9, .ZK = 75, .DJ = 19.9},
                   {.SL = 2, .PRICE = 19.9, .ZK = 75, .DJ = 14.925, .JE = 30, .HJ = 39.8}},
        RecalcCase{"UnitPriceGivesDiscount",
                   "DJ",
                   false,
                   {.SL = 4, .PRICE = 20, .DJ = 15.55},
                   {.SL = 4, .PRICE = 20, .ZK = 77.8, .DJ = 15.55, .JE = 62, .HJ = 80}},
        RecalcCase{"UnitPriceWithoutListPriceGivesListPrice",
                   "DJ",
                   false,
                   {.SL = 2, .PRICE = 0, .ZK = 80, .DJ = 10.01},
                   {.SL = 2, .PRICE = 12.51, .ZK = 80, .DJ = 10.01, .JE = 20, .HJ = 25.02}},
        RecalcCase{"UnitPriceWithoutListPriceOrDiscount",
                   "DJ",
                   false,
                   {.SL = 2, .PRICE = 0, .ZK = 0, .DJ = 10},
                   {.SL = 2, .PRICE = 0, .ZK = 0, .DJ = 10, .JE = 20, .HJ = 0}},
        // JE as typed stays, and HJ is not recomputed either.
        RecalcCase{"Amount",
                   "JE",
                   false,
                   {.SL = 3, .PRICE = 10, .ZK = 100, .DJ = 10, .JE = 25, .HJ = 99},
                   {.SL = 3, .PRICE = 10, .ZK = 83.3, .DJ = 8.333, .JE = 25, .HJ = 99}},
        RecalcCase{"AmountWithoutListPrice",
                   "JE",
                   false,
                   {.SL = 4, .PRICE = 0, .ZK = 50, .DJ = 1, .JE = 10, .HJ = 7},
                   {.SL = 4, .PRICE = 5, .ZK = 50, .DJ = 2.5, .JE = 10, .HJ = 7}},
        RecalcCase{"AmountWithoutQuantity",
                   "JE",
                   false,
                   {.SL = 0, .PRICE = 10, .ZK = 90, .DJ = 9, .JE = 25, .HJ = 99},
                   {.SL = 0, .PRICE = 10, .ZK = 90, .DJ = 9, .JE = 25, .HJ = 99}},
        // Any other field keeps DJ and ZK, even when they disagree, and recomputes JE and HJ.
        RecalcCase{"Quantity",
                   "SL",
                   false,
                   {.SL = 5, .PRICE = 10, .ZK = 80, .DJ = 7.5},
                   {.SL = 5, .PRICE = 10, .ZK = 80, .DJ = 7.5, .JE = 38, .HJ = 50}},
        RecalcCase{"OrderedQuantity",
                   "SL_DH",
                   false,
                   {.SL = 10, .PRICE = 2.5, .DJ = 2.5, .YDSL = 4, .WDSL = 10},
                   {.SL = 10, .PRICE = 2.5, .DJ = 2.5, .JE = 25, .HJ = 25, .YDSL = 4, .WDSL = 6}},
        RecalcCase{"PurchaseAmountAtTwoDecimals",
                   "SL",
                   true,
                   {.SL = 3, .PRICE = 2, .ZK = 55.8, .DJ = 1.115},
                   {.SL = 3, .PRICE = 2, .ZK = 55.8, .DJ = 1.115, .JE = 3.35, .HJ = 6}},
        RecalcCase{"PurchaseGiftLinePricedNormally",
                   "DJ",
                   true,
                   {.SL = 2, .PRICE = 10, .DJ = 4, .ZP = true},
                   {.SL = 2, .PRICE = 10, .ZK = 40, .DJ = 4, .JE = 8, .HJ = 20, .ZP = true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecalcLine, SalesGiftLineHasNoAmountAfterEveryChange)
{
    for (const char* changed : {"PRICE", "ZK", "DJ", "JE", "SL", "SL_DH"}) {
        dm::LineRecord line;
        // JE starts at 10, so the 0 below is a result and not a leftover. It is cleared even when
        // JE itself was typed, while HJ stays at 2 x 10.
        assign(line, {.SL = 2, .PRICE = 10, .ZK = 50, .DJ = 5, .JE = 10, .HJ = 20, .ZP = true});
        bool guard = true;
        dm::RecalcLine(QString::fromLatin1(changed), line, guard, false, decimals);
        EXPECT_EQ(line.JE, 0.0) << changed;
        EXPECT_EQ(line.HJ, 20.0) << changed;
    }
}

TEST(RecalcLine, OutOfRangeResultsBecomeZeroWithTheirMessages)
{
    // Scripts the two messages in the order they must appear, the one for JE before the one for
    // HJ. Both products are 1000 x 12345678.9 = 12345678900; DJ itself is within range and stays.
    test::ScriptedUi ui;
    ui.prompter()
        .expectMessage(QStringLiteral("[实洋]的值[12345678900]超出允许范围！"), ui::Ok,
                       QStringLiteral("提示"))
        .expectMessage(QStringLiteral("[码洋]的值[12345678900]超出允许范围！"), ui::Ok,
                       QStringLiteral("提示"));
    dm::LineRecord line;
    assign(line, {.SL = 1000, .PRICE = 12345678.9});
    bool guard = true;
    dm::RecalcLine(QStringLiteral("PRICE"), line, guard, false, decimals);
    EXPECT_EQ(line.DJ, 12345678.9);
    EXPECT_EQ(line.JE, 0.0);
    EXPECT_EQ(line.HJ, 0.0);
}

// A line whose writes fire its change handler, as a line bound to a grid does.
class BoundLine : public dm::LineRecord {
public:
    // Shared by all calls of this line's handler. RecalcLine gets it by reference, so a nested
    // call sees that the outer one is still writing.
    bool guard = true;
    bool failWrites = false;
    int handlerCalls = 0;

    void setNumber(const QString& field, double value) override
    {
        // Thrown before anything is stored, so RecalcLine is left in the middle of its writes.
        if (failWrites)
            throw std::runtime_error("write refused");
        // Stored first, so that the handler already finds the new value in the line.
        LineRecord::setNumber(field, value);
        changed(field);
    }
    void changed(const QString& field)
    {
        ++handlerCalls;
        dm::RecalcLine(field, *this, guard, false, decimals);
    }
};

TEST(RecalcLine, GuardStopsTheWritesFromRecursing)
{
    BoundLine line;
    assign(line, {.SL = 3, .PRICE = 12.5, .ZK = 85});
    line.changed(QStringLiteral("PRICE"));
    EXPECT_EQ(valuesOf(line),
              (Values{.SL = 3, .PRICE = 12.5, .ZK = 85, .DJ = 10.625, .JE = 32, .HJ = 37.5}));
    EXPECT_EQ(line.handlerCalls, 4);  // the user's change and the writes of DJ, JE and HJ
    EXPECT_TRUE(line.guard);

    // With the guard down the change is ignored: JE keeps its 32, though 4 x 10.625 would give
    // 42.5 before rounding.
    line.guard = false;
    line.SL = 4;
    line.changed(QStringLiteral("SL"));
    EXPECT_EQ(line.JE, 32.0);
}

TEST(RecalcLine, GuardIsSetAgainWhenAWriteFails)
{
    BoundLine line;
    assign(line, {.SL = 3, .PRICE = 12.5, .ZK = 85});
    line.failWrites = true;
    EXPECT_THROW(line.changed(QStringLiteral("PRICE")), std::runtime_error);
    // A guard left down would make the line ignore each later change.
    EXPECT_TRUE(line.guard);
}

TEST(CalcLineFromDiscount, AppliesANonZeroDiscountAndKeepsDJOtherwise)
{
    dm::LineRecord line;
    assign(line, {.SL = 3, .PRICE = 12.5, .ZK = 100, .DJ = 12.5});
    // The discount is a parameter and isn't written to the line: DJ becomes 12.5 x 85% = 10.625
    // while ZK stays 100.
    dm::CalcLineFromDiscount(line, false, 85, decimals);
    EXPECT_EQ(valuesOf(line),
              (Values{.SL = 3, .PRICE = 12.5, .ZK = 100, .DJ = 10.625, .JE = 32, .HJ = 37.5}));

    assign(line, {.SL = 3, .PRICE = 12.5, .ZK = 100, .DJ = 9.99});
    // A discount of 0 means none given, not a price of 0: DJ keeps its 9.99. As a purchase, JE
    // keeps two decimals, 3 x 9.99 = 29.97.
    dm::CalcLineFromDiscount(line, true, 0, decimals);
    EXPECT_EQ(valuesOf(line),
              (Values{.SL = 3, .PRICE = 12.5, .ZK = 100, .DJ = 9.99, .JE = 29.97, .HJ = 37.5}));

    assign(line, {.SL = 3, .PRICE = 12.5, .ZK = 100, .DJ = 12.5, .JE = 37.5, .ZP = true});
    // A sales gift line still gets its new DJ, 12.5 x 80% = 10, but no amount.
    dm::CalcLineFromDiscount(line, false, 80, decimals);
    EXPECT_EQ(line.DJ, 10.0);
    EXPECT_EQ(line.JE, 0.0);
}

TEST(CalcLineFromPrice, DerivesTheDiscountWhenThereIsAListPrice)
{
    dm::LineRecord line;
    assign(line, {.SL = 2, .PRICE = 30, .ZK = 100, .DJ = 20});
    // ZK is 20 / 30, that is 66.67%, rounded to 66.7.
    dm::CalcLineFromPrice(line, false, decimals);
    EXPECT_EQ(valuesOf(line),
              (Values{.SL = 2, .PRICE = 30, .ZK = 66.7, .DJ = 20, .JE = 40, .HJ = 60}));

    assign(line, {.SL = 2, .PRICE = 0, .ZK = 90, .DJ = 20});
    // Without a list price there is nothing to divide by, so ZK stays 90. PRICE stays 0 as well,
    // where RecalcLine would work it out from DJ and ZK.
    dm::CalcLineFromPrice(line, true, decimals);
    EXPECT_EQ(valuesOf(line), (Values{.SL = 2, .PRICE = 0, .ZK = 90, .DJ = 20, .JE = 40}));
}

}  // namespace
