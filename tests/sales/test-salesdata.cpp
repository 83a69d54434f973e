/*
 * Checks which gift promotions count as in force and how bundle components, goods and stock costs
 * are read back. Each test inserts its rows through the fixture's connection and then calls the
 * sales loaders on the same account set, so an expected value can be traced to an insert above it.
 * Dates that matter are reckoned from the current day, which keeps the tests valid whenever they
 * run.
 */
#include "SalesFixture.h"

#include "sales/SalesData.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

class SalesDataTest : public salestest::SalesDatabaseTest {
protected:
    // The offsets count days from today and both ends are stored as midnight. With toDays 0 the
    // stored end is 00:00:00 today, already past when the query runs, so a plain comparison with
    // the present moment would drop P1.
    void addPromotion(const QString& code, int fromDays, int toDays, const char* enabled)
    {
        const QDate today = QDate::currentDate();
        exec(
            "insert into BM_ZPCX(BM,MC,LX,QSSJ,JZSJ,QY_FLAG,MZSL,ZSSL,JE1,ZS1)"
            " values(?,?,'1',?,?,?,10,1,100,5)",
            {code, code, db::dateText(today.addDays(fromDays)) + " 00:00:00",
             db::dateText(today.addDays(toDays)) + " 00:00:00", QString::fromLatin1(enabled)});
    }
};

TEST_P(SalesDataTest, PromotionsAreInForceUpToTheEndOfTheirLastDay)
{
    addPromotion("P1", -3, 0, "T");   // ends today: in force all day
    addPromotion("P2", -3, -1, "T");  // ended yesterday
    addPromotion("P3", 1, 5, "T");    // not yet
    addPromotion("P4", -3, 3, "F");   // not enabled
    addPromotion("P5", 0, 3, "T");    // starts today
    const sales::GiftPromotions promotions = sales::loadPromotionsInForce(accountSet());
    ASSERT_EQ(promotions.size(), 2u);
    EXPECT_EQ(promotions[0].BM, "P1");
    EXPECT_EQ(promotions[1].BM, "P5");
    EXPECT_TRUE(promotions[0].amountTiers());
    EXPECT_EQ(promotions[0].MZSL, 10.0);
    EXPECT_EQ(promotions[0].JE[0], 100.0);
    EXPECT_EQ(promotions[0].ZS[0], 5.0);
}

// "Until 9999-12-31" is how a promotion without an end is entered.
TEST_P(SalesDataTest, APromotionUntilTheLastDayOfTheCalendarIsInForce)
{
    // Adding a day to this end to reach its last moment would give year 10000, which as text sorts
    // before today's dates. The end is stored with and without a time, and both forms must load.
    const QString from = db::dateText(QDate::currentDate().addDays(-1)) + " 00:00:00";
    const std::pair<const char*, const char*> ends[] = {{"P1", "9999-12-31 00:00:00"},
                                                        {"P2", "9999-12-31"}};
    for (const auto& [code, end] : ends)
        exec("insert into BM_ZPCX(BM,MC,LX,QSSJ,JZSJ,QY_FLAG) values(?,?,'1',?,?,'T')",
             {QString::fromLatin1(code), QString::fromLatin1(code), from,
              QString::fromLatin1(end)});
    const sales::GiftPromotions promotions = sales::loadPromotionsInForce(accountSet());
    ASSERT_EQ(promotions.size(), 2u);
    EXPECT_EQ(promotions[0].BM, "P1");
    EXPECT_EQ(promotions[1].BM, "P2");
}

TEST_P(SalesDataTest, BundleComponentsInTheirOrder)
{
    addGoods("B", 30, 30);
    addGoods("C1", 10, 9);
    addGoods("C2", 5, 5);
    // XH runs against the order of the codes, so a result sorted by code would fail below.
    exec("insert into SP_KB(SPBM,KBBM,XH,KBSL) values('B','C2',1,2)");
    exec("insert into SP_KB(SPBM,KBBM,XH,KBSL) values('B','C1',2,1)");
    sales::DatabaseSalesData data(accountSet());
    const std::vector<sales::BundleComponent> components = data.bundleComponents("B");
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components[0].goods.BM, "C2");
    EXPECT_EQ(components[0].KBSL, 2.0);
    EXPECT_EQ(components[1].goods.BM, "C1");
    EXPECT_EQ(components[1].goods.LSJ, 9.0);
    EXPECT_TRUE(data.bundleComponents("C1").empty());
    EXPECT_FALSE(data.goods("X").has_value());
    // Goods without a stock row cost 0 and do not fail. After addStock the same call gives 7,
    // while the last argument set to true still gives 0.
    EXPECT_EQ(data.stockCost("01", "B", false), 0.0);
    addStock("B", 0, 7);
    EXPECT_EQ(data.stockCost("01", "B", false), 7.0);
    EXPECT_EQ(data.stockCost("01", "B", true), 0.0);
}

SALES_ON_BOTH_ENGINES(SalesDataTest);

}  // namespace
