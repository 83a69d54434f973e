/*
 * Tests how gifts, tier reductions, bundle components, points and totals follow the lines of a
 * sales slip, without a database. SlipTest holds goods in memory and builds a slip over them; a
 * test fills lines with goods, writes a quantity straight into a line and then calls lineEdited,
 * which brings the dependent lines and totals up to date. Gift lines carry ZP, and SSSP names the
 * goods that brought a component or a gift of other goods. Tier reductions and rule points are
 * also checked through free functions on lines made by hand.
 */
#include "SalesFixture.h"

#include "sales/SalesSlipLines.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using sales::Decimal;
using sales::GiftPromotion;
using sales::SalesLine;
using sales::SalesSlipLines;

// Parses the text instead of going through a double, so an expected value such as 23.8 is exact.
// Text that does not parse fails the test.
Decimal dec(const char* text)
{
    Decimal value;
    EXPECT_TRUE(Decimal::parse(QString::fromLatin1(text), value));
    return value;
}

GiftPromotion singleGoods(const QString& code)
{
    GiftPromotion promotion;
    promotion.BM = code;
    // LX "0" marks promotions that bring gift lines; the tier promotions in the tests below use
    // "1".
    promotion.LX = QStringLiteral("0");
    return promotion;
}

// Each `threshold` pieces bring `gift` pieces more.
GiftPromotion quantityGift(const QString& code, double threshold, double gift)
{
    GiftPromotion promotion = singleGoods(code);
    promotion.MZSL = threshold;
    promotion.ZSSL = gift;
    return promotion;
}

// A slip of lines over goods held in memory, priced at the retail column.
class SlipTest : public ::testing::Test {
protected:
    // The scripted user interface has to exist before a slip is worked on.
    void SetUp() override { ui = std::make_unique<test::ScriptedUi>(); }

    // Builds a new slip and destroys the one before, so a reference from an earlier call must not
    // be used any more. The goods in data stay.
    SalesSlipLines& slip(sales::GiftPromotions promotions = {})
    {
        m_slip = std::make_unique<SalesSlipLines>(data, std::move(promotions));
        // Set before lines are filled, so that amounts are rounded to two places from the start.
        m_slip->context().decimals = {2, 2, 2};
        return *m_slip;
    }
    // A slip of `quantity` pieces of new goods `code` at `price` under `promotion`.
    sales::SlipTotals sell(const QString& code, double price, const GiftPromotion& promotion,
                           double quantity)
    {
        // The goods point to their promotion by its code in ZPCX; without this link the promotion
        // would not apply to them.
        data.add(code, price, price).ZPCX = promotion.BM;
        SalesSlipLines& lines = slip({promotion});
        lines.fillGoods(0, data.goodsRows[code]);
        // Writing the field alone recalculates nothing. The lineEdited call that follows refills
        // the gifts and returns the new totals.
        lines.lines()[0].SL = quantity;
        return lines.lineEdited(0, "SL");
    }
    // Finds a gift by its own goods or, when other goods are given, by the goods that brought it.
    // The pointer leads into the slip's lines, so it must be fetched again after a change to them.
    const SalesLine* giftOf(const QString& goods)
    {
        for (const SalesLine& line : m_slip->lines())
            if (line.ZP && (line.SPBM == goods || line.SSSP == goods))
                return &line;
        return nullptr;
    }

    // Declared before the slip built over it, so it is destroyed after the slip.
    salestest::MemorySalesData data;
    std::unique_ptr<test::ScriptedUi> ui;
    std::unique_ptr<SalesSlipLines> m_slip;
};

