#include "datamodule/Choosers.h"
#include "masterdata/PickerPanel.h"
#include "masterdata/PickerWindows.h"
#include "masterdata/TFormChoiceCode.h"
#include "masterdata/TFormChoiceCK.h"
#include "masterdata/TFormChoiceFzhs.h"
#include "masterdata/TFormChoiceKM.h"
#include "masterdata/TFormChoiceSP.h"
#include "masterdata/TFormChoiceSP_KC.h"
#include "masterdata/TFormChoiceWldw.h"
#include "masterdata/TFormChoiceYG.h"
#include "masterdata/TFormSearchSP.h"
#include "masterdata/TFormShowSP.h"
#include "masterdata/TFormShowWLDW.h"
#include "platform/data/Dataset.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/QtDialogRunner.h"
#include "platform/ui/grid/DataGrid.h"

#include "RegisterFixture.h"
#include "support/ActingPrompter.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <vector>

namespace {

using namespace masterdata;

class PickerWindows : public mdtest::RegisterTest {
protected:
    void SetUp() override
    {
        RegisterTest::SetUp();
        exec("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('01','图书','*',0,'T')");
        for (int i = 1; i <= 5; ++i)
            exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values(?,?,'01','T')",
                 {QString("01000%1").arg(i), QString("书%1").arg(i)});
    }
    static QLineEdit* filterBox(QWidget& window) { return window.findChild<QLineEdit*>(); }
    // The goods picker and the goods-with-stock picker, made anew by each call.
    std::vector<std::function<PickerPanel*()>> goodsPickers()
    {
        return {[this] { return new TFormChoiceSP(*module, {}); },
                [this] { return new TFormChoiceSP_KC(*module, {"01", "LSJ", "XDD"}); }};
    }
    // Shows a window as the active one, so that its keys reach it as a user's would.
    static void showActive(QWidget& window)
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QCoreApplication::processEvents();  // what follows the first paint, as a count left for later
    }
    static QToolButton* pageButton(QWidget& panel, const char* name)
    {
        return panel.findChild<QToolButton*>(QString::fromUtf8(name));
    }
    // The pager's enabled buttons, as "首上下尾" with a dot for each disabled one.
    static QString enabledPageButtons(QWidget& panel)
    {
        QString state;
        for (const char* name : {"首页", "上页", "下页", "尾页"})
            state += pageButton(panel, name)->isEnabled() ? QString::fromUtf8(name).left(1)
                                                          : QStringLiteral(".");
        return state;
    }
    // Chinese text as an input method hands it over.
    static void typeChinese(QWidget* widget, const QString& text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(widget, &event);
    }
    static QStringList codes(data::Dataset& rows)
    {
        QStringList list;
        const int at = rows.recNo();
        for (rows.first(); !rows.eof(); rows.next())
            list << rows.field("BM").asString();
        rows.setRecNo(at);
        return list;
    }
    // Suppliers 10001, 10002, … in use, named 书店1, 书店2, …
    void addBookshops(int count)
    {
        for (int i = 1; i <= count; ++i)
            exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values(?,?,'1','T')",
                 {QString("1000%1").arg(i), QString("书店%1").arg(i)});
    }
    // The codes of the rows shown, then the pager's text, once waiting work has run.
    static QString shownPage(RegisterPanel& panel)
    {
        QCoreApplication::processEvents();
        return codes(*panel.grid().dataset()).join(u' ') + u' ' + panel.pagerLabel()->text();
    }
};

TEST_P(PickerWindows, OnlyTheChooseActionEndsWithOk)
{
    PickerDialog dialog(new TFormChoiceSP(*module, {}), nullptr);
    dialog.show();
    auto& panel = static_cast<TFormChoiceSP&>(dialog.panel());
    ASSERT_EQ(panel.rules().goods().recordCount(), 5);
    QTest::keyClick(&panel.grid(), Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());

    dialog.show();
    panel.rules().goods().moveTo(3);
    QTest::keyClick(&panel.grid(), Qt::Key_Plus);  // "+" anywhere chooses
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.outputs().value("codes").toStringList(), QStringList({"010004"}));
}

TEST_P(PickerWindows, UpAndDownInTheFilterMoveTheGridAndTheSizeIsWrittenBack)
{
    module->session().ForcePaging = true;
    module->session().PageSizes[1] = 2;
    PickerDialog dialog(new TFormChoiceSP(*module, {}), nullptr);
    dialog.show();
    auto& panel = static_cast<TFormChoiceSP&>(dialog.panel());
    EXPECT_EQ(panel.rules().pageState().pageSize, 2);  // 0 in the ini becomes the forced size
    QCoreApplication::processEvents();  // the count follows the rows
    EXPECT_EQ(panel.pagerLabel()->text(), "第1页 共3页 记录总数：5");
    auto* next = panel.findChild<QToolButton*>("下页");
    auto* first = panel.findChild<QToolButton*>("首页");
    EXPECT_TRUE(next->isEnabled());
    EXPECT_FALSE(first->isEnabled());
    QLineEdit* filter = panel.filterText();
    filter->setFocus();
    QTest::keyClick(filter, Qt::Key_Down);
    EXPECT_EQ(panel.rules().goods().recNo(), 2);
    QTest::keyClick(filter, Qt::Key_Up);
    EXPECT_EQ(panel.rules().goods().recNo(), 1);

    QTest::keyClicks(filter, "5");  // paging on: typing does not reload
    EXPECT_EQ(panel.rules().goods().recordCount(), 2);
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_EQ(panel.rules().goods().recordCount(), 1);

    panel.pageSizeBox()->setText("0");
    Q_EMIT panel.pageSizeBox()->editingFinished();
    EXPECT_FALSE(panel.pagerLabel()->isVisible());
    dialog.reject();
    EXPECT_EQ(module->DefaultIni()->ReadInteger("FormChoiceSP", "PageSize", -1), 0);
}

