/*
 * Checks what approving and un-approving a sales slip or return does to stock, customer balances,
 * the member card and the stored approval flag, on each available database engine. A typical test
 * seeds stock, saves a slip, queues the boxes it expects on the scripted prompter, calls approve
 * or unapprove, and then reads the tables. Expected messages have to be queued before the call
 * that shows them. Where a refusal could leave something half posted, the figures are checked as
 * well as the message. Lines are posted from last to first, and several expected figures depend on
 * that order.
 */
#include "DocumentFixture.h"

#include "platform/db/Error.h"
#include "platform/security/PasswordHash.h"

#include <array>
#include <functional>
#include <stdexcept>

namespace {

using doctest::SlipLine;

class Approval : public doctest::DocumentTest {
protected:
    double balance(const QString& customer, const char* field)
    {
        return stored(QStringLiteral("select %1 from BM_WLDW where BM=?").arg(field), {customer})
            .toDouble();
    }
    QString approvedFlag(const QString& number)
    {
        return stored("select SH from XSD_ZB where ID=?", {number}).toString();
    }
};

// Stock goes from 10 at 100 to 10 - 4 = 6 at 100 - 40 = 60, still 10 a piece. The due of 4 x 15 =
// 60 less the 20 paid leaves 40 receivable, and un-approval takes all of it back.
TEST_P(Approval, PostsStockAndReceivableAndReversesThem)
{
    setStock("G1", 10, 100, 10);
    auto slip = saveSlip("A1", {{"G1", 4, 15, 40}}, "C1", 20);
    prompter().expectMessage("审核通过成功！");
    ASSERT_TRUE(slip->approve());
    EXPECT_EQ(slip->state(), documents::DocumentState::Approved);
    doctest::StockRow row = stock("G1");
    EXPECT_DOUBLE_EQ(row.quantity, 6);
    EXPECT_DOUBLE_EQ(row.amount, 60);
    EXPECT_DOUBLE_EQ(row.cost.toDouble(), 10);
    EXPECT_DOUBLE_EQ(balance("C1", "YINSYE"), 40);
    EXPECT_EQ(approvedFlag("A1"), "T");
    EXPECT_EQ(stored("select SHR from XSD_ZB where ID='A1'").toString(), "管理员");

    prompter().expectMessage("取消审核成功！");
    ASSERT_TRUE(slip->unapprove());
    EXPECT_EQ(slip->state(), documents::DocumentState::Saved);
    row = stock("G1");
    EXPECT_DOUBLE_EQ(row.quantity, 10);
    EXPECT_DOUBLE_EQ(row.amount, 100);
    EXPECT_DOUBLE_EQ(row.cost.toDouble(), 10);
    EXPECT_DOUBLE_EQ(balance("C1", "YINSYE"), 0);
    EXPECT_EQ(approvedFlag("A1"), "F");
}

// Quantities and amounts are decimal figures: a slip leaves the stock row at the figures it
// names, and its un-approval gives back exactly what was there, with no binary residue.
TEST_P(Approval, StockEndsAtTheDecimalFiguresAndComesBackExactly)
{
    struct Case {
        const char* name;
        std::array<double, 3> before;  // KCSL, KCJE, CBJJ
        std::vector<SlipLine> lines;
        std::array<double, 2> after;  // KCSL, KCJE
    };
    // In binary, 0.3 less 0.1 three times ends slightly below zero and would look like a
    // shortfall. The second case takes 3 x 10.1 from 30.3, and the third 12.34 from 45.07, which
    // leaves 32.73. Its cost must return as 4.51 although 45.07 / 10 is 4.507.
    const Case cases[] = {
        // The last tenth sold is no shortfall.
        {"ThreeTenthsOutOfThree",
         {0.3, 3, 10},
         {{"G1", 0.1, 12, 1}, {"G1", 0.1, 12, 1}, {"G1", 0.1, 12, 1}},
         {0, 0}},
        {"NoAmountLeftWithoutGoods",
         {3, 30.3, 10.1},
         {{"G1", 1, 12, 10.1}, {"G1", 1, 12, 10.1}, {"G1", 1, 12, 10.1}},
         {0, 0}},
        {"ToTheCentAndBack", {10, 45.07, 4.51}, {{"G1", 2, 12, 12.34}}, {8, 32.73}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // setStock only inserts, so the row of the case before has to go first; its slip stays,
        // hence the new number for each case.
        exec("delete from KC_KCDTB");
        setStock("G1", c.before[0], c.before[1], c.before[2]);
        auto slip = saveSlip(QStringLiteral("A%1").arg(++number), c.lines);
        prompter().expectMessage("审核通过成功！");
        ASSERT_TRUE(slip->approve()) << prompter().shownTexts().join('|').toStdString();
        // Compared with EXPECT_EQ, not EXPECT_DOUBLE_EQ, since a difference in the last bits is
        // what the test looks for.
        EXPECT_EQ(stock("G1").quantity, c.after[0]);
        EXPECT_EQ(stock("G1").amount, c.after[1]);
        prompter().expectMessage("取消审核成功！");
        ASSERT_TRUE(slip->unapprove());
        EXPECT_EQ(stock("G1").quantity, c.before[0]);
        EXPECT_EQ(stock("G1").amount, c.before[1]);
        EXPECT_EQ(stock("G1").cost.toDouble(), c.before[2]);
    }
}

// G1 has 3 for the 5 sold. G2 has by then gone from 10 to 9, so finding 10 again shows that the
// whole posting is rolled back, not just the failing line.
TEST_P(Approval, ShortStockChangesNothing)
{
    setStock("G1", 3, 30, 10);
    setStock("G2", 10, 100, 10);
    // The second line is posted first and would go through; the first then fails.
    auto slip = saveSlip("A1", {{"G1", 5, 15, 50}, {"G2", 1, 15, 10}});
    prompter().expectMessage("审核通过失败！原因：审核通过后，当前行商品的库存数量(3)将为负数！");
    EXPECT_FALSE(slip->approve());
    EXPECT_EQ(slip->state(), documents::DocumentState::Saved);
    EXPECT_DOUBLE_EQ(stock("G1").quantity, 3);
    EXPECT_DOUBLE_EQ(stock("G2").quantity, 10);
    EXPECT_DOUBLE_EQ(balance("C1", "YINSYE"), 0);
    EXPECT_EQ(approvedFlag("A1"), "F");
}

TEST_P(Approval, PostsTheLastLineFirst)
{
    // Posted from the first line, 5 - 2 = 3 would be named; from the last, 5 - 4 = 1 is.
    setStock("G1", 5, 50, 10);
    // Either line alone would fit the 5 in stock; together they need 6, so the one posted second
    // fails, and the message names what the first left.
    auto slip = saveSlip("A1", {{"G1", 2, 15, 20}, {"G1", 4, 15, 40}});
    prompter().expectMessage("审核通过失败！原因：审核通过后，当前行商品的库存数量(1)将为负数！");
    EXPECT_FALSE(slip->approve());
    EXPECT_DOUBLE_EQ(stock("G1").quantity, 5);
}

// G9 has no stock row, so approval has to create one from zero: 0 - 2 pieces and 0 - 20 of cost.
// The average cost stays NULL instead of being worked out as -20 / -2 = 10.
TEST_P(Approval, CreatesAMissingStockRowWhenNegativeStockIsAllowed)
{
    session().AllowNegativeStock = true;
    auto slip = saveSlip("A1", {{"G9", 2, 15, 20}});
    prompter().expectMessage("审核通过成功！");
    ASSERT_TRUE(slip->approve());
    const doctest::StockRow row = stock("G9");
    ASSERT_TRUE(row.exists);
    EXPECT_DOUBLE_EQ(row.quantity, -2);
    EXPECT_DOUBLE_EQ(row.amount, -20);
    EXPECT_TRUE(row.cost.isNull());
}

TEST_P(Approval, InsufficientCardChangesNothingAndNoticeFollowsSuccessOnce)
{
    setStock("G1", 10, 100, 10);
    std::vector<QStringList> notices;
    // Each notice keeps the texts shown up to that moment, so the test can tell that the success
    // message came before it.
    documents::SetConsumptionNoticeSender([&](const documents::ConsumptionNotice& notice) {
        notices.push_back({notice.customerCode, QString::number(notice.amount),
                           prompter().shownTexts().join('|')});
    });
    // 50.00 paid by the card holding 30.00.
    auto slip = saveSlip("A1", {{"G1", 5, 10, 50}}, "M1", 50, 2);
    prompter().expectMessage("审核通过失败！原因：张三(M1)的卡中没有足够的金额支付！");
    EXPECT_FALSE(slip->approve());
    EXPECT_DOUBLE_EQ(stock("G1").quantity, 10);
    EXPECT_DOUBLE_EQ(balance("M1", "CARD_YE"), 30);
    EXPECT_DOUBLE_EQ(balance("M1", "LJXF"), 0);
    EXPECT_EQ(approvedFlag("A1"), "F");
    EXPECT_TRUE(notices.empty());

    // 20.00 of it: the card pays, the notice goes once, after the success message.
    auto paid = saveSlip("A2", {{"G1", 2, 10, 20}}, "M1", 20, 2);
    prompter().expectMessage("审核通过成功！");
    ASSERT_TRUE(paid->approve());
    EXPECT_DOUBLE_EQ(balance("M1", "CARD_YE"), 10);
    EXPECT_DOUBLE_EQ(balance("M1", "LJXF"), 20);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0][0], "M1");
    EXPECT_EQ(notices[0][1], "20");
    EXPECT_TRUE(notices[0][2].endsWith("审核通过成功！"));

