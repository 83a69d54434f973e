/*
 * Tests how a new sale line gets its price, discount and cost from goods, price lists, earlier
 * slips and stock in a database. Each test puts rows into the tables, adjusts the shared
 * PricingContext and fills a line through priced(), which reads the data again on each call, so a
 * later change to a table or the context shows in the next line. The last tests check the
 * permission to type a discount and the discount set on a whole slip.
 */
#include "SalesFixture.h"

#include "sales/SalesData.h"
#include "sales/SalesPricing.h"
#include "sales/SalesSlipLines.h"

#include <gtest/gtest.h>

namespace {

using sales::PricingContext;
using sales::SalesLine;

class PricingTest : public salestest::SalesDatabaseTest {
protected:
    void SetUp() override
    {
        // The base setup has to come first: the account set and the module's session used below
        // belong to it.
        SalesDatabaseTest::SetUp();
        data = std::make_unique<sales::DatabaseSalesData>(accountSet());
        context = PricingContext::fromSession(module->session());
        context.customer = "C1";
        context.warehouse = "01";
        // A fixed day keeps the price list periods in the tests independent of the clock.
        context.date = QDate(2026, 3, 15);
    }
    // Fills an empty line with goods from the database under the current context. The cost source
    // is a parameter because returned goods are valued differently from goods sold.
    SalesLine priced(const QString& goods, sales::NewLineCost cost = sales::NewLineCost::Stock)
    {
        SalesLine line;
        const std::optional<sales::GoodsRow> row = data->goods(goods);
        EXPECT_TRUE(row) << goods.toStdString();
        sales::fillLineWithGoods(line, *row, context, *data, cost);
        return line;
    }
    // Stores a slip header with one line of one piece. It is unapproved unless told otherwise,
    // which lets a test show that approval does not matter for the last price.
    void addSlipLine(const QString& id, const QString& customer, const QString& date,
                     const QString& goods, double price, const char* approved = "F")
    {
        exec("insert into XSD_ZB(ID,RQ,DWBM,SH) values(?,?,?,?)",
             {id, date, customer, QString::fromLatin1(approved)});
        exec("insert into XSD_MX(ID,XH,SPBM,SL,DJ) values(?,1,?,1,?)", {id, goods, price});
    }

