/*
 * Checks that code which finds goods by a category's code as a prefix takes "%" and "_" in that
 * code literally. SetUp stores categories that would match one another as LIKE patterns, with
 * goods below three of them. The tests then pick such a category and see that its own goods alone
 * are listed, numbered, changed, or stand in the way of a deletion. The last test does the same
 * for warehouse codes and staff.
 */
#include "masterdata/EmployeePicker.h"
#include "masterdata/GiftSchemes.h"
#include "masterdata/GoodsPicker.h"
#include "masterdata/GoodsRegister.h"
#include "masterdata/LabelList.h"
#include "masterdata/StockPicker.h"
#include "masterdata/TreeRegister.h"

#include "RegisterFixture.h"

namespace {

using masterdata::TreeRegister;

// Category codes may hold "%" or "_"; as prefixes of goods categories they match only
// themselves.
class CodePrefix : public mdtest::RegisterTest {
protected:
    void SetUp() override
    {
        RegisterTest::SetUp();
        // In LIKE, "_" stands for any one character, so "0_" would also match "01", and "1_" would
        // match "12". Unescaped, the prefix "0_" would reach eight goods: 010001 to 010007 and
        // 0_0001.
        for (const char* code : {"01", "0_", "1_", "12"})
            exec("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values(?,?,'*',0,'T')",
                 {code, QStringLiteral("类") + code});
        for (int i = 1; i <= 7; ++i)
            exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values(?,'书','01','T')",
                 {QStringLiteral("01000%1").arg(i)});
        exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values('0_0001','笔','0_','T')");
        exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values('120001','纸','12','T')");
    }
    // Reads by row number and so leaves the current row alone. The dataset's order is kept, so a
    // comparison checks the order too.
    static QStringList codes(const data::Dataset& rows, const char* column = "BM")
    {
        QStringList result;
        for (int row = 0; row < rows.recordCount(); ++row)
            result << rows.valueAt(row, rows.field(column).index()).toString();
        return result;
    }
};

TEST_P(CodePrefix, CommissionRatesReachOnlyTheCategorysOwnGoods)
{
    TreeRegister categories(module->MainConnection, TreeRegister::Kind::GoodsCategories);
    categories.open();
    data::Dataset& rows = categories.rows();
    ASSERT_TRUE(rows.locate("BM", {"0_"}));
    rows.edit();
    rows.field("TCL_JE").setValue(3.0);
    // The rate is posted but not saved when it is pushed to the goods.
    rows.post();
    prompter()
        .expectMessage("您确信要更新商品资料中的[提成率]吗?", ui::Yes)
        .expectMessage("更新成功！");
    ASSERT_TRUE(categories.pushCommissionRates());
    EXPECT_EQ(count("select count(*) from BM_SP where TCL_JE=3"), 1);
    EXPECT_EQ(text("select BM from BM_SP where TCL_JE=3"), "0_0001");
}

TEST_P(CodePrefix, ACategoryListsAndCountsOnlyItsOwnGoods)
{
    masterdata::GoodsRegister goods(*module);
    ASSERT_TRUE(goods.selectCategory("0_", "0_.类0_"));
    ASSERT_EQ(goods.goods().recordCount(), 1);
    EXPECT_EQ(goods.goods().field("BM").asString(), "0_0001");
    ASSERT_TRUE(goods.addRow());
    // The successor of 0_0001. Matching by pattern would bring in 010001 to 010007 as well and
    // could number from those.
    EXPECT_EQ(goods.goods().field("BM").asString(), "0_0002");
}

TEST_P(CodePrefix, ACategoryWithoutGoodsOfItsOwnCanBeDeleted)
{
    TreeRegister categories(module->MainConnection, TreeRegister::Kind::GoodsCategories);
    categories.open();
    // As a pattern "1_" would find 120001 and the deletion would be refused.
    ASSERT_TRUE(categories.rows().locate("BM", {"1_"}));
    EXPECT_TRUE(categories.removeCurrent());  // the goods of "12" are not its own
    ASSERT_TRUE(categories.rows().locate("BM", {"0_"}));
    prompter().expectMessage("请先删除该商品类别所属的商品资料！");
    EXPECT_FALSE(categories.removeCurrent());
}

TEST_P(CodePrefix, AddingACategorysGoodsToAGiftSchemeAddsNoneOfAnother)
{
    exec("insert into BM_ZPCX(BM,MC,LX,QY_FLAG) values('01','买十赠一','0','T')");
    masterdata::GiftSchemeAssignment assignment(*module);
    assignment.setScheme("01");
    assignment.setTab(masterdata::GiftSchemeAssignment::OtherGoods);
    // Here "%" is no category code but the choice of the root, so it does take all goods: 7 + 1 +
    // 1 = 9.
    assignment.setCategory("%");
    ASSERT_TRUE(assignment.list());
    EXPECT_EQ(assignment.goods().recordCount(), 9);  // the root lists every category
    assignment.setCategory("0_");
    ASSERT_TRUE(assignment.list());
    ASSERT_EQ(assignment.goods().recordCount(), 1);
    prompter().expectMessage("您确信要将全部商品添加到当前方案吗?", ui::Yes, "提示：");
    ASSERT_TRUE(assignment.moveAll());
    EXPECT_EQ(text("select BM from BM_SP where ZPCX='01'"), "0_0001");
    EXPECT_EQ(count("select count(*) from BM_SP where ZPCX='01'"), 1);
}

TEST_P(CodePrefix, PickersAndLabelListsOfACategoryShowOnlyItsOwnGoods)
{
    // All nine goods get stock in warehouse 01, so that only the category can narrow the lists
    // below.
    exec("insert into KC_KCDTB(CKBM,SPBM,KCSL) select '01',BM,5 from BM_SP");
    masterdata::GoodsPicker goods(*module, {});
    ASSERT_TRUE(goods.selectCategory("0_", "0_.类0_"));
    EXPECT_EQ(codes(goods.goods()), QStringList{"0_0001"});

    masterdata::StockPicker stock(*module, {"01"});
    stock.selectCategory("0_");
    EXPECT_EQ(codes(stock.goods()), QStringList{"0_0001"});

    masterdata::LabelList labels(*module);
    labels.open();
    labels.setWarehouse("01");
    // Turned off so that the category alone decides what is extracted.
    labels.setOnlyInStoreBarcodes(false);
    labels.setCategory("0_");
    EXPECT_EQ(labels.extractFromStock(), 1);
    EXPECT_EQ(codes(labels.lines(), "SPBM"), QStringList{"0_0001"});
}

// Warehouse codes are prefixes the same way: the staff of "0_" are not those of "01".
TEST_P(CodePrefix, TheEmployeePickerListsOnlyTheWarehousesOwnStaff)
{
    exec("insert into BM_YG(BM,MC,DLMC,MRCK,QY_FLAG) values('001','张三','zs','0_','T')");
    exec("insert into BM_YG(BM,MC,DLMC,MRCK,QY_FLAG) values('002','李四','ls','0_01','T')");
    exec("insert into BM_YG(BM,MC,DLMC,MRCK,QY_FLAG) values('003','王五','ww','01','T')");
    masterdata::EmployeePicker picker(accountSet());
    // The prefix covers the warehouse "0_" and "0_01" below it. As a pattern it would match "01"
    // too and bring in 003.
    picker.open("0_");
    // The extra parentheses keep the macro from splitting the list at its comma.
    EXPECT_EQ(codes(picker.rows()), (QStringList{"001", "002"}));
}

MASTERDATA_ON_BOTH_ENGINES(CodePrefix);

}  // namespace
