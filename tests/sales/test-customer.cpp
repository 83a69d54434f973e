/*
 * Tests how a business partner is found and what it brings to a sales slip, on both database
 * engines. SetUp writes a member, an enabled customer and a disabled one, and the tests look them
 * up, turn them into a CustomerChoice or let walkInCustomer find or make a row. The last test
 * plays two programs with separate connections, where an open transaction on one holds up the
 * other in a second thread. The order of insert, wait, commit and join is what makes that race
 * happen.
 */
#include "SalesFixture.h"

#include "sales/SalesCustomer.h"

#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QThread>

#include <thread>

namespace {

class CustomerTest : public salestest::SalesDatabaseTest {
protected:
    void SetUp() override
    {
        SalesDatabaseTest::SetUp();
        // The three codes and their DWLX matter to the tests below: 20001 is the only member, and
        // both rows with DWLX 3 are removed where no ordinary customer may exist.
        exec(
            "insert into BM_WLDW(BM,MC,JP,DH,SJ,DWLX,SYJG,SYZK,LLR,XYTS,YUSYE,QY_FLAG)"
            " values('20001','会员甲','HYJ','','13800001111',2,'定  价',85,'E01',15,50,'T')");
        exec("insert into BM_WLDW(BM,MC,JP,DWLX,QY_FLAG) values('30002','客户乙','KHY',3,'T')");
        exec("insert into BM_WLDW(BM,MC,JP,DWLX,QY_FLAG) values('30003','停用客户','TYKH',3,'F')");
        methods.methods = {{"01", "现金", {}, {}, {}, {}, {}, sales::CashMethod},
                           {"03", "储值卡", {}, {}, {}, {}, {}, sales::StoredValueMethod}};
    }
    sales::SettlementMethods methods;
};

TEST_P(CustomerTest, ANewCustomerBringsTheMembersDiscountAndStoredValue)
{
    const std::optional<sales::CustomerRow> member = sales::customerByCode(accountSet(), "20001");
    ASSERT_TRUE(member);
    // The member's own values win over those passed in: E01 replaces "000", and SYZK 85 becomes
    // the discount. The customer further down has none of these, so "000" stays, the discount is
    // 100 and no settlement method is chosen.
    const sales::CustomerChoice choice = sales::chooseCustomer(*member, "000", "零售", methods);
    EXPECT_EQ(choice.DWMC, "会员甲");
    EXPECT_EQ(choice.JBRBM, "E01");
    EXPECT_EQ(choice.SKQX, 15);
    EXPECT_EQ(choice.prices.priceColumn, "PRICE");
    EXPECT_EQ(choice.prices.customerDiscount, 85.0);
    EXPECT_EQ(choice.settlementMethod, "03");

    const sales::CustomerRow plain = *sales::customerByCode(accountSet(), "30002");
    const sales::CustomerChoice other = sales::chooseCustomer(plain, "000", "批发", methods);
    EXPECT_EQ(other.JBRBM, "000");
    EXPECT_EQ(other.prices.priceColumn, "PFJ");
    EXPECT_EQ(other.prices.customerDiscount, 100.0);
    EXPECT_TRUE(other.settlementMethod.isEmpty());
}

TEST_P(CustomerTest, ALoadedSlipKeepsItsStoredDiscount)
{
    const sales::CustomerRow member = *sales::customerByCode(accountSet(), "20001");
    // Saved at 100 (no discount) before the member got 85: it stays at 100.
    const sales::PriceChoice loaded = sales::pricesOfLoadedSlip(member, "零售", 100);
    EXPECT_EQ(loaded.priceColumn, "PRICE");
    EXPECT_EQ(loaded.customerDiscount, 100.0);
    // 92 is neither the member's 85 nor the 100 of no discount, so it can only come from the
    // slip's value.
    EXPECT_EQ(sales::pricesOfLoadedSlip(member, "零售", 92).customerDiscount, 92.0);
}

TEST_P(CustomerTest, EntriesFindEnabledPartnersByCodeOrTypedText)
{
    const auto codes = [](const std::vector<sales::CustomerRow>& rows) {
        QStringList list;
        for (const sales::CustomerRow& row : rows)
            list << row.BM;
        return list;
    };
    EXPECT_EQ(codes(sales::findCustomers(accountSet(), "20001", false)), QStringList{"20001"});
    // With false only a code counts, so "hy" finds nobody; with true it is found inside HYJ and
    // KHY, whatever its letter case.
    EXPECT_TRUE(sales::findCustomers(accountSet(), "hy", false).empty());
    EXPECT_EQ(codes(sales::findCustomers(accountSet(), "hy", true)),
              (QStringList{"20001", "30002"}));
    EXPECT_EQ(codes(sales::findCustomers(accountSet(), "0000111", true)), QStringList{"20001"});
    // TYKH of 30003 holds "KH" as well, but that row is left out because its QY_FLAG is 'F'.
    EXPECT_EQ(codes(sales::findCustomers(accountSet(), "KH", true)), QStringList{"30002"});
    EXPECT_TRUE(sales::findCustomers(accountSet(), "%", true).empty());
}

TEST_P(CustomerTest, TheWalkInCustomerIsMadeWhenThereIsNone)
{
    EXPECT_EQ(sales::walkInCustomer(accountSet()).BM, "30002");
    exec("delete from BM_WLDW where DWLX=3");
    const sales::CustomerRow made = sales::walkInCustomer(accountSet());
    EXPECT_EQ(made.BM, "30001");
    EXPECT_EQ(made.MC, "零散客户");
    EXPECT_EQ(sales::walkInCustomer(accountSet()).BM, "30001");
    EXPECT_EQ(accountSet().scalar("select count(*) from BM_WLDW where DWLX=3").toInt(), 1);
}

// Two tills start on a set without ordinary customers: while the other one's walk-in customer
// is not committed yet, this one finds none and makes its own, which the other's then blocks.
TEST_P(CustomerTest, TwoProgramsMakingTheWalkInCustomerAtOnceBothGetIt)
{
    exec("delete from BM_WLDW where DWLX=3");
    const db::ConnectionSettings settings = accountSet().settings();
    db::Database other(testsupport::nextConnectionName("other_till"));
    other.open(settings);
    db::Transaction making(other);
    other.exec(
        "insert into BM_WLDW(BM,MC,JP,DWLX,QY_FLAG) values('30001','零散客户','LSKH',3,'T')");

    QString found;
    QString failure;
    std::thread till([&] {
        // The till opens its own connection inside the thread, as Qt lets a database connection be
        // used only in the thread that made it.
        db::Database connection(testsupport::nextConnectionName("this_till"));
        connection.open(settings);
        try {
            found = sales::walkInCustomer(connection).BM;
        } catch (const db::Error& error) {
            failure = error.text();
        }
    });
    // Long enough for the till to have found none and to wait on the other's row.
    QThread::msleep(500);
    // The commit must come before the join: the till may be waiting on the uncommitted row, and
    // joining first would then wait for a lock this thread still holds. After the join, found and
    // failure can be read without a lock.
    making.commit();
    till.join();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(found, "30001");
    EXPECT_EQ(accountSet().scalar("select count(*) from BM_WLDW where DWLX=3").toInt(), 1);
}

SALES_ON_BOTH_ENGINES(CustomerTest);

}  // namespace
