/*
 * Exercises the master-data register windows as an operator would, through action captions, keys,
 * grid cells and tree nodes, then checks datasets, database rows, exported workbooks and window
 * placement. The tests share a fixture that seeds one category and one goods item, and a table of
 * windows that lets two tests run the same steps over several registers. Expected messages and
 * dialogs are queued before the action that raises them, because they are answered while that
 * action runs. Edits go through the grid's model into the dataset and reach the database only on a
 * save, so pending rows and stored rows are checked separately.
 */
#include "masterdata/CodeRegisterPanel.h"
#include "masterdata/MasterDataWindows.h"
#include "masterdata/TFormZL_CK.h"
#include "masterdata/TFormZL_KM.h"
#include "masterdata/TFormZL_SP.h"
#include "masterdata/TFormZL_SPLB.h"
#include "masterdata/TFormZL_WLDW.h"
#include "masterdata/TFormZL_YG.h"

#include "RegisterFixture.h"
#include "platform/files/XlsxReader.h"
#include "platform/ui/grid/DataGrid.h"
#include "shell/TFormMain.h"
#include "support/MenuWindowExit.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <tuple>
#include <vector>

namespace {

using masterdata::RegisterPanel;

// One entry of the table behind the tests that loop over registers. The name doubles as trace
// label and expected window title, and the table name goes into the counting SQL.
struct WindowCase {
    const char* name;
    const char* table;
    // Takes the module as an argument, so the table itself holds no window and each loop pass
    // builds a fresh one.
    std::function<std::unique_ptr<RegisterPanel>(dm::TFormDM&)> make;
    // Fills what a new row still needs before it can be saved.
    std::function<void(RegisterPanel&)> complete;
};

// The suite is parameterised: every TEST_P below runs once per parameter given by the
// instantiation at the end.
class Windows : public mdtest::RegisterTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run before the inserts, which need its database.
        RegisterTest::SetUp();
        // A top category has '*' as its parent in FL and level 0 in CC. The tree shows it as code,
        // dot and name: "01.图书".
        exec("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('01','图书','*',0,'T')");
        // The item's code is its category code plus a four-digit number, 01 + 0001, so the next
        // new row in this category gets 010002.
        exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values('010001','红楼梦','01','T')");
    }
    // Types into the grid cell of a field of the current row, as the cell editor does.
    static void typeInto(RegisterPanel& panel, const QString& field, const QString& text)
    {
        // The result of setData is not reported. A test that expects a refused value must read the
        // field afterwards, as the taken-code test does.
        QAbstractItemModel* model = panel.grid().model();
        const int column = panel.grid().columnOfField(field);
        // ASSERT_GE needs a function returning void, and on failure it leaves only this helper, so
        // the calling test runs on.
        ASSERT_GE(column, 0) << field.toStdString();
        // The row comes from the dataset, not from the grid's current index. A caller therefore
        // positions the dataset first, with "+" or locate.
        const int row = panel.grid().dataset()->currentRow();
        model->setData(model->index(row, column), text, Qt::EditRole);
    }
    static QTreeWidgetItem* findNode(QTreeWidget& tree, const QString& text)
    {
        // Without MatchRecursive only top-level items are searched, and the category nodes lie
        // below the root. The text must match whole, code included; with no match the result is
        // null.
        const auto found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    // Every register window, with a category chosen where new rows need one.
    static std::vector<WindowCase> everyRegister();
};

// Each completion step types only a name, because "+" has already given the new row its code. The
// static helpers can be called from these lambdas without a fixture object.
std::vector<WindowCase> Windows::everyRegister()
{
    return {
        {"商品资料", "BM_SP",
         [](dm::TFormDM& m) {
             // The category is chosen before the window is handed over: "+" on the root node is
             // refused with a message, so the common steps would fail for goods.
             auto window = std::make_unique<masterdata::TFormZL_SP>(m);
             window->tree()->setCurrentItem(findNode(*window->tree(), "01.图书"));
             return window;
         },
         [](RegisterPanel& p) { typeInto(p, "MC", "西游记"); }},
        {"往来单位", "BM_WLDW",
         [](dm::TFormDM& m) { return std::make_unique<masterdata::TFormZL_WLDW>(m); },
         [](RegisterPanel& p) { typeInto(p, "MC", "新华书店"); }},
        {"商品类别", "BM_SPLB",
         [](dm::TFormDM& m) {
             return std::make_unique<masterdata::TFormZL_SPLB>(m.MainConnection);
         },
         [](RegisterPanel& p) { typeInto(p, "MC", "文具"); }},
        {"仓库(门店)资料", "BM_CK",
         [](dm::TFormDM& m) { return std::make_unique<masterdata::TFormZL_CK>(m.MainConnection); },
         [](RegisterPanel& p) { typeInto(p, "MC", "门市"); }},
        {"员工资料", "BM_YG",
         [](dm::TFormDM& m) { return std::make_unique<masterdata::TFormZL_YG>(m); },
         [](RegisterPanel& p) { typeInto(p, "MC", "张三"); }},
        {"会计科目", "BM_KM",
         [](dm::TFormDM& m) { return std::make_unique<masterdata::TFormZL_KM>(m.MainConnection); },
         [](RegisterPanel& p) { typeInto(p, "MC", "现金"); }},
        {"结算方式", "BM_JSFS",
         [](dm::TFormDM& m) {
             // Settlement methods have no window class of their own here; the general code panel
             // is told by the enum value which table to edit.
             return std::make_unique<masterdata::CodeRegisterPanel>(
                 m.MainConnection, masterdata::CodeRegister::Table::SettlementMethods);
         },
         [](RegisterPanel& p) { typeInto(p, "MC", "现金"); }},
    };
}