TEST_P(PickerWindows, ChoosersOpenTheRegisteredPickers)
{
    ui::QtDialogRunner runner;
    registerPickerWindows(runner);
    ui::DialogRunner* scripted = ui::DialogRunner::install(&runner);
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<PickerDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto& panel = static_cast<TFormChoiceSP&>(dialog->panel());
        panel.rules().goods().moveTo(1);
        panel.rules().toggleCurrent();
        panel.rules().goods().moveTo(0);
        panel.rules().toggleCurrent();
        panel.choose();
    });
    QStringList list{"", ""};
    EXPECT_TRUE(dm::ChooseGoods(list));
    EXPECT_EQ(list, QStringList({"010002", "010001"}));

    exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values('10001','新华','1','T')");
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<PickerDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto& panel = static_cast<TFormChoiceWldw&>(dialog->panel());
        EXPECT_TRUE(panel.kindButton(1)->isChecked());
        dialog->close();  // the close box cancels
    });
    QString code = "old";
    QString name;
    EXPECT_FALSE(dm::ChoosePartner(code, name, "GHS"));
    EXPECT_EQ(code, "old");

    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<PickerDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        static_cast<TFormChoiceWldw&>(dialog->panel()).choose();
    });
    EXPECT_TRUE(dm::ChoosePartner(code, name, "GHS"));
    EXPECT_EQ(code, "10001");
    EXPECT_EQ(name, "新华");
    ui::DialogRunner::install(scripted);
}

TEST_P(PickerWindows, PartnerPickerOpensOnNoKindWithoutAKind)
{
    PickerDialog dialog(new TFormChoiceWldw(*module, ""), nullptr);
    auto& panel = static_cast<TFormChoiceWldw&>(dialog.panel());
    for (int type = 1; type <= 3; ++type)
        EXPECT_FALSE(panel.kindButton(type)->isChecked());
    EXPECT_FALSE(panel.rules().partners().isOpen());
}

// Sex and birthday show for members and customers as the operator's layout and the column
// settings leave them, through page turns and a turn to the suppliers, who never show them.
TEST_P(PickerWindows, PartnerPickerKeepsSexAndBirthdayAsTheLayoutLeavesThem)
{
    exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values('10001','书店','1','T')");
    exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values('30001','张三','3','T')");
    exec("insert into GG_TB_GS(CZYBM,BBName,XH,DisplayWidth,AllowDisplay) "
         "values('000','FormChoiceWldw',2,40,'F')");
    PickerDialog dialog(new TFormChoiceWldw(*module, "KH"), nullptr);
    auto& panel = static_cast<TFormChoiceWldw&>(dialog.panel());
    ui::DataGrid& grid = panel.grid();
    const int sex = grid.columnOfField("XB");
    const int birthday = grid.columnOfField("SR");
    const auto shown = [&] {
        return QString(grid.isColumnVisible(sex) ? "性别" : "") +
               (grid.isColumnVisible(birthday) ? "生日" : "");
    };
    EXPECT_EQ(shown(), "生日");

    ui->dialogs().expect("TFormSetDisplayStyle", [&](const QVariantMap&) {
        grid.setColumnVisible(sex, true);
        grid.setColumnVisible(birthday, false);
        return ui::DialogResult{};
    });
    panel.trigger("表栏[&B]");
    EXPECT_EQ(shown(), "性别");
    const int customers = panel.rules().type();
    panel.kindButton(PartnerRegister::Supplier)->click();
    EXPECT_EQ(shown(), "");
    panel.kindButton(customers)->click();
    EXPECT_EQ(shown(), "性别");
}

TEST_P(PickerWindows, AccountPickerHandsBackThePathAndFullName)
{
    exec(
        "insert into BM_KM(ID,BM,MC,QC,FL,CC,FX,FZ_DW,FZ_CK,FZ_BM,FZ_YG,QY_FLAG)"
        " values('1001','1001','库存现金','库存现金','1',0,'借','F','F','F','F','T')");
    exec(
        "insert into BM_KM(ID,BM,MC,QC,FL,CC,FX,FZ_DW,FZ_CK,FZ_BM,FZ_YG,QY_FLAG)"
        " values('1001,100101','100101','人民币','库存现金 - 人民币','1001',1,'借','F','T','F','F',"
        "'T')");
    PickerDialog* dialog = nullptr;
    auto* panel = new TFormChoiceKM(accountSet(), "库存现金", "1");
    PickerDialog window(
        panel, [panel] { return panel->outputs(); }, nullptr);
    dialog = &window;
    QObject::connect(panel, &TFormChoiceKM::chosen, dialog, &QDialog::accept);
    ASSERT_NE(panel->tree()->currentItem(), nullptr);
    EXPECT_EQ(panel->tree()->currentItem()->text(0), "1001.库存现金");
    EXPECT_EQ(panel->rules().rows().recordCount(), 1);  // its child
    ASSERT_TRUE(panel->chooseNow(false));
    EXPECT_EQ(window.result(), QDialog::Accepted);
    const QVariantMap out = window.outputs();
    EXPECT_EQ(out.value("ID").toString(), "1001,100101");
    EXPECT_EQ(out.value("QC").toString(), "库存现金 - 人民币");
    EXPECT_EQ(out.value("FZ_CK").toString(), "T");

    panel->tree()->setCurrentItem(panel->tree()->topLevelItem(0));
    EXPECT_FALSE(panel->chooseNow(true));  // a class root is no account
}

// An account that another program deleted while the picker shows it is not handed back, from
// the grid or from the tree, and the user is told why nothing happens.
TEST_P(PickerWindows, AccountPickerTellsOfAnAccountDeletedMeanwhile)
{
    exec(
        "insert into BM_KM(ID,BM,MC,QC,FL,CC,FX,FZ_DW,FZ_CK,FZ_BM,FZ_YG,QY_FLAG)"
        " values('1001','1001','库存现金','库存现金','1',0,'借','F','F','F','F','T')");
    auto* panel = new TFormChoiceKM(accountSet(), "", "1");
    PickerDialog window(
        panel, [panel] { return panel->outputs(); }, nullptr);
    QObject::connect(panel, &TFormChoiceKM::chosen, &window, &QDialog::accept);
    ASSERT_EQ(panel->tree()->topLevelItem(0)->childCount(), 1);
    exec("delete from BM_KM where ID='1001'");
    for (const bool fromTree : {false, true}) {
        SCOPED_TRACE(fromTree ? "tree" : "grid");
        if (fromTree)
            panel->tree()->setCurrentItem(panel->tree()->topLevelItem(0)->child(0));
        prompter().expectMessage("该科目已被其他用户删除，请刷新后重新选择！", ui::Ok, "提示：");
        EXPECT_FALSE(panel->chooseNow(fromTree));
        ui->verify();
        EXPECT_NE(window.result(), QDialog::Accepted);
    }
}

