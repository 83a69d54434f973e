#include "WindowFixture.h"

#include "datamodule/Numbering.h"
#include "documentwindows/TFormXS_XSD.h"
#include "platform/data/Dataset.h"
#include "platform/ui/FieldEdit.h"
#include "platform/ui/QtDialogRunner.h"
#include "platform/ui/grid/DataGrid.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <stdexcept>
#include <vector>

using documentwindows::TFormXS_XSD;

namespace {

class SalesSlipWindow : public windowtest::SalesWindowTest {
protected:
    std::unique_ptr<TFormXS_XSD> openWindow() { return openWindowOf<TFormXS_XSD>(); }
    // "新增[&A]": a new slip under the next number.
    static void newSlip(TFormXS_XSD& window)
    {
        window.toolbarAction(QStringLiteral("新增[&A]"))->trigger();
    }
    static void scan(TFormXS_XSD& window, const QString& text)
    {
        typeEnter(window.barcodeBox(), text);
    }
    static data::Dataset& lines(TFormXS_XSD& window) { return window.document().lines(); }
    static QVariant line(TFormXS_XSD& window, int row, const char* field)
    {
        data::Dataset& rows = lines(window);
        return rows.valueAt(row, rows.field(QLatin1String(field)).index());
    }
    static QVariant head(TFormXS_XSD& window, const char* field)
    {
        return window.document().head().field(QLatin1String(field)).value();
    }
    QWidget* editOf(TFormXS_XSD& window, const char* field)
    {
        return window.findChild<QWidget*>(QLatin1String(field));
    }
};

TEST_P(SalesSlipWindow, AClerkScansSavesApprovesAndTakesTheApprovalBack)
{
    auto window = openWindow();
    newSlip(*window);
    const QString number = window->Edit_ID()->text();
    EXPECT_EQ(number, dm::DocNoPrefix(module->session()) + QStringLiteral("0001"));
    EXPECT_EQ(head(*window, "DWBM").toString(), QStringLiteral("30001"));
    EXPECT_EQ(head(*window, "CKBM").toString(), QStringLiteral("01"));
    EXPECT_FALSE(window->btNotOK()->isEnabled());
    EXPECT_TRUE(window->btOK()->isEnabled());

    scan(*window, QStringLiteral("6901234567892"));
    scan(*window, QStringLiteral("+3"));
    scan(*window, QStringLiteral("6901234567908"));
    ASSERT_EQ(lines(*window).recordCount(), 2);
    EXPECT_EQ(line(*window, 0, "SPBM").toString(), QStringLiteral("G1"));
    EXPECT_DOUBLE_EQ(line(*window, 0, "SL").toDouble(), 3);
    EXPECT_DOUBLE_EQ(line(*window, 0, "DJ").toDouble(), 20.00);
    EXPECT_DOUBLE_EQ(line(*window, 0, "JE").toDouble(), 60.00);
    EXPECT_DOUBLE_EQ(line(*window, 1, "DJ").toDouble(), 36.00);
    EXPECT_DOUBLE_EQ(head(*window, "ZJE").toDouble(), 96.00);
    EXPECT_DOUBLE_EQ(head(*window, "YJS").toDouble(), 96.00);

    // Received 100 in cash: 96 paid, 4 change.
    typeEnter(editOf(*window, "SK"), QStringLiteral("100"));
    EXPECT_DOUBLE_EQ(head(*window, "XJS").toDouble(), 96.00);
    EXPECT_DOUBLE_EQ(head(*window, "ZL").toDouble(), 4.00);

    prompter().expectMessage(QStringLiteral("保存成功！"));
    window->toolbarAction(QStringLiteral("保存[&S]"))->trigger();
    EXPECT_EQ(value("select count(*) from XSD_MX where ID=?", {number}).toInt(), 2);
    EXPECT_DOUBLE_EQ(value("select XJS from XSD_ZB where ID=?", {number}).toDouble(), 96.00);
    // The cash row holds what stays in the till: 100 received less 4 change.
    EXPECT_DOUBLE_EQ(value("select JSJE from XSD_JS where ID=? and BM='01'", {number}).toDouble(),
                     96.00);
    ui->verify();

    prompter().expectMessage(QStringLiteral("审核通过成功！"));
    press(*window, Qt::Key_H, Qt::ControlModifier);
    ui->verify();
    EXPECT_EQ(value("select SH from XSD_ZB where ID=?", {number}).toString(), QStringLiteral("T"));
    EXPECT_DOUBLE_EQ(stock("G1"), 7);
    EXPECT_DOUBLE_EQ(stock("G2"), 4);
    EXPECT_FALSE(window->btOK()->isEnabled());
    EXPECT_TRUE(window->btNotOK()->isEnabled());
    EXPECT_FALSE(window->barcodeBox()->isEnabled());

    // Approved: no line goes, the field keys do nothing, the slip stays.
    press(*window, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(lines(*window).recordCount(), 2);
    prompter().expectMessage(QStringLiteral("该单已审核通过，不能删除！"));
    window->toolbarAction(QStringLiteral("删除[&D]"))->trigger();
    ui->verify();

    prompter().expectMessage(QStringLiteral("取消审核成功！"));
    press(*window, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    ui->verify();
    EXPECT_EQ(value("select SH from XSD_ZB where ID=?", {number}).toString(), QStringLiteral("F"));
    EXPECT_DOUBLE_EQ(stock("G1"), 10);
    EXPECT_TRUE(window->barcodeBox()->isEnabled());

    prompter().expectMessage(QStringLiteral("您确信要删除该单吗?"), ui::Yes);
    prompter().expectMessage(QStringLiteral("删除成功！"));
    window->toolbarAction(QStringLiteral("删除[&D]"))->trigger();
    ui->verify();
    EXPECT_EQ(value("select count(*) from XSD_ZB where ID=?", {number}).toInt(), 0);
    EXPECT_TRUE(window->Edit_ID()->text().isEmpty());
}

// A clerk types one goods code after another into the grid: Down on the last line opens the
// next one, an untouched new line goes again, and an approved slip takes no line. The keys stay
// in the grid through the recalculation that every typed cell sets off.
TEST_P(SalesSlipWindow, DownOnTheLastLineOpensTheNextLine)
{
    auto window = openWindow();
    newSlip(*window);
    ui::DataGrid& grid = window->grid();
    const int code = grid.columnOfField(QStringLiteral("SPBM"));
    const auto typeCode = [&](int row, const QString& text) {
        const QModelIndex cell = grid.model()->index(row, code);
        grid.setFocus();
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Down);
    };
    const auto pressInGrid = [&](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &grid, key);
    };

    ASSERT_EQ(lines(*window).recordCount(), 1);
    typeCode(0, QStringLiteral("G1"));
    ASSERT_EQ(lines(*window).recordCount(), 2);
    EXPECT_EQ(line(*window, 0, "SPBM").toString(), QStringLiteral("G1"));
    EXPECT_EQ(lines(*window).currentRow(), 1);
    EXPECT_EQ(grid.currentIndex().row(), 1);
    EXPECT_EQ(line(*window, 1, "XH").toInt(), 2);
    EXPECT_EQ(QApplication::focusWidget(), &grid) << "the keys go to a closed editor";
    pressInGrid(Qt::Key_Down);
    EXPECT_EQ(lines(*window).recordCount(), 2);

    typeCode(1, QStringLiteral("G2"));
    ASSERT_EQ(lines(*window).recordCount(), 3);
    pressInGrid(Qt::Key_Up);
    EXPECT_EQ(lines(*window).recordCount(), 2);
    // A quantity typed and left with Down or Up: the lines are worked out again, and the cursor
    // goes on in the same column with the keys still in the grid.
    const int quantity = grid.columnOfField(QStringLiteral("SL"));
    grid.setCurrentIndex(grid.model()->index(0, quantity));
    pressInGrid(Qt::Key_2);
    pressInGrid(Qt::Key_Down);
    EXPECT_DOUBLE_EQ(line(*window, 0, "SL").toDouble(), 2);
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(1, quantity));
    EXPECT_EQ(QApplication::focusWidget(), &grid);
    pressInGrid(Qt::Key_3);
    pressInGrid(Qt::Key_Up);
    EXPECT_DOUBLE_EQ(line(*window, 1, "SL").toDouble(), 3);
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(0, quantity));
    EXPECT_EQ(QApplication::focusWidget(), &grid);
    // Enter takes the cell later, from the event loop: the cursor stays on its line all the same.
    pressInGrid(Qt::Key_Down);
    pressInGrid(Qt::Key_4);
    pressInGrid(Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(line(*window, 1, "SL").toDouble(), 4);
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(1, quantity));
    EXPECT_EQ(lines(*window).currentRow(), 1);
    EXPECT_EQ(QApplication::focusWidget(), &grid);
    // A click on another line while a cell is typed in: the cell goes to its own line, and grid
    // and lines both stand on the line clicked.
    grid.setCurrentIndex(grid.model()->index(0, quantity));
    pressInGrid(Qt::Key_5);
    grid.setCurrentIndex(grid.model()->index(1, quantity));
    EXPECT_DOUBLE_EQ(line(*window, 0, "SL").toDouble(), 5);
    EXPECT_DOUBLE_EQ(line(*window, 1, "SL").toDouble(), 4);
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(1, quantity));
    EXPECT_EQ(lines(*window).currentRow(), 1);
    pressInGrid(Qt::Key_2);
    pressInGrid(Qt::Key_Up);
    EXPECT_DOUBLE_EQ(line(*window, 0, "SL").toDouble(), 5);
    EXPECT_DOUBLE_EQ(line(*window, 1, "SL").toDouble(), 2);
    EXPECT_EQ(line(*window, 1, "SPBM").toString(), QStringLiteral("G2"));
    EXPECT_DOUBLE_EQ(head(*window, "ZJE").toDouble(), 172.00);

    prompter().expectMessage(QStringLiteral("审核通过成功！"));
    press(*window, Qt::Key_H, Qt::ControlModifier);
    ui->verify();
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(1, code));
    pressInGrid(Qt::Key_Down);
    ui->verify();
    EXPECT_EQ(lines(*window).recordCount(), 2);
    EXPECT_EQ(value("select count(*) from XSD_MX where ID=?", {window->Edit_ID()->text()}).toInt(),
              2);
}