// Runs one life cycle per register: add, complete, save, add again, refuse to close, remove the
// row, close.
TEST_P(Windows, EveryRegisterAddsSavesAndAsksBeforeClosing)
{
    for (const WindowCase& c : everyRegister()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<RegisterPanel> window = c.make(*module);
        window->show();
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.name));
        const QString countSql = QStringLiteral("select count(*) from %1").arg(c.table);
        // Counts are compared with this starting value because some tables are seeded. BM_SP, for
        // instance, goes from 1 to 2.
        const int before = count(countSql);

        window->trigger("+");
        c.complete(*window);
        // Queued before the trigger, since the save shows its message before trigger returns.
        prompter().expectMessage("保存成功！", ui::Ok, "提示：");
        window->trigger("保存[&S]");
        EXPECT_EQ(count(countSql), before + 1);

        // This second row is left without its name. Closing must ask about it all the same, and
        // the answer No must keep the window open.
        window->trigger("+");
        prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::No, "提示");
        EXPECT_FALSE(window->close());
        EXPECT_TRUE(window->isVisible());
        window->trigger("-");  // the unsaved row goes without a question
        // With the unsaved row gone nothing is pending, so no question is queued for this close.
        // The saved row stays counted.
        EXPECT_TRUE(window->close());
        EXPECT_EQ(count(countSql), before + 1);
        // Verified inside the loop, so that a failure is reported under the name of the window
        // that caused it.
        ui->verify();
    }
}

// By keys alone: Insert in the grid adds a row as "+" does (with its code), Ctrl+Delete removes
// the current one as "-" does.
TEST_P(Windows, InsertAndCtrlDeleteInTheGridAddAndRemoveRows)
{
    for (const WindowCase& c : everyRegister()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<RegisterPanel> window = c.make(*module);
        window->show();
        window->activateWindow();
        // Keyboard focus belongs to the active window. Without this wait the hasFocus check below
        // could fail for reasons unrelated to the register.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ui::DataGrid& grid = window->grid();
        data::Dataset& rows = *grid.dataset();
        grid.setFocus();
        // Counted in the dataset, not in the database, because neither key saves anything.
        const int before = rows.recordCount();

        QTest::keyClick(&grid, Qt::Key_Insert);
        ASSERT_EQ(rows.recordCount(), before + 1);
        // The code must be there at once: this test never calls the completion step.
        EXPECT_FALSE(rows.field("BM").asString().isEmpty());
        // The next key is sent to the grid directly and would arrive anyway. This check proves
        // that an operator's next key would reach it too.
        EXPECT_TRUE(grid.hasFocus());
        QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(rows.recordCount(), before);
        EXPECT_TRUE(window->close());  // nothing left to save
        ui->verify();
    }
}

// F2 reaches the grid from elsewhere; in the grid it opens the cell with its text kept, so that a
// name is mended without typing it again.
TEST_P(Windows, F2GoesToTheGridAndThereEditsTheCell)
{
    masterdata::TFormZL_SP window(*module);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.tree()->setCurrentItem(findNode(*window.tree(), "01.图书"));
    ui::DataGrid& grid = window.grid();
    data::Dataset& goods = *grid.dataset();
    // Starting in the filter box gives the first F2 somewhere to come from. That press only moves
    // the focus; the second one opens the cell.
    window.filterText()->setFocus();
    QTest::keyClick(window.filterText(), Qt::Key_F2);
    ASSERT_TRUE(grid.hasFocus());
    grid.setCurrentIndex(grid.model()->index(0, grid.columnOfField("MC")));
    QTest::keyClick(&grid, Qt::Key_F2);
    // An opened cell editor takes the focus, so it can be found without knowing its class. If it
    // is still the grid, no editor opened and the keys below would go astray.
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, &grid);
    // End drops any selection and puts the cursor behind the old text. Typing over a selection
    // would leave just "2" instead of "红楼梦2".
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, "2");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the editor hands its text over once the key is done
    EXPECT_EQ(goods.field("MC").asString(), "红楼梦2");
}

