/*
 * Runs dm::GetPromotionDiscount against a GG_CXSD table that SetUp creates empty in a scratch
 * database, repeated for the kinds availableKinds returns. The tests add periods placed around the
 * current time and compare the percentage that comes back, where 100.0 stands for no promotion.
 */
#include "datamodule/PromotionDiscount.h"

#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <memory>

namespace {

class PromotionDiscountTest : public ::testing::TestWithParam<db::DatabaseKind> {
protected:
    void SetUp() override
    {
        scratch = std::make_unique<testsupport::ScratchDatabase>(GetParam());
        // The column types come from the dialect, so one statement serves the different engines;
        // %2 is used twice, which is why five columns need four arguments.
        const db::Dialect& d = database().dialect();
        database().exec(QStringLiteral("create table GG_CXSD(XH %1, QSSJ %2, JZSJ %2, ZK %3,"
                                       " QY_FLAG %4)")
                            .arg(d.integerType(), d.dateTimeType(), d.numericType(18, 4),
                                 d.textType(1)));
    }
    db::Database& database() { return scratch->database(); }

    // A period from `fromHours` to `toHours` around now.
    void addPeriod(int number, int fromHours, int toHours, const QVariant& discount,
                   const char* enabled)
    {
        // The limits are taken from the clock at insertion. With -1 and 1 the period began 3600 s
        // ago and ends in 3600 s, so a query run moments later still falls inside it.
        const QDateTime now = QDateTime::currentDateTime();
        database().exec(QStringLiteral("insert into GG_CXSD(XH,QSSJ,JZSJ,ZK,QY_FLAG)"
                                       " values(?,?,?,?,?)"),
                        {number, db::dateTimeText(now.addSecs(fromHours * 3600)),
                         db::dateTimeText(now.addSecs(toHours * 3600)), discount,
                         QString::fromLatin1(enabled)});
    }

    std::unique_ptr<testsupport::ScratchDatabase> scratch;
};

TEST_P(PromotionDiscountTest, TakesTheEnabledPeriodCoveringNow)
{
    EXPECT_EQ(dm::GetPromotionDiscount(database()), 100.0);

    addPeriod(1, -48, -24, 50.0, "T");  // over
    addPeriod(2, 24, 48, 60.0, "T");    // not yet
    addPeriod(3, -1, 1, 70.0, "F");     // disabled
    EXPECT_EQ(dm::GetPromotionDiscount(database()), 100.0);

    // Both periods cover now. 88.0 from number 4 is expected although number 5 was inserted first.
    addPeriod(5, -2, 2, 85.5, "T");
    addPeriod(4, -1, 1, 88.0, "T");
    EXPECT_EQ(dm::GetPromotionDiscount(database()), 88.0);
}

TEST_P(PromotionDiscountTest, ZeroOrEmptyDiscountMeansNone)
{
    addPeriod(1, -1, 1, 0.0, "T");
    EXPECT_EQ(dm::GetPromotionDiscount(database()), 100.0);
    // The period still covers now, so the null ZK alone is what this check depends on.
    database().exec(QStringLiteral("update GG_CXSD set ZK=null"));
    EXPECT_EQ(dm::GetPromotionDiscount(database()), 100.0);
}

INSTANTIATE_TEST_SUITE_P(Engines, PromotionDiscountTest,
                         ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

}  // namespace