// A slip whose last line went (deleted, or its typed code given up in the match list) takes
// its next line from the grid as well: Down or a typed code opens one.
TEST_P(SalesSlipWindow, AnEmptyGridOpensTheFirstLineFromTheKeys)
{
    auto window = openWindow();
    newSlip(*window);
    ui::DataGrid& grid = window->grid();
    const int code = grid.columnOfField(QStringLiteral("SPBM"));
    const auto emptyLines = [&] {
        press(*window, Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_EQ(lines(*window).recordCount(), 0);
        grid.setFocus();
    };

    emptyLines();
    QTest::keyClick(&grid, Qt::Key_Down);
    ASSERT_EQ(lines(*window).recordCount(), 1);
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(0, code));
    // Untouched, it is the only line: Down opens no second one.
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(lines(*window).recordCount(), 1);

    emptyLines();
    QTest::keyClicks(&grid, QStringLiteral("G"));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, &grid) << "the typed key opened no editor";
    QTest::keyClicks(editor, QStringLiteral("1"));
    QTest::keyClick(editor, Qt::Key_Down);
    ASSERT_GE(lines(*window).recordCount(), 1);
    EXPECT_EQ(line(*window, 0, "SPBM").toString(), QStringLiteral("G1"));
    EXPECT_DOUBLE_EQ(head(*window, "ZJE").toDouble(), 20.00);
}