// By keys alone the tree reaches a sub-category: Enter on a node adds its sub-categories as a
// click does, and a new row on a category that has them is refused.
TEST_P(Windows, EnterOnACategoryNodeOpensItsSubCategories)
{
    // The sub-category names its parent 01 in FL and has level 1, so 01 is no longer a
    // lowest-level category.
    exec("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('0101','小说','01',1,'T')");
    masterdata::TFormZL_SP window(*module);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTreeWidget& tree = *window.tree();
    // Sent to whichever widget has the focus after opening, because F3 must work without a click
    // on the tree first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    ASSERT_TRUE(tree.hasFocus());
    // One step down from the root. The text check makes sure that Enter is pressed on the intended
    // node.
    QTest::keyClick(&tree, Qt::Key_Down);
    ASSERT_EQ(tree.currentItem()->text(0), "01.图书");
    // Arrow keys walk only over visible items, so the later step down can reach 0101 only if Enter
    // has added and opened the sub-categories here.
    QTest::keyClick(&tree, Qt::Key_Return);
    EXPECT_TRUE(tree.hasFocus());
    prompter().expectMessage("请先在左侧窗口中选择[01.图书]的最下一级类别！", ui::Ok, "提示：");
    window.trigger("+");
    ui->verify();
    QTest::keyClick(&tree, Qt::Key_Down);
    ASSERT_EQ(tree.currentItem()->text(0), "0101.小说");
    window.trigger("+");
    // The new code is built from the selected node, not from its parent: 0101 + 0001 gives
    // 01010001.
    EXPECT_EQ(window.grid().dataset()->field("BM").asString(), "01010001");
}

TEST_P(Windows, TheGoodsGridRefusesIncompleteRowsAndTakenCodes)
{
    masterdata::TFormZL_SP window(*module);
    window.show();
    window.tree()->setCurrentItem(findNode(*window.tree(), "01.图书"));
    window.trigger("+");
    // The seeded item holds 010001, so the next free number is proposed.
    EXPECT_EQ(window.rules().goods().field("BM").asString(), "010002");
    prompter().expectMessage("该编码已存在!", ui::Ok, "提示：");
    // A taken code is refused as it is entered, without waiting for a save, and the field keeps
    // its earlier value 010002.
    typeInto(window, "BM", "010001");
    EXPECT_EQ(window.rules().goods().field("BM").asString(), "010002");
    typeInto(window, "PRICE", "30");
    typeInto(window, "ZK_LS", "80");
    // The selling price follows from the two values typed above: 30 × 80 / 100 = 24.
    EXPECT_EQ(window.rules().goods().field("LSJ").asDouble(), 24);
    // Choosing the node filled the category, so it has to be cleared by hand to reach the check
    // made on saving.
    window.rules().goods().field("LB").clear();
    prompter().expectMessage("当前行的[类别]还没有填呢！", ui::Ok, "提示：");
    window.trigger("保存[&S]");
    // Only the seeded item is stored; the refused save wrote nothing.
    EXPECT_EQ(count("select count(*) from BM_SP"), 1);

    // The root takes no goods; its page shows every goods item.
    window.rules().goods().cancelUpdates();
    // The unsaved row was dropped before this step, because leaving a node with pending rows asks
    // whether to save them.
    window.tree()->setCurrentItem(findNode(*window.tree(), "商品类别"));
    prompter().expectMessage("请先在左侧窗口中选择具体的[商品类别]！");
    window.trigger("+");
    // The refused "+" has added no row, so the page for the root still holds just the seeded item.
    EXPECT_EQ(window.rules().goods().recordCount(), 1);
}

TEST_P(Windows, WithoutPagingTheFilterFollowsEveryKeystroke)
{
    // This item alone has a barcode. Typing "69" therefore leaves one of the two rows.
    exec("insert into BM_SP(BM,MC,LB,QY_FLAG,TM) values('010002','西游记','01','T','6901')");
    masterdata::TFormZL_SP window(*module);
    window.show();
    EXPECT_EQ(window.rules().goods().recordCount(), 2);
    window.filterField()->setCurrentText("条码");
    QTest::keyClicks(window.filterText(), "69");
    EXPECT_EQ(window.rules().goods().recordCount(), 1);
    // A quote is a character to search for like any other. The filter text becomes 69' and no
    // barcode contains that, so the result is an empty page and not an SQL error.
    QTest::keyClicks(window.filterText(), "'");
    EXPECT_EQ(window.rules().goods().recordCount(), 0);
}

TEST_P(Windows, PartnerTypesTheOperatorMayNotSeeAreDisabled)
{
    // A reference, so the changes reach the module's own session. They are made before the window
    // is built, because the type buttons are checked straight after construction, without a show.
    auto& s = module->session();
    s.OperatorLoginName = QStringLiteral("clerk");
    s.OtherRights.clear();
    masterdata::TFormZL_WLDW window(*module);
    EXPECT_FALSE(window.typeButton(1)->isEnabled());
    EXPECT_FALSE(window.typeButton(2)->isEnabled());
    // With types 1 and 2 barred the choice falls on 3, and the rules must agree with the button.
    EXPECT_TRUE(window.typeButton(3)->isChecked());
    EXPECT_EQ(window.rules().type(), masterdata::PartnerRegister::Customer);
}

TEST_P(Windows, AModalCodeRegisterStaysOpenOnNo)
{
    masterdata::CodeRegisterDialog dialog(module->MainConnection,
                                          masterdata::CodeRegister::Table::Positions);
    // Shown with show, not exec, which would block the test until the dialog closed.
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "职务资料");
    dialog.panel().trigger("+");
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::No);
    // Two ways out are tried: reject, which Escape also calls in a QDialog, and the exit button
    // below. Both must ask while a row is unsaved.
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible());
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::Yes);
    dialog.panel().trigger("退出[&E]");
    EXPECT_FALSE(dialog.isVisible());
    // Yes leaves without saving, so the new position never reaches the table.
    EXPECT_EQ(count("select count(*) from BM_ZW"), 0);
}