TEST_F(SlipTest, AQuantityGiftFollowsTheQuantity)
{
    data.add("A", 10, 10).ZPCX = "Q10";
    SalesSlipLines& lines = slip({quantityGift("Q10", 10, 1)});
    lines.fillGoods(0, data.goodsRows["A"]);

    struct Row {
        double quantity;
        std::optional<double> gift;
    };
    // Only full multiples count: 25 pieces at one per 10 bring 2. The last row goes back to 9 to
    // show that a gift already given is withdrawn.
    for (const Row& row : {Row{9, std::nullopt}, Row{10, 1}, Row{25, 2}, Row{9, std::nullopt}}) {
        lines.lines()[0].SL = row.quantity;
        const sales::SlipTotals totals = lines.lineEdited(0, "SL");
        const SalesLine* gift = giftOf("A");
        ASSERT_EQ(gift != nullptr, row.gift.has_value()) << row.quantity;
        if (gift) {
            EXPECT_EQ(gift->SL, *row.gift);
            EXPECT_EQ(gift->JE, 0.0);
            EXPECT_FALSE(gift->JF);
        }
        // The gift line has amount 0, so the total is still the paid quantity times 10.
        EXPECT_EQ(totals.ZJE, Decimal::fromDouble(row.quantity * 10));
    }
    // The gift line itself is gone, not left behind with quantity 0.
    EXPECT_EQ(lines.lines().size(), 1u);
}

TEST_F(SlipTest, AnAmountGiftLowersTheTotalAndShowsNoDiscount)
{
    GiftPromotion promotion = singleGoods("J100");
    promotion.MZJE = 100;
    promotion.ZSJE = 10;
    // 10 pieces at 25 make 250, which holds the threshold of 100 twice, so the reduction is 2 * 10
    // = 20 and the total 230.
    const sales::SlipTotals totals = sell("A", 25, promotion, 10);
    const SalesLine* gift = giftOf("A");
    ASSERT_TRUE(gift);
    // An amount gift moves no goods: its quantity is 0 and the reduction stands as a negative
    // amount on the line.
    EXPECT_EQ(gift->SL, 0.0);
    EXPECT_EQ(gift->JE, -20.0);
    EXPECT_FALSE(gift->ZKJE.has_value());
    EXPECT_EQ(totals.ZJE, Decimal(230));
}

TEST_F(SlipTest, OtherGoodsAreGivenAtTheirListPrice)
{
    data.add("G", 8, 6);
    GiftPromotion promotion = singleGoods("X");
    promotion.MZSL = 2;
    promotion.ZPBM = "G";
    promotion.ZPSL = 2;
    // 5 pieces hold the threshold of 2 twice, and each time brings 2 pieces of G, so 4 are given.
    // The total stays 5 * 50 = 250.
    const sales::SlipTotals totals = sell("A", 50, promotion, 5);
    // Looked up by A although the line holds G: the match comes through SSSP.
    const SalesLine* gift = giftOf("A");
    ASSERT_TRUE(gift);
    EXPECT_EQ(gift->SPBM, "G");
    EXPECT_EQ(gift->SL, 4.0);
    EXPECT_EQ(gift->JE, 0.0);
    // The list price 8 is shown, not the retail price 6, and the amount is still 0.
    EXPECT_EQ(gift->DJ, 8.0);
    EXPECT_EQ(gift->ZK, 100.0);
    EXPECT_FALSE(gift->JF);
    EXPECT_EQ(totals.ZJE, Decimal(250));
}

struct TierCase {
    const char* amount;
    const char* reduction;
};

// gtest finds this by argument lookup and prints the amount for a parameter instead of the raw
// bytes of the struct.
void PrintTo(const TierCase& row, std::ostream* os)
{
    *os << row.amount;
}

// Adds the parameter interface to the slip fixture, since TestWithParam would bring a second
// ::testing::Test base.
class Tiers : public SlipTest, public ::testing::WithParamInterface<TierCase> {};

TEST_P(Tiers, OnlyTheHighestTierReachedCounts)
{
    GiftPromotion tiers;
    tiers.BM = "T";
    tiers.LX = "1";
    // JE holds the thresholds and ZS the reductions, paired by position: 200 reached takes off 15.
    tiers.JE = {100, 200, 300};
    tiers.ZS = {5, 15, 30};
    SalesLine line;
    line.SPBM = "A";
    line.ZPCX = "T";
    line.JE = dec(GetParam().amount).toDouble();
    EXPECT_EQ(sales::tierReduction({line}, {tiers}), dec(GetParam().reduction));
}

