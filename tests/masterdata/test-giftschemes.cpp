/*
 * Exercises gift schemes from the query for those in force, through the register and the
 * assignment of goods, up to the two windows built on them. Each test seeds schemes and goods with
 * SQL, drives the rules or a window, and then reads the tables back to see what was really
 * written. Expected boxes are queued before the action that raises them, with the answer to give.
 * Another terminal is played by an SQL update placed between loading a list and acting on it.
 */
#include "masterdata/GiftSchemes.h"
#include "masterdata/TFormZL_ZPCX.h"
#include "masterdata/TFormZpcxManager.h"

#include "RegisterFixture.h"

#include "platform/ui/FieldEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using masterdata::GiftSchemeAssignment;
using masterdata::GiftSchemeRegister;

namespace {

class GiftSchemes : public mdtest::RegisterTest {
protected:
    // Writes a scheme of type '0' straight to the table, past the register's checks. Passing "F"
    // for inUse gives a scheme that exists but is not in use.
    void addScheme(const QString& code, const QString& from, const QString& to,
                   const QString& inUse = QStringLiteral("T"))
    {
        exec("insert into BM_ZPCX(BM,MC,LX,QSSJ,JZSJ,QY_FLAG) values(?,?,'0',?,?,?)",
             {code, QStringLiteral("方案") + code, from, to, inUse});
    }
    // Without a scheme the column is null, meaning goods in no scheme. Name and short spelling
    // come from the code: 010001 becomes "商品010001" and "SP010001".
    void addGoods(const QString& code, const QString& category, double price, double retailDiscount,
                  const QVariant& scheme = {})
    {
        exec(
            "insert into BM_SP(BM,MC,JP,LB,PRICE,ZK_LS,ZPCX,JLDW,QY_FLAG) "
            "values(?,?,?,?,?,?,?,'本','T')",
            {code, QStringLiteral("商品") + code, QStringLiteral("SP") + code, category, price,
             retailDiscount, scheme});
    }
    // Asks for a given moment instead of the current time. Codes come back in the order of the
    // query, and the tests compare that order too.
    QStringList inForceAt(const QString& moment)
    {
        data::Dataset query;
        masterdata::OpenGiftSchemesInForce(
            module->MainConnection, query,
            QDateTime::fromString(moment, QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        QStringList codes;
        for (query.first(); !query.eof(); query.next())
            codes << query.field("BM").asString();
        return codes;
    }
    // Leaves the dataset past its last row, so a caller that goes on to use the current row has to
    // move to one first.
    QStringList listed(data::Dataset& goods)
    {
        QStringList codes;
        for (goods.first(); !goods.eof(); goods.next())
            codes << goods.field("BM").asString();
        return codes;
    }
};

TEST_P(GiftSchemes, ASchemeIsInForceFromTheStartOfItsFirstDayToTheEndOfItsLast)
{
    addScheme("01", "2026-05-01 00:00:00", "2026-05-03 00:00:00");
    addScheme("02", "2026-05-01 09:00:00", "2026-05-03 15:30:00");  // times of day do not count
    addScheme("03", "2026-05-01 00:00:00", "2026-05-03 00:00:00", "F");
    const struct {
        const char* moment;
        bool inForce;
    } cases[] = {
        {"2026-04-30 23:59:59", false}, {"2026-05-01 00:00:00", true},
        {"2026-05-02 12:00:00", true},  {"2026-05-03 23:59:59", true},
        {"2026-05-04 00:00:00", true},  // the midnight that ends 3 May
        {"2026-05-04 00:00:01", false}, {"2026-05-04 12:00:00", false},
    };
    // Scheme 02 counts at midnight on 1 May although it is entered from 09:00, and at 23:59:59 on
    // 3 May although it is entered until 15:30. Scheme 03 has the right days but is not in use, so
    // it is missing from every expected list.
    for (const auto& row : cases)
        EXPECT_EQ(inForceAt(row.moment), row.inForce ? (QStringList{"01", "02"}) : QStringList{})
            << row.moment;

    // This call takes no moment, so the scheme's dates have to be built around the day the test
    // runs.
    const QDate today = QDate::currentDate();
    addScheme("04", db::dateText(today.addDays(-1)) + " 00:00:00",
              db::dateText(today) + " 00:00:00");
    data::Dataset now;
    masterdata::OpenGiftSchemesInForce(module->MainConnection, now);
    ASSERT_EQ(now.recordCount(), 1);  // by the database's own clock
    EXPECT_EQ(now.field("BM").asString(), "04");
}

// "Until 9999-12-31" is how a scheme without an end is entered.
TEST_P(GiftSchemes, ASchemeUntilTheLastDayOfTheCalendarIsInForce)
{
    // The day after this one falls in the year 10000, which a four-digit date cannot express, yet
    // the scheme must still be found, even at noon on its last day.
    addScheme("01", "2026-05-01 00:00:00", "9999-12-31 00:00:00");
    addScheme("02", "2026-05-01 00:00:00", "2026-05-03 00:00:00");
    EXPECT_EQ(inForceAt("2026-04-30 23:59:59"), QStringList{});
    EXPECT_EQ(inForceAt("2026-05-02 12:00:00"), (QStringList{"01", "02"}));
    EXPECT_EQ(inForceAt("2030-01-01 00:00:00"), QStringList{"01"});
    EXPECT_EQ(inForceAt("9999-12-31 12:00:00"), QStringList{"01"});
}

TEST_P(GiftSchemes, ASchemeThatGoodsOrSalesLinesNameStays)
{
    addScheme("01", "2026-05-01 00:00:00", "2026-05-03 00:00:00");
    addScheme("02", "2026-05-01 00:00:00", "2026-05-03 00:00:00");
    addScheme("03", "2026-05-01 00:00:00", "2026-05-03 00:00:00");
    // These rows list both tables with their ZPCX column. The display names given here are the
    // ones that the refusals below quote.
    exec("insert into GG_TB_ZB(ID,TableName,DisplayName) values('9001','BM_SP','商品资料')");
    exec("insert into GG_TB_ZB(ID,TableName,DisplayName) values('9002','XSD_MX','销售单明细')");
    exec("insert into GG_TB_MX(TableName,XH,MC) values('BM_SP',1,'ZPCX')");
    exec("insert into GG_TB_MX(TableName,XH,MC) values('XSD_MX',1,'ZPCX')");
    // Scheme 01 is now named by goods and 02 by a sales line, while 03 stays free for the later
    // case.
    addGoods("020001", "02", 10, 100, "01");
    exec("insert into XSD_MX(ID,XH,SPBM,ZPCX) values('XS001',1,'020002','02')");
    GiftSchemeRegister schemes(*module);
    schemes.open();
    data::Dataset& rows = schemes.rows();
    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"01", "该[赠品促销方案]在[商品资料]中已使用，不能删除！"},
        {"02", "该[赠品促销方案]在[销售单明细]中已使用，不能删除！"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(rows.locate("BM", {c.code}));
        prompter().expectMessage(c.message, ui::Ok, "提示：");
        EXPECT_FALSE(schemes.removeCurrent()) << c.code;
    }
    // A scheme free when deleted but given to goods before the save stays as well.
    ASSERT_TRUE(rows.locate("BM", {"03"}));
    // The removal is still pending at this point and the table keeps its row. Goods can therefore
    // take the scheme before save(), which has to refuse; all three schemes remain.
    ASSERT_TRUE(schemes.removeCurrent());
    exec("update BM_SP set ZPCX='03' where BM='020001'");
    prompter().expectMessage("该[赠品促销方案]在[商品资料]中已使用，不能删除！", ui::Ok, "提示：");
    EXPECT_FALSE(schemes.save());
    EXPECT_EQ(count("select count(*) from BM_ZPCX"), 3);
}

TEST_P(GiftSchemes, NewSchemesTakeTheirDefaultsAndOnlySchemesInUseAreListed)
{
    addScheme("01", "2026-05-01 00:00:00", "2026-05-03 00:00:00");
    addScheme("05", "2026-05-01 00:00:00", "2026-05-03 00:00:00", "F");
    GiftSchemeRegister schemes(*module);
    schemes.open();
    EXPECT_EQ(schemes.rows().recordCount(), 1);
    // Scheme 05 is not in the list but is still in the table. A code worked out from the list
    // alone would be 02 and could later run into hidden ones.
    ASSERT_TRUE(schemes.addRow());
    data::Dataset& rows = schemes.rows();
    EXPECT_EQ(rows.field("BM").asString(), "06");  // after the largest code of the table
    EXPECT_EQ(rows.field("LX").asString(), "0");
    // Both dates start on a fixed day, not on the day the test runs.
    EXPECT_EQ(rows.field("QSSJ").asDateTime().date(), QDate(2026, 3, 15));
    EXPECT_EQ(rows.field("JZSJ").asDateTime().date(), QDate(2026, 3, 15));
    rows.field("MC").setText("买书送书签");
    // The short spelling follows the name as it is typed, one pinyin initial for each character:
    // mai shu song shu qian gives MSSSQ.
    EXPECT_EQ(rows.field("JP").asString(), "MSSSQ");

    prompter().expectMessage("该编码已存在!", ui::Ok, "提示：");
    // The clash is with the hidden scheme 05. It is refused as soon as it is typed, and the field
    // goes back to 06, so the row can still be saved.
    rows.field("BM").setText("05");
    EXPECT_EQ(rows.field("BM").asString(), "06");

    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(schemes.save());
    ASSERT_TRUE(rows.locate("BM", {"06"}));
    rows.edit();
    rows.field("QY_FLAG").setAsString("F");
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(schemes.save());
    // Opening again applies the in-use filter anew. Only 01 is left in the list, while the table
    // holds 01, 05 and 06.
    schemes.open();
    EXPECT_EQ(rows.recordCount(), 1);  // un-ticked: gone from the list
    EXPECT_EQ(count("select count(*) from BM_ZPCX"), 3);

    ASSERT_TRUE(schemes.addRow());
    rows.field("BM").setAsString("");
    // The failed save leaves the new row pending. That is why mayClose() asks next, and the answer
    // No keeps the register open.
    prompter().expectMessage("当前行[编码]还没有填呢！", ui::Ok, "提示：");
    EXPECT_FALSE(schemes.save());
    prompter().expectMessage("数据没有保存，您确信要退出吗", ui::No, "提示");
    EXPECT_FALSE(schemes.mayClose());
}

TEST_P(GiftSchemes, TheGiftGoodsComesFromTheGoodsAndIsClearedWithItsCode)
{
    addScheme("01", "2026-05-01 00:00:00", "2026-05-03 00:00:00");
    addGoods("010001", "01", 20, 100);
    addGoods("010002", "01", 20, 100);
    // Gives 010002 a spelling of its own, so that "SJ" matches one item, and an attribute that
    // 010001 lacks.
    exec("update BM_SP set SX01='精装',JP='SJ' where BM='010002'");
    GiftSchemeRegister schemes(*module);
    schemes.open();
    data::Dataset& rows = schemes.rows();
    rows.edit();

    prompter().expectMessage("无符合条件的商品！", ui::Ok, "提示：");
    // A text that matches nothing is not kept: the field ends up null, not holding "nothing".
    rows.field("ZPBM").setText("nothing");
    EXPECT_TRUE(rows.field("ZPBM").isNull());

    rows.field("ZPBM").setText("SJ");  // one match by short spelling
    // The matched goods' full code replaces the typed spelling, the descriptive fields are copied
    // from the goods, and the quantity starts at 1.
    EXPECT_EQ(rows.field("ZPBM").asString(), "010002");
    EXPECT_EQ(rows.field("ZPMC").asString(), "商品010002");
    EXPECT_EQ(rows.field("SX01").asString(), "精装");
    EXPECT_EQ(rows.field("JLDW").asString(), "本");
    EXPECT_EQ(rows.field("ZPSL").asDouble(), 1);

    rows.field("ZPSL").setText("3");
    // Stands in for the goods chooser: it checks the options passed in and answers as if 010001
    // had been picked.
    ui->dialogs().expect("TFormChoiceSP", [](const QVariantMap& arguments) {
        EXPECT_EQ(arguments.value("options").toStringList(), (QStringList{"", "0"}));
        return ui::DialogResult{ui::Accepted, {{"codes", QStringList{"010001"}}}};
    });
    ASSERT_TRUE(schemes.chooseGiftGoods());
    EXPECT_EQ(rows.field("ZPBM").asString(), "010001");
    EXPECT_EQ(rows.field("ZPSL").asDouble(), 1);  // even after a quantity was typed
    // 010001 has no such attribute, so the "精装" of the goods chosen before must not linger.
    EXPECT_TRUE(rows.field("SX01").isNull());

    rows.field("ZPBM").setText("");
    for (const char* name : {"ZPBM", "ZPMC", "JLDW", "ZPSL"})
        EXPECT_TRUE(rows.field(name).isNull()) << name;

    // MZSL is not copied from the goods, so it shows that clearScheme() empties more than the
    // gift. After No it still holds 10.
    rows.field("MZSL").setText("10");
    rows.field("ZPBM").setText("010001");
    prompter().expectMessage("您确信要清空当前赠品促销方案吗?", ui::No, "提示：");
    EXPECT_FALSE(schemes.clearScheme());
    EXPECT_EQ(rows.field("MZSL").asDouble(), 10);
    prompter().expectMessage("您确信要清空当前赠品促销方案吗?", ui::Yes, "提示：");
    ASSERT_TRUE(schemes.clearScheme());
    EXPECT_TRUE(rows.field("MZSL").isNull());
    EXPECT_TRUE(rows.field("ZPBM").isNull());
}

TEST_P(GiftSchemes, GoodsMoveIntoAndOutOfASchemeAtOnce)
{
    addScheme("01", "2026-05-01 00:00:00", "2026-05-03 00:00:00");
    addScheme("02", "2026-05-01 00:00:00", "2026-05-03 00:00:00");
    // One item for each case: already in scheme 01, in another scheme, in none at two prices, and
    // outside category 01.
    addGoods("010001", "01", 20, 100, "01");
    addGoods("010002", "01", 20, 85, "02");
    addGoods("010003", "01", 20, 80);
    addGoods("010004", "01", 25, 80);
    addGoods("020001", "02", 20, 80);

    GiftSchemeAssignment assignment(*module);
    assignment.setCategory("01");
    EXPECT_FALSE(assignment.list());  // no scheme chosen: nothing happens
    EXPECT_FALSE(assignment.goods().isOpen());

    assignment.setScheme("01");
    assignment.setTab(GiftSchemeAssignment::OtherGoods);
    ASSERT_TRUE(assignment.list());
    // Goods of another scheme count as other goods just like those without one. 010001 is left out
    // as already in the scheme, 020001 by its category.
    EXPECT_EQ(listed(assignment.goods()), (QStringList{"010002", "010003", "010004"}));

    // The price drops 010004, which costs 25. The discount limit keeps 010002 at 85 and 010003 at
    // 80.
    assignment.conditions().set(0, 0, "20");       // 等于 定  价 20
    assignment.conditions().set(2, 7, "90");       // 小于 零售折扣 90
    assignment.conditions().set(1, 3, "1; drop");  // not a number: ignored
    ASSERT_TRUE(assignment.list());
    EXPECT_EQ(listed(assignment.goods()), (QStringList{"010002", "010003"}));

    // listed() has left the dataset at its end, so it is moved back to 010002 before the current
    // item is taken.
    assignment.goods().first();  // goods of another scheme move to this one
    prompter().expectMessage("您确信要将本品添加到当前方案吗?", ui::Yes, "提示：");
    ASSERT_TRUE(assignment.moveCurrent());
    EXPECT_EQ(text("select ZPCX from BM_SP where BM='010002'"), "01");
    EXPECT_EQ(listed(assignment.goods()), QStringList{"010003"});
    // The move was written without a save(): the item has left the list and nothing is pending.
    EXPECT_FALSE(assignment.goods().hasChanges());

    // The empty values lift both limits. 010001 has a discount of 100 and would be missing below
    // if "less than 90" still held.
    assignment.conditions().set(0, 0, "");
    assignment.conditions().set(2, 0, "");
    assignment.setTab(GiftSchemeAssignment::SchemeGoods);
    ASSERT_TRUE(assignment.list());
    EXPECT_EQ(listed(assignment.goods()), (QStringList{"010001", "010002"}));
    prompter().expectMessage("您确信要将全部商品移出当前方案吗?", ui::No, "提示：");
    EXPECT_FALSE(assignment.moveAll());
    prompter().expectMessage("您确信要将全部商品移出当前方案吗?", ui::Yes, "提示：");
    ASSERT_TRUE(assignment.moveAll());
    // This includes 010002: it came from scheme 02 and ends up in no scheme, not back in its old
    // one.
    EXPECT_EQ(count("select count(*) from BM_SP where ZPCX is not null"), 0);
    EXPECT_TRUE(assignment.goods().isEmpty());

    // Without a scheme there is nothing to compare goods with, so the list is closed and not
    // merely emptied.
    assignment.setScheme("");
    EXPECT_FALSE(assignment.goods().isOpen());
}

TEST_P(GiftSchemes, RemovingAllLeavesGoodsAnotherProgramMovedMeanwhile)
{
    addScheme("01", "2026-05-01 00:00:00", "2026-05-03 00:00:00");
    addScheme("02", "2026-05-01 00:00:00", "2026-05-03 00:00:00");
    addGoods("010001", "01", 20, 100, "01");
    addGoods("010002", "01", 20, 100, "01");
    addGoods("010003", "01", 20, 100, "01");

    GiftSchemeAssignment assignment(*module);
    assignment.setCategory("01");
    assignment.setScheme("01");
    // No tab has been set, so this also shows that the list starts with the scheme's own goods.
    ASSERT_TRUE(assignment.list());
    ASSERT_EQ(listed(assignment.goods()), (QStringList{"010001", "010002", "010003"}));
    // Another terminal moves one listed goods item to its own scheme.
    exec("update BM_SP set ZPCX='02' where BM='010002'");
    prompter().expectMessage("您确信要将全部商品移出当前方案吗?", ui::Yes, "提示：");
    ASSERT_TRUE(assignment.moveAll());
    // The list was loaded before the update and still showed 010002 under scheme 01. Moving out
    // must clear only goods that are still in 01 at that moment, or it would undo the other
    // terminal's choice. The item leaves the list all the same.
    EXPECT_EQ(text("select ZPCX from BM_SP where BM='010002'"), "02");
    EXPECT_EQ(count("select count(*) from BM_SP where ZPCX='01'"), 0);
    EXPECT_TRUE(assignment.goods().isEmpty());
}

TEST_P(GiftSchemes, NoGoodsJoinASchemeAnotherProgramRecodedMeanwhile)
{
    addScheme("01", "2026-05-01 00:00:00", "2026-05-03 00:00:00");
    addGoods("010001", "01", 20, 100);
    addGoods("010002", "01", 20, 100);

    GiftSchemeAssignment assignment(*module);
    assignment.setCategory("01");
    assignment.setScheme("01");
    assignment.setTab(GiftSchemeAssignment::OtherGoods);
    ASSERT_TRUE(assignment.list());
    // Nothing named the scheme yet, so its register could give it another code.
    exec("update BM_ZPCX set BM='09' where BM='01'");
    const char* const refusal = "赠品促销方案[01]已不存在，可能已被其他用户删除，请重新选择方案！";
    prompter()
        .expectMessage("您确信要将本品添加到当前方案吗?", ui::Yes, "提示：")
        .expectMessage(refusal, ui::Ok, "提示：");
    // The assignment still holds code 01, which no scheme has any more. Writing it would leave
    // goods pointing at nothing, so the scheme has to be looked up again after the question is
    // answered Yes.
    EXPECT_FALSE(assignment.moveCurrent());
    prompter()
        .expectMessage("您确信要将全部商品添加到当前方案吗?", ui::Yes, "提示：")
        .expectMessage(refusal, ui::Ok, "提示：");  // once, not for every item
    EXPECT_FALSE(assignment.moveAll());
    EXPECT_EQ(count("select count(*) from BM_SP where ZPCX is not null"), 0);
    // Since nothing was moved, both items stay listed.
    EXPECT_EQ(listed(assignment.goods()), (QStringList{"010001", "010002"}));
}

TEST_P(GiftSchemes, TheAssignmentWindowListsBySchemeCategoryAndTab)
{
    exec("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('01','图书','*',0,'T')");
    addScheme("01", "2026-05-01 00:00:00", "2026-05-03 00:00:00");
    addGoods("010001", "01", 20, 100, "01");
    addGoods("010002", "01", 20, 100);
    masterdata::TFormZpcxManager window(*module);
    window.show();
    // Selects category 01, the node of the category inserted above. That alone must not list
    // anything.
    window.tree()->setCurrentItem(window.tree()->topLevelItem(0));
    EXPECT_FALSE(window.rules().goods().isOpen());  // no scheme chosen yet
    // Choosing a scheme, or another tab further down, is enough to fill the list; the test never
    // calls list() itself.
    window.schemeBox()->setCurrentIndex(window.schemeBox()->findData("01"));
    EXPECT_EQ(listed(window.rules().goods()), QStringList{"010001"});
    window.tabs()->setCurrentIndex(1);
    // The one button serves both tabs, so its caption has to follow the tab: on this one it adds
    // goods.
    EXPECT_EQ(window.moveAllButton()->text(), "全部添加[&T]");
    EXPECT_EQ(listed(window.rules().goods()), QStringList{"010002"});
    prompter().expectMessage("您确信要将全部商品添加到当前方案吗?", ui::Yes, "提示：");
    window.moveAllButton()->click();
    EXPECT_EQ(count("select count(*) from BM_SP where ZPCX='01'"), 2);

    masterdata::TFormZL_ZPCX dialog(*module);
    EXPECT_EQ(dialog.windowTitle(), "赠品促销方案");
    EXPECT_EQ(dialog.panel().rules().rows().recordCount(), 1);
}

TEST_P(GiftSchemes, TheRegisterShowsTheDetailPageOfEachSchemesType)
{
    addScheme("01", "2026-05-01 00:00:00", "2026-05-03 00:00:00");
    exec(
        "insert into BM_ZPCX(BM,MC,LX,QSSJ,JZSJ,QY_FLAG,MZSL,JE1,ZS1) "
        "values('02','满百减十','1','2026-05-01 00:00:00','2026-05-03 00:00:00','T',5,100,10)");
    addGoods("010001", "01", 20, 100);
    masterdata::TFormZL_ZPCX dialog(*module);
    dialog.show();
    QTabWidget* pages = dialog.panel().pages();
    data::Dataset& rows = dialog.panel().rules().rows();
    // Boxes are found by object name, "Edit_" followed by the field, so renaming one in the window
    // breaks the lookups here.
    const auto box = [&dialog](const char* field) {
        return dialog.findChild<ui::FieldEdit*>(QStringLiteral("Edit_") + field);
    };

    ASSERT_TRUE(rows.locate("BM", {"01"}));
    EXPECT_TRUE(pages->isTabVisible(0));
    EXPECT_FALSE(pages->isTabVisible(1));
    EXPECT_EQ(pages->tabText(0), "促销方案定义(方案01)");
    // LX_DP and LX_ZH show the single type field as two ticks: type 0 reads T and F, type 1 the
    // reverse.
    EXPECT_EQ(rows.field("LX_DP").asString(), "T");
    EXPECT_EQ(rows.field("LX_ZH").asString(), "F");

    // The gift goods typed into the page's code box.
    QApplication::setActiveWindow(&dialog);
    // The keys are sent as a user would type them, and Return completes the entry; the goods' name
    // and a quantity of 1 then follow from the code.
    box("ZPBM")->setFocus();
    QTest::keyClicks(box("ZPBM"), "010001");
    QTest::keyClick(box("ZPBM"), Qt::Key_Return);
    EXPECT_EQ(box("ZPMC")->text(), "商品010001");
    EXPECT_TRUE(box("ZPMC")->isReadOnly());
    EXPECT_EQ(rows.field("ZPSL").asDouble(), 1);

    // The gift typed for scheme 01 is not saved yet. Moving to another row must keep it, which the
    // last check of this test confirms.
    ASSERT_TRUE(rows.locate("BM", {"02"}));
    EXPECT_FALSE(pages->isTabVisible(0));
    EXPECT_TRUE(pages->isTabVisible(1));
    EXPECT_EQ(pages->tabText(1), "促销方案定义(满百减十)");
    EXPECT_EQ(box("JE1")->text(), "100.00");

    // Ticking 单品 makes the scheme type 0; ticking 组合 again keeps what either page holds.
    rows.edit();
    rows.field("LX_DP").setAsString("T");
    EXPECT_EQ(rows.field("LX").asString(), "0");
    EXPECT_EQ(rows.field("LX_ZH").asString(), "F");
    EXPECT_TRUE(pages->isTabVisible(0));
    // The 5 was stored while the scheme was of type 1, and the page of type 0 shows it too.
    // Changing the type switches pages without emptying fields.
    EXPECT_EQ(box("MZSL")->text(), "5.00");
    rows.field("LX_ZH").setAsString("T");
    EXPECT_EQ(rows.field("LX").asString(), "1");
    EXPECT_FALSE(pages->isTabVisible(0));

    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(dialog.panel().rules().save());
    EXPECT_EQ(text("select LX from BM_ZPCX where BM='02'"), "1");
    // After both changes of type the row holds the values of either page, 5 and 100, as it did
    // before.
    EXPECT_EQ(count("select count(*) from BM_ZPCX where BM='02' and MZSL=5 and JE1=100"), 1);
    EXPECT_EQ(text("select ZPBM from BM_ZPCX where BM='01'"), "010001");
}

TEST_P(GiftSchemes, ShortSpellingsOfAllSchemesAreRegeneratedAfterTheQuestion)
{
    addScheme("01", "2026-05-01 00:00:00", "2026-05-03 00:00:00");
    addScheme("02", "2026-05-01 00:00:00", "2026-05-03 00:00:00");
    // Names set by SQL bypass the register, so the spellings stay stale or null until they are
    // generated.
    exec("update BM_ZPCX set MC='买书送书签',JP='OLD' where BM='01'");
    exec("update BM_ZPCX set MC=?,JP=null where BM='02'", {QString(60, u'a')});
    masterdata::TFormZL_ZPCX dialog(*module);
    dialog.show();

    prompter().expectMessage("您确信要重新生成简拼吗？", ui::No, "提示");
    // After No the old spelling has to be untouched in the table.
    dialog.panel().trigger("简拼[&J]");
    EXPECT_EQ(text("select JP from BM_ZPCX where BM='01'"), "OLD");

    prompter()
        .expectMessage("您确信要重新生成简拼吗？", ui::Yes, "提示")
        .expectMessage("生成简拼成功！");
    dialog.panel().trigger("简拼[&J]");
    EXPECT_EQ(text("select JP from BM_ZPCX where BM='01'"), "MSSSQ");
    EXPECT_EQ(text("select JP from BM_ZPCX where BM='02'"), QString(50, u'a'));  // the column's width
    // The new spellings went straight to the table, and the open list must not count them as edits
    // waiting for a save.
    EXPECT_FALSE(dialog.panel().rules().rows().hasChanges());
}

// Each case above runs on both database engines, so the SQL in it has to suit both.
MASTERDATA_ON_BOTH_ENGINES(GiftSchemes);

}  // namespace