    std::unique_ptr<sales::DatabaseSalesData> data;
    PricingContext context;
};

TEST_P(PricingTest, TheColumnTheDiscountsAndTheListPrice)
{
    addGoods("A", 25, 20);
    addGoods("N", 25, 20, false);
    exec("update BM_SP set ZK_HY=90,PFJ=19 where BM='A'");

    struct Row {
        const char* what;
        sales::CustomerPricing customer;
        const char* saleType;
        double period;
        const char* goods;
        double DJ;
        double ZK;
    };
    // DJ is the unit price and ZK its percentage of the list price 25: 20 * 90 % = 18, and 18 / 25
    // = 72 %. At list price the lowest discount wins and they are not multiplied: 90 (goods), 95
    // (customer) and 80 (period) give 80, so 20. A member without a basis pays the wholesale price
    // 19 less 10 %, 17.1, even in a retail sale.
    const Row rows[] = {
        {"retail in a 90 % period", {false, {}, 0}, "零售", 90, "A", 18, 72},
        {"retail outside a period", {false, {}, 0}, "零售", 100, "A", 20, 80},
        {"wholesale", {false, {}, 0}, "批发", 100, "A", 19, 76},
        {"member at list price, own 95", {true, "定  价", 95}, "零售", 100, "A", 22.5, 90},
        {"member at list price, own 85", {true, "定  价", 85}, "零售", 100, "A", 21.25, 85},
        {"member at list price in a period", {true, "定  价", 95}, "零售", 80, "A", 20, 80},
        {"member at member price", {true, "会员价", 0}, "零售", 100, "A", 22.5, 90},
        {"member without a basis", {true, "", 90}, "零售", 100, "A", 17.1, 68.4},
        {"not discountable", {true, "定  价", 85}, "零售", 80, "N", 25, 100},
    };
    for (const Row& row : rows) {
        const sales::PriceChoice choice =
            sales::choosePriceColumn(row.customer, QString::fromUtf8(row.saleType), 100);
        context.priceColumn = choice.priceColumn;
        context.customerDiscount = choice.customerDiscount;
        context.periodDiscount = row.period;
        const SalesLine line = priced(QString::fromLatin1(row.goods));
        EXPECT_EQ(line.DJ, row.DJ) << row.what;
        EXPECT_EQ(line.ZK, row.ZK) << row.what;
        EXPECT_EQ(line.SL, 1.0) << row.what;
        EXPECT_EQ(line.JE, row.DJ) << row.what;
        EXPECT_EQ(line.HJ, 25.0) << row.what;
    }
    EXPECT_EQ(sales::choosePriceColumn({false, {}, 0}, "批发", 100).priceColumn, "PFJ");
}

TEST_P(PricingTest, APriceListCountsFromItsFirstToItsLastDay)
{
    addGoods("A", 25, 20);
    // The list ends at midnight on the 15th, yet the whole of that day must count. Its price 15 is
    // taken as it stands, without the 90 % of the period, which applies on the days outside: 20 *
    // 90 % = 18.
    addPriceList("T1", "%", "2026-03-10 00:00:00", "2026-03-15 00:00:00", "A", "LSJ", 15);
    context.periodDiscount = 90;
    struct Row {
        QDate date;
        double DJ;
    };
    for (const Row& row : {Row{QDate(2026, 3, 9), 18}, Row{QDate(2026, 3, 10), 15},
                           Row{QDate(2026, 3, 15), 15}, Row{QDate(2026, 3, 16), 18}}) {
        context.date = row.date;
        EXPECT_EQ(priced("A").DJ, row.DJ) << row.date.toString().toStdString();
    }
    // Every warehouse, when the list is for "%".
    context.date = QDate(2026, 3, 12);
    context.warehouse = "07";
    EXPECT_EQ(priced("A").DJ, 15.0);
}

TEST_P(PricingTest, TheNewestApprovedListWins)
{
    addGoods("A", 25, 20);
    addPriceList("T1", "01", "2026-03-01", "2026-03-31", "A", "LSJ", 16, true, "2026-02-01");
    addPriceList("T2", "01", "2026-03-01", "2026-03-31", "A", "LSJ", 14, false, "2026-02-20");
    addPriceList("T3", "02", "2026-03-01", "2026-03-31", "A", "LSJ", 12, true, "2026-02-25");
    // T2 is newer but not approved and T3 is for another warehouse, so T1 sets the price.
    EXPECT_EQ(priced("A").DJ, 16.0);
    // T4 carries a later date than T1 and wins although 17 is dearer than 16: the date decides,
    // not the lower price.
    addPriceList("T4", "%", "2026-03-01", "2026-03-31", "A", "LSJ", 17, true, "2026-02-10");
    EXPECT_EQ(priced("A").DJ, 17.0);

    // At list price the list's member discount counts, lowered to the customer's.
    context.priceColumn = "PRICE";
    addPriceList("T5", "01", "2026-03-01", "2026-03-31", "A", "ZK_HY", 88, true, "2026-02-11");
    EXPECT_EQ(priced("A").ZK, 88.0);
    // 85 is below the list's 88, so the customer's own discount takes over.
    context.customerDiscount = 85;
    EXPECT_EQ(priced("A").ZK, 85.0);
}

TEST_P(PricingTest, TheCustomersLastPriceWhenAsked)
{
    addGoods("A", 25, 20);
    addSlipLine("S1", "C1", "2026-03-01 10:00:00", "A", 19, "T");
    addSlipLine("S2", "C1", "2026-03-05 10:00:00", "A", 17.5);  // never approved
    // The newest slip of the three, but it belongs to another customer and must not set the price
    // for C1.
    addSlipLine("S3", "C2", "2026-03-07 10:00:00", "A", 11);
    EXPECT_EQ(priced("A").DJ, 20.0);
    context.useLastPrice = true;
    const SalesLine line = priced("A");
    EXPECT_EQ(line.DJ, 17.5);
    // The discount is worked back from the price found: 17.5 / 25 = 70 %.
    EXPECT_EQ(line.ZK, 70.0);
    // A customer without earlier slips falls back to the normal retail price.
    context.customer = "C9";
    EXPECT_EQ(priced("A").DJ, 20.0);
}

TEST_P(PricingTest, TheLineCostComesFromTheStockElseThePurchasePrice)
{
    addGoods("A", 25, 20);
    addGoods("B", 25, 20);
    // A has stock at 9.5 while B has none, so the two lines show both sources of the cost.
    addStock("A", 5, 9.5);
    EXPECT_EQ(priced("A").CBJJ, 9.5);
    EXPECT_EQ(priced("B").CBJJ, 12.5);
    // Goods coming back are valued at their purchase price, whatever the stock holds.
    EXPECT_EQ(priced("A", sales::NewLineCost::PurchasePrice).CBJJ, 12.5);
}

TEST_P(PricingTest, ADiscountIsTypedOnlyWhereAllowed)
{
    SalesLine line;
    line.DZ = true;
    EXPECT_TRUE(sales::mayTypeDiscount(line));
    line.DZ = false;
    // The expected message is scripted before the call that shows it. The allowed case above
    // scripts none.
    prompter().expectMessage("该商品不允许打折！", ui::Ok, "提示：");
    EXPECT_FALSE(sales::mayTypeDiscount(line));
}

TEST_P(PricingTest, ADocumentDiscountReplacesEveryDiscountableLinesDiscount)
{
    addGoods("A", 25, 20);
    addGoods("N", 30, 30, false);
    sales::SalesSlipLines slip(*data, {});
    slip.context() = context;
    slip.fillGoods(0, *data->goods("A"));
    slip.fillGoods(1, *data->goods("N"));
    EXPECT_EQ(slip.calculate().ZJE, sales::Decimal(50));
    // The discount works on the list price, not on the price already in the line: A goes from 20
    // to 25 * 90 % = 22.5 and so gets dearer. N takes no discount and stays at 30, which makes
    // 52.5.
    const sales::SlipTotals totals = slip.setDocumentDiscount(90);
    EXPECT_EQ(slip.lines()[0].ZK, 90.0);
    EXPECT_EQ(slip.lines()[0].DJ, 22.5);
    EXPECT_EQ(slip.lines()[1].DJ, 30.0);
    EXPECT_EQ(totals.ZJE, sales::Decimal::fromDouble(52.5));
    // The context takes over the discount as well, not just the lines already there.
    EXPECT_EQ(slip.context().customerDiscount, 90.0);
}

// The cases above are TEST_P, which gtest runs only for the parameters an instantiation supplies.
SALES_ON_BOTH_ENGINES(PricingTest);

}  // namespace