// The pairs sit on and just below the thresholds. 250 gives 15, not 5 + 15, and 1000 gives 30
// once, with no repeat for further hundreds.
INSTANTIATE_TEST_SUITE_P(Rows, Tiers,
                         ::testing::Values(TierCase{"99.99", "0"}, TierCase{"100", "5"},
                                           TierCase{"250", "15"}, TierCase{"299.99", "15"},
                                           TierCase{"300", "30"}, TierCase{"1000", "30"}));

TEST_F(SlipTest, ATierWithoutAnAmountIsNoTier)
{
    GiftPromotion tiers;
    tiers.BM = "T";
    tiers.LX = "1";
    // Thresholds of 0 and -1 would be reached by the 50 below, and the last one would then take
    // off 40. They must be skipped.
    tiers.JE = {100, 0, -1};
    tiers.ZS = {5, 0, 40};
    SalesLine line;
    line.SPBM = "A";
    line.ZPCX = "T";
    line.JE = 50;
    EXPECT_EQ(sales::tierReduction({line}, {tiers}), Decimal());
    line.JE = 150;
    EXPECT_EQ(sales::tierReduction({line}, {tiers}), Decimal(5));

    // Two tier promotions add up; lines of other promotions do not count.
    GiftPromotion other = tiers;
    other.BM = "U";
    SalesLine second = line;
    second.ZPCX = "U";
    second.JE = 120;
    SalesLine outside = line;
    outside.ZPCX = "V";
    // The amounts are summed by promotion, not pooled: T has 150 and U has 120, each reaching its
    // own 100 for 5, so 10. Pooled, 270 would earn a single 5. The line under V matches neither.
    EXPECT_EQ(sales::tierReduction({line, second, outside}, {tiers, other}), Decimal(10));
}

TEST_F(SlipTest, TheRefillSetsTheReductionOfTheSlip)
{
    data.add("A", 100, 100).ZPCX = "T";
    GiftPromotion tiers;
    tiers.BM = "T";
    tiers.LX = "1";
    tiers.JE = {100, 200, 300};
    tiers.ZS = {5, 15, 30};
    SalesSlipLines& lines = slip({tiers});
    // One piece at 100 reaches the first tier. The three pieces below make 300 and reach the last.
    EXPECT_EQ(lines.fillGoods(0, data.goodsRows["A"]).TJE, Decimal(5));
    lines.lines()[0].SL = 3;
    EXPECT_EQ(lines.lineEdited(0, "SL").TJE, Decimal(30));
    // A plain calculate() leaves the reduction without a value, whereas the refill after an edit
    // sets it.
    EXPECT_FALSE(lines.calculate().TJE.has_value());

    // The last line goes: the reduction goes with it, so lines copied in later earn none.
    EXPECT_EQ(lines.removeLine(0).TJE, Decimal());
}

