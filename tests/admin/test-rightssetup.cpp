/*
 * Tests the logic of setting up rights without a window: a sample menu and a handful of rows go
 * in, ticks are changed, and the lists written to BM_YG or BM_QXZ are read back. Rights are stored
 * as text, quoted codes joined by commas, which select() turns into ticks and save() turns back.
 * Writing is refused when the row has changed since select() read it, so select, change and save
 * have to come in that order. Group lists reach an employee through updateGroupMembers(), or by
 * choosing the group and saving.
 */
#include "admin/RightsSetup.h"

#include "AdminFixture.h"

using admin::CheckTree;
using admin::MenuItemInfo;
using admin::RightsSetup;

namespace {

// Two menus: 采购 with a submenu holding two items, a separator and a hidden item; 系统.
std::vector<MenuItemInfo> sampleMenu()
{
    MenuItemInfo purchase{"CG", "采购管理(&C)", true, {}};
    MenuItemInfo orders{"CG_DD", "订货", true, {}};
    orders.children = {{"CG_DHD", "采购订货单(&D)", true, {}}, {"CG_RKD", "采购入库单", true, {}}};
    // orders is copied here, so its children have to be filled in before this line. The separator
    // carries an empty code.
    purchase.children = {orders, {"", "-", true, {}}, {"CG_OLD", "旧功能", false, {}}};
    MenuItemInfo system{"XT", "系统维护(&X)", true, {}};
    system.children = {{"XT_QX", "权限设置", true, {}}};
    return {purchase, system};
}

// A shortcut in brackets is cut only from the end of a caption, so (&A)全部 stays whole.
// JoinRights() quotes each code and puts commas between them, which is why IsRightsCode() has to
// refuse a code holding either sign: it would break up the stored text.
TEST(RightsLists, CaptionsAndJoining)
{
    EXPECT_EQ(admin::GetMenuCaption("采购订货单(&D)"), "采购订货单");
    EXPECT_EQ(admin::GetMenuCaption("(&A)全部"), "(&A)全部");
    EXPECT_EQ(admin::GetMenuCaption("-"), "");
    EXPECT_EQ(admin::GetMenuCaption("权限设置"), "权限设置");
    EXPECT_EQ(admin::JoinRights({"A", "B1"}), "'A','B1'");
    EXPECT_EQ(admin::JoinRights({}), "");
    EXPECT_FALSE(admin::IsRightsCode("A'B"));
    EXPECT_FALSE(admin::IsRightsCode("A,B"));
    EXPECT_FALSE(admin::IsRightsCode(""));
    EXPECT_TRUE(admin::IsRightsCode("XSD1"));
}

// click() turns a node over and passes the change one level up and all the way down. A parent
// stays ticked as long as one child is: clicking a, b, a leaves the group ticked, and the last b
// clears it. add() returns the index used as parent, with -1 for a root.
TEST(RightsTree, TicksFollowThroughTheTree)
{
    CheckTree tree;
    const int top = tree.add("CG", "采购", -1, false);
    const int group = tree.add("CG_DD", "订货", top, false);
    const int a = tree.add("CG_DHD", "订货单", group, false);
    const int b = tree.add("CG_RKD", "入库单", group, false);

    tree.click(a);  // a sub-item ticks its parent, not the grandparent
    EXPECT_TRUE(tree.IsChecked(group));
    EXPECT_FALSE(tree.IsChecked(top));
    tree.click(b);
    tree.click(a);  // a sibling still ticked keeps the parent
    EXPECT_TRUE(tree.IsChecked(group));
    tree.click(b);  // the last ticked sibling unticks the parent
    EXPECT_FALSE(tree.IsChecked(group));

    tree.click(top);  // a parent gives its state to every descendant
    EXPECT_EQ(tree.checkedCodes(), (QStringList{"CG", "CG_DD", "CG_DHD", "CG_RKD"}));
    tree.click(top);
    EXPECT_TRUE(tree.checkedCodes().isEmpty());
}

// Each test starts with employee 001, who has lists of its own, and 002 and 003, who are in group
// G1 without any. The rows go in before open(), so that it can read them.
class Rights : public admintest::AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        // In SQL each doubled quote is one, so QX_CD holds 'GONE','XT_QX'. GONE matches no menu
        // item, which lets a save show what becomes of such a code.
        exec(
            "insert into BM_YG(BM,MC,DLMC,QY_FLAG,QX_CD,QX_DJ) values('001','张三','ZS','T',"
            "'''GONE'',''XT_QX''','''XSD1''')");
        exec("insert into BM_YG(BM,MC,DLMC,QY_FLAG,QXZ) values('002','李四','LS','T','G1')");
        exec("insert into BM_YG(BM,MC,DLMC,QY_FLAG,QXZ) values('003','王五','WW','T','G1')");
        exec(
            "insert into BM_QXZ(BM,MC,QY_FLAG,QX_CD,QX_DJ,QX_CK,QX_QT) values('G1','收银组','T',"
            "'''POS'',''QT_XS''','''XSD1'',''XSD2''','''01''','''SEE_CB''')");
        exec("insert into BM_CK(BM,MC,QY_FLAG,CC) values('01','总店','T',1)");
        exec("insert into BM_CK(BM,MC,QY_FLAG,CC) values('02','分店','T',1)");
        exec("delete from GG_QX");
        exec("insert into GG_QX(BM,MC,ZJF) values('01','查看成本','SEE_CB')");
        exec("insert into GG_QX(BM,MC,ZJF) values('02','表栏设置','SetupBL')");
        exec("delete from GG_TB_ZB");
        exec("insert into GG_TB_ZB(ID,TableName,BillName) values('1','XSD_ZB','销售出库单')");
        exec("insert into GG_TB_ZB(ID,TableName,BillName) values('2','BM_CK','')");
        exec("insert into GG_TB_ZB(ID,TableName,BillName) values('3','CGD_ZB','采购入库单')");
        setup = std::make_unique<RightsSetup>(*module, sampleMenu());
        setup->open();
    }
    QString stored(const char* column, const char* code, const char* table = "BM_YG")
    {
        return text(QString("select %1 from %2 where BM=?").arg(column, table), {code});
    }
    int node(const char* code) { return setup->menuTree().find(code); }

    std::unique_ptr<RightsSetup> setup;
};

