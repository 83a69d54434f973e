/*
 * Exercises a register whose rows form a tree of goods categories or warehouses: proposing codes,
 * checking rows, deleting nodes and passing commission rates on to goods. FL holds the parent's
 * code, with * as the root, and CC the depth counted from 0. The tests seed tables by SQL, open
 * the register with make(), script each dialog before the call that raises it and then query the
 * tables. Edits stay pending until save(), so a test can change the tables in between, as another
 * program would.
 */
#include "masterdata/TreeRegister.h"

#include "RegisterFixture.h"

using masterdata::TreeRegister;
using Kind = masterdata::TreeRegister::Kind;

namespace {

class Tree : public mdtest::RegisterTest {
protected:
    // Seed the table before calling this, because an empty one gets its first node here. A further
    // call destroys the previous register, so references obtained from it must not be used any
    // more.
    TreeRegister& make(Kind kind)
    {
        tree = std::make_unique<TreeRegister>(module->MainConnection, kind);
        tree->open();
        return *tree;
    }
    // level goes into CC as given and is not derived from parent, so the caller keeps the two in
    // step: 02 under * is level 0, 0201 under 02 is level 1.
    void addCategory(const QString& code, const QString& parent, int level)
    {
        exec("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values(?,?,?,?,'T')",
             {code, "类" + code, parent, level});
    }
    // Reads the current row, so it shows the code addRow() proposed as well as the row on which a
    // refused save left the grid.
    QString code() { return tree->rows().field("BM").asString(); }

    std::unique_ptr<TreeRegister> tree;
};

TEST_P(Tree, AnEmptyTableStartsWithItsFirstCategory)
{
    make(Kind::GoodsCategories);
    // The node is in the table already, although save() was not called.
    EXPECT_EQ(count("select count(*) from BM_SPLB"), 1);
    EXPECT_EQ(text("select MC from BM_SPLB where BM='01' and FL='*'"), "第一类");
    ASSERT_EQ(tree->rows().recordCount(), 1);
    EXPECT_EQ(tree->childrenOf("*").front().caption, "01.第一类");
}

TEST_P(Tree, ChildCodesExtendTheirParentsCode)
{
    addCategory("01", "*", 0);
    addCategory("02", "*", 0);
    make(Kind::GoodsCategories);
    // A freshly opened tree stands on the root, where 01 and 02 are taken, so the next code is 03.
    ASSERT_TRUE(tree->addRow());
    EXPECT_EQ(code(), "03");
    // Moving to another node with a pending row raises this question, so the answer has to be
    // scripted before selectNode().
    prompter().expectMessage("数据没有保存，现在保存吗？", ui::No);
    ASSERT_TRUE(tree->selectNode("02"));
    ASSERT_TRUE(tree->addRow());
    EXPECT_EQ(code(), "0201");
    // 0201 is not in the table yet, so pending rows must count as well; otherwise 0201 would be
    // proposed twice.
    ASSERT_TRUE(tree->addRow());
    EXPECT_EQ(code(), "0202");
    EXPECT_EQ(tree->rows().field("FL").asString(), "02");

    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(tree->save());
    EXPECT_EQ(count("select count(*) from BM_SPLB where FL='02' and CC=1"), 2);
    EXPECT_EQ(count("select count(*) from BM_SPLB"), 4);  // the unsaved "03" was dropped
}

TEST_P(Tree, AWarehouseTreeCountsTheSameWay)
{
    make(Kind::Warehouses);
    EXPECT_EQ(text("select MC from BM_CK where BM='01'"), "第一类");
    // This is the node that make() has just written into the empty warehouse table.
    ASSERT_TRUE(tree->selectNode("01"));
    ASSERT_TRUE(tree->addRow());
    EXPECT_EQ(code(), "0101");
}

TEST_P(Tree, OnlyTheColumnsOfTheWindowAreShown)
{
    const struct {
        Kind kind;
        QStringList shown;
    } cases[] = {
        {Kind::GoodsCategories, {"BM", "MC", "TCL_LR", "TCL_JE", "TCL_SL", "QY_FLAG"}},
        {Kind::Warehouses, {"BM", "MC", "DZ", "DH", "LXR", "QY_FLAG"}},
    };
    for (const auto& c : cases) {
        make(c.kind);
        // Collected in field order, so the comparison covers the order of the columns as well as
        // their choice; upper case keeps the letter case of the names out of it.
        QStringList visible;
        for (int i = 0; i < tree->rows().fieldCount(); ++i) {
            const data::Field& field = tree->rows().fieldAt(i);
            if (field.isVisible())
                visible << field.name().toUpper();
        }
        EXPECT_EQ(visible, c.shown);
    }
}

TEST_P(Tree, RowsThatBreakTheTreeAreNotSaved)
{
    addCategory("02", "*", 0);
    make(Kind::GoodsCategories);
    ASSERT_TRUE(tree->selectNode("02"));
    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"0301", "当前行[编码]的前2位必须是[02]！"},
        {"", "当前行[编码]还没有填呢！"},
        {"*", "当前行[编码]不能为[*]！"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(tree->addRow());  // a valid first row, written only with the others
        ASSERT_TRUE(tree->addRow());
        // Overwrites the proposed code. The row added before it is valid, yet the count must stay
        // at the one seeded category: a single bad row keeps all of them out of the table.
        tree->rows().field("BM").setAsString(c.code);
        prompter().expectMessage(c.message, ui::Ok, "提示：");
        EXPECT_FALSE(tree->save()) << c.code;
        EXPECT_EQ(code(), c.code);  // the grid stays on the row
        EXPECT_EQ(count("select count(*) from BM_SPLB"), 1) << c.code;
        // Without this the rejected rows would still be pending in the next case and could raise
        // their message there.
        tree->rows().cancelUpdates();
    }
}