TEST_F(SlipTest, ABundleBringsItsComponentsEachPricedByItsOwnRules)
{
    sales::GoodsRow& bundle = data.add("B", 30, 30);
    bundle.KB_FLAG = true;
    data.add("C1", 10, 9);
    data.add("C2", 5, 5, false);
    // One C1 and two C2 belong to one bundle; the counts are multiplied by the quantity of the
    // bundle line.
    data.bundles["B"] = {{data.goodsRows["C1"], 1}, {data.goodsRows["C2"], 2}};
    // C1 has a stock cost and C2 has none, which shows both sources of the component cost.
    data.costs["C1"] = 4;
    SalesSlipLines& lines = slip();
    lines.fillGoods(0, data.goodsRows["B"]);
    lines.lines()[0].SL = 3;
    lines.lineEdited(0, "SL");
    // The components follow the bundle line as lines of their own, and for 3 bundles hold 3 and 6
    // pieces.
    ASSERT_EQ(lines.lines().size(), 3u);
    const SalesLine& first = lines.lines()[1];
    const SalesLine& second = lines.lines()[2];
    EXPECT_EQ(first.SPBM, "C1");
    EXPECT_EQ(first.SSSP, "B");
    EXPECT_EQ(first.SL, 3.0);
    EXPECT_EQ(first.DJ, 9.0);  // its retail price
    EXPECT_EQ(first.CBJJ, 4.0);
    EXPECT_EQ(second.SPBM, "C2");
    EXPECT_EQ(second.SL, 6.0);
    EXPECT_EQ(second.DJ, 5.0);  // not discountable: its list price
    EXPECT_EQ(second.ZK, 100.0);
    EXPECT_EQ(second.CBJJ, 2.5);  // no stock: the purchase price
    // 6 pieces at 5: a component is charged for, unlike a gift.
    EXPECT_EQ(second.JE, 30.0);
}

TEST_F(SlipTest, AComponentScannedOnItsOwnIsSoldBesideTheBundle)
{
    data.add("B", 30, 30).KB_FLAG = true;
    data.add("C1", 10, 9);
    data.bundles["B"] = {{data.goodsRows["C1"], 1}};
    SalesSlipLines& lines = slip();
    lines.fillGoods(0, data.goodsRows["B"]);
    ASSERT_EQ(lines.lines().size(), 2u);
    // One more bookmark bought with the bundle: the bundle owns its component line.
    int filled = -1;
    lines.enterScanned(1, data.goodsRows["C1"], true, &filled);
    lines.lines()[0].SL = 2;
    const sales::SlipTotals totals = lines.lineEdited(0, "SL");
    ASSERT_EQ(lines.lines().size(), 3u);
    EXPECT_EQ(filled, 2);
    EXPECT_EQ(lines.lines()[1].SSSP, "B");
    EXPECT_EQ(lines.lines()[1].SL, 2.0);
    EXPECT_TRUE(lines.lines()[2].SSSP.isEmpty());
    EXPECT_EQ(lines.lines()[2].SL, 1.0);
    // 2 bundles, their 2 components and the 1 piece scanned make 5. Doubling the bundle leaves the
    // scanned line at 1.
    EXPECT_EQ(totals.ZSL, Decimal(5));
    EXPECT_EQ(totals.ZJE, Decimal(60 + 18 + 9));
}

// At the list-price column a discountable component takes the price list's discount, else its
// own, lowered to the customer's.
TEST_F(SlipTest, ABundleComponentAtListPriceTakesTheSmallestDiscountThatApplies)
{
    struct Row {
        double listDiscount;
        double goodsDiscount;
        double customerDiscount;
        double expected;
    };
    // A discount of 0 means none is set, so the first row ends at 100 and not at a price of zero.
    // In the third row the list's 70 replaces the goods' own 80; in the fourth the customer's 60
    // is below 80 and wins.
    for (const Row& row : {Row{0, 0, 100, 100}, Row{0, 80, 100, 80}, Row{70, 80, 100, 70},
                           Row{0, 80, 60, 60}, Row{90, 0, 95, 90}}) {
        SCOPED_TRACE(testing::Message()
                     << "list " << row.listDiscount << " goods " << row.goodsDiscount
                     << " customer " << row.customerDiscount);
        // A list discount from one row would otherwise still be found by the next, as rows with 0
        // store nothing.
        data.listValues.clear();
        data.add("B", 30, 30).KB_FLAG = true;
        data.add("C1", 10, 9).ZK_HY = row.goodsDiscount;
        data.bundles["B"] = {{data.goodsRows["C1"], 1}};
        if (row.listDiscount != 0)
            data.listValues["ZK_HY/C1"] = row.listDiscount;
        SalesSlipLines& lines = slip();
        // The column is set before the bundle is filled, because its components are priced during
        // fillGoods.
        lines.context().priceColumn = QString::fromLatin1(sales::PriceColumnPRICE);
        lines.context().customerDiscount = row.customerDiscount;
        lines.fillGoods(0, data.goodsRows["B"]);
        ASSERT_EQ(lines.lines().size(), 2u);
        const SalesLine& component = lines.lines()[1];
        EXPECT_EQ(component.ZK, row.expected);
        // The discount applies to the component's list price 10, not to its retail price 9.
        EXPECT_DOUBLE_EQ(component.DJ, 10 * row.expected / 100);
    }
}