    prompter().expectMessage("取消审核成功！");
    ASSERT_TRUE(paid->unapprove());
    EXPECT_DOUBLE_EQ(balance("M1", "CARD_YE"), 30);
    EXPECT_EQ(notices.size(), 1u);  // never on un-approval
}

// approve returns true here because the posting is already committed when the sender throws; the
// failure is only a second message after the success one.
TEST_P(Approval, AFailureAfterTheCommitIsToldInTheUsualWordsAndTheSlipStaysApproved)
{
    struct Case {
        std::function<void()> fail;
        const char* message;
    };
    // The db::Error is told as its operation name and a general reason, without the engine text;
    // the runtime_error is told with its own text.
    const Case cases[] = {
        // The engine's own text is for the log only.
        {[] {
             throw db::Error::fromEngine(QStringLiteral("发送消费通知"),
                                         QStringLiteral("ERROR: relation \"xf_tz\" gone"),
                                         QStringLiteral("XX000"), QStringLiteral("insert ..."));
         },
         "发送消费通知失败！原因：数据库执行出错"},
        {[] { throw std::runtime_error("通知服务未启动"); }, "操作失败！原因：通知服务未启动"},
    };
    setStock("G1", 10, 100, 10);
    int slipNo = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        documents::SetConsumptionNoticeSender(
            [&](const documents::ConsumptionNotice&) { c.fail(); });
        const QString number = QStringLiteral("N%1").arg(++slipNo);
        auto slip = saveSlip(number, {{"G1", 1, 10, 10}}, "M1", 10, 2);
        prompter().expectMessage("审核通过成功！").expectMessage(c.message);
        EXPECT_TRUE(slip->approve());
        EXPECT_EQ(approvedFlag(number), "T");
    }
}