TEST_P(PickerWindows, CodePickerFiltersAtOnceAndEnterChooses)
{
    exec("insert into BM_JLDW(BM,MC,JP,QY_FLAG) values('01','个','G','T')");
    exec("insert into BM_JLDW(BM,MC,JP,QY_FLAG) values('02','盒','H','T')");
    PickerDialog dialog(new TFormChoiceCode(*module, "盒", "BM_JLDW", "<<计量单位>>选择"), nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "<<计量单位>>选择");
    auto& panel = static_cast<TFormChoiceCode&>(dialog.panel());
    EXPECT_EQ(panel.rules().rows().recordCount(), 1);
    QTest::keyClick(panel.filterText(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.outputs().value("code").toString(), "02");
    EXPECT_EQ(dialog.outputs().value("name").toString(), "盒");
}

// Both goods pickers show a full page's rows before its count: the label tells no count until the
// count arrives, then the count and the buttons of that filter, even when another filter was typed
// and entered before the first one's count arrived; "尾页" counts first.
TEST_P(PickerWindows, GoodsPickersShowTheRowsFirstAndTheCountOfTheFilterShown)
{
    for (int i = 1; i <= 3; ++i)
        exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values(?,?,'01','T')",
             {QString("01000%1").arg(5 + i), QString("笔%1").arg(i)});
    module->session().ForcePaging = true;
    module->session().PageSizes[1] = 2;
    const auto windows = goodsPickers();
    struct Retyped {
        const char* text;
        QStringList rows;
        const char* label;
        const char* buttons;
    };
    const Retyped retyped[] = {
        {"笔", {"010006", "010007"}, "第1页 共2页 记录总数：3", "..下尾"},
        {"书5", {"010005"}, "第1页 共1页 记录总数：1", "...."},
        {"无此书", {}, "第1页 共0页 记录总数：0", "...."},
    };
    const QString noCountYet = "第1页 共…页 记录总数：…";
    for (const auto& make : windows) {
        PickerDialog dialog(make(), nullptr);
        auto& panel = static_cast<PickerPanel&>(dialog.panel());
        const std::string window = panel.objectName().toStdString();
        data::Dataset& goods = *panel.grid().dataset();
        EXPECT_EQ(codes(goods), QStringList({"010001", "010002"})) << window;
        EXPECT_EQ(panel.pagerLabel()->text(), noCountYet) << window;
        EXPECT_EQ(enabledPageButtons(panel), "..下尾") << window;
        showActive(dialog);
        EXPECT_EQ(panel.pagerLabel()->text(), "第1页 共4页 记录总数：8") << window;

        panel.filterField()->setCurrentText("名称");
        QLineEdit* filter = panel.filterText();
        filter->setFocus();
        const auto enter = [&](const char* text) {
            filter->clear();
            typeChinese(filter, QString::fromUtf8(text));
            QTest::keyClick(filter, Qt::Key_Return);
        };
        for (const Retyped& r : retyped) {
            // "书" is never counted here: each time another filter follows before its count.
            enter("书");
            EXPECT_EQ(codes(goods), QStringList({"010001", "010002"})) << window;
            EXPECT_EQ(panel.pagerLabel()->text(), noCountYet) << window;
            enter(r.text);
            EXPECT_EQ(codes(goods), r.rows) << window << " " << r.text;
            QCoreApplication::processEvents();
            EXPECT_EQ(panel.pagerLabel()->text(), QString::fromUtf8(r.label))
                << window << " " << r.text;
            EXPECT_EQ(enabledPageButtons(panel), QString::fromUtf8(r.buttons))
                << window << " " << r.text;
        }

        enter("书");
        EXPECT_EQ(panel.pagerLabel()->text(), noCountYet) << window;
        QTest::mouseClick(pageButton(panel, "尾页"), Qt::LeftButton);
        EXPECT_EQ(codes(goods), QStringList({"010005"})) << window;
        EXPECT_EQ(panel.pagerLabel()->text(), "第3页 共3页 记录总数：5") << window;
        EXPECT_EQ(enabledPageButtons(panel), "首上..") << window;
        dialog.reject();
    }
}