// A clerk types a quantity and goes on with Tab to the next cell of the line, as in any grid:
// the recalculation the quantity sets off keeps the cursor on the line and moves it on.
TEST_P(SalesSlipWindow, TabFromATypedCellGoesOnToTheNextCellOfTheLine)
{
    auto window = openWindow();
    newSlip(*window);
    scan(*window, QStringLiteral("6901234567892"));
    ui::DataGrid& grid = window->grid();
    const int quantity = grid.columnOfField(QStringLiteral("SL"));
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(0, quantity));
    const auto pressInGrid = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &grid, key,
                        modifiers);
    };
    pressInGrid(Qt::Key_3);
    pressInGrid(Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(line(*window, 0, "SL").toDouble(), 3);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_GT(grid.currentIndex().column(), quantity) << "Tab left the cursor where it was";
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == &grid || grid.isAncestorOf(focus)) << "the keys left the grid";
    // A discount typed and left with Shift+Tab goes back to the cell before it.
    const int discount = grid.columnOfField(QStringLiteral("ZK"));
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(0, discount));
    pressInGrid(Qt::Key_9);
    pressInGrid(Qt::Key_0);
    pressInGrid(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(line(*window, 0, "ZK").toDouble(), 90);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_LT(grid.currentIndex().column(), discount) << "Shift+Tab left the cursor where it was";
}

// The reference button only drops down its documents: run on its own, as Alt+K or a hot key
// may, it does nothing and tells of no failure.
TEST_P(SalesSlipWindow, TheReferenceButtonAloneDoesNothing)
{
    auto window = openWindow();
    newSlip(*window);
    window->toolbarAction(QStringLiteral("参考[&K]"))->trigger();
    ui->verify();
    EXPECT_TRUE(prompter().shownTexts().isEmpty())
        << prompter().shownTexts().join(u'|').toStdString();
}

// Another terminal stored a slip under this slip's number meanwhile: the number box shows the
// number the slip was saved under, and the slip stays open under it.
TEST_P(SalesSlipWindow, TheNumberBoxFollowsASlipMovedToTheNextNumber)
{
    auto window = openWindow();
    newSlip(*window);
    const QString number = window->Edit_ID()->text();
    scan(*window, QStringLiteral("6901234567892"));
    exec("insert into XSD_ZB(ID,SH) values(?,'F')", {number});
    const QString next = number.chopped(4) + QStringLiteral("0002");
    prompter().expectMessage(
        QStringLiteral("单据编号[%1]已被其他单据使用，本单改用编号[%2]！").arg(number, next));
    prompter().expectMessage(QStringLiteral("保存成功！"));
    window->toolbarAction(QStringLiteral("保存[&S]"))->trigger();
    ui->verify();
    EXPECT_EQ(window->Edit_ID()->text(), next);
    EXPECT_TRUE(window->document().isOpen());
    EXPECT_EQ(value("select count(*) from XSD_MX where ID=?", {next}).toInt(), 1);
}

// Without a default customer a new slip has none: it is priced for anyone who is not a member,
// not at the price column and discount of the member on the slip shown before it.
TEST_P(SalesSlipWindow, ANewSlipWithoutACustomerTakesNoPricesOfTheMemberBefore)
{
    exec("insert into BM_WLDW(BM,MC,JP,DWLX,QY_FLAG,SYJG,SYZK,HYJB) "
         "values('20003','赵敏','ZM',2,'T','定  价',85,'3')");
    auto window = openWindow();
    newSlip(*window);
    dialogs().expect(QStringLiteral("TFormCX_CQWFKJL"), ui::Accepted,
                     {{QStringLiteral("hasRows"), false}});
    typeEnter(window->customerBox(), QStringLiteral("20003"));
    scan(*window, QStringLiteral("6901234567892"));
    EXPECT_DOUBLE_EQ(line(*window, 0, "DJ").toDouble(), 21.25);  // list price 25 at 85 %
    prompter().expectMessage(QStringLiteral("保存成功！"));
    window->toolbarAction(QStringLiteral("保存[&S]"))->trigger();
    ui->verify();

    module->session().DefaultCustomer.clear();
    newSlip(*window);
    ASSERT_TRUE(head(*window, "DWBM").isNull());
    scan(*window, QStringLiteral("6901234567892"));
    EXPECT_DOUBLE_EQ(line(*window, 0, "DJ").toDouble(), 20.00);  // the retail price
    EXPECT_DOUBLE_EQ(head(*window, "ZJE").toDouble(), 20.00);
}