TEST_F(SlipTest, PointsByRuleAndByTheGeneralRule)
{
    SalesSlipLines& lines = slip();
    lines.setMember(true);
    lines.context().amountPerPoint = 10;
    lines.context().pointsDecimals = 1;
    SalesLine byQuantity;
    byQuantity.SPBM = "A";
    byQuantity.JF = true;
    // Rule 2 pays by the piece: 3 * 5 = 15 points, whatever the amount is.
    byQuantity.JFGZ = "2-5";
    byQuantity.SL = 3;
    byQuantity.JE = 30;
    // Without a rule of its own the line earns amount / amountPerPoint: 88 / 10 = 8.8.
    SalesLine general;
    general.SPBM = "B";
    general.JF = true;
    general.SL = 1;
    general.JE = 88;
    // The same line with JF off earns nothing, so the general rule depends on that flag too.
    SalesLine none = general;
    none.JF = false;
    SalesLine gift = byQuantity;
    gift.ZP = true;  // a gift earns nothing under any rule
    SalesLine giftGeneral = general;
    giftGeneral.ZP = true;
    lines.lines() = {byQuantity, general, none, gift, giftGeneral};
    // 15 + 8.8 = 23.8. With pointsDecimals at 0 below, the sum becomes 24.
    EXPECT_EQ(lines.calculate().BCJF, dec("23.8"));
    lines.context().pointsDecimals = 0;
    EXPECT_EQ(lines.calculate().BCJF, Decimal(24));
    lines.setMember(false);
    // For a customer who is no member the points have no value at all, which is not the same as 0.
    EXPECT_FALSE(lines.calculate().BCJF.has_value());
}

struct RuleCase {
    const char* rule;
    double quantity;
    double amount;
    double cost;
    const char* points;
};

// Names a failing parameter by its rule instead of by the bytes of the struct.
void PrintTo(const RuleCase& row, std::ostream* os)
{
    *os << row.rule;
}

// Needs no slip or goods, as rulePoints works on a single line.
class PointRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PointRules, EachRuleDigit)
{
    SalesLine line;
    line.SPBM = "A";
    line.JF = true;
    line.JFGZ = QString::fromLatin1(GetParam().rule);
    line.SL = GetParam().quantity;
    line.JE = GetParam().amount;
    // XSML is the margin of the line, here amount less cost, and rule 4 counts on it.
    line.XSML = GetParam().amount - GetParam().cost;
    EXPECT_EQ(sales::rulePoints(line, 2), dec(GetParam().points)) << GetParam().rule;
}

// The digit before the dash picks the basis, the number after it the rate. Rule 1 divides the
// amount, 55 / 10 = 5.5; rule 2 multiplies the pieces; rule 3 takes a percentage, 2 % of 250 = 5;
// rule 4 finds 4 points in a margin of 40. An unknown digit, a rate that is no number and a rate
// of 0 give 0 points. 10 / 3 is rounded to the 2 decimals asked for.
INSTANTIATE_TEST_SUITE_P(
    Rows, PointRules,
    ::testing::Values(RuleCase{"1-10", 2, 55, 0, "5.5"}, RuleCase{"2-5", 3, 30, 0, "15"},
                      RuleCase{"3-2", 1, 250, 0, "5"}, RuleCase{"4-10", 1, 100, 60, "4"},
                      RuleCase{"5-10", 1, 100, 0, "0"}, RuleCase{"2-x", 3, 30, 0, "0"},
                      RuleCase{"2-0", 3, 30, 0, "0"}, RuleCase{"1-3", 1, 10, 0, "3.33"}));

