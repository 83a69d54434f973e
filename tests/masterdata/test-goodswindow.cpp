/*
 * Drives the goods window through its widgets and through the rules object behind it, then checks
 * the result in the widgets, in the dataset and in the database. The fixture writes its rows
 * before a test builds the window, so rows or session rights that matter at start-up are set first
 * as well. Messages and dialogs are scripted: a test announces what it expects and the answer to
 * give, and then does what raises it. The paging tests share one text of codes and pager label,
 * which lets a single comparison cover the rows, the page and the total.
 */
#include "masterdata/TFormZL_SP.h"

#include "RegisterFixture.h"
#include "support/ActingPrompter.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/FieldEdit.h"
#include "platform/ui/grid/DataGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The goods window over two goods of one category, one of them no longer in use.
class GoodsWindow : public mdtest::RegisterTest {
protected:
    // Later tests lean on details of these rows: TCL_JE of 3 is the "3.00" in the tab, flag 'F'
    // makes 010002 the grey row, and MEZY is the short name typed in lower case to find scheme
    // 001.
    void SetUp() override
    {
        RegisterTest::SetUp();
        exec("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('01','图书','*',0,'T')");
        exec("insert into BM_SP(BM,MC,LB,QY_FLAG,TCL_JE) values('010001','红楼梦','01','T',3)");
        exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values('010002','旧书','01','F')");
        exec("insert into BM_ZPCX(BM,MC,JP,QY_FLAG) values('001','买二赠一','MEZY','T')");
    }
    // The edits are found by object name, which equals the name of their database field. A field
    // without an edit gives nullptr, which the caller must not pass on to typeInto.
    static ui::FieldEdit* edit(masterdata::TFormZL_SP& window, const char* field)
    {
        return window.findChild<ui::FieldEdit*>(QString::fromLatin1(field));
    }
    // Selecting the old text first makes the keys replace it instead of adding to it, and Return
    // enters the value as a user would.
    static void typeInto(ui::FieldEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // The codes of the rows shown, then the pager's text.
    static QString shownPage(masterdata::TFormZL_SP& window)
    {
        // The pager's count arrives after the rows, through the event loop. Without this the label
        // could still show the state before the last reload.
        QCoreApplication::processEvents();
        data::Dataset& goods = window.rules().goods();
        QStringList codes;
        // Rows are read by number, because walking with first() and next() would move the current
        // goods, on which the tests' next steps depend.
        for (int row = 0; row < goods.recordCount(); ++row)
            codes << goods.valueAt(row, goods.field("BM").index()).toString();
        // Two goods on page 1 of 2 give "010001 010002 第1页 共2页 记录总数：4"; a page without rows would
        // begin with the blank.
        return codes.join(u' ') + u' ' + window.pagerLabel()->text();
    }
};

// Follows one edit from the tab to the database. The goods are left with next() before the save,
// so the test also shows that values typed for a row no longer current are kept and written.
TEST_P(GoodsWindow, TabsShowTheCurrentGoodsAndWriteWithTheSave)
{
    masterdata::TFormZL_SP window(*module);
    window.show();
    ASSERT_EQ(window.tabs()->count(), 3);
    EXPECT_EQ(window.tabs()->tabText(0), "提成率(额)");
    EXPECT_EQ(window.tabs()->tabText(1), "增强属性");
    EXPECT_EQ(window.tabs()->tabText(2), "操作方法");
    EXPECT_EQ(window.tabs()->currentIndex(), 1);
    EXPECT_FALSE(window.tabs()->isVisible());  // until "显示更多属性" is ticked
    window.morePropertiesBox()->setChecked(true);
    EXPECT_TRUE(window.tabs()->isVisible());

    data::Dataset& goods = window.rules().goods();
    goods.first();
    EXPECT_EQ(edit(window, "TCL_JE")->text(), "3.00");
    // The typed text is matched with the scheme's JP column regardless of case: "mezy" finds MEZY,
    // the field takes the code 001, and the label beside it shows the scheme's name.
    typeInto(edit(window, "ZPCX"), "mezy");
    EXPECT_EQ(goods.field("ZPCX").asString(), "001");
    EXPECT_EQ(edit(window, "ZPCX")->text(), "001");
    EXPECT_EQ(window.findChild<QLabel*>("schemeName")->text(), "买二赠一");
    typeInto(edit(window, "TCL_LR"), "5");
    goods.next();
    // 010002 has neither scheme nor rate, so both must become empty; a leftover value would belong
    // to the goods before it.
    EXPECT_EQ(window.findChild<QLabel*>("schemeName")->text(), "");
    EXPECT_EQ(edit(window, "TCL_LR")->text(), "");

    // The message comes up inside trigger(), so it has to be expected beforehand.
    prompter().expectMessage("保存成功！");
    window.trigger("保存[&S]");
    EXPECT_EQ(text("select ZPCX from BM_SP where BM='010001'"), "001");
    EXPECT_EQ(accountSet().scalar("select TCL_LR from BM_SP where BM='010001'").toDouble(), 5);

    EXPECT_TRUE(window.close());
    // The fallback is false, so true can come only from a setting that was really written.
    EXPECT_TRUE(module->DefaultIni()->ReadBool("FormZL_SP", "MoreProperty", false));
}

// The rights are set before the window is built. Holding just 'SPTZ' locks the three rate boxes,
// while ZPCX stays writable, which shows that the lock is for these fields and not for the whole
// window.
TEST_P(GoodsWindow, CommissionRatesAreReadOnlyWithoutTheirRight)
{
    auto& s = module->session();
    s.OperatorLoginName = QStringLiteral("clerk");
    s.OtherRights = QStringLiteral("'SPTZ'");
    masterdata::TFormZL_SP window(*module);
    window.show();
    for (const char* field : {"TCL_LR", "TCL_JE", "TCL_SL"})
        EXPECT_TRUE(edit(window, field)->isReadOnly()) << field;
    EXPECT_FALSE(edit(window, "ZPCX")->isReadOnly());
    ui->verify();  // the right was asked silently
}

TEST_P(GoodsWindow, GoodsNotInUseAreGrey)
{
    masterdata::TFormZL_SP window(*module);
    window.show();
    const QAbstractItemModel& model = *window.grid().model();
    const int name = window.grid().columnOfField("MC");
    // A row in use gives no foreground colour at all and so keeps the view's own; the grey belongs
    // to 010002, whose QY_FLAG is 'F'.
    EXPECT_FALSE(model.index(0, name).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(model.index(1, name).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
}

// Each button must open its dialog by class name and use the current goods, hence the first()
// before the clicks.
TEST_P(GoodsWindow, ButtonsOpenTheirWindowsForTheCurrentGoods)
{
    masterdata::TFormZL_SP window(*module);
    window.show();
    window.rules().goods().first();
    // The handler runs in place of the dialog and checks what was handed over: the caption joins
    // the button's subject with the goods' name, and the code travels separately.
    ui->dialogs().expect("TFormCX_GHS", [](const QVariantMap& arguments) {
        EXPECT_EQ(arguments.value("caption").toString(), "供货商 - 红楼梦");
        EXPECT_EQ(arguments.value("goods").toString(), "010001");
        return ui::DialogResult{};
    });
    window.trigger("供货商(&G)");
    ui->dialogs().expect("TFormZL_InputKbxs", ui::Rejected);
    window.findChild<QPushButton*>("BitBtn1")->click();
    // An accepted choice returns code and name, and the name must show up in the supplier box.
    ui->dialogs().expect("TFormChoiceWldw", ui::Accepted, {{"code", "10001"}, {"name", "新华"}});
    window.findChild<QToolButton*>("btGHS")->click();
    EXPECT_EQ(window.findChild<ui::FieldEdit*>("GHSMC")->text(), "新华");
    // An expected dialog that never opened would still be listed here.
    EXPECT_TRUE(ui->dialogs().remaining().isEmpty());
}

TEST_P(GoodsWindow, TheTreeCommandOpensTheCategoriesWindow)
{
    QStringList opened;
    // The opener replaces the real opening of windows and notes the class name asked for, so the
    // categories window itself is not needed.
    module->setWindowOpener([&](const QString& className, const QVariantMap&) {
        opened << className;
        return true;
    });
    masterdata::TFormZL_SP window(*module);
    window.show();
    // value(0) of an empty result is nullptr, so a missing tree entry stops the test at the
    // assertion and not in a crash.
    QTreeWidgetItem* command =
        window.tree()->findItems(QStringLiteral("新增类别"), Qt::MatchExactly).value(0);
    ASSERT_NE(command, nullptr);
    prompter().expectMessage("您确信要新增类别吗?", ui::No);
    // The signal is emitted directly, which spares the test from finding the entry's place on the
    // screen. The first answer is No and must open nothing; the second is Yes.
    Q_EMIT window.tree()->itemClicked(command, 0);
    EXPECT_TRUE(opened.isEmpty());
    prompter().expectMessage("您确信要新增类别吗?", ui::Yes);
    Q_EMIT window.tree()->itemClicked(command, 0);
    EXPECT_EQ(opened, QStringList{"TFormZL_SPLB"});
}

// An operator without the categories' own menu right does not reach them through the tree.
TEST_P(GoodsWindow, TheTreeCommandNeedsTheCategoriesMenuRight)
{
    // The doubled quotes store the text 'ZL_SP' with its quotes. They matter because ZL_SP is also
    // the beginning of ZL_SPLB, and holding the first must not count as holding the second.
    exec("insert into BM_YG(BM,MC,DLMC,QY_FLAG,QX_CD) values('001','张三','ZS','T',"
         "'''ZL_SP''')");
    QStringList opened;
    module->setWindowOpener([&](const QString& className, const QVariantMap&) {
        opened << className;
        return true;
    });
    masterdata::TFormZL_SP window(*module);
    window.show();
    // The operator changes after the window was built, so the refusal below depends on a right
    // looked up at the click.
    module->session().OperatorLoginName = QStringLiteral("ZS");
    module->session().OperatorCode = QStringLiteral("001");
    QTreeWidgetItem* command =
        window.tree()->findItems(QStringLiteral("新增类别"), Qt::MatchExactly).value(0);
    ASSERT_NE(command, nullptr);
    prompter().expectMessage("对不起，您没有[商品类别]操作权限！\r\r请在[系统维护->权限设置->菜单]"
                             "中设置！",
                             ui::Ok, "提示：");
    Q_EMIT window.tree()->itemClicked(command, 0);
    EXPECT_TRUE(opened.isEmpty());
    // The same window is used again after the right was added. The question now appears instead of
    // the refusal, so the earlier answer was not kept.
    exec("update BM_YG set QX_CD='''ZL_SP'',''ZL_SPLB''' where BM='001'");
    prompter().expectMessage("您确信要新增类别吗?", ui::Yes);
    Q_EMIT window.tree()->itemClicked(command, 0);
    EXPECT_EQ(opened, QStringList{"TFormZL_SPLB"});
}

// Return in the filter box has two meanings: without a page size it moves the focus on, with one
// it applies the filter and keeps the focus.
TEST_P(GoodsWindow, EnterInTheFilterBoxMovesOnWithoutPagingAndReloadsWithIt)
{
    masterdata::TFormZL_SP window(*module);
    window.show();
    window.activateWindow();
    // Focus is tested below, and a widget has it only while its window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.filterText()->setFocus();
    QTest::keyClick(window.filterText(), Qt::Key_Return);
    EXPECT_FALSE(window.filterText()->hasFocus());

    window.pageSizeBox()->setText("1");
    // setText() does not emit editingFinished, so the signal is sent by hand to make the page size
    // take effect.
    Q_EMIT window.pageSizeBox()->editingFinished();
    window.filterField()->setCurrentText("编码");
    window.filterText()->setFocus();
    // Of the two codes just 010002 contains a 2, so the total shows whether the text was applied:
    // 2 while it is merely typed, 1 after Return.
    QTest::keyClicks(window.filterText(), "2");
    EXPECT_EQ(window.rules().goods().recordCount(), 1);  // page 1 of all goods, unfiltered
    // The rows first; the count follows once they are on screen.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.rules().pageState().total, 2);
    EXPECT_EQ(window.pagerLabel()->text(), "第1页 共2页 记录总数：2");
    QTest::keyClick(window.filterText(), Qt::Key_Return);
    EXPECT_TRUE(window.filterText()->hasFocus());
    EXPECT_EQ(window.rules().pageState().total, 1);
}

// Enter in a box of the tabs takes what was typed and moves to the next control.
TEST_P(GoodsWindow, EnterInATabBoxTakesTheEntryAndMovesOn)
{
    masterdata::TFormZL_SP window(*module);
    // The tabs stay hidden until this box is ticked, and a hidden edit cannot take the focus that
    // typeInto gives it.
    window.morePropertiesBox()->setChecked(true);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.tabs()->setCurrentIndex(0);
    window.rules().goods().first();
    ui::FieldEdit* rate = edit(window, "TCL_LR");
    ASSERT_NE(rate, nullptr);
    typeInto(rate, "5");
    EXPECT_NE(QApplication::focusWidget(), rate);
    EXPECT_DOUBLE_EQ(window.rules().goods().field("TCL_LR").asDouble(), 5);
}

// With paging a typed filter takes effect with Enter: the pager turns the pages of the rows
// shown until then, never pages of a text not entered yet.
TEST_P(GoodsWindow, ThePagerTurnsThePagesOfTheFilterShownUntilTheNextIsEntered)
{
    // Together with the fixture's rows, 010001 and 010004 contain "红楼" and 010002 alone contains
    // "旧". At one row a page the first filter has two pages and the second one, so the pager's
    // text tells which is in force.
    exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values('010003','水浒传','01','T')");
    exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values('010004','红楼梦续','01','T')");
    masterdata::TFormZL_SP window(*module);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.pageSizeBox()->setText("1");
    Q_EMIT window.pageSizeBox()->editingFinished();
    window.filterField()->setCurrentText("名称");
    QLineEdit* filter = window.filterText();
    const auto shown = [&] { return shownPage(window); };
    filter->setFocus();
    filter->setText("红楼");
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_EQ(shown(), "010001 第1页 共2页 记录总数：2");
    // This text stays without Return while the four buttons are clicked, so each of them must go
    // on paging through the "红楼" rows.
    filter->setText("旧");
    // The pager's buttons carry their captions as object names.
    const auto click = [&](const char* button) {
        QTest::mouseClick(window.findChild<QToolButton*>(QString::fromUtf8(button)),
                          Qt::LeftButton);
        return shown();
    };
    EXPECT_EQ(click("下页"), "010004 第2页 共2页 记录总数：2");
    EXPECT_EQ(click("首页"), "010001 第1页 共2页 记录总数：2");
    EXPECT_EQ(click("尾页"), "010004 第2页 共2页 记录总数：2");
    EXPECT_EQ(click("上页"), "010001 第1页 共2页 记录总数：2");
    // Return has to reach the filter box, so it gets the focus again after the mouse clicks; now
    // the waiting text is applied.
    filter->setFocus();
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_EQ(shown(), "010002 第1页 共1页 记录总数：1");
}

// A saved page of a paged list shows the count of the list after the save: goods added raise
// it, and when the goods of the last page were deleted the last page there is is shown.
TEST_P(GoodsWindow, ASavedPageShowsTheCountAfterTheSave)
{
    // Four goods at two a page make two full pages, so deleting both rows of page 2 makes that
    // page vanish.
    exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values('010003','水浒传','01','T')");
    exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values('010004','西游记','01','T')");
    masterdata::TFormZL_SP window(*module);
    window.show();
    window.pageSizeBox()->setText("2");
    Q_EMIT window.pageSizeBox()->editingFinished();
    data::Dataset& goods = window.rules().goods();
    const auto shown = [&] { return shownPage(window); };
    EXPECT_EQ(shown(), "010001 010002 第1页 共2页 记录总数：4");
    QTest::mouseClick(window.findChild<QToolButton*>("尾页"), Qt::LeftButton);
    EXPECT_EQ(shown(), "010003 010004 第2页 共2页 记录总数：4");
    // After a removal another row of the page is current, so a second call takes the other one.
    // Both wait for the save below.
    ASSERT_TRUE(window.rules().removeCurrent());
    ASSERT_TRUE(window.rules().removeCurrent());
    prompter().expectMessage("保存成功！");
    window.trigger("保存[&S]");
    EXPECT_EQ(shown(), "010001 010002 第1页 共1页 记录总数：2");

    QTreeWidget* tree = window.findChild<QTreeWidget*>();
    const auto books = tree->findItems("01.图书", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(books.size(), 1);
    // A category is selected before the row is added, since the new goods belong to one; its code
    // comes out as 010003, the next after 010002.
    tree->setCurrentItem(books.front());
    ASSERT_TRUE(window.rules().addRow());
    goods.field("MC").setAsString(QStringLiteral("三国演义"));
    prompter().expectMessage("保存成功！");
    window.trigger("保存[&S]");
    // The saved page keeps the new row in view, so three rows stand on a page of two, while the
    // pager already counts ceil(3/2) = 2 pages.
    EXPECT_EQ(shown(), "010001 010002 010003 第1页 共2页 记录总数：3");
}

// A save whose count fails after the rows were written says that they were saved, and the pager
// tells that the count is not known.
TEST_P(GoodsWindow, ACountThatFailsAfterASaveSaysTheRowsWereSaved)
{
    exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values('010003','水浒传','01','T')");
    masterdata::TFormZL_SP window(*module);
    window.show();
    window.pageSizeBox()->setText("2");
    Q_EMIT window.pageSizeBox()->editingFinished();
    EXPECT_EQ(shownPage(window), "010001 010002 第1页 共2页 记录总数：3");
    ASSERT_TRUE(window.rules().removeCurrent());
    {
        // The table is renamed at the moment the success message is shown: the deletion is already
        // written, and the count that follows finds no table.
        test::ActingPrompter acting("保存成功！",
                                    [&] { exec("alter table BM_SP rename to BM_SP_AWAY"); });
        acting.expectMessage("保存成功！");
        acting.expectMessage("数据已保存，但统计记录总数失败！原因："
                             "数据库中缺少数据表，请升级帐套");
        window.trigger("保存[&S]");
        EXPECT_TRUE(acting.remaining().isEmpty());
    }
    // The shown page keeps its remaining row, and unknown numbers are shown as such and not as the
    // old 3.
    EXPECT_EQ(shownPage(window), "010002 第1页 共?页 记录总数：未能统计");
    // With the table back, two rows instead of three prove that the deletion had reached the
    // database.
    exec("alter table BM_SP_AWAY rename to BM_SP");
    EXPECT_EQ(count("select count(*) from BM_SP"), 2);
}

// A reload whose wanted save failed keeps the rows shown, and with them what chose them: the
// in-use box goes back, and the pager turns the pages of the list shown, not of a filter or an
// in-use choice refused.
TEST_P(GoodsWindow, AReloadRefusedForAFailedSaveKeepsWhatChoseTheRowsShown)
{
    exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values('010003','红楼梦续','01','T')");
    masterdata::TFormZL_SP window(*module);
    window.show();
    window.pageSizeBox()->setText("1");
    Q_EMIT window.pageSizeBox()->editingFinished();
    data::Dataset& goods = window.rules().goods();
    const auto shown = [&] { return shownPage(window); };
    EXPECT_EQ(shown(), "010001 第1页 共3页 记录总数：3");
    // Clearing the category makes the row changed and at the same time impossible to save, so
    // answering Yes to the question leads to a refusal.
    goods.edit();
    goods.field("LB").setAsString(QString());
    goods.post();
    // One refused reload uses up both messages in this order, so they are announced anew before
    // each attempt.
    const auto refused = [&] {
        prompter().expectMessage("数据没有保存，现在保存吗？", ui::Yes);
        prompter().expectMessage("当前行的[类别]还没有填呢！");
    };
    refused();
    QCheckBox* hide = nullptr;
    // The box is looked up by its caption.
    for (QCheckBox* box : window.findChildren<QCheckBox*>())
        if (box->text() == "不显示停用商品")
            hide = box;
    ASSERT_NE(hide, nullptr);
    hide->setChecked(true);
    EXPECT_FALSE(hide->isChecked());
    window.filterField()->setCurrentText("名称");
    window.filterText()->setFocus();
    window.filterText()->setText("红楼");
    refused();
    QTest::keyClick(window.filterText(), Qt::Key_Return);
    EXPECT_EQ(shown(), "010001 第1页 共3页 记录总数：3");

    // The category is valid again, yet the row still counts as changed. Answering No lets the page
    // turn go ahead without saving.
    goods.edit();
    goods.field("LB").setAsString("01");
    goods.post();
    prompter().expectMessage("数据没有保存，现在保存吗？", ui::No);
    QTest::mouseClick(window.findChild<QToolButton*>("下页"), Qt::LeftButton);
    // This result excludes both refused choices: the "红楼" filter would leave two goods and so two
    // pages, and hiding goods out of use would drop 010002.
    EXPECT_EQ(shown(), "010002 第2页 共3页 记录总数：3");
}

// The tree comes from the shared builder: an empty category table gets its first category, and
// goods of missing categories have nodes of their own.
TEST_P(GoodsWindow, TheTreeSeedsTheFirstCategoryAndListsGoodsOfMissingOnes)
{
    // The tree is filled while the window is built, so the categories are removed before that.
    exec("delete from BM_SPLB");
    exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values('900001','无类',null,'T')");
    exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values('900002','百分','%','T')");
    masterdata::TFormZL_SP window(*module);
    QTreeWidget* tree = window.findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    QStringList top;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        top << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(top, (QStringList{"商品类别", "新增类别", "刷新列表"}));
    QTreeWidgetItem* root = tree->topLevelItem(0);
    QStringList children;
    for (int i = 0; i < root->childCount(); ++i)
        children << root->child(i)->text(0);
    EXPECT_TRUE(children.contains("01.第一类")) << children.join(u' ').toStdString();
    EXPECT_FALSE(children.contains("01.请归类"));  // the fixture's goods are in "01" now
    EXPECT_TRUE(children.contains("??.请归类"));
    EXPECT_TRUE(children.contains("@@.请归类"));
    EXPECT_EQ(text("select MC from BM_SPLB where BM='01' and FL='*'"), QStringLiteral("第一类"));

    // Selects a node by its caption and returns the codes then listed. A caption not found is
    // reported, and the old selection stays.
    const auto choose = [&](const QString& caption) {
        const auto found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1) << caption.toStdString();
        if (!found.isEmpty())
            tree->setCurrentItem(found.front());
        QStringList codes;
        data::Dataset& goods = window.rules().goods();
        for (int row = 0; row < goods.recordCount(); ++row)
            codes << goods.valueAt(row, goods.field("BM").index()).toString();
        return codes;
    };
    EXPECT_EQ(choose("??.请归类"), QStringList{"900001"});
    EXPECT_EQ(choose("@@.请归类"), QStringList{"900002"});
    // The root lists goods of all categories: two from the fixture, one of them out of use, and
    // the two added here.
    EXPECT_EQ(choose("商品类别").size(), 4);
}

TEST_P(GoodsWindow, TheFooterCountFollowsAddedAndRemovedRows)
{
    masterdata::TFormZL_SP window(*module);
    const int name = window.grid().columnOfField("MC");
    ASSERT_GE(name, 0);
    EXPECT_EQ(window.grid().footerText(name), QStringLiteral("合计(记录:2)"));
    // As in the window, a category is chosen before a row is added to it.
    ASSERT_TRUE(window.rules().selectCategory("01", "01.图书"));
    ASSERT_TRUE(window.rules().addRow());
    window.rules().goods().field("MC").setAsString(QStringLiteral("新书"));
    window.rules().goods().post();
    // The footer counts the posted row although nothing has been saved, so it follows the dataset
    // and not the table.
    EXPECT_EQ(window.grid().footerText(name), QStringLiteral("合计(记录:3)"));
    window.rules().goods().first();
    ASSERT_TRUE(window.rules().removeCurrent());
    EXPECT_EQ(window.grid().footerText(name), QStringLiteral("合计(记录:2)"));
}

// TEST_P bodies run once for each parameter supplied here, so a new test in this suite covers both
// engines by itself.
MASTERDATA_ON_BOTH_ENGINES(GoodsWindow);

}  // namespace