// Another program deletes goods while a goods picker shows page 2 of 3: the next page asked is
// past the last, and the picker stands on the last page there is, with its rows and its count.
TEST_P(PickerWindows, GoodsPickersStandOnTheLastPageWhenGoodsWereDeletedMeanwhile)
{
    module->session().ForcePaging = true;
    module->session().PageSizes[1] = 2;
    const auto windows = goodsPickers();
    for (const auto& make : windows) {
        PickerDialog dialog(make(), nullptr);
        auto& panel = static_cast<PickerPanel&>(dialog.panel());
        const std::string window = panel.objectName().toStdString();
        data::Dataset& goods = *panel.grid().dataset();
        showActive(dialog);
        QTest::mouseClick(pageButton(panel, "下页"), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(panel.pagerLabel()->text(), "第2页 共3页 记录总数：5") << window;

        exec("delete from BM_SP where BM='010005'");
        QTest::mouseClick(pageButton(panel, "下页"), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(codes(goods), QStringList({"010003", "010004"})) << window;
        EXPECT_EQ(panel.pagerLabel()->text(), "第2页 共2页 记录总数：4") << window;
        EXPECT_EQ(enabledPageButtons(panel), "首上..") << window;
        dialog.reject();
        exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values('010005','书5','01','T')");
    }
}

// A page saved in the goods picker shows the count of the list after the save; when the goods
// of the last page were deleted the last page there is is shown.
TEST_P(PickerWindows, TheGoodsPickerShowsTheCountAfterASave)
{
    module->session().ForcePaging = true;
    module->session().PageSizes[1] = 2;
    PickerDialog dialog(new TFormChoiceSP(*module, {}), nullptr);
    auto& panel = static_cast<TFormChoiceSP&>(dialog.panel());
    data::Dataset& goods = panel.rules().goods();
    showActive(dialog);
    const auto shown = [&] { return shownPage(panel); };
    QTest::mouseClick(pageButton(panel, "尾页"), Qt::LeftButton);
    EXPECT_EQ(shown(), "010005 第3页 共3页 记录总数：5");
    const auto removeLastAndSave = [&] {
        goods.last();
        EXPECT_TRUE(panel.rules().removeCurrent());
        prompter().expectMessage("保存成功！");
        panel.trigger("保存[&S]");
        return shown();
    };
    EXPECT_EQ(removeLastAndSave(), "010003 010004 第2页 共2页 记录总数：4");
    EXPECT_EQ(removeLastAndSave(), "010003 第2页 共2页 记录总数：3");
    dialog.reject();
}

// The partner picker as well: a saved page shows the count after the save, partners added raise
// it, and when the partners of the last page were deleted the last page there is is shown.
TEST_P(PickerWindows, ThePartnerPickerShowsTheCountAfterASave)
{
    addBookshops(5);
    module->session().ForcePaging = true;
    module->session().PageSizes[3] = 2;
    PickerDialog dialog(new TFormChoiceWldw(*module, "GHS"), nullptr);
    auto& panel = static_cast<TFormChoiceWldw&>(dialog.panel());
    data::Dataset& partners = panel.rules().partners();
    showActive(dialog);
    const auto shown = [&] { return shownPage(panel); };
    const auto save = [&] {
        prompter().expectMessage("保存成功！");
        panel.trigger("保存[&S]");
        return shown();
    };
    QTest::mouseClick(pageButton(panel, "尾页"), Qt::LeftButton);
    EXPECT_EQ(shown(), "10005 第3页 共3页 记录总数：5");
    partners.last();
    ASSERT_TRUE(panel.rules().removeCurrent());
    EXPECT_EQ(save(), "10003 10004 第2页 共2页 记录总数：4");
    partners.last();
    ASSERT_TRUE(panel.rules().removeCurrent());
    EXPECT_EQ(save(), "10003 第2页 共2页 记录总数：3");
    ASSERT_TRUE(panel.rules().addRow());
    partners.field("MC").setAsString(QStringLiteral("新华书店"));
    EXPECT_EQ(save(), "10003 10004 第2页 共2页 记录总数：4");
    dialog.reject();
}

// In the goods and partner pickers a save whose count fails after the rows were written says
// that they were saved, and the pager tells that the count is not known.
TEST_P(PickerWindows, ACountThatFailsAfterASaveSaysTheRowsWereSaved)
{
    addBookshops(5);
    module->session().ForcePaging = true;
    module->session().PageSizes[1] = 2;
    module->session().PageSizes[3] = 2;
    struct Picker {
        const char* table;
        std::function<PickerPanel*()> make;
        const char* before;
        const char* after;
    };
    const Picker pickers[] = {
        {"BM_SP", [&] { return new TFormChoiceSP(*module, {}); }, "010001 010002", "010001"},
        {"BM_WLDW", [&] { return new TFormChoiceWldw(*module, "GHS"); }, "10001 10002", "10001"},
    };
    for (const Picker& picker : pickers) {
        SCOPED_TRACE(picker.table);
        PickerDialog dialog(picker.make(), nullptr);
        RegisterPanel& panel = dialog.panel();
        showActive(dialog);
        data::Dataset& rows = *panel.grid().dataset();
        const auto shown = [&] { return shownPage(panel); };
        EXPECT_EQ(shown(), QString(picker.before) + " 第1页 共3页 记录总数：5");
        rows.last();
        panel.trigger("-");
        const QString table = QString::fromLatin1(picker.table);
        {
            test::ActingPrompter acting("保存成功！", [&] {
                exec(QStringLiteral("alter table %1 rename to %1_AWAY").arg(table));
            });
            acting.expectMessage("保存成功！");
            acting.expectMessage("数据已保存，但统计记录总数失败！原因："
                                 "数据库中缺少数据表，请升级帐套");
            panel.trigger("保存[&S]");
            EXPECT_TRUE(acting.remaining().isEmpty());
        }
        EXPECT_EQ(shown(), QString(picker.after) + " 第1页 共?页 记录总数：未能统计");
        exec(QStringLiteral("alter table %1_AWAY rename to %1").arg(table));
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(table)), 4);
        dialog.reject();
    }
}

// A reload whose wanted save failed keeps the rows shown and their filter, in the goods and the
// partner pickers: the pager then turns the pages of the list shown, not of the filter refused.
TEST_P(PickerWindows, APickerKeepsTheFilterShownWhenAReloadIsRefused)
{
    addBookshops(5);
    module->session().ForcePaging = true;
    module->session().PageSizes[1] = 2;
    module->session().PageSizes[3] = 2;
    struct Picker {
        const char* table;
        std::function<PickerPanel*()> make;
        const char* emptied;  // left empty, the save is refused for it
        const char* refusal;
        const char* filter;
        const char* refused;  // the rows and pager after the refused reload
        const char* next;     // and after 下页
    };
    const Picker pickers[] = {
        {"BM_SP", [&] { return new TFormChoiceSP(*module, {}); }, "LB",
         "当前行的[类别]还没有填呢！", "书5", "010001 010002 第1页 共3页 记录总数：5",
         "010003 010004 第2页 共3页 记录总数：5"},
        {"BM_WLDW", [&] { return new TFormChoiceWldw(*module, "GHS"); }, "BM",
         "当前行的[编码]还没有填呢！", "书店5", " 10002 第1页 共3页 记录总数：5",
         "10003 10004 第2页 共3页 记录总数：5"},
    };
    for (const Picker& picker : pickers) {
        SCOPED_TRACE(picker.table);
        PickerDialog dialog(picker.make(), nullptr);
        RegisterPanel& panel = dialog.panel();
        showActive(dialog);
        data::Dataset& rows = *panel.grid().dataset();
        const auto shown = [&] { return shownPage(panel); };
        rows.edit();
        rows.field(QString::fromLatin1(picker.emptied)).setAsString(QString());
        rows.post();
        panel.filterField()->setCurrentText("名称");
        QLineEdit* filter = panel.filterText();
        filter->setFocus();
        filter->setText(QString::fromUtf8(picker.filter));
        prompter().expectMessage("数据没有保存，现在保存吗？", ui::Yes);
        prompter().expectMessage(QString::fromUtf8(picker.refusal));
        QTest::keyClick(filter, Qt::Key_Return);
        EXPECT_EQ(shown(), QString::fromUtf8(picker.refused));
        prompter().expectMessage("数据没有保存，现在保存吗？", ui::No);
        QTest::mouseClick(pageButton(panel, "下页"), Qt::LeftButton);
        EXPECT_EQ(shown(), QString::fromUtf8(picker.next));
        dialog.reject();
    }
}