// On PostgreSQL the columns of "select *" come in lower case until code spells them: the window
// must find them all the same.
TEST_P(Windows, TheSettlementRegisterNamesTheTypeBesideItsNumber)
{
    masterdata::CodeRegisterDialog dialog(module->MainConnection,
                                          masterdata::CodeRegister::Table::SettlementMethods);
    const ui::DataGrid& grid = dialog.panel().grid();
    const int type = grid.columnOfField("LX");
    ASSERT_GE(type, 0);
    // The name column is read at the next index, so the number column must not be the last one.
    ASSERT_LT(type + 1, grid.columnCount());
    const ui::GridColumn& name = grid.column(type + 1);
    EXPECT_EQ(name.title, "结算方式类型|名称");
    EXPECT_EQ(name.lookupResultField, "MC");
    // The number column shows its raw value; the lookup belongs to the column beside it.
    EXPECT_EQ(grid.column(type).lookupDataset, nullptr);
    const ui::GridColumn& account = grid.column(grid.columnOfField("KMBM"));
    EXPECT_EQ(account.lookupResultField, "LB");
    EXPECT_EQ(grid.column(grid.columnOfField("MC")).width, 160);
    EXPECT_TRUE(grid.column(grid.columnOfField("QY_FLAG")).checkBox);
}

TEST_P(Windows, TheGoodsWindowKeepsItsPageSizeAndRegeneratesShortSpellings)
{
    {
        // The inner block destroys this window before the page size is read back, so the second
        // window can take the 20 only from the stored settings.
        masterdata::TFormZL_SP window(*module);
        window.show();
        window.pageSizeBox()->setText("20");
        // In Qt, setText does not emit editingFinished, so the signal is raised by hand to make
        // the window take the value.
        Q_EMIT window.pageSizeBox()->editingFinished();
        EXPECT_EQ(window.rules().pageState().pageSize, 20);
        // The two messages are queued in the order they appear: the question first, the report
        // after the work.
        prompter()
            .expectMessage("您确信要重新生成简拼吗？", ui::Yes, "提示")
            .expectMessage("生成简拼成功！");
        window.trigger("简拼[&J]");
        // The seeded row has no JP value, so this one comes from the action: the first letters of
        // hong, lou and meng.
        EXPECT_EQ(text("select JP from BM_SP where BM='010001'"), "HLM");
        EXPECT_TRUE(window.close());
    }
    // The default of 0 shows when nothing was stored.
    EXPECT_EQ(module->DefaultIni()->ReadInteger("FormZL_SP", "PageSize", 0), 20);
    masterdata::TFormZL_SP again(*module);
    EXPECT_EQ(again.rules().pageState().pageSize, 20);
}

TEST_P(Windows, PurchasePricesStayHiddenFromOperatorsWhoMayNotSeeCosts)
{
    // Both states are run, so that a column hidden for some other reason fails the first pass. The
    // flag is set before each window is built.
    for (const bool hidden : {false, true}) {
        module->session().CostHidden = hidden;
        masterdata::TFormZL_SP window(*module);
        for (const char* field : {"JHJ", "ZK_JH"})
            EXPECT_EQ(window.grid().isColumnVisible(window.grid().columnOfField(field)), !hidden)
                << field;
        // The selling price is not a cost and stays visible in both passes.
        EXPECT_TRUE(window.grid().isColumnVisible(window.grid().columnOfField("LSJ")));
    }
}

TEST_P(Windows, ThePartnerListExportsToAWorkbook)
{
    exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values('30001','张三',3,'T')");
    masterdata::TFormZL_WLDW window(*module);
    const QString file = QDir(fixture->home()).filePath("partners.xlsx");
    // Answers the file question with a path in the fixture's own directory.
    prompter().expectSaveFile(file);
    window.trigger("导出[&O]");
    // The file question is the single prompt: a successful export shows no message afterwards.
    ASSERT_EQ(prompter().shown().size(), 1u);
    EXPECT_EQ(prompter().shown().front().answer, file);
    EXPECT_TRUE(QFileInfo::exists(file));
}

