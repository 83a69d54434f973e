/*
 * Drives SalesSettlement without a database and checks the figures it writes into a slip it does
 * not own. A test chooses a method, announces the totals, then receives an amount, and reads the
 * slip after each step. The due is the total less the reduction, and whatever is received is split
 * into a settled part, an open rest and, for cash, change.
 */
#include "sales/SalesSettlement.h"

#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

namespace {

using sales::Decimal;
using sales::SalesSettlement;
using sales::SettlementMethod;
using sales::SlipSettlement;

class SettlementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        methods.methods = {method("01", "现金", sales::CashMethod), method("02", "支票", 1),
                           method("03", "储值卡", sales::StoredValueMethod)};
        methods.defaultMethod = "01";
    }
    static SettlementMethod method(const char* code, const char* name, int type)
    {
        SettlementMethod row;
        row.BM = QString::fromLatin1(code);
        row.MC = QString::fromUtf8(name);
        row.LX = type;
        return row;
    }
    // A slip due 100 settled by `code`.
    SalesSettlement settle(const char* code)
    {
        // The settlement is returned by value but goes on writing to the fixture's slip, so the
        // slip has to outlive it.
        SalesSettlement settlement(slip, methods);
        // EXPECT is used because a gtest ASSERT returns without a value and would not compile in a
        // function that returns one.
        EXPECT_TRUE(settlement.chooseMethod(QString::fromLatin1(code)));
        settlement.totalsChanged(Decimal(100), Decimal());
        return settlement;
    }

    test::ScriptedUi ui;
    sales::SettlementMethods methods;
    SlipSettlement slip;
};

TEST_F(SettlementTest, CashOverPaymentGivesChange)
{
    SalesSettlement settlement = settle("01");
    EXPECT_EQ(slip.YJS, Decimal(100));
    EXPECT_EQ(slip.WJS, Decimal(100));
    // 120 against a due of 100 settles 100 and gives 20 back. The payment row records the 100, not
    // the cash handed over, and the open amount ends up without a value.
    ASSERT_TRUE(settlement.receive(Decimal(120)));
    EXPECT_EQ(slip.SK, Decimal(120));
    EXPECT_EQ(slip.XJS, Decimal(100));
    EXPECT_EQ(slip.EJS, Decimal(100));
    EXPECT_FALSE(slip.WJS.has_value());
    EXPECT_EQ(slip.ZL, Decimal(20));
    ASSERT_EQ(slip.rows.size(), 1u);
    EXPECT_EQ(slip.rows[0].method.BM, "01");
    EXPECT_EQ(slip.rows[0].JSJE, Decimal(100));
}

TEST_F(SettlementTest, PartPaymentLeavesTheRestOpen)
{
    SalesSettlement settlement = settle("02");
    ASSERT_TRUE(settlement.receive(Decimal(60)));
    EXPECT_EQ(slip.XJS, Decimal(60));
    EXPECT_EQ(slip.WJS, Decimal(40));
    EXPECT_FALSE(slip.ZL.has_value());
    EXPECT_EQ(slip.rows[0].JSJE, Decimal(60));
}

TEST_F(SettlementTest, OverPaymentByOtherMethodsIsRefused)
{
    for (const char* code : {"02", "03"}) {
        // The second method must not start from the figures of the first.
        slip = {};
        SalesSettlement settlement = settle(code);
        ui.prompter().expectMessage("使用当前结算方式时,[收款金额]不能大于[应收金额]！", ui::Ok,
                                    "提示：");
        // One cent too much is refused as a whole: nothing is cut down to the due, and the slip
        // still shows 100 open. The same object then takes exactly 100.
        EXPECT_FALSE(settlement.receive(Decimal::fromDouble(100.01)));
        ui.verify();
        EXPECT_EQ(slip.SK, Decimal());
        EXPECT_EQ(slip.XJS, Decimal());
        EXPECT_EQ(slip.WJS, Decimal(100));
        EXPECT_TRUE(settlement.receive(Decimal(100)));
        EXPECT_EQ(slip.WJS, Decimal());
    }
}

TEST_F(SettlementTest, AChangedReductionTakesTheReceivedAmountBack)
{
    SalesSettlement settlement = settle("01");
    ASSERT_TRUE(settlement.receive(Decimal(120)));
    // The due falls from 100 to 90, so the 120 received before no longer counts. The amounts go
    // back to zero and 90 is open, but the payment row stays with a zero amount.
    settlement.totalsChanged(Decimal(100), Decimal(10));
    EXPECT_EQ(slip.YJS, Decimal(90));
    EXPECT_EQ(slip.SK, Decimal());
    EXPECT_EQ(slip.XJS, Decimal());
    EXPECT_EQ(slip.EJS, Decimal());
    EXPECT_EQ(slip.WJS, Decimal(90));
    EXPECT_FALSE(slip.ZL.has_value());
    EXPECT_EQ(slip.rows[0].JSJE, Decimal());

    // The same due again changes nothing.
    ASSERT_TRUE(settlement.receive(Decimal(50)));
    // Total and reduction both change, yet 95 - 5 is again 90. The comparison is on the due, so
    // the 50 received stays.
    settlement.totalsChanged(Decimal(95), Decimal(5));
    EXPECT_EQ(slip.SK, Decimal(50));
}

TEST_F(SettlementTest, AnotherMethodTakesAtMostTheDue)
{
    SalesSettlement settlement = settle("01");
    ASSERT_TRUE(settlement.receive(Decimal(120)));
    // Change exists for cash alone here, so switching to the cheque cuts the 120 received to the
    // due of 100 and clears the change. The payment row is replaced, not joined by a second one.
    ASSERT_TRUE(settlement.chooseMethod("02"));
    EXPECT_EQ(slip.JSFSLX, 1);
    EXPECT_EQ(slip.SK, Decimal(100));
    EXPECT_EQ(slip.XJS, Decimal(100));
    EXPECT_FALSE(slip.ZL.has_value());
    ASSERT_EQ(slip.rows.size(), 1u);
    EXPECT_EQ(slip.rows[0].method.BM, "02");
    EXPECT_EQ(slip.rows[0].JSJE, Decimal(100));
    // An unknown code returns false and leaves the earlier choice in place.
    EXPECT_FALSE(settlement.chooseMethod("99"));
    EXPECT_EQ(slip.JSFSBM, "02");
}

}  // namespace