// With paging a goods picker's filter takes effect with Enter: the pager turns the pages of the
// rows shown until then, never pages of a text not entered yet.
TEST_P(PickerWindows, GoodsPickersTurnThePagesOfTheFilterShownUntilTheNextIsEntered)
{
    module->session().ForcePaging = true;
    module->session().PageSizes[1] = 2;
    const auto windows = goodsPickers();
    for (const auto& make : windows) {
        PickerDialog dialog(make(), nullptr);
        auto& panel = static_cast<PickerPanel&>(dialog.panel());
        const std::string window = panel.objectName().toStdString();
        showActive(dialog);
        const auto shown = [&] { return shownPage(panel); };
        panel.filterField()->setCurrentText("名称");
        QLineEdit* filter = panel.filterText();
        filter->setFocus();
        filter->setText("书");
        QTest::keyClick(filter, Qt::Key_Return);
        EXPECT_EQ(shown(), "010001 010002 第1页 共3页 记录总数：5") << window;
        filter->setText("书5");
        const auto click = [&](const char* button) {
            QTest::mouseClick(pageButton(panel, button), Qt::LeftButton);
            return shown();
        };
        EXPECT_EQ(click("下页"), "010003 010004 第2页 共3页 记录总数：5") << window;
        EXPECT_EQ(click("尾页"), "010005 第3页 共3页 记录总数：5") << window;
        EXPECT_EQ(click("上页"), "010003 010004 第2页 共3页 记录总数：5") << window;
        EXPECT_EQ(click("首页"), "010001 010002 第1页 共3页 记录总数：5") << window;
        filter->setFocus();
        QTest::keyClick(filter, Qt::Key_Return);
        EXPECT_EQ(shown(), "010005 第1页 共1页 记录总数：1") << window;
        dialog.reject();
    }
}

// The partner picker's pager, too, turns the pages of the filter shown until the next is entered.
TEST_P(PickerWindows, PartnerPickerTurnsThePagesOfTheFilterShownUntilTheNextIsEntered)
{
    for (int i = 1; i <= 4; ++i)
        exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values(?,?,'1','T')",
             {QString("1000%1").arg(i), QString(i % 2 ? "书店%1" : "印刷厂%1").arg(i)});
    module->session().ForcePaging = true;
    module->session().PageSizes[3] = 1;
    PickerDialog dialog(new TFormChoiceWldw(*module, "GHS"), nullptr);
    auto& panel = static_cast<TFormChoiceWldw&>(dialog.panel());
    showActive(dialog);
    const auto shown = [&] { return shownPage(panel); };
    panel.filterField()->setCurrentText("名称");
    QLineEdit* filter = panel.filterText();
    filter->setFocus();
    filter->setText("书店");
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_EQ(shown(), "10001 第1页 共2页 记录总数：2");
    filter->setText("印刷");
    QTest::mouseClick(pageButton(panel, "下页"), Qt::LeftButton);
    EXPECT_EQ(shown(), "10003 第2页 共2页 记录总数：2");
    filter->setFocus();
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_EQ(shown(), "10002 第1页 共2页 记录总数：2");
    dialog.reject();
}

// The partner picker pages by keys: its rows come first, then the count, and each page, a filter
// entered with Enter and another kind chosen show "第p页 共n页 记录总数：t" and their buttons.
TEST_P(PickerWindows, PartnerPickerPagesByKeysAndShowsTheCountOnceItArrives)
{
    for (int i = 1; i <= 5; ++i)  // three of the five suppliers are bookshops
        exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values(?,?,'1','T')",
             {QString("1000%1").arg(i), QString(i % 2 ? "书店%1" : "印刷厂%1").arg(i)});
    exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values('10006','书店6','1','F')");  // not in use
    for (int i = 1; i <= 2; ++i)
        exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values(?,?,'2','T')",
             {QString("3000%1").arg(i), QString("会员%1").arg(i)});
    module->session().ForcePaging = true;
    module->session().PageSizes[3] = 2;
    PickerDialog dialog(new TFormChoiceWldw(*module, "GHS"), nullptr);
    auto& panel = static_cast<TFormChoiceWldw&>(dialog.panel());
    data::Dataset& partners = panel.rules().partners();
    EXPECT_EQ(codes(partners), QStringList({"10001", "10002"}));
    EXPECT_EQ(panel.pagerLabel()->text(), "第1页 共…页 记录总数：…");
    showActive(dialog);
    EXPECT_EQ(panel.pagerLabel()->text(), "第1页 共3页 记录总数：5");
    EXPECT_EQ(enabledPageButtons(panel), "..下尾");

    // Each step: a key on a widget (a pager button, the filter, a kind), the page shown, then
    // once the count arrives, its label and buttons.
    struct Step {
        std::function<QWidget*()> widget;
        Qt::Key key;
        const char* filter;  // typed into the filter first, when given
        QStringList rows;
        const char* label;
        const char* buttons;
    };
    const auto button = [&](const char* name) {
        return [&, name] { return pageButton(panel, name); };
    };
    const auto filterText = [&] { return static_cast<QWidget*>(panel.filterText()); };
    const auto kind = [&](int type) {
        return [&, type] { return static_cast<QWidget*>(panel.kindButton(type)); };
    };
    const Step steps[] = {
        {button("下页"),
         Qt::Key_Space,
         nullptr,
         {"10003", "10004"},
         "第2页 共3页 记录总数：5",
         "首上下尾"},
        {button("尾页"), Qt::Key_Space, nullptr, {"10005"}, "第3页 共3页 记录总数：5", "首上.."},
        {button("上页"),
         Qt::Key_Space,
         nullptr,
         {"10003", "10004"},
         "第2页 共3页 记录总数：5",
         "首上下尾"},
        {button("首页"),
         Qt::Key_Space,
         nullptr,
         {"10001", "10002"},
         "第1页 共3页 记录总数：5",
         "..下尾"},
        {filterText,
         Qt::Key_Return,
         "书店",
         {"10001", "10003"},
         "第1页 共2页 记录总数：3",
         "..下尾"},
        {button("下页"), Qt::Key_Space, nullptr, {"10005"}, "第2页 共2页 记录总数：3", "首上.."},
        {filterText, Qt::Key_Return, "印刷厂4", {"10004"}, "第1页 共1页 记录总数：1", "...."},
        {filterText, Qt::Key_Return, "无此单位", {}, "第1页 共0页 记录总数：0", "...."},
        {filterText, Qt::Key_Return, "", {"10001", "10002"}, "第1页 共3页 记录总数：5", "..下尾"},
        {kind(2), Qt::Key_Space, nullptr, {"30001", "30002"}, "第1页 共1页 记录总数：2", "...."},
        {kind(1), Qt::Key_Space, nullptr, {"10001", "10002"}, "第1页 共3页 记录总数：5", "..下尾"},
    };
    panel.filterField()->setCurrentText("名称");
    for (const Step& step : steps) {
        QWidget* target = step.widget();
        const std::string what =
            step.filter ? std::string("filter ") + step.filter : target->objectName().toStdString();
        if (step.filter) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
            ASSERT_EQ(QApplication::focusWidget(), panel.filterText()) << what;
            panel.filterText()->clear();
            typeChinese(panel.filterText(), QString::fromUtf8(step.filter));
        } else {
            target->setFocus();  // as Tab would
        }
        QTest::keyClick(target, step.key);
        EXPECT_EQ(codes(partners), step.rows) << what;
        QCoreApplication::processEvents();  // a full page's count follows its rows
        EXPECT_EQ(panel.pagerLabel()->text(), QString::fromUtf8(step.label)) << what;
        EXPECT_EQ(enabledPageButtons(panel), QString::fromUtf8(step.buttons)) << what;
        // A button switched off hands the focus to the rows, not to the page size, whose leaving
        // would reload page 1.
        EXPECT_NE(QApplication::focusWidget(), panel.pageSizeBox()) << what;
    }

    QTest::keyClick(panel.filterText(), Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.outputs().value("code").toString().isEmpty());
}