// The document type is the TableName without _ZB, and the BM_CK row gives none. The digit behind a
// type counts from 1, so XSD1 is rights[0] and rights[1] stays false.
TEST_P(Rights, TheControlsShowTheStoredLists)
{
    ASSERT_EQ(setup->people().size(), 3u);
    setup->select("001");
    CheckTree& tree = setup->menuTree();
    QStringList texts;
    for (const CheckTree::Node& n : tree.nodes())
        texts << n.text;
    // Hidden items and separators are left out; the point-of-sale node comes last.
    EXPECT_EQ(texts, (QStringList{"采购管理", "订货", "采购订货单", "采购入库单", "系统维护",
                                  "权限设置", "前台", "前台销售", "前台退货", "前台交班",
                                  "销售明细", "会员管理", "修改密码", "上传下载", "参数配置"}));
    EXPECT_TRUE(tree.IsChecked(node("XT_QX")));
    ASSERT_EQ(setup->documents().size(), 6u);  // two catalog types and the four fixed ones
    EXPECT_EQ(setup->documents()[0].type, "XSD");
    EXPECT_EQ(setup->documents()[1].type, "CGD");
    EXPECT_EQ(setup->documents()[2].type, "QCKCD");
    EXPECT_EQ(setup->documents()[5].type, "JZPZ");
    EXPECT_TRUE(setup->documents()[0].rights[0]);
    EXPECT_FALSE(setup->documents()[0].rights[1]);
}

