/*
 * Tests how hot key rows are filtered by window code, turned into stored modifier sums and
 * readable key text, saved, and edited through the window. Each test starts from the same three
 * GG_KEY_HOT rows and two known keys. The tests on HotKeyDefinitions open a range, edit rows() in
 * place, call changed() with the row's index and then save; the window test reaches the same table
 * through its grid cells. Expected messages are queued before the call that raises them, and
 * results are read back from the table by SQL.
 */
#include "admin/HotKeyDefinitions.h"
#include "admin/TFormHotKeyDef.h"

#include "AdminFixture.h"

#include <QComboBox>
#include <QTableWidget>

using admin::HotKeyDefinitions;

namespace {

class HotKeys : public admintest::AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        exec("delete from GG_KEY_HOT");
        exec("delete from GG_KEY_LIST");
        exec("insert into GG_KEY_LIST(XH,KEY_VALUE,KEY_NAME) values(1,116,'F5')");
        exec("insert into GG_KEY_LIST(XH,KEY_VALUE,KEY_NAME) values(2,65,'A')");
        // RANGE is a list of window codes, each closed by a comma. MOD_VALUE is left out of these
        // inserts, so a null there later proves that a row was never written.
        exec("insert into GG_KEY_HOT(XH,ITEM,RANGE) values(1,'保存','XSD,CGD,')");
        exec("insert into GG_KEY_HOT(XH,ITEM,RANGE) values(2,'打印','CGD,')");
        exec("insert into GG_KEY_HOT(XH,ITEM,RANGE) values(3,'收款','CLD_POS,')");
    }
    QObject owner;
};

TEST_P(HotKeys, TheRangeFiltersByWindowCode)
{
    HotKeyDefinitions keys(*module);
    const struct {
        const char* range;
        // CLD finds nothing although row 3 holds "CLD_POS,": a code must match whole, not as a
        // prefix. CGD finds rows 1 and 2, as it may stand anywhere in the list.
        std::size_t rows;
    } cases[] = {{"%", 3}, {"XSD", 1}, {"CGD", 2}, {"CLD_POS", 1}, {"CLD", 0}};
    for (const auto& c : cases) {
        keys.open(c.range);
        EXPECT_EQ(keys.rows().size(), c.rows) << c.range;
    }
}

TEST_P(HotKeys, ModifiersAndKeyAreStoredAsSumAndCode)
{
    HotKeyDefinitions keys(*module);
    keys.open("%");
    HotKeyDefinitions::Row& row = keys.rows()[0];
    row.CTRL = true;
    row.SHIFT = true;
    row.KEY_VALUE = 116;
    // The flags and the key code are plain inputs; changed() derives MOD_VALUE and KEY_LIST from
    // them. Ctrl and Shift add up to 6, and code 116 is named F5 by GG_KEY_LIST.
    keys.changed(0);
    EXPECT_EQ(row.MOD_VALUE, 6);
    EXPECT_EQ(row.KEY_LIST, "Ctrl+Shift+F5");
    keys.rows()[1].ALT = true;
    keys.changed(1);  // no key: nothing readable
    EXPECT_EQ(keys.rows()[1].MOD_VALUE, 1);
    EXPECT_EQ(keys.rows()[1].KEY_LIST, "");
    EXPECT_TRUE(keys.modified());

    prompter().expectMessage("保存成功！");
    ASSERT_TRUE(keys.save(&owner));
    EXPECT_EQ(text("select MOD_VALUE from GG_KEY_HOT where XH=1"), "6");
    EXPECT_EQ(text("select KEY_VALUE from GG_KEY_HOT where XH=1"), "116");
    // ALT has to be stored as F, since one null would make the whole concatenation null.
    EXPECT_EQ(text("select CTRL||ALT||SHIFT from GG_KEY_HOT where XH=1"), "TFT");
    EXPECT_EQ(text("select KEY_LIST from GG_KEY_HOT where XH=1"), "Ctrl+Shift+F5");
    EXPECT_FALSE(keys.modified());
}