// The goods-with-stock picker by keys alone: F1, F2 and F3 reach the filter, the grid and the
// category tree, Up and Down in the filter move the row, Enter there filters, the pager pages
// keeping the total, "+" hands back the current row and Esc nothing.
TEST_P(PickerWindows, StockPickerIsDrivenByKeys)
{
    for (int i = 1; i <= 5; ++i)  // 010003 has none in stock
        exec("insert into KC_KCDTB(CKBM,SPBM,KCSL) values('01',?,?)",
             {QString("01000%1").arg(i), i == 3 ? 0 : i});
    module->session().ForcePaging = true;
    module->session().PageSizes[1] = 2;
    PickerDialog dialog(new TFormChoiceSP_KC(*module, {"01", "LSJ", "XSD"}), nullptr);
    showActive(dialog);
    auto& panel = static_cast<TFormChoiceSP_KC&>(dialog.panel());
    data::Dataset& goods = panel.rules().goods();
    EXPECT_EQ(codes(goods), QStringList({"010001", "010002"}));
    EXPECT_EQ(panel.pagerLabel()->text(), "第1页 共2页 记录总数：4");
    EXPECT_EQ(enabledPageButtons(panel), "..下尾");

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    EXPECT_EQ(QApplication::focusWidget(), &panel.grid());
    QTest::keyClick(&panel.grid(), Qt::Key_F3);
    EXPECT_EQ(QApplication::focusWidget(), panel.tree());
    QTest::keyClick(panel.tree(), Qt::Key_F1);
    QLineEdit* filter = panel.filterText();
    EXPECT_EQ(QApplication::focusWidget(), filter);

    QTest::mouseClick(pageButton(panel, "下页"), Qt::LeftButton);
    EXPECT_EQ(codes(goods), QStringList({"010004", "010005"}));
    QCoreApplication::processEvents();  // a full page's count follows its rows
    EXPECT_EQ(panel.pagerLabel()->text(), "第2页 共2页 记录总数：4");
    EXPECT_EQ(enabledPageButtons(panel), "首上..");
    EXPECT_DOUBLE_EQ(goods.field("SL").asDouble(), 4);
    QTest::mouseClick(pageButton(panel, "首页"), Qt::LeftButton);
    EXPECT_EQ(codes(goods), QStringList({"010001", "010002"}));
    QTest::mouseClick(pageButton(panel, "尾页"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.pagerLabel()->text(), "第2页 共2页 记录总数：4");
    QTest::mouseClick(pageButton(panel, "上页"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.pagerLabel()->text(), "第1页 共2页 记录总数：4");

    filter->setFocus();
    typeChinese(filter, "书5");  // paging: typing alone does not filter
    EXPECT_EQ(goods.recordCount(), 2);
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_EQ(codes(goods), QStringList({"010005"}));
    EXPECT_EQ(panel.pagerLabel()->text(), "第1页 共1页 记录总数：1");
    EXPECT_EQ(enabledPageButtons(panel), "....");
    filter->clear();
    QTest::keyClick(filter, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.pagerLabel()->text(), "第1页 共2页 记录总数：4");

    QTest::keyClick(filter, Qt::Key_Down);
    EXPECT_EQ(goods.recNo(), 2);
    EXPECT_EQ(QApplication::focusWidget(), filter);  // the row moved, the focus stayed
    QTest::keyClick(filter, Qt::Key_Down);
    EXPECT_EQ(goods.recNo(), 2);  // the page's last row
    QTest::keyClick(filter, Qt::Key_Up);
    QTest::keyClick(filter, Qt::Key_Down);
    QTest::keyClick(filter, Qt::Key_Plus);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.outputs().value("codes").toStringList(), QStringList({"010002"}));
    EXPECT_EQ(module->DefaultIni()->ReadInteger("FormChoiceSP_KC", "PageSize", -1), 2);

    PickerDialog again(new TFormChoiceSP_KC(*module, {"01", "LSJ", "XSD"}), nullptr);
    showActive(again);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(again.result(), QDialog::Rejected);
    EXPECT_FALSE(again.isVisible());
    EXPECT_TRUE(again.outputs().value("codes").toStringList().isEmpty());
}

// The tick column and the names stand frozen at the left of the stock picker: a click there
// ticks the row, a double-click on a name chooses.
TEST_P(PickerWindows, TheStockPickerTakesClicksOnItsFrozenColumns)
{
    for (int i = 1; i <= 3; ++i)
        exec("insert into KC_KCDTB(CKBM,SPBM,KCSL) values('01',?,?)",
             {QString("01000%1").arg(i), i});
    PickerDialog dialog(new TFormChoiceSP_KC(*module, {"01", "LSJ", "XSD"}), nullptr);
    showActive(dialog);
    auto& panel = static_cast<TFormChoiceSP_KC&>(dialog.panel());
    ui::DataGrid& grid = panel.grid();
    QTableView* frozen = grid.frozenView();
    ASSERT_NE(frozen, nullptr);
    const auto at = [&](int row, const char* field) {
        return frozen->visualRect(grid.model()->index(row, grid.columnOfField(field))).center();
    };
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, at(1, "XZ"));
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, at(2, "XZ"));
    data::Dataset& goods = panel.rules().goods();
    const int tick = goods.field("XZ").index();
    EXPECT_EQ(goods.valueAt(0, tick).toString(), "F");
    EXPECT_EQ(goods.valueAt(1, tick).toString(), "T");
    EXPECT_EQ(goods.valueAt(2, tick).toString(), "T");
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, at(2, "XZ"));
    EXPECT_EQ(goods.valueAt(2, tick).toString(), "F");

    // A double-click is a click and then the second press.
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, at(0, "MC"));
    QTest::mouseDClick(frozen->viewport(), Qt::LeftButton, {}, at(0, "MC"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.outputs().value("codes").toStringList(), QStringList({"010002"}));
}