TEST_P(SalesSlipWindow, SaveRefusalsNameTheirFieldAndLeaveItFocused)
{
    struct Case {
        const char* name;
        std::function<void(TFormXS_XSD&)> spoil;
        const char* message;
        const char* focused;  // object name of the widget left with the focus
    };
    const Case cases[] = {
        {"unknown typed customer",
         [this](TFormXS_XSD& window) {
             prompter().expectMessage(QStringLiteral("无符合条件的客户！"));
             typeEnter(window.customerBox(), QStringLiteral("NOSUCH"));
         },
         "还没有填写[客户]呢！", "DWBM"},
        {"quantity 0",
         [](TFormXS_XSD& window) { typeEnter(window.barcodeBox(), QStringLiteral("+0")); },
         "当前行的[数量]还没有填写呢！", "DBGridEh1"},
        {"stored-value card for an ordinary customer",
         [](TFormXS_XSD& window) {
             data::Dataset& head = window.document().head();
             head.edit();
             head.field(QStringLiteral("JSFSBM")).setValue(QStringLiteral("02"));
         },
         "普通客户不能使用[储值卡]结算方式！", "JSFSBM"},
        // Its balance would go nowhere: the slip is not saved, so neither approved.
        {"customer another program deleted",
         [this](TFormXS_XSD& window) {
             typeEnter(window.customerBox(), QStringLiteral("30002"));
             exec("delete from BM_WLDW where BM='30002'");
         },
         "客户[30002]已不存在，可能已被其他用户删除，请重新选择客户！", "DWBM"},
        {"settlement method another program deleted",
         [this](TFormXS_XSD&) { exec("delete from BM_JSFS where BM='01'"); },
         "结算方式[01]已不存在，可能已被其他用户删除，请重新选择结算方式！", "JSFSBM"},
    };
    auto window = openWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newSlip(*window);
        scan(*window, QStringLiteral("6901234567892"));
        c.spoil(*window);
        prompter().expectMessage(QString::fromUtf8(c.message));
        window->toolbarAction(QStringLiteral("保存[&S]"))->trigger();
        ui->verify();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QWidget* focused = QApplication::focusWidget();
        while (focused && focused->objectName() != QLatin1String(c.focused))
            focused = focused->parentWidget();
        EXPECT_NE(focused, nullptr) << qPrintable(QApplication::focusWidget()->objectName());
        EXPECT_EQ(value("select count(*) from XSD_ZB").toInt(), 0);
        // Leaving the unsaved slip for the next case.
        prompter().expectMessage(QStringLiteral("数据还没有保存，您确信要退出吗？"), ui::Yes);
        window->Edit_ID()->clear();
        ui->verify();
    }
}

// A quantity typed into a cell and not yet left (no Enter, no arrow key) is part of the slip for
// the toolbar, the hot keys and the window's close alike.
TEST_P(SalesSlipWindow, AQuantityTypedInACellCountsForSaveApprovalAndClose)
{
    struct Case {
        const char* name;
        std::function<void(TFormXS_XSD&)> act;
        const char* message;
        ui::Button answer;
        double stored;  // the line's quantity in the database afterwards
        double stock;   // of G1 afterwards
    };
    const Case cases[] = {
        {"save", [](TFormXS_XSD& window) {
             window.toolbarAction(QStringLiteral("保存[&S]"))->trigger();
         }, "保存成功！", ui::Ok, 7, 10},
        {"approval", [](TFormXS_XSD& window) { press(window, Qt::Key_H, Qt::ControlModifier); },
         "审核通过成功！", ui::Ok, 7, 3},
        {"close", [](TFormXS_XSD& window) { EXPECT_FALSE(window.close()); },
         "数据还没有保存，您确信要退出吗？", ui::No, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = openWindow();
        newSlip(*window);
        scan(*window, QStringLiteral("6901234567892"));
        prompter().expectMessage(QStringLiteral("保存成功！"));
        window->toolbarAction(QStringLiteral("保存[&S]"))->trigger();
        ui->verify();
        ui::DataGrid& grid = window->grid();
        const QModelIndex cell = grid.model()->index(0, grid.columnOfField(QStringLiteral("SL")));
        grid.setFocus();
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));

        // Closing is refused: the slip stays open with the quantity typed.
        prompter().expectMessage(QString::fromUtf8(c.message), c.answer);
        c.act(*window);
        ui->verify();
        const QString number = window->Edit_ID()->text();
        EXPECT_DOUBLE_EQ(line(*window, 0, "SL").toDouble(), 7);
        EXPECT_DOUBLE_EQ(value("select SL from XSD_MX where ID=?", {number}).toDouble(), c.stored);
        EXPECT_DOUBLE_EQ(stock("G1"), c.stock);
        if (window->document().isApproved()) {
            prompter().expectMessage(QStringLiteral("取消审核成功！"));
            press(*window, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
            ui->verify();
        }
        window->document().close();
    }
}

TEST_P(SalesSlipWindow, ThePickerFillsOneLineForEveryGoodsChosen)
{
    auto window = openWindow();
    newSlip(*window);
    dialogs().expect(QStringLiteral("TFormChoiceSP_KC"), ui::Accepted,
                     {{QStringLiteral("codes"), QStringList{"G1", "G2"}}});
    press(*window, Qt::Key_F6);
    ui->verify();
    ASSERT_EQ(dialogs().calls().size(), 1u);
    const QStringList options =
        dialogs().calls().front().arguments.value(QStringLiteral("options")).toStringList();
    ASSERT_GE(options.size(), 2);
    EXPECT_EQ(options.at(0), QStringLiteral("01"));   // the slip's warehouse
    EXPECT_EQ(options.at(1), QStringLiteral("LSJ"));  // retail prices for the walk-in customer
    ASSERT_EQ(lines(*window).recordCount(), 2);
    EXPECT_EQ(line(*window, 0, "SPBM").toString(), QStringLiteral("G1"));
    EXPECT_EQ(line(*window, 1, "SPBM").toString(), QStringLiteral("G2"));
    EXPECT_EQ(line(*window, 1, "XH").toInt(), 2);
    EXPECT_DOUBLE_EQ(head(*window, "ZJE").toDouble(), 56.00);

    // Ctrl+Del takes the current line out, and the totals follow.
    press(*window, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(lines(*window).recordCount(), 1);
    EXPECT_DOUBLE_EQ(head(*window, "ZJE").toDouble(), 20.00);
}

TEST_P(SalesSlipWindow, ANumberTheOperatorMayNotSeeOrAddLeavesTheBox)
{
    exec("insert into XSD_ZB(ID,RQ,CKBM,DWBM,ZDR,SH) values('OTHER0001','2026-01-05 10:00:00',"
         "'01','30001','别人','F')");
    auto& s = module->session();
    s.OperatorLoginName = QStringLiteral("clerk");
    s.OperatorName = QStringLiteral("李四");
    s.DocumentRights = QStringLiteral("'XSD1'");  // see only
    auto window = openWindow();
    for (const char* number : {"OTHER0001", "NEW0001"}) {
        SCOPED_TRACE(number);
        prompter().expectMessageContaining(QStringLiteral("对不起，您没有"));
        window->openNumber(QString::fromLatin1(number));
        ui->verify();
        EXPECT_TRUE(window->Edit_ID()->text().isEmpty());
        EXPECT_FALSE(window->document().isOpen());
        EXPECT_FALSE(window->btOK()->isEnabled());
    }
}

// The program's font is set in pixels; the title must still stand out above the fields.
TEST_P(SalesSlipWindow, TheTitleIsLargeWhenTheProgramsFontIsSetInPixels)
{
    const QFont before = QApplication::font();
    QFont pixels = before;
    pixels.setPixelSize(12);
    QApplication::setFont(pixels);
    auto window = openWindow();
    QApplication::setFont(before);
    QLabel* title = nullptr;
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("销售出库单"))
            title = label;
    ASSERT_NE(title, nullptr);
    EXPECT_GE(QFontInfo(title->font()).pixelSize(), 18);
}

