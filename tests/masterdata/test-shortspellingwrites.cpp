/*
 * Checks that regenerating short spellings for goods and members is guarded like a save. The tests
 * log in a clerk with chosen rights, edit a row in the register, script the dialogs they expect
 * and then compare the tables with the seeded rows. JP is seeded as X, which none of the names
 * used here would yield, so a changed JP proves a rewrite and an unchanged one a refusal.
 */
#include "masterdata/GoodsRegister.h"
#include "masterdata/PartnerRegister.h"

#include "RegisterFixture.h"

namespace {

using masterdata::GoodsRegister;
using masterdata::PartnerRegister;

// "简拼" writes the page: it needs the save's right and passes the save's row checks.
class ShortSpellingWrites : public mdtest::RegisterTest {
protected:
    void SetUp() override
    {
        RegisterTest::SetUp();
        // The MC texts of these two rights are the ones the refusal messages are expected to
        // contain.
        exec("insert into GG_QX(BM,ZJF,MC) values('9901','HY_BJ','编辑会员资料权限')");
        exec("insert into GG_QX(BM,ZJF,MC) values('9903','SPTZ','商品资料调整权限')");
        exec("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('02','文具','*',0,'T')");
        exec("insert into BM_SP(BM,MC,LB,JP,QY_FLAG) values('020001','铅笔','02','X','T')");
        exec("insert into BM_WLDW(BM,MC,DWLX,JP,QY_FLAG) values('20001','李四',2,'X','T')");
    }
    // otherRights lists codes in single quotes, separated by commas, as in 'HY_SEE','HY_BJ'; an
    // empty string grants none. A second call replaces the rights of the same session, so one test
    // can try both outcomes on an open register.
    void logInAsClerk(const QString& otherRights)
    {
        auto& s = module->session();
        s.OperatorLoginName = QStringLiteral("clerk");
        s.OperatorCode = QStringLiteral("001");
        s.OtherRights = otherRights;
    }
};

TEST_P(ShortSpellingWrites, GoodsNeedTheSaveRight)
{
    logInAsClerk({});
    GoodsRegister goods(*module);
    ASSERT_TRUE(goods.selectCategory("02", "02.文具"));
    goods.goods().edit();
    // The rename is left pending: if the page were written before the right is checked, MC would
    // no longer read 铅笔 below.
    goods.goods().field("MC").setText("钢笔");
    prompter().expectMessageContaining("商品资料调整权限", ui::Ok, "提示：");
    EXPECT_FALSE(goods.regenerateShortSpellings());
    EXPECT_EQ(text("select MC from BM_SP where BM='020001'"), "铅笔");
    EXPECT_EQ(text("select JP from BM_SP where BM='020001'"), "X");
}

TEST_P(ShortSpellingWrites, GoodsRowsAreCheckedAsBySave)
{
    logInAsClerk("'SPTZ'");
    GoodsRegister goods(*module);
    ASSERT_TRUE(goods.selectCategory("02", "02.文具"));
    ASSERT_TRUE(goods.addRow());
    goods.goods().field("BM").setText("");  // ignored: an empty entry
    // Leaves the new row without a code, which must stop the run even after the user has answered
    // Yes.
    goods.goods().field("BM").setAsString("");
    goods.goods().field("MC").setText("橡皮");
    prompter()
        .expectMessage("您确信要重新生成简拼吗？", ui::Yes, "提示")
        .expectMessage("当前行的[商品编码]还没有填呢！", ui::Ok, "提示：");
    EXPECT_FALSE(goods.regenerateShortSpellings());
    // The valid stored row keeps its X as well: one bad row holds back the whole page.
    EXPECT_EQ(text("select JP from BM_SP where BM='020001'"), "X");
    EXPECT_EQ(count("select count(*) from BM_SP"), 1);

    goods.goods().edit();
    goods.goods().field("BM").setText("020002");
    prompter()
        .expectMessage("您确信要重新生成简拼吗？", ui::Yes, "提示")
        .expectMessage("生成简拼成功！", ui::Ok, "提示：");
    EXPECT_TRUE(goods.regenerateShortSpellings());
    EXPECT_EQ(text("select JP from BM_SP where BM='020001'"), "QB");
    EXPECT_EQ(text("select JP from BM_SP where BM='020002'"), "XP");
    EXPECT_FALSE(goods.goods().hasChanges());
}

TEST_P(ShortSpellingWrites, MembersNeedTheirEditingRight)
{
    logInAsClerk("'HY_SEE'");
    PartnerRegister partners(*module);
    ASSERT_TRUE(partners.selectType(PartnerRegister::Member));
    partners.partners().edit();
    partners.partners().field("MC").setText("王五");
    prompter().expectMessageContaining("编辑会员资料权限", ui::Ok, "提示：");
    EXPECT_FALSE(partners.regenerateShortSpellings());
    EXPECT_EQ(text("select MC from BM_WLDW where BM='20001'"), "李四");

    // The rename to 王五 is still pending from the refused attempt, so the spelling follows the new
    // name and becomes WW.
    logInAsClerk("'HY_SEE','HY_BJ'");
    prompter()
        .expectMessage("您确信要重新生成简拼吗？", ui::Yes, "提示")
        .expectMessage("生成简拼成功！", ui::Ok, "提示：");
    EXPECT_TRUE(partners.regenerateShortSpellings());
    EXPECT_EQ(text("select JP from BM_WLDW where BM='20001'"), "WW");
}

MASTERDATA_ON_BOTH_ENGINES(ShortSpellingWrites);

}  // namespace