// A register's workbook holds the columns its grid shows, in the grid's order and under its
// titles: no column the operator may not see, no field the grid leaves out, a field shown
// twice (a code beside its looked-up name) once.
TEST_P(Windows, AnExportHoldsTheColumnsTheGridShows)
{
    // Set before any window is built, so the grids and their exports both start without the cost
    // columns.
    module->session().CostHidden = true;
    const std::pair<const char*, std::function<std::unique_ptr<RegisterPanel>()>> cases[] = {
        {"商品资料",
         [this] {
             auto window = std::make_unique<masterdata::TFormZL_SP>(*module);
             window->tree()->setCurrentItem(findNode(*window->tree(), "01.图书"));
             return window;
         }},
        {"结算方式",
         [this] {
             return std::make_unique<masterdata::CodeRegisterPanel>(
                 module->MainConnection, masterdata::CodeRegister::Table::SettlementMethods);
         }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        std::unique_ptr<RegisterPanel> window = make();
        window->show();
        // The expected captions are read from the live grid, not written out here, so the test
        // still holds when a column is added or moved.
        QStringList shown;
        for (int c = 0; c < window->grid().columnCount(); ++c)
            if (window->grid().isColumnVisible(c))
                shown << window->grid().column(c).title;
        const QString file = QDir(fixture->home()).filePath(QString::fromUtf8(name) + ".xlsx");
        prompter().expectSaveFile(file);
        window->trigger("导出[&O]");
        ui->verify();
        const files::XlsxSheet sheet = files::XlsxSheet::read(file);
        QStringList captions;
        // Cells are addressed with rows from 1 and columns from 0. Row 1 holds the captions and
        // row 2 is the first record.
        for (int c = 0; c < sheet.columnCount(); ++c)
            captions << sheet.cell(1, c).text;
        // The type's name column shows the same field as the number beside it. The workbook holds
        // that field once, under the first title, so the second is taken off the expected list.
        if (QString::fromUtf8(name) == "结算方式")
            shown.removeAll(QStringLiteral("结算方式类型|名称"));
        // Joined into one string, so that a difference in order fails as well as a missing or
        // extra column.
        EXPECT_EQ(captions.join(u',').toStdString(),
                  shown.join(u',').toStdString());
        // Comparing with the grid would not notice a cost column shown by both, so its absence is
        // checked separately.
        EXPECT_FALSE(captions.contains(QStringLiteral("进货价|单价")));
    }
    const files::XlsxSheet goods =
        files::XlsxSheet::read(QDir(fixture->home()).filePath("商品资料.xlsx"));
    // The code must be stored as text: as a number it would lose its leading zero and read 10001.
    EXPECT_EQ(goods.cell(2, 0).text, QStringLiteral("010001"));
    EXPECT_EQ(goods.cell(2, 2).text, QStringLiteral("红楼梦"));
}

TEST_P(Windows, SettlementMethodsTakeAccountsFromTheDropDownAndThePathPicker)
{
    // The first account is top level. The second is its child, with the parent in its ID,
    // "1002,1002001", and in its full name.
    exec("insert into BM_KM(ID,BM,MC,QC,FL,CC) values('1002','1002','银行存款','银行存款','1',0)");
    exec(
        "insert into BM_KM(ID,BM,MC,QC,FL,CC) values('1002,1002001','1002001','工行',"
        "'银行存款 - 工行','1002',1)");
    masterdata::CodeRegisterPanel window(module->MainConnection,
                                         masterdata::CodeRegister::Table::SettlementMethods);
    window.show();
    window.trigger("+");
    data::Dataset& rows = window.rules().rows();
    QAbstractItemModel* model = window.grid().model();
    // The same cell is used for the typed code and for both picker calls.
    const QModelIndex account =
        model->index(rows.currentRow(), window.grid().columnOfField("KMBM"));
    // Entering the code also fills fields of the row that were not typed: the full name and the
    // sub-account code.
    EXPECT_TRUE(model->setData(account, QStringLiteral("1002001"), Qt::EditRole));
    EXPECT_EQ(rows.field("KMQC").asString(), "银行存款 - 工行");
    EXPECT_EQ(rows.field("KM2BM").asString(), "1002001");
    // The dataset holds the bare code while the cell displays code and name together.
    EXPECT_EQ(model->data(account).toString(), "1002001   工行");

    // The picker is replaced by a prepared answer. It is known by its class name and returns the
    // chosen account's ID and full name.
    ui->dialogs().expect("TFormChoiceKM", ui::Accepted, {{"ID", "1002"}, {"QC", "银行存款"}});
    Q_EMIT window.grid().doubleClicked(account);
    ASSERT_EQ(ui->dialogs().calls().size(), 1u);
    EXPECT_EQ(ui->dialogs().calls()[0].arguments.value("accountClass").toString(), "1");
    EXPECT_EQ(rows.field("KMBM").asString(), "1002");
    EXPECT_EQ(rows.field("KMQC").asString(), "银行存款");
    // KM2BM is filled for an account below the top level, as with 1002001 above, and must be
    // emptied again when the choice is the top-level 1002.
    EXPECT_EQ(rows.field("KM2BM").asString(), "");

    // A cancelled picker must leave the account from the earlier choice in place.
    ui->dialogs().expect("TFormChoiceKM", ui::Rejected);
    Q_EMIT window.grid().doubleClicked(account);
    EXPECT_EQ(rows.field("KMBM").asString(), "1002");
    rows.cancelUpdates();

    // A function can stand in for a fixed answer, which lets the test look at the arguments. The
    // grid name is the one under which the display settings of this window are stored.
    ui->dialogs().expect("TFormSetDisplayStyle", [](const QVariantMap& arguments) {
        EXPECT_EQ(arguments.value("gridName").toString(), "FormZL_JSFS");
        return ui::DialogResult{};
    });
    window.trigger("表栏[&B]");
}

// Two programs change one settlement method; the second is told and may read the rows again.
TEST_P(Windows, ASaveOverAnotherUsersChangeOffersToReadTheRowsAgain)
{
    exec("insert into BM_JSFS(BM,MC,LX,QY_FLAG) values('01','现金',0,'T')");
    // A connection of its own makes the second panel act as another program on the same account
    // set. It needs a name not used by the first.
    db::Database otherProgram(testsupport::nextConnectionName("other_program"));
    otherProgram.open(accountSet().settings());
    masterdata::CodeRegisterPanel first(module->MainConnection,
                                        masterdata::CodeRegister::Table::SettlementMethods);
    masterdata::CodeRegisterPanel second(otherProgram,
                                         masterdata::CodeRegister::Table::SettlementMethods);
    // Both windows hold the row before either changes it. If the second one read it after the
    // first save, there would be no conflict.
    for (masterdata::CodeRegisterPanel* window : {&first, &second}) {
        window->show();
        // Makes 01 the current row, which is the one typeInto writes to.
        ASSERT_TRUE(window->rules().rows().locate("BM", {"01"}));
    }
    typeInto(first, "MC", "现金一");
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    first.trigger("保存[&S]");

    const QString refused =
        QStringLiteral("保存失败！原因：记录[01]已被其他用户修改或删除，请重新读取后再修改！");
    const QString question = QStringLiteral(
        "数据已被其他用户修改，现在重新读取吗？\r\r重新读取将放弃本窗口没有保存的修改。");
    data::Dataset& rows = second.rules().rows();
    typeInto(second, "MC", "现金二");
    rows.last();  // the window goes back to the refused row
    prompter().expectMessage(refused, ui::Ok, "提示：");
    prompter().expectMessage(question, ui::No, "提示");
    second.trigger("保存[&S]");
    // No keeps the refused edit pending, so the operator loses nothing and can still copy or retry
    // it.
    EXPECT_EQ(rows.pendingCount(), 1);
    EXPECT_EQ(rows.field("BM").asString(), "01");
    EXPECT_EQ(rows.field("MC").asString(), "现金二");

    // The second attempt is refused in the same way: the window still works from the values it
    // first read, which no longer match the stored row.
    prompter().expectMessage(refused, ui::Ok, "提示：");
    prompter().expectMessage(question, ui::Yes, "提示");
    second.trigger("保存[&S]");
    // Yes gives up the pending edit and reads the rows again, so the first program's 现金一 is now
    // shown here and stays in the database.
    EXPECT_EQ(rows.pendingCount(), 0);
    ASSERT_TRUE(rows.locate("BM", {"01"}));
    EXPECT_EQ(rows.field("MC").asString(), "现金一");
    EXPECT_EQ(text("select MC from BM_JSFS where BM='01'"), "现金一");
    ui->verify();
}

TEST_P(Windows, ATreeStaysOnTheNodeWhoseRowsCouldNotBeSaved)
{
    exec("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('0101','小说','01',1,'T')");
    exec("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('02','文具','*',0,'T')");
    exec("insert into BM_CK(BM,MC,FL,CC,QY_FLAG) values('01','门市','*',0,'T')");
    exec("insert into BM_CK(BM,MC,FL,CC,QY_FLAG) values('0101','柜台','01',1,'T')");
    exec("insert into BM_CK(BM,MC,FL,CC,QY_FLAG) values('02','仓库','*',0,'T')");
    // Each case gives the node to leave, the node to go to and a row to edit. Each deletes from
    // its own table, so the cases do not disturb one another.
    const struct {
        const char* name;
        std::function<std::unique_ptr<RegisterPanel>(dm::TFormDM&)> make;
        const char* from;
        const char* to;
        const char* table;
        const char* row;  // the first row shown under `from`
    } cases[] = {
        {"商品资料",
         [](dm::TFormDM& m) { return std::make_unique<masterdata::TFormZL_SP>(m); }, "01.图书",
         "02.文具", "BM_SP", "010001"},
        {"商品类别",
         [](dm::TFormDM& m) {
             return std::make_unique<masterdata::TFormZL_SPLB>(m.MainConnection);
         },
         "01.图书", "02.文具", "BM_SPLB", "0101"},
        {"仓库(门店)资料",
         [](dm::TFormDM& m) { return std::make_unique<masterdata::TFormZL_CK>(m.MainConnection); },
         "01.门市", "02.仓库", "BM_CK", "0101"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<RegisterPanel> window = c.make(*module);
        window->show();
        QTreeWidget& tree = *window->tree();
        // The pointer is kept to prove later that the tree is back on this very item.
        QTreeWidgetItem* from = findNode(tree, c.from);
        ASSERT_NE(from, nullptr);
        tree.setCurrentItem(from);
        data::Dataset& rows = *window->grid().dataset();
        ASSERT_TRUE(rows.locate("BM", {c.row}));
        typeInto(*window, "MC", "改名");
        // Another program deletes the row meanwhile.
        exec(QStringLiteral("delete from %1 where BM=?").arg(c.table), {c.row});

        // Leaving the node first offers to save. The answer is Yes, but the row is gone from the
        // table, so the save fails and the move must be undone.
        prompter().expectMessage("数据没有保存，现在保存吗？", ui::Yes, "提示");
        prompter().expectMessage(
            QStringLiteral("保存失败！原因：记录[%1]已被其他用户修改或删除，请重新读取后再修改！")
                .arg(c.row),
            ui::Ok, "提示：");
        tree.setCurrentItem(findNode(tree, c.to));
        // Lets events posted during the node change run, so the checks see the state in which the
        // tree settles.
        QCoreApplication::processEvents();
        ui->verify();
        // The grid keeps the rows of the first node: so does the tree.
        EXPECT_EQ(rows.pendingCount(), 1);
        ASSERT_TRUE(rows.locate("BM", {c.row}));
        EXPECT_EQ(tree.currentItem(), from);
        // Qt keeps the current item and the selection apart. Both must return, or the tree would
        // highlight one node while the grid shows another's rows.
        EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem*>{from});

        // The edit can no longer be saved. It is dropped so that the close below has nothing to
        // ask.
        rows.cancelUpdates();
        EXPECT_TRUE(window->close());
    }
}

TEST_P(Windows, AnOverlongNameIsRefusedNamingItsWidth)
{
    masterdata::CodeRegisterPanel window(module->MainConnection,
                                         masterdata::CodeRegister::Table::SettlementMethods);
    window.show();
    window.trigger("+");
    // One character over the limit. The width counts characters, not bytes: this one takes three
    // bytes in UTF-8.
    typeInto(window, "MC", QString(101, u'现'));
    // The message names the column by its display label, read from the field so that the test does
    // not repeat the caption.
    prompter().expectMessage(QStringLiteral("[%1]不能超过100个字符！")
                                 .arg(window.rules().rows().field("MC").displayLabel()),
                             ui::Ok, "提示：");
    window.trigger("保存[&S]");
    EXPECT_EQ(count("select count(*) from BM_JSFS"), 0);
    window.rules().rows().cancelUpdates();
    ui->verify();
}

TEST_P(Windows, EmployeesTakePositionsAndWarehousesInUseByName)
{
    exec("insert into BM_ZW(BM,MC,QY_FLAG) values('01','店长','T')");
    // A position and a warehouse with the flag 'F' are added, and neither may be offered: each
    // lookup list holds one of its two rows.
    exec("insert into BM_ZW(BM,MC,QY_FLAG) values('02','仓管','F')");
    exec("insert into BM_CK(BM,MC,FL,CC,QY_FLAG) values('01','门市','*',0,'T')");
    exec("insert into BM_CK(BM,MC,FL,CC,QY_FLAG) values('02','旧库','*',0,'F')");
    masterdata::TFormZL_YG window(*module);
    window.show();
    EXPECT_EQ(window.rules().positions().recordCount(), 1);
    EXPECT_EQ(window.rules().warehouses().recordCount(), 1);
    window.trigger("+");
    data::Dataset& rows = window.rules().employees();
    QAbstractItemModel* model = window.grid().model();
    for (const auto& [field, code, name] :
         {std::tuple{"ZW", "01", "店长"}, std::tuple{"MRCK", "01", "门市"}}) {
        SCOPED_TRACE(field);
        const QModelIndex cell =
            model->index(rows.currentRow(), window.grid().columnOfField(field));
        // The code goes in and stays in the dataset, while the cell shows the name found for it.
        EXPECT_TRUE(model->setData(cell, QString::fromUtf8(code), Qt::EditRole));
        EXPECT_EQ(rows.field(field).asString(), code);
        // Trimmed because only the name matters here, not any padding around it.
        EXPECT_EQ(model->data(cell).toString().trimmed(), QString::fromUtf8(name));
    }
    rows.cancelUpdates();
}

// The master-data windows registered with the main window's menu for the length of one test.
struct MenuRegisters {
    // Notes every class name while passing its factory on to the main window's registry.
    MenuRegisters()
    {
        masterdata::registerMasterDataWindows(
            [this](const QString& className, masterdata::WindowFactory factory) {
                names << className;
                shell::MdiWindows::registerWindow(className, std::move(factory));
            },
            nullptr);
    }
    // The registry is reached through static calls and outlives the test, so the entries are taken
    // out again, and only those added here.
    ~MenuRegisters()
    {
        for (const QString& name : names)
            shell::MdiWindows::unregisterWindow(name);
    }
    QStringList names;
};

TEST_P(Windows, TheExitButtonsCloseTheirMenuWindows)
{
    // Registered before the main window is built. The inner block destroys that window first, so
    // the entries last as long as it does.
    const MenuRegisters registers;
    {
        shell::TFormMain main(*module);
        main.resize(1400, 900);
        main.show();
        for (const char* className : {"TFormZpcxManager", "TFormPrintTM", "TFormZL_SP",
                                      "TFormZL_JSFS", "TFormPriceManager"})
            testsupport::expectExitCloses(main, QString::fromLatin1(className),
                                          QStringLiteral("退出[&E]"));
    }
}

// Each register gets the place it asks for in the main window: the large ones and the
// settlement methods fill the client area, the small ones are centred showing all their columns.
TEST_P(Windows, TheMainWindowPlacesEachRegisterWhereItAsks)
{
    const MenuRegisters registers;
    // The operator hid the settlement window's third column.
    exec("insert into GG_TB_GS(CZYBM,BBName,XH,DisplayWidth,AllowDisplay) "
         "values('000','FormZL_JSFS',2,50,'F')");
    {
        shell::TFormMain main(*module);
        main.resize(1400, 900);
        main.show();
        // Measured after show, when the main window has its layout.
        const QSize area = main.mdiArea()->viewport()->size();
        // A reference, so the sizes compared below are the session's values at that moment.
        const dm::Session& s = module->session();
        const struct {
            const char* className;
            bool fills;
        } cases[] = {{"TFormZL_SP", true},    {"TFormZL_WLDW", true}, {"TFormZL_YG", true},
                     {"TFormZL_JSFS", true},  {"TFormZL_SPLB", false}, {"TFormZL_CK", false},
                     {"TFormZL_KM", false},   {"TFormPriceManager", true}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.className);
            QMdiSubWindow* window = main.openMdiWindow(QString::fromLatin1(c.className));
            ASSERT_NE(window, nullptr);
            const QRect placed = window->geometry();
            // Holds for both kinds of window: no part may lie outside the visible area.
            EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(placed));
            if (c.fills) {
                EXPECT_EQ(placed.topLeft(), QPoint(0, 0));
                // A filling window takes the size noted in the session, but no more than the area
                // really offers.
                EXPECT_EQ(placed.width(), std::min(area.width(), s.MainClientWidth));
                EXPECT_EQ(placed.height(), std::min(area.height(), s.MainAvailableHeight));
            } else {
                // Whole-number division: 1390 wide with a window of 501 gives 889 / 2 = 444.
                EXPECT_EQ(placed.x(), (s.MainClientWidth - placed.width()) / 2);
                EXPECT_LT(placed.width(), area.width());
                auto* panel = qobject_cast<RegisterPanel*>(window->widget());
                ASSERT_NE(panel, nullptr);
                // The scroll range is up to date only after waiting layout events have run. A
                // maximum of 0 then means that every column fits.
                QCoreApplication::processEvents();
                EXPECT_EQ(panel->grid().horizontalScrollBar()->maximum(), 0)
                    << "columns off to the right";
            }
            // Closed before the next one opens. The settlement window is later opened afresh to
            // look at its columns.
            window->close();
        }
        auto* settlement = qobject_cast<RegisterPanel*>(
            main.openMdiWindow(QStringLiteral("TFormZL_JSFS"))->widget());
        ASSERT_NE(settlement, nullptr);
        // Grid columns count from 0, so the stored XH of 2 hides the third. Column 1 has no stored
        // entry and stays visible.
        EXPECT_TRUE(settlement->grid().isColumnHidden(2));
        EXPECT_FALSE(settlement->grid().isColumnHidden(1));
    }
}