TEST_P(SalesSlipWindow, AnAbandonedNewSlipLeavesNothingAndKeepsItsNumber)
{
    QString first;
    {
        auto window = openWindow();
        newSlip(*window);
        first = window->Edit_ID()->text();
        scan(*window, QStringLiteral("6901234567892"));
        prompter().expectMessage(QStringLiteral("数据还没有保存，您确信要退出吗？"), ui::No);
        EXPECT_FALSE(window->close());
        ui->verify();
        prompter().expectMessage(QStringLiteral("数据还没有保存，您确信要退出吗？"), ui::Yes);
        EXPECT_TRUE(window->close());
        ui->verify();
    }
    EXPECT_EQ(value("select count(*) from XSD_ZB").toInt(), 0);
    EXPECT_EQ(value("select count(*) from XSD_MX").toInt(), 0);
    auto again = openWindow();
    newSlip(*again);
    EXPECT_EQ(again->Edit_ID()->text(), first);
}

TEST_P(SalesSlipWindow, UnapprovalIsRefusedOnceBookedOrSettledElsewhere)
{
    struct Case {
        const char* change;
        const char* message;
    };
    const Case cases[] = {
        {"update XSD_ZB set PZH='JZ0001'", "该单已记帐，取消审核前，请先反记帐(编制)！"},
        {"update XSD_ZB set EJS=XJS+10", "该单已有其它相关结算记录，不能取消审核！"},
    };
    auto window = openWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        newSlip(*window);
        const QString number = window->Edit_ID()->text();
        scan(*window, QStringLiteral("6901234567892"));
        prompter().expectMessage(QStringLiteral("审核通过成功！"));
        window->btOK()->click();
        ui->verify();
        exec(c.change);
        prompter().expectMessage(QString::fromUtf8(c.message));
        press(*window, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        ui->verify();
        EXPECT_EQ(value("select SH from XSD_ZB where ID=?", {number}).toString(),
                  QStringLiteral("T"));
    }
    EXPECT_DOUBLE_EQ(stock("G1"), 8);
}

TEST_P(SalesSlipWindow, AnApprovalThatWouldLeaveStockNegativeChangesNothing)
{
    auto window = openWindow();
    newSlip(*window);
    scan(*window, QStringLiteral("6901234567908"));
    scan(*window, QStringLiteral("+6"));
    prompter().expectMessage(
        QStringLiteral("审核通过失败！原因：审核通过后，当前行商品的库存数量(5)将为负数！"));
    press(*window, Qt::Key_H, Qt::ControlModifier);
    ui->verify();
    EXPECT_DOUBLE_EQ(stock("G2"), 5);
    EXPECT_TRUE(window->btOK()->isEnabled());
    EXPECT_TRUE(window->barcodeBox()->isEnabled());
    // The failed approval left the slip saved, as its first step saved it.
    EXPECT_EQ(value("select SH from XSD_ZB").toString(), QStringLiteral("F"));
}

TEST_P(SalesSlipWindow, FieldKeysActOnlyWhileTheSlipIsNotApproved)
{
    auto window = openWindow();
    newSlip(*window);
    scan(*window, QStringLiteral("6901234567892"));
    press(*window, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), window->customerBox());
    press(*window, Qt::Key_F3);
    EXPECT_EQ(QApplication::focusWidget(), window->barcodeBox());
    prompter().expectMessage(QStringLiteral("审核通过成功！"));
    press(*window, Qt::Key_H, Qt::ControlModifier);
    ui->verify();
    window->Edit_ID()->setFocus();
    press(*window, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), window->Edit_ID());
    EXPECT_FALSE(window->customerBox()->isEnabled());
    // The remark stays open and can be saved on an approved slip.
    data::Dataset& head = window->document().head();
    head.edit();
    head.field(QStringLiteral("BZ")).setValue(QStringLiteral("已送货"));
    prompter().expectMessage(QStringLiteral("保存成功！"));
    window->toolbarAction(QStringLiteral("保存[&S]"))->trigger();
    ui->verify();
    EXPECT_EQ(value("select BZ from XSD_ZB").toString(), QStringLiteral("已送货"));
}