TEST_P(Tree, NodesWithChildrenOrGoodsStay)
{
    addCategory("02", "*", 0);
    addCategory("0201", "02", 1);
    addCategory("03", "*", 0);
    addCategory("04", "*", 0);
    exec("insert into BM_SP(BM,MC,LB) values('02010001','铅笔','0201')");
    // Category 03 has no child row and no goods with exactly its code, but LB 0301 starts with 03.
    // Goods therefore have to be found by the beginning of LB, not by equality or by walking the
    // category rows.
    exec("insert into BM_SP(BM,MC,LB) values('03010001','橡皮','0301')");  // no category row
    make(Kind::GoodsCategories);
    struct Case {
        const char* node;
        const char* code;
        const char* message;
    };
    // 02 has both a child and goods below it, and the expected message shows that children are
    // checked first.
    const Case cases[] = {
        {"*", "02", "请先删除该类别的下级类别！"},
        {"02", "0201", "请先删除该商品类别所属的商品资料！"},
        {"*", "03", "请先删除该商品类别所属的商品资料！"},
    };
    for (const Case& c : cases) {
        // A node's row is listed under its parent, so 0201 can be located only after 02 has been
        // selected.
        ASSERT_TRUE(tree->selectNode(c.node));
        ASSERT_TRUE(tree->rows().locate("BM", {c.code}));
        prompter().expectMessage(c.message, ui::Ok, "提示：");
        EXPECT_FALSE(tree->removeCurrent()) << c.code;
        // A refusal must leave no pending deletion behind; the next selectNode() would otherwise
        // ask about unsaved data.
        EXPECT_FALSE(tree->rows().hasChanges());
    }
    ASSERT_TRUE(tree->selectNode("*"));
    ASSERT_TRUE(tree->rows().locate("BM", {"04"}));
    EXPECT_TRUE(tree->removeCurrent());
    prompter().expectMessage("保存成功！");
    ASSERT_TRUE(tree->save());
    EXPECT_EQ(count("select count(*) from BM_SPLB where BM='04'"), 0);

    exec("insert into BM_CK(BM,MC,FL,CC,QY_FLAG) values('01','总店','*',0,'T')");
    exec("insert into BM_CK(BM,MC,FL,CC,QY_FLAG) values('0101','门市','01',1,'T')");
    make(Kind::Warehouses);
    ASSERT_TRUE(tree->rows().locate("BM", {"01"}));
    prompter().expectMessage("请先删除该仓库的下级仓库！");
    EXPECT_FALSE(tree->removeCurrent());
}