// Another program changing hot keys meanwhile: rows this window left alone keep its changes,
// a row both changed is refused by name and nothing is written; edits survive a range change.
TEST_P(HotKeys, SavingWritesOnlyChangedRowsAndKeepsOtherProgramsChanges)
{
    HotKeyDefinitions keys(*module);
    keys.open("CGD");
    ASSERT_EQ(keys.rows().size(), 2u);
    keys.rows()[1].CTRL = true;  // 打印 (XH 2)
    keys.rows()[1].KEY_VALUE = 116;
    keys.changed(1);
    // XSD leaves out the row just edited, so the edit has to outlive a range in which its row is
    // not listed.
    keys.open("XSD");
    keys.open("%");
    ASSERT_EQ(keys.rows().size(), 3u);
    EXPECT_EQ(keys.rows()[1].KEY_LIST, "Ctrl+F5");
    EXPECT_TRUE(keys.modified());

    exec("update GG_KEY_HOT set ALT='T',KEY_VALUE=65,KEY_LIST='Alt+A',MOD_VALUE=1 where XH=1");
    prompter().expectMessage("保存成功！");
    ASSERT_TRUE(keys.save(&owner));
    EXPECT_EQ(text("select KEY_LIST from GG_KEY_HOT where XH=1"), "Alt+A");
    EXPECT_EQ(text("select KEY_LIST from GG_KEY_HOT where XH=2"), "Ctrl+F5");
    EXPECT_EQ(count("select count(*) from GG_KEY_HOT where XH=3 and MOD_VALUE is null"), 1);

    keys.rows()[0].SHIFT = true;  // XH 1, read before the other program's change
    keys.changed(0);
    // This edit conflicts with nothing. Its row still being null after the refused save shows that
    // one conflict holds back the whole save, not just row 1.
    keys.rows()[2].SHIFT = true;
    keys.changed(2);
    prompter().expectMessage("保存失败！原因：记录[1]已被其他用户修改或删除，请重新读取后再修改！");
    EXPECT_FALSE(keys.save(&owner));
    EXPECT_TRUE(keys.modified());
    EXPECT_EQ(text("select KEY_LIST from GG_KEY_HOT where XH=1"), "Alt+A");
    EXPECT_EQ(count("select count(*) from GG_KEY_HOT where XH=3 and MOD_VALUE is null"), 1);
}

TEST_P(HotKeys, SavingNeedsTheHotKeyRight)
{
    exec("insert into GG_QX(BM,MC,ZJF) values('90','热键设置','SetupHotKey')");
    loginAs("clerk", "001");
    HotKeyDefinitions keys(*module);
    keys.open("%");
    keys.rows()[0].CTRL = true;
    keys.changed(0);
    prompter().expectMessageContaining("对不起，您没有[热键设置]！");
    EXPECT_FALSE(keys.save(&owner));
    EXPECT_EQ(text("select count(*) from GG_KEY_HOT where MOD_VALUE is not null"), "0");
}

TEST_P(HotKeys, TheRangesAreTheDocumentTypesAndTheOpeningTypes)
{
    exec("delete from GG_PZ");
    exec("insert into GG_PZ(ID,ShortName,FullName,Attribute) values(1,'XSD','销售出库单','')");
    exec("insert into GG_PZ(ID,ShortName,FullName,Attribute) values(5,'CLD','拆零单','(前台)')");
    exec("insert into GG_PZ(ID,ShortName,FullName,Attribute) values(90,'RB','日报','')");
    HotKeyDefinitions keys(*module);
    QStringList codes, names;
    for (const auto& range : keys.ranges("CLD_POS")) {
        codes << range.code;
        names << range.name;
    }
    // Only XSD is listed from GG_PZ under its own code; CLD and RB are not. The range passed in
    // comes last, its name joined from FullName and Attribute.
    EXPECT_EQ(codes, (QStringList{"%", "XSD", "QCKCD", "QCWLD", "QCKMD", "CLD_POS"}));
    EXPECT_EQ(names.first(), "全部");
    EXPECT_EQ(names.last(), "拆零单(前台)");
}

TEST_P(HotKeys, TheWindowEditsAndAsksBeforeDroppingChanges)
{
    exec("delete from GG_PZ");
    exec("insert into GG_PZ(ID,ShortName,FullName,Attribute) values(6,'CGD','采购入库单','')");
    admin::TFormHotKeyDef window(*module, "CGD");
    QTableWidget* rows = window.rowsGrid();
    ASSERT_EQ(rows->rowCount(), 2);
    rows->item(0, 2)->setCheckState(Qt::Checked);  // Ctrl
    rows->item(0, 4)->setCheckState(Qt::Checked);  // Shift
    // The key column holds a combo box as a cell widget, so item() cannot reach it. Choosing an
    // entry must update the text in column 6 without further calls.
    auto* key = qobject_cast<QComboBox*>(rows->cellWidget(0, 5));
    ASSERT_NE(key, nullptr);
    key->setCurrentIndex(key->findText("F5"));
    EXPECT_EQ(rows->item(0, 6)->text(), "Ctrl+Shift+F5");
    // Answering No keeps the window open with its edits, which the save below then writes.
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::No, "提示");
    window.done(QDialog::Rejected);
    prompter().expectMessage("保存成功！");
    window.tbSaveClick();
    EXPECT_EQ(text("select MOD_VALUE from GG_KEY_HOT where XH=1"), "6");
    // With everything saved, changing the range raises no question and refills the same table
    // widget.
    window.rangeBox()->setCurrentIndex(window.rangeBox()->findData("%"));
    EXPECT_EQ(rows->rowCount(), 3);
}

ADMIN_ON_BOTH_ENGINES(HotKeys);

}  // namespace