TEST_P(SalesSlipWindow, ADiscountTypedOnGoodsThatMayNotBeDiscountedIsRefused)
{
    exec("update BM_SP set DZ_FLAG='F' where BM='G1'");
    auto window = openWindow();
    newSlip(*window);
    scan(*window, QStringLiteral("6901234567892"));
    EXPECT_DOUBLE_EQ(line(*window, 0, "DJ").toDouble(), 25.00);  // the list price
    const QModelIndex discount =
        window->grid().model()->index(0, window->grid().columnOfField(QStringLiteral("ZK")));
    prompter().expectMessage(QStringLiteral("该商品不允许打折！"));
    window->grid().model()->setData(discount, QStringLiteral("80"), Qt::EditRole);
    ui->verify();
    EXPECT_DOUBLE_EQ(line(*window, 0, "ZK").toDouble(), 100);
    EXPECT_DOUBLE_EQ(line(*window, 0, "JE").toDouble(), 25.00);
}

// A quantity or price whose amounts would not fit the stored columns is refused whole: the line
// keeps what it had, never a huge quantity at the amount 0 that a save would store.
TEST_P(SalesSlipWindow, AnEntryWhoseAmountWouldNotFitLeavesTheLineAsItWas)
{
    const struct {
        const char* name;
        std::vector<const char*> accepted;  // typed into the barcode box after the goods
        const char* refused;                // the last entry; "=" types it into the quantity column
        const char* told;  // the first message, naming the column as the grid titles it
        double quantity;
        double price;
    } cases[] = {
        {"quantity beyond its column", {}, "+999999999999",
         "对于[数量]的值[999999999999],其整数部分超出允许范围！", 1, 20.00},
        {"amount beyond its column", {"1000.00"}, "+99999999",
         "[实洋]的值[99999999000]超出允许范围！", 1, 1000.00},
        {"amount beyond its column, typed in the grid", {"1000.00"}, "=99999999",
         "[实洋]的值[99999999000]超出允许范围！", 1, 1000.00},
        {"price whose amount is beyond its column", {"+9999"}, "99999999.99",
         "[实洋]的值[999899999900.01]超出允许范围！", 9999, 20.00},
    };
    auto window = openWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newSlip(*window);
        scan(*window, QStringLiteral("6901234567892"));
        for (const char* entry : c.accepted)
            scan(*window, QString::fromLatin1(entry));
        ui->verify();
        prompter() = ui::ScriptedPrompter();
        prompter().setThrowing(false);
        const QString refused = QString::fromLatin1(c.refused);
        if (refused.startsWith(QLatin1Char('='))) {
            const QModelIndex cell = window->grid().model()->index(
                0, window->grid().columnOfField(QStringLiteral("SL")));
            window->grid().model()->setData(cell, refused.mid(1), Qt::EditRole);
        } else {
            scan(*window, refused);
        }
        const QStringList told = prompter().shownTexts();
        ASSERT_FALSE(told.isEmpty()) << "nothing was told";
        EXPECT_EQ(told.front(), QString::fromUtf8(c.told));
        for (const QString& text : told)
            EXPECT_TRUE(text.contains(QStringLiteral("超出允许范围"))) << text.toStdString();
        EXPECT_DOUBLE_EQ(line(*window, 0, "SL").toDouble(), c.quantity);
        EXPECT_DOUBLE_EQ(line(*window, 0, "DJ").toDouble(), c.price);
        EXPECT_DOUBLE_EQ(line(*window, 0, "JE").toDouble(), c.quantity * c.price);
        EXPECT_DOUBLE_EQ(head(*window, "ZJE").toDouble(), c.quantity * c.price);

        prompter() = ui::ScriptedPrompter();
        prompter().expectMessage(QStringLiteral("保存成功！"));
        window->toolbarAction(QStringLiteral("保存[&S]"))->trigger();
        ui->verify();
        const QString number = window->Edit_ID()->text();
        EXPECT_DOUBLE_EQ(value("select SL from XSD_MX where ID=?", {number}).toDouble(),
                         c.quantity);
        EXPECT_DOUBLE_EQ(value("select JE from XSD_MX where ID=?", {number}).toDouble(),
                         c.quantity * c.price);
    }
}

// Amounts typed into the head's boxes in exponent form are taken by their value or refused
// with a message, never dropped without a word nor stored beyond their columns.
TEST_P(SalesSlipWindow, AnAmountTypedWithAnExponentIsTakenOrToldNeverDropped)
{
    const struct {
        const char* box;
        const char* typed;
        const char* told;  // empty: taken
        const char* field;
        double stored;
    } cases[] = {
        {"SK", "1e2", "", "ZL", 80.00},
        {"SK", "1e308", "对于[收款]的值[1e308],其整数部分超出允许范围！", "SK", 0},
        {"SK", "-1e308", "对于[收款]的值[-1e308],其整数部分超出允许范围！", "SK", 0},
        {"TJE", "1e308", "对于[调减]的值[1e308],其整数部分超出允许范围！", "YJS", 20.00},
        {"TJE", "5e0", "", "YJS", 15.00},
    };
    auto window = openWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        newSlip(*window);
        scan(*window, QStringLiteral("6901234567892"));
        if (*c.told)
            prompter().expectMessage(QString::fromUtf8(c.told));
        typeEnter(editOf(*window, c.box), QString::fromLatin1(c.typed));
        ui->verify();
        EXPECT_DOUBLE_EQ(head(*window, c.field).toDouble(), c.stored);
        prompter().expectMessage(QStringLiteral("您确信要删除该单吗?"), ui::Yes);
        prompter().expectMessage(QStringLiteral("删除成功！"));
        window->toolbarAction(QStringLiteral("删除[&D]"))->trigger();
        ui->verify();
    }
}