TEST_P(Tree, AWarehouseHoldingStockOrNamedOnADocumentStays)
{
    // The catalog's columns tell which tables hold warehouse codes.
    const struct {
        const char* table;
        const char* column;
        const char* displayName;
        // Each statement puts a different warehouse to use, 01 to 05, so that each refusal can be
        // traced to one table and column.
        const char* use;
    } users[] = {
        {"KC_KCDTB", "CKBM", "商品库存",
         "insert into KC_KCDTB(CKBM,SPBM,KCSL) values('01','0001',5)"},
        {"XSD_ZB", "CKBM", "销售出库单", "insert into XSD_ZB(ID,CKBM) values('XS0001','02')"},
        {"DBD_ZB", "DCCKBM", "调拨单", "insert into DBD_ZB(ID,DCCKBM) values('DB0001','03')"},
        {"DBD_ZB", "DRCKBM", "调拨单", "insert into DBD_ZB(ID,DRCKBM) values('DB0002','04')"},
        {"BM_YG", "MRCK", "员工资料",
         "insert into BM_YG(BM,MC,DLMC,MRCK) values('901','张三','ZS','05')"},
    };
    int id = 9001;
    for (const auto& user : users) {
        exec("insert into GG_TB_MX(TableName,XH,MC) values(?,?,?)", {user.table, id, user.column});
        // DBD_ZB occurs twice because two of its columns hold warehouse codes. It gets two column
        // rows but only one table row, which carries the display name.
        if (count("select count(*) from GG_TB_ZB where TableName=?", {user.table}) == 0)
            exec("insert into GG_TB_ZB(ID,TableName,DisplayName) values(?,?,?)",
                 {QString::number(id), user.table, user.displayName});
        exec(user.use);
        ++id;
    }
    for (const char* code : {"01", "02", "03", "04", "05", "06"})
        exec("insert into BM_CK(BM,MC,FL,CC,QY_FLAG) values(?,'门市','*',0,'T')", {code});
    make(Kind::Warehouses);
    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"01", "该[仓库]在[商品库存]中已使用，不能删除！"},
        {"02", "该[仓库]在[销售出库单]中已使用，不能删除！"},
        {"03", "该[仓库]在[调拨单]中已使用，不能删除！"},
        {"04", "该[仓库]在[调拨单]中已使用，不能删除！"},
        {"05", "该[仓库]在[员工资料]中已使用，不能删除！"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(tree->rows().locate("BM", {c.code}));
        prompter().expectMessage(c.message, ui::Ok, "提示：");
        EXPECT_FALSE(tree->removeCurrent()) << c.code;
        EXPECT_FALSE(tree->rows().hasChanges()) << c.code;
    }
    // 06 appears in none of the tables above, so it alone can go, leaving five of the six
    // warehouses.
    ASSERT_TRUE(tree->rows().locate("BM", {"06"}));
    EXPECT_TRUE(tree->removeCurrent());
    prompter().expectMessage("保存成功！");
    ASSERT_TRUE(tree->save());
    EXPECT_EQ(count("select count(*) from BM_CK"), 5);
}

TEST_P(Tree, ANodeTakenIntoUseElsewhereBeforeItsDeletionIsSavedStays)
{
    addCategory("03", "*", 0);
    addCategory("04", "*", 0);
    exec("insert into BM_CK(BM,MC,FL,CC,QY_FLAG) values('02','门市','*',0,'T')");
    exec("insert into GG_TB_ZB(ID,TableName,DisplayName) values('9001','KC_KCDTB','商品库存')");
    exec("insert into GG_TB_MX(TableName,XH,MC) values('KC_KCDTB',1,'CKBM')");
    struct Case {
        Kind kind;
        const char* table;
        const char* code;
        const char* meanwhile;  // another program's statement before the save
        const char* message;
    };
    const Case cases[] = {
        {Kind::GoodsCategories, "BM_SPLB", "03",
         "insert into BM_SP(BM,MC,LB,QY_FLAG) values('030001','铅笔','03','T')",
         "请先删除该商品类别所属的商品资料！"},
        {Kind::GoodsCategories, "BM_SPLB", "04",
         "insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('0401','彩笔','04',1,'T')",
         "请先删除该类别的下级类别！"},
        {Kind::Warehouses, "BM_CK", "02",
         "insert into KC_KCDTB(CKBM,SPBM,KCSL) values('02','030001',1)",
         "该[仓库]在[商品库存]中已使用，不能删除！"},
    };
    for (const Case& c : cases) {
        make(c.kind);
        ASSERT_TRUE(tree->rows().locate("BM", {c.code}));
        // Nothing uses the code yet, so the first check passes. The statement that follows takes
        // it into use, which only a second check during save() can notice.
        ASSERT_TRUE(tree->removeCurrent()) << c.code;
        exec(c.meanwhile);
        prompter().expectMessage(c.message, ui::Ok, "提示：");
        EXPECT_FALSE(tree->save()) << c.code;
        EXPECT_EQ(
            count(QStringLiteral("select count(*) from %1 where BM=?").arg(c.table), {c.code}), 1)
            << c.code;
        // The deletion is still pending after the refusal; the failed save does not discard the
        // user's change.
        EXPECT_TRUE(tree->rows().hasChanges()) << c.code;
    }
}