// Rows count from 0 but the rights passed to setDocumentRight() from 1: row 1 is CGD, right 1 sets
// CGD1 to CGD7, and clearing right 3 takes out CGD3. The lists follow the tree and the grid, not
// the clicks, so 'CG_RKD' stands before 'POS' although it was clicked later.
TEST_P(Rights, SavingWritesTheListsInTreeAndGridOrder)
{
    setup->select("001");
    CheckTree& tree = setup->menuTree();
    tree.click(node("POS"));              // the whole point-of-sale node
    tree.click(node("CG_RKD"));           // ticks its group, not the top menu
    setup->setDocumentRight(1, 1, true);  // the view right gives all seven
    setup->setDocumentRight(1, 3, false);
    setup->warehouses()[1].checked = true;
    setup->otherRights()[1].checked = true;
    prompter().expectMessage("保存成功！", ui::Ok, "提示");
    ASSERT_TRUE(setup->save());
    // The old item that no longer matches a node is dropped.
    EXPECT_EQ(stored("QX_CD", "001"),
              "'CG_DD','CG_RKD','XT_QX','POS','QT_XS','QT_TH','QT_JB','QT_XSMX','QT_HYGL',"
              "'QT_XGMM','QT_SCXZ','QT_CSPZ'");
    EXPECT_EQ(stored("QX_DJ", "001"), "'XSD1','CGD1','CGD2','CGD4','CGD5','CGD6','CGD7'");
    EXPECT_EQ(stored("QX_CK", "001"), "'02'");
    EXPECT_EQ(stored("QX_QT", "001"), "'SetupBL'");
    EXPECT_EQ(stored("QXZ", "001"), "");

    setup->selectAll(1, false);
    setup->selectAll(0, false);
    setup->selectAll(2, false);
    setup->selectAll(3, false);
    prompter().expectMessage("保存成功！", ui::Ok, "提示");
    ASSERT_TRUE(setup->save());
    EXPECT_EQ(stored("QX_CD", "001"), "");
    EXPECT_EQ(stored("QX_DJ", "001"), "");
}

// Choosing a group replaces the employee's ticks, so XT_QX goes, and sets the group that save()
// writes to QXZ beside the copied lists.
TEST_P(Rights, AGroupGivesItsListsToTheEmployee)
{
    setup->select("001");
    setup->chooseGroup("G1");
    EXPECT_TRUE(setup->menuTree().IsChecked(node("QT_XS")));
    EXPECT_FALSE(setup->menuTree().IsChecked(node("XT_QX")));
    EXPECT_EQ(text("select QXZ from BM_YG where BM='001'"), "");  // nothing written yet
    prompter().expectMessage("保存成功！", ui::Ok, "提示");
    ASSERT_TRUE(setup->save());
    EXPECT_EQ(stored("QXZ", "001"), "G1");
    EXPECT_EQ(stored("QX_CD", "001"), "'POS','QT_XS'");
    EXPECT_EQ(stored("QX_DJ", "001"), "'XSD1','XSD2'");
    EXPECT_EQ(setup->groups().back().name, "未分配权限组");
}

// In Groups mode people() holds the groups and save() writes to BM_QXZ. updateGroupMembers() then
// copies the lists to the employees whose QXZ is G1; 001 belongs to no group and keeps its own.
TEST_P(Rights, AGroupUpdateCopiesTheFourListsToItsEmployees)
{
    setup->setMode(RightsSetup::Mode::Groups);
    ASSERT_EQ(setup->people().size(), 1u);
    setup->select("G1");
    setup->warehouses()[1].checked = true;
    prompter().expectMessage("保存成功！", ui::Ok, "提示");
    ASSERT_TRUE(setup->save());
    EXPECT_EQ(stored("QX_CK", "G1", "BM_QXZ"), "'01','02'");
    prompter().expectMessage("更新成功！", ui::Ok, "提示");
    ASSERT_TRUE(setup->updateGroupMembers());
    for (const char* code : {"002", "003"}) {
        EXPECT_EQ(stored("QX_CD", code), "'POS','QT_XS'");
        EXPECT_EQ(stored("QX_DJ", code), "'XSD1','XSD2'");
        EXPECT_EQ(stored("QX_CK", code), "'01','02'");
        EXPECT_EQ(stored("QX_QT", code), "'SEE_CB'");
    }
    EXPECT_EQ(stored("QX_CD", "001"), "'GONE','XT_QX'");
}