// The amounts of the head show with their decimals whether the window's first slip is a new
// one or a stored one typed into the number box.
TEST_P(SalesSlipWindow, AStoredSlipOpenedFirstShowsItsAmountsWithTheirDecimals)
{
    QString number;
    {
        auto window = openWindow();
        newSlip(*window);
        number = window->Edit_ID()->text();
        scan(*window, QStringLiteral("6901234567892"));
        typeEnter(editOf(*window, "SK"), QStringLiteral("50"));
        prompter().expectMessage(QStringLiteral("保存成功！"));
        window->toolbarAction(QStringLiteral("保存[&S]"))->trigger();
        ui->verify();
    }
    auto window = openWindow();
    typeEnter(window->Edit_ID(), number);
    ASSERT_TRUE(window->document().isOpen());
    for (const auto& [field, shown] : {std::pair{"YJS", "20.00"}, std::pair{"SK", "50.00"},
                                       std::pair{"XJS", "20.00"}, std::pair{"ZL", "30.00"},
                                       std::pair{"TJE", "0.00"}}) {
        auto* edit = qobject_cast<QLineEdit*>(editOf(*window, field));
        ASSERT_NE(edit, nullptr) << field;
        EXPECT_EQ(edit->text(), QString::fromLatin1(shown)) << field;
    }
}

TEST_P(SalesSlipWindow, ACustomerComesFromTheTypedCodeTheMatchListOrTheMemberCard)
{
    exec("insert into BM_WLDW(BM,MC,JP,DWLX,QY_FLAG,SYJG,SYZK,LLR,YINSYE) values('20001',"
         "'会员甲','HYJ',2,'T','定  价',90,'001',35.5)");
    exec("insert into BM_WLDW(BM,MC,JP,DWLX,QY_FLAG) values('30003','新华中学','XHZX',3,'T')");
    auto window = openWindow();
    newSlip(*window);
    scan(*window, QStringLiteral("6901234567892"));
    EXPECT_DOUBLE_EQ(line(*window, 0, "DJ").toDouble(), 20.00);

    // Two short spellings hold "XH": the match list stands on the second one.
    dialogs().expect(QStringLiteral("TFormShowWLDW"), [](const QVariantMap& arguments) {
        auto* partners = qobject_cast<data::Dataset*>(
            arguments.value(QStringLiteral("dataset")).value<QObject*>());
        EXPECT_NE(partners, nullptr);
        if (partners)
            partners->locate(QStringLiteral("BM"), {QStringLiteral("30003")});
        return ui::DialogResult{ui::Accepted, {}};
    });
    typeEnter(window->customerBox(), QStringLiteral("XH"));
    ui->verify();
    EXPECT_EQ(head(*window, "DWBM").toString(), QStringLiteral("30003"));
    EXPECT_EQ(head(*window, "DWMC").toString(), QStringLiteral("新华中学"));

    // The card dialog gives a member: list prices at his own discount of 90 %.
    dialogs().expect(QStringLiteral("TFormInputCard"), ui::Accepted,
                     {{QStringLiteral("memberCode"), QStringLiteral("20001")},
                      {QStringLiteral("cardNumber"), QStringLiteral("C8001")}});
    dialogs().expect(QStringLiteral("TFormCX_CQWFKJL"), ui::Accepted,
                     {{QStringLiteral("hasRows"), false}});
    press(*window, Qt::Key_F11);
    ui->verify();
    EXPECT_EQ(head(*window, "DWBM").toString(), QStringLiteral("20001"));
    EXPECT_EQ(head(*window, "JBRBM").toString(), QStringLiteral("001"));
    EXPECT_EQ(window->salesDocument().memberCardNo(), QStringLiteral("C8001"));
    EXPECT_DOUBLE_EQ(line(*window, 0, "ZK").toDouble(), 90);
    EXPECT_DOUBLE_EQ(line(*window, 0, "DJ").toDouble(), 22.50);
    EXPECT_EQ(window->balanceLabel(1)->text(), QStringLiteral("应收余额：35.50"));
    EXPECT_TRUE(window->balanceLabel(0)->text().isEmpty());
}

TEST_P(SalesSlipWindow, ASettlementCodeOutsideTheListIsRefusedAndTheSlipKeepsItsMethod)
{
    exec("insert into BM_JSFS(BM,MC,LX,QY_FLAG) values('03','支票',1,'F')");
    auto window = openWindow();
    newSlip(*window);
    scan(*window, QStringLiteral("6901234567892"));
    data::Dataset& head = window->document().head();
    // A stopped method and one that never was.
    for (const char* code : {"03", "09"}) {
        SCOPED_TRACE(code);
        prompter().expectMessage(QStringLiteral("结算方式[%1]不存在或已停用！").arg(code));
        head.edit();
        head.field(QStringLiteral("JSFSBM")).setValue(QString::fromLatin1(code));
        ui->verify();
        EXPECT_EQ(head.field(QStringLiteral("JSFSBM")).asString(), QStringLiteral("01"));
        EXPECT_EQ(head.field(QStringLiteral("JSFSMC")).asString(), QStringLiteral("现金"));
        const data::Dataset& rows = window->document().settlements();
        ASSERT_EQ(rows.recordCount(), 1);
        EXPECT_EQ(rows.valueAt(0, rows.field(QStringLiteral("BM")).index()).toString(),
                  QStringLiteral("01"));
    }
    prompter().expectMessage(QStringLiteral("保存成功！"));
    window->toolbarAction(QStringLiteral("保存[&S]"))->trigger();
    ui->verify();
    EXPECT_EQ(value("select JSFSBM from XSD_ZB").toString(), QStringLiteral("01"));
    EXPECT_EQ(value("select BM from XSD_JS").toString(), QStringLiteral("01"));
}