TEST_P(Approval, CardChecksComeBeforeThePosting)
{
    setStock("G1", 10, 100, 10);
    exec("insert into HY_CARD(CARD,KHBM,YXQZ,STATE,MM) values('K1','M1',?,'在用',?)",
         {"2027-12-31 00:00:00", security::hashPassword("8866")});
    auto slip = saveSlip("A1", {{"G1", 1, 10, 10}}, "M1", 10, 2);

    prompter().expectInput("请输入会员卡密码：", std::nullopt);  // cancelled: no message
    EXPECT_FALSE(slip->approve());
    prompter().expectInput("请输入会员卡密码：", "8867").expectMessage("密码错!", ui::Ok, "提示");
    EXPECT_FALSE(slip->approve());
    EXPECT_DOUBLE_EQ(stock("G1").quantity, 10);

    // With the card entered on the slip its state counts; by the member's code only a card in
    // use is looked at.
    slip->setMemberCardNo("K1");
    // A lost or expired card is refused before the password is asked, so these two attempts queue
    // no input.
    exec("update HY_CARD set STATE='挂失'");
    prompter().expectMessage("该会员卡号已挂失！");
    EXPECT_FALSE(slip->approve());
    exec("update HY_CARD set STATE='在用',YXQZ=?", {"2026-12-20 00:00:00"});
    prompter().expectMessage("该会员卡号已过期！\r\r有效期至：2026-12-20");
    EXPECT_FALSE(slip->approve());

    exec("update HY_CARD set YXQZ=?", {"2027-12-31 00:00:00"});
    prompter().expectInput("请输入会员卡密码：", "8866").expectMessage("审核通过成功！");
    EXPECT_TRUE(slip->approve());
    EXPECT_DOUBLE_EQ(stock("G1").quantity, 9);
}