// The code-table picker by keys: typing filters at once, Up and Down move the row, Enter with no
// text moves on, "+" saves a row added on the spot and hands it back; Esc with unsaved rows asks
// first and stays when told No.
TEST_P(PickerWindows, CodeTableEntryIsDrivenByKeys)
{
    exec("insert into BM_JLDW(BM,MC,JP,QY_FLAG) values('01','个','G','T')");
    exec("insert into BM_JLDW(BM,MC,JP,QY_FLAG) values('02','盒','H','T')");
    PickerDialog dialog(new TFormChoiceCode(*module, "", "BM_JLDW", "<<计量单位>>选择"), nullptr);
    showActive(dialog);
    auto& panel = static_cast<TFormChoiceCode&>(dialog.panel());
    data::Dataset& rows = panel.rules().rows();
    QLineEdit* filter = panel.filterText();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    ASSERT_EQ(QApplication::focusWidget(), filter);
    typeChinese(filter, "盒");
    EXPECT_EQ(codes(rows), QStringList({"02"}));
    QTest::keyClick(filter, Qt::Key_Backspace);
    EXPECT_EQ(codes(rows), QStringList({"01", "02"}));
    QTest::keyClick(filter, Qt::Key_Down);
    EXPECT_EQ(rows.recNo(), 2);
    QTest::keyClick(filter, Qt::Key_Up);
    EXPECT_EQ(rows.recNo(), 1);
    QTest::keyClick(filter, Qt::Key_Return);  // no text: on to the next control
    EXPECT_NE(QApplication::focusWidget(), filter);
    EXPECT_TRUE(dialog.isVisible());

    panel.trigger("+");  // the navigator's insert: a new row with the next code
    EXPECT_EQ(rows.field("BM").asString(), "03");
    rows.field("MC").setValue(QStringLiteral("套"));
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::No);
    QTest::keyClick(&panel.grid(), Qt::Key_Escape);
    ui->verify();
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(&panel.grid(), Qt::Key_Plus);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.outputs().value("code").toString(), "03");
    EXPECT_EQ(dialog.outputs().value("name").toString(), "套");
    EXPECT_EQ(text("select MC from BM_JLDW where BM='03'"), "套");  // saved before handed back
}

// The auxiliary-item entry hands back only an item found when 确定 is pressed: a code typed and
// chosen at once with Alt+O is looked up first (its name shown, a disabled item too); an unknown
// code, or one another program deleted since it was shown, is told, emptied and not handed back.
TEST_P(PickerWindows, AuxItemEntryHandsBackOnlyAnItemFound)
{
    exec("insert into BM_YG(BM,MC,QY_FLAG) values('001','李四','T')");
    exec("insert into BM_YG(BM,MC,QY_FLAG) values('002','王五','F')");
    const struct {
        const char* initial;
        const char* typed;
        const char* meanwhile;  // another program's statement before 确定
        const char* code;       // handed back; none when empty
        const char* name;
    } cases[] = {
        {"", "001", "", "001", "李四"},
        {"", "002", "", "002", "王五"},
        {"", "999", "", "", ""},
        {"001", "", "delete from BM_YG where BM='001'", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.initial) + "/" + c.typed);
        TFormChoiceFzhs entry(nullptr, {{"kind", "YG"}, {"code", c.initial}});
        showActive(entry);
        entry.codeBox()->setFocus();
        QTest::keyClicks(entry.codeBox(), c.typed);
        if (*c.meanwhile)
            exec(c.meanwhile);
        if (!*c.code)
            prompter().expectMessage("无符合条件的员工！", ui::Ok, "提示：");
        QTest::keyClick(entry.codeBox(), Qt::Key_O, Qt::AltModifier);
        QTest::qWait(300);  // the button's click follows its pressed look
        ui->verify();
        EXPECT_EQ(entry.result(), *c.code ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(entry.isVisible(), !*c.code);
        EXPECT_EQ(entry.outputs().value("code").toString(), c.code);
        EXPECT_EQ(entry.outputs().value("name").toString(), c.name);
    }
    // Esc cancels without a word about the code typed.
    TFormChoiceFzhs entry(nullptr, {{"kind", "YG"}});
    showActive(entry);
    entry.codeBox()->setFocus();
    QTest::keyClicks(entry.codeBox(), "999");
    QTest::keyClick(entry.codeBox(), Qt::Key_Escape);
    ui->verify();
    EXPECT_EQ(entry.result(), QDialog::Rejected);
    EXPECT_FALSE(entry.isVisible());
}