TEST_P(SalesSlipWindow, TheOverdueListIsSkippedOnlyWhereTheProgramHasNone)
{
    exec("insert into BM_WLDW(BM,MC,JP,DWLX,QY_FLAG) values('20001','会员甲','HYJ',2,'T')");
    auto window = openWindow();
    newSlip(*window);
    // A fault inside the list is told, and the customer is not taken past it.
    dialogs().expect(QStringLiteral("TFormCX_CQWFKJL"), [](const QVariantMap&) -> ui::DialogResult {
        throw std::logic_error("逾期列表读取出错");
    });
    prompter().expectMessage(QStringLiteral("操作失败！原因：逾期列表读取出错"));
    typeEnter(window->customerBox(), QStringLiteral("20001"));
    ui->verify();
    EXPECT_EQ(head(*window, "DWBM").toString(), QStringLiteral("30001"));

    // A program without the list takes the customer without asking.
    ui::QtDialogRunner none;
    ui::DialogRunner* previous = ui::DialogRunner::install(&none);
    typeEnter(window->customerBox(), QStringLiteral("20001"));
    ui::DialogRunner::install(previous);
    ui->verify();
    EXPECT_EQ(head(*window, "DWBM").toString(), QStringLiteral("20001"));
}

// A gift set scanned on two lines brings its bookmarks twice. Taking one set off leaves the
// bookmarks of one, and the approval takes out of stock only what was sold.
TEST_P(SalesSlipWindow, TheComponentsOfABundleFollowItsLinesTakenOff)
{
    addGoods(QStringLiteral("B1"), 30, 30, true, QStringLiteral("6909999000017"));
    addGoods(QStringLiteral("C1"), 10, 9);
    exec("update BM_SP set KB_FLAG='T' where BM='B1'");
    exec("insert into SP_KB(SPBM,KBBM,XH,KBSL) values('B1','C1',1,2)");
    addStock(QStringLiteral("B1"), 5, 12);
    addStock(QStringLiteral("C1"), 10, 4);
    auto window = openWindow();
    newSlip(*window);
    scan(*window, QStringLiteral("6909999000017"));
    scan(*window, QStringLiteral("6909999000017"));
    ASSERT_EQ(lines(*window).recordCount(), 3);
    EXPECT_EQ(line(*window, 1, "SPBM").toString(), QStringLiteral("C1"));
    EXPECT_DOUBLE_EQ(line(*window, 1, "SL").toDouble(), 4);

    lines(*window).moveTo(2);
    press(*window, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(lines(*window).recordCount(), 2);
    EXPECT_DOUBLE_EQ(line(*window, 1, "SL").toDouble(), 2);
    EXPECT_DOUBLE_EQ(head(*window, "ZJE").toDouble(), 30.00 + 2 * 9.00);

    prompter().expectMessage(QStringLiteral("保存成功！"));
    window->toolbarAction(QStringLiteral("保存[&S]"))->trigger();
    prompter().expectMessage(QStringLiteral("审核通过成功！"));
    press(*window, Qt::Key_H, Qt::ControlModifier);
    ui->verify();
    EXPECT_DOUBLE_EQ(stock("B1"), 4);
    EXPECT_DOUBLE_EQ(stock("C1"), 8);
}

// Ten books at 20 under a tier promotion that ends today reach its 200 tier. A member chosen
// afterwards pays 90 %: the amount falls under that tier, and the reduction and the due
// amount follow, both ways.
TEST_P(SalesSlipWindow, TheTierReductionFollowsACustomerChosenAfterTheLines)
{
    const QDate today = QDate::currentDate();
    exec("insert into BM_ZPCX(BM,MC,LX,QSSJ,JZSJ,QY_FLAG,JE1,ZS1,JE2,ZS2,JE3,ZS3)"
         " values('T1','满额减','1',?,?,'T',100,5,200,15,300,30)",
         {db::dateText(today.addDays(-3)) + QStringLiteral(" 00:00:00"),
          db::dateText(today) + QStringLiteral(" 00:00:00")});
    exec("update BM_SP set ZPCX='T1' where BM='G1'");
    exec("insert into BM_WLDW(BM,MC,JP,DWLX,QY_FLAG,SYJG,SYZK) "
         "values('20004','钱多多','QDD',2,'T','零售价',90)");
    auto window = openWindow();
    newSlip(*window);
    scan(*window, QStringLiteral("6901234567892"));
    scan(*window, QStringLiteral("+10"));
    EXPECT_DOUBLE_EQ(head(*window, "ZJE").toDouble(), 200.00);
    EXPECT_DOUBLE_EQ(head(*window, "TJE").toDouble(), 15.00);
    EXPECT_DOUBLE_EQ(head(*window, "YJS").toDouble(), 185.00);

    dialogs().expect(QStringLiteral("TFormCX_CQWFKJL"), ui::Accepted,
                     {{QStringLiteral("hasRows"), false}});
    typeEnter(window->customerBox(), QStringLiteral("20004"));
    ui->verify();
    EXPECT_DOUBLE_EQ(line(*window, 0, "DJ").toDouble(), 18.00);
    EXPECT_DOUBLE_EQ(head(*window, "ZJE").toDouble(), 180.00);
    EXPECT_DOUBLE_EQ(head(*window, "TJE").toDouble(), 5.00);
    EXPECT_DOUBLE_EQ(head(*window, "YJS").toDouble(), 175.00);

    typeEnter(window->customerBox(), QStringLiteral("30001"));
    EXPECT_DOUBLE_EQ(head(*window, "ZJE").toDouble(), 200.00);
    EXPECT_DOUBLE_EQ(head(*window, "TJE").toDouble(), 15.00);
    prompter().expectMessage(QStringLiteral("保存成功！"));
    window->toolbarAction(QStringLiteral("保存[&S]"))->trigger();
    ui->verify();
    const QString number = window->Edit_ID()->text();
    EXPECT_DOUBLE_EQ(value("select TJE from XSD_ZB where ID=?", {number}).toDouble(), 15.00);
    EXPECT_DOUBLE_EQ(value("select YJS from XSD_ZB where ID=?", {number}).toDouble(), 185.00);
}

WINDOWS_ON_BOTH_ENGINES(SalesSlipWindow);

}  // namespace