TEST_P(Tree, NoChildrenAreSavedUnderANodeAnotherProgramDeleted)
{
    addCategory("05", "*", 0);
    // Both tables get a node 05, so the two cases differ only in the kind of register and the
    // wording.
    exec("insert into BM_CK(BM,MC,FL,CC,QY_FLAG) values('05','门市','*',0,'T')");
    struct Case {
        Kind kind;
        const char* table;
        const char* message;
    };
    const Case cases[] = {
        {Kind::GoodsCategories, "BM_SPLB", "上级类别[05]已被其他用户删除，不能保存！"},
        {Kind::Warehouses, "BM_CK", "上级仓库[05]已被其他用户删除，不能保存！"},
    };
    for (const Case& c : cases) {
        make(c.kind);
        ASSERT_TRUE(tree->selectNode("05"));
        ASSERT_TRUE(tree->addRow());
        tree->rows().field("MC").setAsString("新增");
        // The new child is pending under 05 when the parent's row disappears. Saving it would
        // leave a row whose FL names no existing node.
        exec(QStringLiteral("delete from %1 where BM='05'").arg(c.table));
        prompter().expectMessage(c.message, ui::Ok, "提示：");
        EXPECT_FALSE(tree->save()) << c.table;
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where FL='05'").arg(c.table)), 0)
            << c.table;
        EXPECT_TRUE(tree->rows().hasChanges()) << c.table;
    }
}

TEST_P(Tree, CommissionRatesReachTheGoodsOfTheCategoryAndBelow)
{
    addCategory("01", "*", 0);
    addCategory("02", "*", 0);
    // Only this rate is set, and only on 02. Goods 020101 belong to 0201, which has no row here,
    // and still get the 5 because their category code starts with 02; goods 010001 under 01 keep
    // their 2.
    exec("update BM_SPLB set TCL_JE=5 where BM='02'");
    exec("insert into BM_SP(BM,LB,TCL_LR,TCL_JE) values('020101','0201',1,2)");
    exec("insert into BM_SP(BM,LB,TCL_LR,TCL_JE) values('010001','01',1,2)");
    make(Kind::GoodsCategories);
    prompter().expectMessage("您确信要更新商品资料中的[提成率]吗?", ui::No, "提示");
    EXPECT_FALSE(tree->pushCommissionRates());
    // count() returns the number the query selects, here the rate itself and not a number of rows.
    EXPECT_EQ(count("select TCL_JE from BM_SP where BM='020101'"), 2);

    prompter()
        .expectMessage("您确信要更新商品资料中的[提成率]吗?", ui::Yes)
        .expectMessage("更新成功！");
    EXPECT_TRUE(tree->pushCommissionRates());
    EXPECT_EQ(count("select TCL_JE from BM_SP where BM='020101'"), 5);
    EXPECT_EQ(count("select TCL_LR from BM_SP where BM='020101'"), 1);  // an empty rate stays
    EXPECT_EQ(count("select TCL_JE from BM_SP where BM='010001'"), 2);
}

MASTERDATA_ON_BOTH_ENGINES(Tree);

}  // namespace