TEST_F(SlipTest, TotalsCostsAndMarginsOfTheLines)
{
    SalesSlipLines& lines = slip();
    SalesLine line;
    line.SPBM = "A";
    line.SL = 3;
    line.PRICE = 10;
    line.DJ = 8.33;
    line.JE = 24.99;
    line.HJ = 30;
    line.CBJJ = 5.555;
    SalesLine empty;  // a line without goods counts nothing
    empty.SL = 4;
    lines.lines() = {line, empty};
    const sales::SlipTotals totals = lines.calculate();
    // 3 * 5.555 = 16.665, rounded up to 16.67.
    EXPECT_EQ(lines.lines()[0].XSCB, 16.67);
    // Taken from the rounded cost, 24.99 - 16.67 = 8.32, so that cost and margin add up to the
    // amount again.
    EXPECT_EQ(lines.lines()[0].XSML, 8.32);
    // The discount amount is the list value less the amount: 30 - 24.99 = 5.01.
    EXPECT_EQ(lines.lines()[0].ZKJE, 5.01);
    EXPECT_EQ(totals.ZSL, Decimal(3));
    EXPECT_EQ(totals.ZJE, dec("24.99"));
    EXPECT_EQ(totals.ZHJ, Decimal(30));
    EXPECT_EQ(totals.ZZK, dec("5.01"));
    EXPECT_EQ(totals.ZCB, dec("16.67"));
    EXPECT_EQ(totals.ZML, dec("8.32"));
}

TEST_F(SlipTest, RepricingKeepsAnAmountGift)
{
    GiftPromotion promotion = singleGoods("J");
    promotion.MZJE = 200;
    promotion.ZSJE = 20;
    // 10 pieces at 20 make 200, exactly the threshold, so 20 comes off.
    EXPECT_EQ(sell("A", 20, promotion, 10).ZJE, Decimal(180));
    SalesSlipLines& lines = *m_slip;

    EXPECT_EQ(lines.reprice().ZJE, Decimal(180));
    ASSERT_TRUE(giftOf("A"));
    EXPECT_EQ(giftOf("A")->JE, -20.0);
    EXPECT_EQ(lines.setDocumentDiscount(100).ZJE, Decimal(180));

    // A discount below the threshold takes the gift away again.
    EXPECT_EQ(lines.setDocumentDiscount(90).ZJE, Decimal(180));
    // The total alone cannot show this: it was 200 - 20 and is now 10 * 18 without a gift, 180
    // both times.
    EXPECT_FALSE(giftOf("A"));
}

TEST_F(SlipTest, ALineDeletionRefillsTheGifts)
{
    data.add("A", 10, 10).ZPCX = "Q";
    SalesSlipLines& lines = slip({quantityGift("Q", 2, 1)});
    lines.fillGoods(0, data.goodsRows["A"]);
    // Two lines of one piece each reach the threshold of 2 together, as quantities of the same
    // goods are added up across the lines.
    lines.fillGoods(1, data.goodsRows["A"]);
    ASSERT_TRUE(giftOf("A"));
    EXPECT_EQ(lines.lines().size(), 3u);
    lines.removeLine(0);
    EXPECT_FALSE(giftOf("A"));
    EXPECT_EQ(lines.lines().size(), 1u);

    // The gift goes with the last line of its goods even when another line becomes current.
    data.add("B", 5, 5);
    lines.lines()[0].SL = 2;
    lines.lineEdited(0, "SL");
    // The gift stands at index 1, so B is appended at index 2.
    lines.fillGoods(2, data.goodsRows["B"]);
    ASSERT_EQ(lines.lines().size(), 3u);
    ASSERT_TRUE(giftOf("A"));
    // Only B's 5 remains. Removing index 0 must take the gift at index 1 as well, although B is
    // not under the promotion.
    EXPECT_EQ(lines.removeLine(0).ZJE, sales::Decimal(5));
    EXPECT_FALSE(giftOf("A"));
    ASSERT_EQ(lines.lines().size(), 1u);
    EXPECT_EQ(lines.lines()[0].SPBM, "B");
}