TEST_P(Approval, StoredValueWithChangeIsRefused)
{
    // The slip is paid in full, 10 of 10; the change of 5 put on the head after saving brings the
    // refusal. G1 has no stock row here, yet the message is about the payment, so this check comes
    // before the stock is posted.
    auto slip = saveSlip("A1", {{"G1", 1, 10, 10}}, "M1", 10, 2);
    slip->head().edit();
    slip->head().field("ZL").setValue(5);
    slip->head().post();
    prompter().expectMessage("使用[储值卡]结算方式时,[收款]金额不能大于[应收]金额！");
    EXPECT_FALSE(slip->approve());
}

TEST_P(Approval, BelowCostIsAskedBeforeTheTransaction)
{
    setStock("G1", 10, 120, 12);
    session().WarnBelowCost = true;
    // Sold at 10 against a cost of 12. The gift at price 0 is further below it, so a check of
    // gifts would show as a second question.
    auto slip = saveSlip("A1", {{"G1", 1, 10, 12}, {"G1", 1, 0, 12, true}});
    // The gift line is not checked; the question comes once, for the sold line.
    prompter().expectMessage("当前行商品的售价低于成本均价，您确信要销售吗？", ui::No);
    EXPECT_FALSE(slip->approve());
    // A question waits for the user, and an open transaction would hold its locks meanwhile.
    EXPECT_FALSE(database().inTransaction());
    EXPECT_DOUBLE_EQ(stock("G1").quantity, 10);
    prompter().expectMessage("当前行商品的售价低于成本均价，您确信要销售吗？", ui::Yes)
        .expectMessage("审核通过成功！");
    EXPECT_TRUE(slip->approve());
    EXPECT_DOUBLE_EQ(stock("G1").quantity, 8);
}

TEST_P(Approval, WithoutTheBelowCostRightTheSaleIsRefused)
{
    setStock("G1", 10, 120, 12);
    // The fixture's admin login is replaced and the rights are named one by one, without
    // CanLowPrice.
    session().OperatorLoginName = "wang";
    session().DocumentRights = "'XSD1','XSD2'";
    auto slip = saveSlip("A1", {{"G1", 1, 10, 12}});
    prompter().expectMessage("审核通过失败！原因：当前行商品的售价低于成本均价！");
    EXPECT_FALSE(slip->approve());
    EXPECT_DOUBLE_EQ(stock("G1").quantity, 10);

    // Above the cost when asked, below it once the last line is posted first (10 at 100, then
    // 9 at 100: 11.11 per piece): the row as posted so far decides.
    setStock("G2", 10, 100, 10);
    // The cost of 0 on the second line lowers the quantity but keeps the amount at 100, which
    // lifts the average from 10 to 11.11, above the first line's price of 11.
    auto raised = saveSlip("A2", {{"G2", 1, 11, 10}, {"G2", 1, 12, 0}});
    prompter().expectMessage("审核通过失败！原因：当前行商品的售价低于成本均价！");
    EXPECT_FALSE(raised->approve());
    EXPECT_DOUBLE_EQ(stock("G2").quantity, 10);
    EXPECT_DOUBLE_EQ(stock("G2").amount, 100);

    session().OtherRights = "'CanLowPrice'";
    prompter().expectMessage("审核通过成功！");
    EXPECT_TRUE(slip->approve());
    EXPECT_DOUBLE_EQ(stock("G1").quantity, 9);
}