// Another program saving the same row meanwhile, or deleting it: the save is refused by name
// and what the other program wrote stays; read again, the row saves.
TEST_P(Rights, ARowChangedElsewhereSinceReadingIsNotWrittenOver)
{
    // The second and third change leave QX_CD alone, so the refusal does not depend on the edited
    // list being the one that changed; menu is what QX_CD must still hold afterwards.
    const struct {
        const char* change;
        const char* menu;
    } cases[] = {
        {"update BM_YG set QX_CD='''CG_RKD''' where BM='001'", "'CG_RKD'"},
        {"update BM_YG set QXZ='G1' where BM='001'", "'GONE','XT_QX'"},
        {"update BM_YG set QX_QT='''SEE_CB''' where BM='001'", "'GONE','XT_QX'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // The save at the end of the round before changed the row, so it is reset before it is
        // selected.
        exec("update BM_YG set QX_CD='''GONE'',''XT_QX''',QX_QT=null,QXZ=null where BM='001'");
        setup->select("001");
        setup->menuTree().click(node("XT"));
        exec(c.change);
        prompter().expectMessage("记录[001]已被其他用户修改或删除，请重新读取后再修改！", ui::Ok,
                                 "提示");
        EXPECT_FALSE(setup->save());
        EXPECT_EQ(stored("QX_CD", "001"), c.menu);
        setup->select("001");
        setup->menuTree().click(node("XT"));
        prompter().expectMessage("保存成功！", ui::Ok, "提示");
        EXPECT_TRUE(setup->save());
    }
    setup->select("002");
    exec("delete from BM_YG where BM='002'");
    prompter().expectMessage("记录[002]已被其他用户修改或删除，请重新读取后再修改！", ui::Ok,
                             "提示");
    EXPECT_FALSE(setup->save());
}

// Another program saving or deleting the group after it was read here: its employees do not
// get the lists read before, and what the other program wrote stays.
TEST_P(Rights, AGroupChangedElsewhereIsNotUndoneInItsEmployees)
{
    const char* changes[] = {"update BM_QXZ set QX_CK='''02''' where BM='G1'",
                             "update BM_QXZ set QX_QT=null where BM='G1'",
                             "delete from BM_QXZ where BM='G1'"};
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        exec("delete from BM_QXZ");
        exec("insert into BM_QXZ(BM,MC,QY_FLAG,QX_CD,QX_CK,QX_QT) values('G1','收银组','T',"
             "'''POS''','''01''','''SEE_CB''')");
        // The employees get values unlike the group's: had the lists read earlier been copied,
        // QX_CK of 002 would be '01' and QX_CD of 003 'POS'.
        exec("update BM_YG set QX_CD=null,QX_CK='''02''',QX_QT=null where QXZ='G1'");
        setup->setMode(RightsSetup::Mode::Groups);
        setup->select("G1");
        exec(change);
        prompter().expectMessage("记录[G1]已被其他用户修改或删除，请重新读取后再修改！", ui::Ok,
                                 "提示");
        EXPECT_FALSE(setup->updateGroupMembers());
        EXPECT_EQ(stored("QX_CK", "002"), "'02'");
        EXPECT_EQ(stored("QX_CD", "003"), "");
    }
    exec("insert into BM_QXZ(BM,MC,QY_FLAG,QX_CD) values('G1','收银组','T','''POS''')");
    setup->select("G1");
    prompter().expectMessage("更新成功！", ui::Ok, "提示");
    EXPECT_TRUE(setup->updateGroupMembers());
    EXPECT_EQ(stored("QX_CD", "003"), "'POS'");
    // The new group has no warehouses, and the '02' set above is gone: an empty list is copied
    // like any other.
    EXPECT_EQ(stored("QX_CK", "002"), "");
}

// In SQL 0''3 is the code 0'3. open() is called again to read the new warehouse, and the one bad
// code stops the whole save, 01 and 02 included.
TEST_P(Rights, ACodeWithAQuoteOrCommaIsNotSaved)
{
    exec("insert into BM_CK(BM,MC,QY_FLAG,CC) values('0''3','坏编码','T',1)");
    setup->open();
    setup->select("001");
    setup->selectAll(2, true);
    prompter().expectMessageContaining("含有单引号或逗号", ui::Ok, "提示");
    EXPECT_FALSE(setup->save());
    EXPECT_EQ(stored("QX_CK", "001"), "");
}

// reloadOperatorRights() is static and works on the module's session, so the fixture's setup is
// not used. It reads the logged-in employee's row again: QX_CD replaces the old MenuRights, and
// CostHidden turns false with SEE_CB in QX_QT and true without it.
TEST_P(Rights, ClosingReloadsTheOperatorsRights)
{
    loginAs("zs", "001");
    module->session().MenuRights = "'XT_QX'";
    exec("update BM_YG set QX_CD='''CG_RKD''',QX_QT='''SEE_CB''' where BM='001'");
    RightsSetup::reloadOperatorRights(*module);
    EXPECT_EQ(module->session().MenuRights, "'CG_RKD'");
    EXPECT_FALSE(module->session().CostHidden);
    exec("update BM_YG set QX_QT='' where BM='001'");
    RightsSetup::reloadOperatorRights(*module);
    EXPECT_TRUE(module->session().CostHidden);
}

ADMIN_ON_BOTH_ENGINES(Rights);

}  // namespace