// A bundle sold on three lines, one taken off: its components follow the two left, and go
// with the last one. A component at price 0 is still given.
TEST_F(SlipTest, ABundleLineRemovedTakesItsShareOfTheComponents)
{
    data.add("B", 30, 30).KB_FLAG = true;
    data.add("C1", 10, 9);
    data.add("C2", 0, 0);
    data.bundles["B"] = {{data.goodsRows["C1"], 1}, {data.goodsRows["C2"], 2}};
    SalesSlipLines& lines = slip();
    lines.fillGoods(0, data.goodsRows["B"]);
    // The index one past the end appends a line. It is read from the slip because the first bundle
    // has already added its component lines.
    lines.fillGoods(int(lines.lines().size()), data.goodsRows["B"]);
    lines.fillGoods(int(lines.lines().size()), data.goodsRows["B"]);
    // Reads the lines afresh on each call, so the same lambda serves before and after a removal.
    const auto components = [&lines] {
        std::vector<std::pair<QString, double>> found;
        for (const SalesLine& line : lines.lines())
            if (line.SSSP == "B")
                found.emplace_back(line.SPBM, line.SL);
        return found;
    };
    using Found = std::vector<std::pair<QString, double>>;
    ASSERT_EQ(components(), (Found{{"C1", 3}, {"C2", 6}}));
    // Three bundle lines share one set of components: B, C1, C2, B, B. The quantities add up on
    // the two component lines instead of repeating them.
    ASSERT_EQ(lines.lines().size(), 5u);

    EXPECT_EQ(lines.removeLine(0).ZJE, Decimal(2 * 30 + 2 * 9));
    EXPECT_EQ(components(), (Found{{"C1", 2}, {"C2", 4}}));
    // After the first removal the order is C1, C2, B, B, so index 3 is a bundle line and not a
    // component.
    lines.removeLine(3);
    EXPECT_EQ(components(), (Found{{"C1", 1}, {"C2", 2}}));
    ASSERT_EQ(lines.lines()[2].SPBM, "B");
    // The last bundle line stands after its components, so this removal must also take lines that
    // come before it.
    const sales::SlipTotals totals = lines.removeLine(2);
    EXPECT_TRUE(components().empty());
    EXPECT_TRUE(lines.lines().empty());
    EXPECT_EQ(totals.ZJE, Decimal());
    EXPECT_EQ(totals.ZSL, Decimal());
}