TEST_P(Approval, ApprovalAndDeletionFollowTheStoredState)
{
    setStock("G1", 10, 100, 10);
    auto slip = saveSlip("A1", {{"G1", 1, 10, 10}});
    auto other = std::make_unique<documents::SalesSlipDocument>(*module);
    // Loaded before the approval, so this document keeps the unapproved state while the database
    // moves on.
    ASSERT_EQ(other->load("A1"), documents::LoadResult::Loaded);

    prompter().expectMessage("审核通过成功！");
    ASSERT_TRUE(slip->approve());
    // The second window still shows it unapproved: neither a second approval nor a deletion.
    prompter().expectMessage("审核通过失败！原因：该单已由其他用户审核通过或删除！");
    EXPECT_FALSE(other->approve());
    EXPECT_DOUBLE_EQ(stock("G1").quantity, 9);
    // The user is still asked, as the stale document looks deletable; the stored state then stops
    // it.
    prompter()
        .expectMessage("您确信要删除该单吗?", ui::Yes)
        .expectMessage("删除失败！原因：该单已审核通过，不能删除！");
    EXPECT_FALSE(other->remove());
    EXPECT_EQ(stored("select count(*) from XSD_MX where ID='A1'").toInt(), 1);

    prompter().expectMessage("该单已审核通过，不能删除！");
    EXPECT_FALSE(slip->remove());
}

struct UnapproveCase {
    const char* name;
    const char* change;
    const char* message;
};

// Neither change passes through the open document, so a refusal can come only from a fresh read.
// The second one moves 5 from WJS to EJS: 10 and 0 become 5 and 5.
TEST_P(Approval, UnapprovalRefusalsAreReadFromTheDatabase)
{
    const UnapproveCase cases[] = {
        {"Voucher", "update XSD_ZB set PZH='记-0001' where ID=?",
         "该单已记帐，取消审核前，请先反记帐(编制)！"},
        {"SettledElsewhere", "update XSD_ZB set EJS=EJS+5,WJS=WJS-5 where ID=?",
         "该单已有其它相关结算记录，不能取消审核！"},
    };
    setStock("G1", 100, 1000, 10);
    int n = 0;
    for (const UnapproveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString number = QStringLiteral("U%1").arg(++n);
        auto slip = saveSlip(number, {{"G1", 1, 10, 10}});
        prompter().expectMessage("审核通过成功！");
        ASSERT_TRUE(slip->approve());
        // Another terminal books the voucher or the receipt after this window loaded it.
        exec(c.change, {number});
        prompter().expectMessage(c.message);
        EXPECT_FALSE(slip->unapprove());
        EXPECT_EQ(approvedFlag(number), "T");
    }
    EXPECT_DOUBLE_EQ(stock("G1").quantity, 98);
}

// A return adds to stock: 2 + 3 = 5 pieces, 20 + 36 = 56, so 56 / 5 = 11.2 each. The 3 x 12 = 36
// owed less 6 paid leaves 30, in YINFYE instead of YINSYE.
TEST_P(Approval, SalesReturnPostsIntoStockAndPayable)
{
    setStock("G1", 2, 20, 10);
    documents::SalesReturnDocument ret(*module);
    ASSERT_EQ(ret.load("R1"), documents::LoadResult::Created);
    fillSlip(ret, {{"G1", 3, 12, 36}}, "C1", 6, 0);
    ASSERT_TRUE(ret.save(true));
    prompter().expectMessage("审核通过成功！");
    ASSERT_TRUE(ret.approve());
    EXPECT_DOUBLE_EQ(stock("G1").quantity, 5);
    EXPECT_DOUBLE_EQ(stock("G1").amount, 56);
    EXPECT_DOUBLE_EQ(stock("G1").cost.toDouble(), 11.2);
    EXPECT_DOUBLE_EQ(balance("C1", "YINFYE"), 30);

    // The goods were sold again meanwhile: un-approving would take out more than is there.
    exec("update KC_KCDTB set KCSL=1,KCJE=11.2 where SPBM='G1'");
    prompter().expectMessage("取消审核失败！原因：取消审核后，当前行商品的库存数量(1)将为负数！");
    EXPECT_FALSE(ret.unapprove());
    EXPECT_DOUBLE_EQ(balance("C1", "YINFYE"), 30);
}

// Runs each test once for every engine kind that availableKinds returns, with engineName giving
// the name suffix.
INSTANTIATE_TEST_SUITE_P(Engines, Approval, ::testing::ValuesIn(testsupport::availableKinds()),
                         dmtest::engineName);

}  // namespace