TEST_P(Windows, TheEmployeesRightsButtonRunsTheMainWindowsRightsSetup)
{
    QStringList commands;
    // The runner only records the name, so the test sees which command is asked for without
    // opening anything. Exactly one is expected.
    module->setCommandRunner([&](const QString& itemName) { commands << itemName; });
    masterdata::TFormZL_YG window(*module);
    window.trigger("权限[&Q]");
    EXPECT_EQ(commands, QStringList{"XT_QX"});
}

TEST_P(Windows, TheEmployeesPrintFormatTicksShowOppositeStates)
{
    masterdata::TFormZL_YG window(*module);
    window.show();
    window.trigger("+");
    data::Dataset& rows = window.rules().employees();
    QAbstractItemModel* model = window.grid().model();
    // The index is built anew on each call, so it follows the dataset's current row.
    const auto tick = [&](const char* field) {
        return model->index(rows.currentRow(), window.grid().columnOfField(field));
    };
    const auto ticked = [&](const char* field) {
        return model->data(tick(field), Qt::CheckStateRole).toInt() == Qt::Checked;
    };
    // A new row starts with the second tick of the pair set, before anyone has touched it.
    EXPECT_FALSE(ticked("DJ_ZDY"));
    EXPECT_TRUE(ticked("DJ_QJ"));
    struct Case {
        const char* tick;
        bool checked;
        const char* format;
        const char* stored;
    };
    // The cases run on one row and build on each other: the second undoes the first. The third
    // unticks a box, which must act like ticking its partner.
    const Case cases[] = {
        {"DJ_ZDY", true, "PrintFormatDJ", "1"},
        {"DJ_QJ", true, "PrintFormatDJ", "2"},
        {"BB_QJ", false, "PrintFormatBB", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        model->setData(tick(c.tick), c.checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        EXPECT_EQ(rows.field(c.format).asString(), c.stored);
        // Stored "1" belongs to the _ZDY tick and "2" to the _QJ tick. The pair never shows the
        // same state twice.
        const bool own = QLatin1String(c.stored) == u"1";
        // "PrintFormat" has 11 letters, so index 11 is the first letter of the ending: D for DJ, B
        // for BB.
        const char* prefix = c.format[11] == 'D' ? "DJ" : "BB";
        EXPECT_EQ(ticked(QByteArray(prefix).append("_ZDY").constData()), own);
        EXPECT_EQ(ticked(QByteArray(prefix).append("_QJ").constData()), !own);
    }
    // The row still needs a name before it can be saved.
    rows.field("MC").setText("张三");
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    window.trigger("保存[&S]");
    // The last choice for each pair is stored: 2 after the second case, 1 after the third.
    EXPECT_EQ(text("select PrintFormatDJ from BM_YG"), "2");
    EXPECT_EQ(text("select PrintFormatBB from BM_YG"), "1");
    window.rules().open();  // loaded rows show their ticks too
    EXPECT_TRUE(ticked("BB_ZDY"));
    EXPECT_FALSE(ticked("BB_QJ"));
    EXPECT_TRUE(ticked("DJ_QJ"));
}

// The TEST_P bodies above run only because the suite is instantiated here.
MASTERDATA_ON_BOTH_ENGINES(Windows);

}  // namespace