// A row that another program deleted while a small picker lists it is not handed back: the
// user is told, and the window stays open to choose again.
TEST_P(PickerWindows, SmallPickersTellOfARowDeletedMeanwhile)
{
    exec("insert into BM_JLDW(BM,MC,JP,QY_FLAG) values('01','个','G','T')");
    exec("insert into BM_YG(BM,MC,DLMC,QY_FLAG) values('001','李四','lisi','T')");
    exec("insert into BM_CK(BM,MC,FL,CC,QY_FLAG) values('01','总店','*',0,'T')");
    exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values('10001','新华','1','T')");
    const struct {
        const char* table;
        std::function<PickerPanel*()> open;
    } cases[] = {
        {"BM_JLDW", [&] { return new TFormChoiceCode(*module, "", "BM_JLDW", "计量单位"); }},
        {"BM_YG", [&] { return new TFormChoiceYG(*module, "", "", "员工"); }},
        {"BM_CK", [&] { return new TFormChoiceCK(*module); }},
        {"BM_WLDW", [&] { return new TFormChoiceWldw(*module, "GHS"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        PickerDialog dialog(c.open(), nullptr);
        dialog.show();
        auto& panel = static_cast<PickerPanel&>(dialog.panel());
        exec(QStringLiteral("delete from %1").arg(c.table));
        prompter().expectMessage("该记录已被其他用户删除，请刷新后重新选择！", ui::Ok, "提示：");
        panel.choose();
        ui->verify();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.isVisible());
    }
}

// The match lists close by keys: Down moves the row, Enter or "+" choose it (the caller's rows
// stand on it), Esc cancels; Space on the choose button chooses too.
TEST_P(PickerWindows, MatchListsChooseByKeys)
{
    exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values('10001','新华','1','T')");
    exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values('10002','三联','1','T')");
    struct Case {
        const char* table;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int result;
    };
    const Case cases[] = {
        {"BM_SP", Qt::Key_Return, Qt::NoModifier, QDialog::Accepted},
        {"BM_SP", Qt::Key_Enter, Qt::KeypadModifier, QDialog::Accepted},
        {"BM_SP", Qt::Key_Plus, Qt::NoModifier, QDialog::Accepted},
        {"BM_SP", Qt::Key_Escape, Qt::NoModifier, QDialog::Rejected},
        {"BM_WLDW", Qt::Key_Return, Qt::NoModifier, QDialog::Accepted},
        {"BM_WLDW", Qt::Key_Plus, Qt::NoModifier, QDialog::Accepted},
        {"BM_WLDW", Qt::Key_Escape, Qt::NoModifier, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        const QString table = QString::fromLatin1(c.table);
        SCOPED_TRACE(table.toStdString() + " key " + std::to_string(c.key));
        data::Dataset rows(accountSet());
        rows.setSql("select * from " + table + " order by BM");
        rows.open();
        const QVariantMap arguments{{"dataset", QVariant::fromValue<QObject*>(&rows)}};
        std::unique_ptr<MatchList> list;
        if (table == "BM_SP")
            list = std::make_unique<TFormShowSP>(nullptr, arguments);
        else
            list = std::make_unique<TFormShowWLDW>(nullptr, arguments);
        showActive(*list);
        list->grid().setFocus();
        QTest::keyClick(&list->grid(), Qt::Key_Down);
        EXPECT_EQ(rows.recNo(), 2);
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(list->result(), c.result);
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(rows.recNo(), 2);
    }
    data::Dataset rows(accountSet());
    rows.setSql("select * from BM_SP order by BM");
    rows.open();
    TFormShowSP list(nullptr, {{"dataset", QVariant::fromValue<QObject*>(&rows)}});
    showActive(list);
    auto* choose = list.findChild<QPushButton*>("btChoose");
    EXPECT_EQ(choose->shortcut(), QKeySequence("Alt+O"));
    choose->setFocus();
    QTest::keyClick(choose, Qt::Key_Space);
    EXPECT_EQ(list.result(), QDialog::Accepted);
}

// Windows closed with a code still typed in their focused code box: the box's leaving runs no
// look-up on the window going away (the goods search's rules are gone by then).
TEST_P(PickerWindows, AWindowClosedWithACodeTypedLooksNothingUp)
{
    data::Dataset lines;
    lines.addField("SPBM", data::FieldKind::Text, 30);
    lines.createDataset();
    {
        auto search = std::make_unique<TFormSearchSP>(
            nullptr, QVariantMap{{"dataset", QVariant::fromValue<QObject*>(&lines)}});
        showActive(*search);
        search->codeBox()->setFocus();
        QTest::keyClicks(search->codeBox(), "999");
        search.reset();
    }
    {
        auto entry =
            std::make_unique<TFormChoiceFzhs>(nullptr, QVariantMap{{"kind", "YG"}});
        showActive(*entry);
        entry->codeBox()->setFocus();
        QTest::keyClicks(entry->codeBox(), "999");
        entry.reset();
    }
    ui->verify();
}

// The goods search by keys: a code typed and left with Enter names the goods item, Space on the
// search button walks the lines holding it and, past the last, asks to start again; F1 goes back
// to the code, an unknown code is refused and emptied, Esc closes.
TEST_P(PickerWindows, GoodsSearchWindowIsDrivenByKeys)
{
    data::Dataset lines;
    lines.addField("SPBM", data::FieldKind::Text, 30);
    lines.createDataset();
    for (const char* code : {"010002", "010001", "010002", "010001"})
        lines.appendRecord({QString::fromLatin1(code)});
    lines.first();
    TFormSearchSP search(nullptr, {{"dataset", QVariant::fromValue<QObject*>(&lines)}});
    showActive(search);
    QLineEdit* code = search.codeBox();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    ASSERT_EQ(QApplication::focusWidget(), code);
    QTest::keyClicks(code, "010001");
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), code);
    EXPECT_EQ(search.findChild<QLabel*>("stSPMC")->text(), "书1");
    EXPECT_EQ(search.searchButton()->text(), "从开始处搜索[&S]");

    QPushButton* button = search.searchButton();
    EXPECT_EQ(button->shortcut(), QKeySequence("Alt+S"));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(lines.recNo(), 2);
    EXPECT_EQ(button->text(), "搜索下一处[&N]");
    EXPECT_EQ(button->shortcut(), QKeySequence("Alt+N"));
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(lines.recNo(), 4);
    prompter().expectMessage("已到结尾，没有搜索到该商品。是否从开始处搜索？", ui::Yes, "提示");
    QTest::keyClick(button, Qt::Key_Space);
    ui->verify();
    EXPECT_EQ(lines.recNo(), 2);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    EXPECT_EQ(QApplication::focusWidget(), code);
    code->selectAll();
    QTest::keyClicks(code, "nothing");
    EXPECT_EQ(search.findChild<QLabel*>("stSPMC")->text(), "");
    prompter().expectMessage("无符合条件的商品！", ui::Ok, "提示：");
    QTest::keyClick(code, Qt::Key_Return);
    ui->verify();
    EXPECT_EQ(code->text(), "");
    QTest::keyClick(code, Qt::Key_Escape);
    EXPECT_EQ(search.result(), QDialog::Rejected);
    EXPECT_FALSE(search.isVisible());
}

MASTERDATA_ON_BOTH_ENGINES(PickerWindows);

}  // namespace