// Other goods typed over a line: the gift and the components of the goods it held go too,
// or stock would leave for goods nobody bought.
TEST_F(SlipTest, GoodsTypedOverALineTakeTheGiftsAndComponentsOfTheGoodsBefore)
{
    data.add("A", 10, 10).ZPCX = "Q";
    data.add("B", 30, 30).KB_FLAG = true;
    data.add("C1", 10, 9);
    data.add("G", 5, 5);
    data.bundles["B"] = {{data.goodsRows["C1"], 1}};
    SalesSlipLines& lines = slip({quantityGift("Q", 2, 1)});
    lines.fillGoods(0, data.goodsRows["A"]);
    lines.lines()[0].SL = 2;
    lines.lineEdited(0, "SL");
    ASSERT_TRUE(giftOf("A"));
    lines.fillGoods(int(lines.lines().size()), data.goodsRows["B"]);
    ASSERT_EQ(lines.lines().size(), 4u);  // A, its gift, B, its component

    // The replaced line starts again with one piece: the 2 pieces of A are gone and G counts 5,
    // next to 30 for B and 9 for its component.
    EXPECT_EQ(lines.fillGoods(0, data.goodsRows["G"]).ZJE, Decimal(5 + 30 + 9));
    EXPECT_FALSE(giftOf("A"));
    ASSERT_EQ(lines.lines().size(), 3u);
    EXPECT_EQ(lines.lines()[1].SPBM, "B");
    EXPECT_EQ(lines.fillGoods(1, data.goodsRows["G"]).ZJE, Decimal(10));
    ASSERT_EQ(lines.lines().size(), 2u);
    EXPECT_EQ(lines.lines()[1].SPBM, "G");
    EXPECT_TRUE(lines.lines()[1].SSSP.isEmpty());

    // A gift before the line goes: the line filled is told where it now is.
    lines.lines() = {};
    lines.fillGoods(0, data.goodsRows["A"]);
    lines.lines()[0].SL = 2;
    lines.lineEdited(0, "SL");
    lines.fillGoods(2, data.goodsRows["A"]);
    lines.lines()[2].SL = 2;
    lines.lineEdited(2, "SL");
    // Takes 2 of the 4 pieces of A away. The other 2 still reach the threshold, so the gift stays
    // between the two lines.
    lines.fillGoods(0, data.goodsRows["G"]);
    ASSERT_TRUE(giftOf("A"));
    int filled = -1;
    // Now the last A goes and with it the gift at index 1, so the line filled at index 2 moves up
    // to 1. A caller that kept using 2 would point past the end.
    lines.fillGoods(2, data.goodsRows["G"], &filled);
    EXPECT_FALSE(giftOf("A"));
    ASSERT_EQ(lines.lines().size(), 2u);
    EXPECT_EQ(filled, 1);
}

// Re-pricing and the whole-document discount change the amounts without a refill: the tier
// reduction follows them both ways. A slip without lines under tiers keeps a typed reduction.
TEST_F(SlipTest, TheTierReductionFollowsRepricingAndTheDocumentDiscount)
{
    data.add("A", 100, 100).ZPCX = "T";
    // The member price gives a second column, 90 against 100, that moves the amount to another
    // tier.
    data.goodsRows["A"].HYJ = 90;
    data.add("N", 50, 50);
    GiftPromotion tiers;
    tiers.BM = "T";
    tiers.LX = "1";
    tiers.JE = {100, 200, 300};
    tiers.ZS = {5, 15, 30};
    SalesSlipLines& lines = slip({tiers});
    lines.fillGoods(0, data.goodsRows["A"]);
    lines.lines()[0].SL = 3;
    ASSERT_EQ(lines.lineEdited(0, "SL").TJE, Decimal(30));

    lines.context().priceColumn = QString::fromLatin1(sales::PriceColumnHYJ);
    sales::SlipTotals totals = lines.reprice();
    EXPECT_EQ(totals.ZJE, Decimal(270));
    // 3 * 90 = 270 falls short of 300, so the second tier counts. Going back to the retail column
    // restores 300 and with it 30.
    EXPECT_EQ(totals.TJE, Decimal(15));
    lines.context().priceColumn = QString::fromLatin1(sales::PriceColumnLSJ);
    EXPECT_EQ(lines.reprice().TJE, Decimal(30));
    totals = lines.setDocumentDiscount(60);
    EXPECT_EQ(totals.ZJE, Decimal(180));
    // 60 % of 3 * 100 is 180, which reaches just the first tier.
    EXPECT_EQ(totals.TJE, Decimal(5));

    SalesSlipLines& other = slip({tiers});
    other.fillGoods(0, data.goodsRows["N"]);
    // N belongs to no promotion, so no reduction is reported. A zero here would overwrite one
    // typed by hand.
    EXPECT_FALSE(other.reprice().TJE.has_value());
    EXPECT_FALSE(other.setDocumentDiscount(90).TJE.has_value());
}

}  // namespace
