/*
 * Tests the steps by which goods get onto a sales slip: telling apart what was typed in the
 * barcode box, entering scanned goods, summing lines and copying the lines of a referenced
 * document. The first three need no database and work on plain values or MemorySalesData;
 * ReferenceCopy reads real tables on both engines. Amounts are compared as Decimal where they are
 * totals and as double where they are fields of a line.
 */
#include "SalesFixture.h"

#include "sales/SalesEntry.h"
#include "sales/SalesSlipLines.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using sales::BarcodeBoxEntry;

struct BoxCase {
    const char* text;
    bool priceEditable;
    BarcodeBoxEntry::Kind kind;
    // Holds the value of a quantity or a unit price; the other kinds expect 0 and carry their
    // result in the text alone.
    double number;
    const char* value;
};

void PrintTo(const BoxCase& row, std::ostream* os)
{
    *os << '"' << row.text << '"';
}

class BarcodeBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BarcodeBox, TellsQuantityPriceMethodAndGoodsApart)
{
    sales::SettlementMethods methods;
    // The codes are chosen to collide with other input: "01" could be a number, and "K" is typed
    // in lower case in one of the rows.
    methods.methods = {{"01", "现金", {}, {}, {}, {}, {}, 0}, {"K", "卡", {}, {}, {}, {}, {}, 2}};
    const BoxCase& row = GetParam();
    const BarcodeBoxEntry entry =
        sales::readBarcodeBox(QString::fromLatin1(row.text), row.priceEditable, methods);
    EXPECT_EQ(entry.kind, row.kind) << row.text;
    EXPECT_EQ(entry.number, row.number) << row.text;
    EXPECT_EQ(entry.text, QString::fromLatin1(row.value)) << row.text;
}

// The rows fix which reading wins. "01" is a method although it is numeric, while "02" names no
// method and is goods. "12.5" is a price only where the price may be edited, and goods otherwise.
// Thirteen digits are goods even with an editable price.
INSTANTIATE_TEST_SUITE_P(
    Rows, BarcodeBox,
    ::testing::Values(BoxCase{"", true, BarcodeBoxEntry::Nothing, 0, ""},
                      BoxCase{"+3", true, BarcodeBoxEntry::Quantity, 3, "3"},
                      BoxCase{"12.5", true, BarcodeBoxEntry::UnitPrice, 12.5, "12.5"},
                      BoxCase{"12.5", false, BarcodeBoxEntry::Goods, 0, "12.5"},
                      BoxCase{"01", true, BarcodeBoxEntry::SettlementChoice, 0, "01"},
                      BoxCase{"k", true, BarcodeBoxEntry::SettlementChoice, 0, "K"},
                      BoxCase{"02", true, BarcodeBoxEntry::Goods, 0, "02"},
                      BoxCase{"9787111111115", true, BarcodeBoxEntry::Goods, 0, "9787111111115"}));

TEST(DocumentDiscount, ANumberRoundedElseNone)
{
    EXPECT_EQ(sales::documentDiscountFromText("88.456"), 88.46);
    EXPECT_EQ(sales::documentDiscountFromText("九折"), 100.0);
    EXPECT_EQ(sales::documentDiscountFromText(""), 100.0);
}

class ScannedGoods : public ::testing::Test {
protected:
    void SetUp() override
    {
        data.add("A", 10, 10);
        data.add("B", 20, 20);
    }
    test::ScriptedUi ui;
    salestest::MemorySalesData data;
};

TEST_F(ScannedGoods, ThreeScansAddUpOrMakeThreeLines)
{
    for (const bool addUp : {true, false}) {
        sales::SalesSlipLines slip(data, {});
        slip.lines().emplace_back();  // a new slip starts with one empty line
        int filled = -1;
        slip.enterScanned(0, data.goodsRows["A"], addUp, &filled);
        EXPECT_EQ(filled, 0);
        slip.enterScanned(0, data.goodsRows["B"], addUp, &filled);
        EXPECT_EQ(filled, 1);
        // The last argument may be left out by a caller that doesn't need the filled line's index.
        slip.enterScanned(1, data.goodsRows["A"], addUp);
        const sales::SlipTotals totals = slip.enterScanned(0, data.goodsRows["A"], addUp, &filled);
        EXPECT_EQ(totals.ZJE, sales::Decimal(50));
        EXPECT_EQ(totals.ZSL, sales::Decimal(4));
        if (addUp) {
            ASSERT_EQ(slip.lines().size(), 2u);
            EXPECT_EQ(filled, 0);
            EXPECT_EQ(slip.lines()[0].SL, 3.0);
            EXPECT_EQ(slip.lines()[0].JE, 30.0);
        } else {
            ASSERT_EQ(slip.lines().size(), 4u);
            EXPECT_EQ(filled, 3);
        }
    }
}

TEST(PriceChangeSums, QuantityAndAmountOfEveryLine)
{
    sales::SalesLine a;
    a.SL = 2;
    a.JE = 19.99;
    sales::SalesLine b;
    b.SL = 0.5;
    // A negative amount is counted with its sign: 19.99 less 3 gives 16.99.
    b.JE = -3;
    const sales::LineSums sums = sales::sumLines({a, b});
    EXPECT_EQ(sums.SL, sales::Decimal::fromDouble(2.5));
    EXPECT_EQ(sums.JE, sales::Decimal::fromDouble(16.99));
}

class ReferenceCopy : public salestest::SalesDatabaseTest {};

TEST_P(ReferenceCopy, TakesTheLinesWithTheWarehousesCost)
{
    addGoods("A", 25, 20);
    addGoods("B", 30, 30);
    // The order line has no HWBH of its own, so the H-7 expected below has to come from the goods'
    // row.
    exec("update BM_SP set HWBH='H-7' where BM='A'");
    addStock("A", 4, 11.5);
    exec(
        "insert into XDD_MX(ID,XH,SPBM,SPMC,SL,PRICE,ZK,DJ,JE,HJ,ZP,DZ,JF,JFGZ)"
        " values('D1',2,'B','乙',1,30,100,30,30,30,'F','F','F','')");
    exec(
        "insert into XDD_MX(ID,XH,SPBM,SPMC,SL,PRICE,ZK,DJ,JE,HJ,ZP,DZ,JF,JFGZ)"
        " values('D1',1,'A','甲',3,25,80,20,60,75,'F','T','T','2-5')");
    const sales::SalesLines lines = sales::referenceLines(accountSet(), "XDD_MX", "D1", "01");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].SPBM, "A");
    EXPECT_EQ(lines[0].SL, 3.0);
    EXPECT_EQ(lines[0].DJ, 20.0);
    EXPECT_EQ(lines[0].JE, 60.0);
    EXPECT_TRUE(lines[0].DZ);
    EXPECT_TRUE(lines[0].JF);
    EXPECT_EQ(lines[0].JFGZ, "2-5");
    EXPECT_EQ(lines[0].HWBH, "H-7");
    EXPECT_EQ(lines[0].CBJJ, 11.5);
    EXPECT_EQ(lines[1].SPBM, "B");
    EXPECT_EQ(lines[1].CBJJ, 15.0);  // no stock row: the purchase price
    // The same ID in another allowed table has no lines and gives an empty list; a table that is
    // not meant for lines throws std::invalid_argument instead.
    EXPECT_TRUE(sales::referenceLines(accountSet(), "XSD_MX", "D1", "01").empty());
    EXPECT_THROW(sales::referenceLines(accountSet(), "BM_SP", "D1", "01"), std::invalid_argument);
}

SALES_ON_BOTH_ENGINES(ReferenceCopy);

}  // namespace
