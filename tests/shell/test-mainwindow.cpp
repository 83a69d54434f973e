/*
 * Runs the main window against a fixture account set, with scripted messages and dialogs in place
 * of a user. The test class fills the session by hand, registers small widgets as document windows
 * and builds the main window on the first call of window(), so rights and hooks set before that
 * call shape how it opens. Commands then enter by menu, toolbar, shortcut or start page, and the
 * tests read the outcome from the tabs, the MDI area, the status bar, the log table and the
 * recorded calls. Messages and dialogs have to be expected before the command that raises them.
 */
#include "datamodule/TFormDM.h"
#include "platform/ini/IniFile.h"
#include "platform/print/PrinterChoice.h"
#include "platform/ui/QtDialogRunner.h"
#include "shell/ChineseUi.h"
#include "shell/TFormMain.h"
#include "support/AccountSetFixture.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QSet>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A logged-in session on a fresh account set, with counting stand-ins for two MDI windows.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() : m_module(m_fixture.home())
    {
        // The connection and the session values below stand in for a login, so the main window
        // starts as if an operator had just signed in.
        m_module.MainConnection.open(m_fixture.accountSet().settings());
        dm::Session& s = session();
        s.ProgramName = "澜汇图书管理系统";
        s.EditionName = "标准版";
        s.CompanyName = "新华书店";
        s.AccountSetName = "测试帐套";
        s.OperatorCode = "007";
        s.OperatorName = "李明";
        s.OperatorLoginName = "liming";
        s.MachineName = "POS1";
        s.WorkDate = QDate(2024, 2, 27);
        // Rights are one string of quoted names separated by commas; each name is the object name
        // of a menu item.
        s.MenuRights = "'XT_Backup','XS_XSD','ZL_SPZL','XT_ChangeZT','XT_ReLogin','FZ_JB'";
        for (const char* className : {"TFormZL_SP", "TFormXS_XSD"}) {
            const QString name = className;
            // The factory captures this, so a registration must not outlive the test object; the
            // destructor removes both.
            shell::MdiWindows::registerWindow(
                name, [this, name](dm::TFormDM&, QWidget* parent, const QVariantMap&) {
                    // Counting creations lets a test tell a newly made window from an existing one
                    // brought to the front: the count rises only for the first.
                    ++m_created[name];
                    auto widget = std::make_unique<QWidget>(parent);
                    widget->setWindowTitle(name);
                    widget->resize(300, 200);
                    if (name == QLatin1String("TFormZL_SP"))  // a register fills the area
                        widget->setProperty("placeForm", QStringLiteral("F"));
                    return widget;
                });
        }
    }
    ~MainWindowTest() override
    {
        // The window goes first, while the registrations, the data module and the members its
        // hooks use still exist. Left to member order, m_opened and m_serverHere would be
        // destroyed before it, as they are declared after it.
        m_window.reset();
        shell::MdiWindows::unregisterWindow("TFormZL_SP");
        shell::MdiWindows::unregisterWindow("TFormXS_XSD");
    }

    dm::Session& session() { return m_module.session(); }

    // Builds the window on first use and returns the same one afterwards. After m_window.reset()
    // the next call builds a new one, which is how tests with several rounds get a fresh window
    // from the session as it then stands.
    shell::TFormMain& window()
    {
        if (!m_window) {
            m_window = std::make_unique<shell::TFormMain>(m_module);
            // The hook reads m_serverHere each time it is asked, so a test may change the flag
            // after the window exists.
            m_window->hooks().databaseOnThisMachine = [this] { return m_serverHere; };
            m_window->hooks().openDocument = [this](const QString& path) {
                m_opened << path;
                return true;
            };
            m_window->ShowNavigator();
            m_window->show();
        }
        return *m_window;
    }

    // Log lines written for the operator, oldest first.
    QStringList logLines()
    {
        QStringList lines;
        // The query goes through the fixture's own connection, so the log can still be read after
        // an exit has closed the module's MainConnection. Ordering by rowid gives the order of
        // insertion.
        QSqlQuery q = m_fixture.accountSet().exec("select CONTENT from GG_LOG order by rowid");
        while (q.next())
            lines << q.value(0).toString();
        return lines;
    }

    // The order of these two matters: the constructor passes m_fixture.home() to m_module, so the
    // fixture must be initialized first, and it is destroyed after the module.
    testsupport::AccountSetFixture m_fixture;
    dm::TFormDM m_module;
    std::unique_ptr<shell::TFormMain> m_window;
    QHash<QString, int> m_created;
    QStringList m_opened;
    bool m_serverHere = true;
};

// Walks a menu depth first: a submenu's own item comes directly before the items inside it, and
// separators are left out. Tests that compare whole lists rely on this order.
QList<QAction*> itemsUnder(QMenu* menu)
{
    QList<QAction*> items;
    for (QAction* item : menu->actions()) {
        if (item->isSeparator())
            continue;
        items << item;
        if (item->menu())
            items << itemsUnder(item->menu());
    }
    return items;
}

QList<QAction*> everyItem(shell::TFormMain& window)
{
    QList<QAction*> items;
    for (const shell::TopMenu& top : shell::topMenus())
        items << itemsUnder(window.findChild<QMenu*>(top.name));
    return items;
}

TEST_F(MainWindowTest, WithoutTheSalesSlipRightNoWayOpensIt)
{
    session().MenuRights = "'ZL_SPZL'";
    test::ScriptedUi ui;  // nothing at all may be shown
    shell::TFormMain& main = window();
    main.activateWindow();
    // Sending Ctrl+Alt+C to an inactive window would open nothing whatever the rights, and the
    // check for zero windows would pass without proving anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));  // shortcuts need the active window
    EXPECT_FALSE(main.menuItem("XS_XSD")->isEnabled());

    // Four entries are tried in turn: menu item, toolbar button, shortcut and start-page code. The
    // created count is read after all of them, so one that slipped through would show up as 1.
    main.menuItem("XS_XSD")->trigger();
    main.toolbarButton("TB_XSD")->trigger();
    QTest::keyClick(&main, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    main.runStartPageCode(2102);
    EXPECT_EQ(m_created.value("TFormXS_XSD"), 0);
    EXPECT_EQ(main.instanceOf("TFormXS_XSD"), nullptr);

    // The same ways work once the right is there.
    session().MenuRights += ",'XS_XSD'";
    // Changing the session string does not touch the items by itself; this call carries the new
    // rights over to them.
    main.ApplyMenuRights();
    main.toolbarButton("TB_XSD")->trigger();
    EXPECT_EQ(m_created.value("TFormXS_XSD"), 1);
    ASSERT_NE(main.instanceOf("TFormXS_XSD"), nullptr);
    // The slip is closed so that the shortcut has to create another one. With the first still open
    // it would only be brought forward, and the count would stay at 1 instead of reaching 2.
    main.instanceOf("TFormXS_XSD")->close();
    QTest::keyClick(&main, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(m_created.value("TFormXS_XSD"), 2);
}

TEST_F(MainWindowTest, MenuRightsEnableItemsByTheirOwnNames)
{
    struct Case {
        const char* login;
        const char* rights;
        // The names stand in menu order, not in the order of the rights string, because the
        // enabled items are collected by walking the menus and compared as a list.
        const char* enabled;  // items expected enabled; "*" for every item
    };
    const Case cases[] = {
        {"liming", "", ""},
        {"ADMIN", "", "*"},
        {"Admin", "'XS_XSD'", "*"},
        // A submenu is enabled by its own name, its items by theirs.
        {"liming", "'BB_CG','XS_KD_HZB','XT_MENU1'", "XT_MENU1,BB_CG,XS_KD_HZB"},
    };
    // The same window serves all cases, so each ApplyMenuRights must also take away what the case
    // before it granted: the last case goes from every item down to three. The admin login counts
    // in any letter case and needs no rights.
    for (const Case& c : cases) {
        session().OperatorLoginName = c.login;
        session().MenuRights = c.rights;
        window().ApplyMenuRights();
        const QStringList expected = QString(c.enabled).split(',', Qt::SkipEmptyParts);
        QStringList enabled;
        const QList<QAction*> items = everyItem(window());
        for (QAction* item : items)
            if (item->isEnabled())
                enabled << item->objectName();
        if (QString(c.enabled) == "*") {
            for (QAction* item : items)  // a hidden item reads disabled
                EXPECT_TRUE(item->isEnabled() || !item->isVisible())
                    << item->objectName().toStdString();
        } else
            EXPECT_EQ(enabled, expected) << c.login << " " << c.rights;
        // The top menus stay enabled even with an empty rights string, so an operator can still
        // open them and see the disabled items.
        for (const shell::TopMenu& top : shell::topMenus())
            EXPECT_TRUE(window().findChild<QMenu*>(top.name)->menuAction()->isEnabled());
    }
    // Guards the loops above: if the walk found no items, the check for every item would pass on
    // an empty list.
    EXPECT_GT(everyItem(window()).size(), 120);
}

TEST_F(MainWindowTest, ASecondOpenShowsTheFirstAndClosingRemovesTheTab)
{
    test::ScriptedUi ui;
    shell::TFormMain& main = window();
    QTabBar* tabs = main.Pc();
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("导航窗口"));

    main.runCommand("ZL_SPZL");
    QMdiSubWindow* goods = main.instanceOf("TFormZL_SP");
    ASSERT_NE(goods, nullptr);
    main.runCommand("XS_XSD");
    QMdiSubWindow* slip = main.instanceOf("TFormXS_XSD");
    EXPECT_EQ(main.mdiArea()->activeSubWindow(), slip);
    // Taken after both windows are open, because the fill size is compared with the viewport as it
    // is now, and its height is capped by MainAvailableHeight.
    const QSize area = main.mdiArea()->viewport()->size();
    // A register that asks to fill gets the client width and the available height.
    EXPECT_EQ(goods->geometry(),
              QRect(0, 0, area.width(), std::min(area.height(), session().MainAvailableHeight)));
    EXPECT_LT(slip->width(), area.width());  // the others are centred at their own size
    ASSERT_EQ(tabs->count(), 3);
    // Tab 0 belongs to the start page and documents follow in the order they were opened: goods at
    // 1, slip at 2.
    EXPECT_EQ(tabs->currentIndex(), 2);

    main.toolbarButton("TB_SPZL")->trigger();           // again, by another way
    EXPECT_TRUE(m_module.OpenMdiWindow("TFormZL_SP"));  // and as another window asks
    EXPECT_TRUE(m_module.RunMenuCommand("ZL_SPZL"));
    // Three more requests by toolbar, by window name and by menu command leave the count at 1:
    // each finds the open window and brings it forward.
    EXPECT_EQ(m_created.value("TFormZL_SP"), 1);
    EXPECT_EQ(main.instanceOf("TFormZL_SP"), goods);
    EXPECT_EQ(main.mdiArea()->activeSubWindow(), goods);
    EXPECT_EQ(tabs->count(), 3);
    EXPECT_EQ(main.tabWindow(tabs->currentIndex()), goods);

    // A minimized window comes back through its tab.
    slip->showMinimized();
    // Going by way of tab 1 makes the step to tab 2 a real change, whatever was selected after
    // minimizing; QTabBar signals only when the index changes.
    tabs->setCurrentIndex(1);
    tabs->setCurrentIndex(2);
    EXPECT_FALSE(slip->isMinimized());
    EXPECT_EQ(main.mdiArea()->activeSubWindow(), slip);

    // Closing the active slip goes to the tab before it and shows that window.
    slip->close();
    EXPECT_EQ(main.instanceOf("TFormXS_XSD"), nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(main.tabWindow(1), goods);

    // Closing the only document tab returns to the start-page tab without showing a window.
    main.startPage()->hide();
    // With the start page hidden beforehand, this close shows that selecting tab 0 after the last
    // document does not bring the page back into view.
    goods->close();
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_FALSE(main.startPage()->isVisible());

    main.runCommand("ZL_SPZL");
    // The count goes to 2 because the closed window is really gone and the command has to make a
    // new one.
    EXPECT_EQ(m_created.value("TFormZL_SP"), 2);
    EXPECT_EQ(tabs->count(), 2);
}

// Whichever window closes, the selected tab names the window in front.
TEST_F(MainWindowTest, TheTabStripFollowsTheWindowInFrontWhicheverCloses)
{
    // A third window for this test alone. Its right is added below before window() is first
    // called, and the test unregisters it at the end, since the fixture's destructor removes only
    // its own two names.
    shell::MdiWindows::registerWindow(
        "TFormZL_WLDW", [](dm::TFormDM&, QWidget* parent, const QVariantMap&) {
            auto widget = std::make_unique<QWidget>(parent);
            widget->setWindowTitle("往来单位");
            widget->resize(300, 200);
            return widget;
        });
    session().MenuRights += ",'ZL_WLDW'";
    test::ScriptedUi ui;
    shell::TFormMain& main = window();
    QTabBar* tabs = main.Pc();
    const auto front = [&]() -> QMdiSubWindow* { return main.mdiArea()->activeSubWindow(); };
    // Compares the selected tab with the active window. Tab 0 is tested against startPage(), every
    // other index against tabWindow(), so a tab that was not moved along after a removal shows up
    // here.
    const auto inStep = [&] {
        const int current = tabs->currentIndex();
        return current == 0 ? front() == main.startPage() : front() == main.tabWindow(current);
    };
    // An ASSERT inside a lambda leaves only the lambda, so a wrong tab count is reported while the
    // test itself goes on.
    const auto openThree = [&] {
        main.runCommand("ZL_SPZL");
        main.runCommand("XS_XSD");
        main.runCommand("ZL_WLDW");
        ASSERT_EQ(tabs->count(), 4);
    };

    // The first of three closes while the last is in front: the last stays in front.
    openThree();
    QMdiSubWindow* last = main.instanceOf("TFormZL_WLDW");
    // The goods tab at index 1 goes, so the slip moves from 2 to 1 and the last window from 3 to
    // 2. The selected index has to move down with it, or the strip would no longer name the window
    // in front.
    main.instanceOf("TFormZL_SP")->close();
    EXPECT_EQ(tabs->count(), 3);
    EXPECT_EQ(front(), last);
    EXPECT_TRUE(inStep());

    // The window in front closes: the tab before it comes forward with its window.
    last->close();
    EXPECT_EQ(front(), main.instanceOf("TFormXS_XSD"));
    EXPECT_TRUE(inStep());

    // The first document window in front closes: the start page comes forward with its tab.
    main.runCommand("ZL_SPZL");
    main.runCommand("ZL_WLDW");
    // The tabs are now start page, slip, goods and the third window, so index 1 is the slip: the
    // first document, with only the start page before it.
    tabs->setCurrentIndex(1);
    ASSERT_EQ(front(), main.instanceOf("TFormXS_XSD"));
    front()->close();
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(front(), main.startPage());
    EXPECT_TRUE(inStep());

    // A click on the first tab always brings the start page forward, selected already or not.
    tabs->setCurrentIndex(2);
    EXPECT_TRUE(inStep());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(front(), main.startPage());
    // Here the window changes first and the tab has to follow, the reverse of the steps above.
    main.mdiArea()->setActiveSubWindow(main.instanceOf("TFormZL_SP"));
    EXPECT_TRUE(inStep());
    {
        const QSignalBlocker blocker(tabs);  // the tab says start page, another window in front
        tabs->setCurrentIndex(0);
    }
    // Index 0 is selected already, so this click changes no index and currentChanged stays silent.
    // The start page comes forward only if the window answers the click itself.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(front(), main.startPage());
    EXPECT_TRUE(inStep());
    shell::MdiWindows::unregisterWindow("TFormZL_WLDW");
}

TEST_F(MainWindowTest, TheFirstTabBringsBackTheClosedStartPage)
{
    test::ScriptedUi ui;
    shell::TFormMain& main = window();
    main.runCommand("ZL_SPZL");
    QMdiSubWindow* goods = main.instanceOf("TFormZL_SP");
    main.startPage()->close();
    // Closing drops the start page for good, unlike hide(), yet its tab remains; the click below
    // has to build a new page.
    EXPECT_EQ(main.startPage(), nullptr);
    EXPECT_EQ(main.Pc()->count(), 2);  // the start page keeps the first tab

    QTest::mouseClick(main.Pc(), Qt::LeftButton, {}, main.Pc()->tabRect(0).center());
    ASSERT_NE(main.startPage(), nullptr);
    EXPECT_TRUE(main.startPage()->isVisible());
    EXPECT_FALSE(goods->isVisible());  // hidden, still open with its tab
    EXPECT_EQ(main.instanceOf("TFormZL_SP"), goods);
    EXPECT_EQ(main.Pc()->count(), 2);
}

TEST_F(MainWindowTest, WindowsThatDoNotExistYetSaySo)
{
    // An empty runner takes the place of the scripted one, so each dialog is unknown to it and the
    // command must answer with a message. Messages still go to the scripted prompter.
    ui::QtDialogRunner runner;  // nothing registered
    test::ScriptedUi ui;
    // install() hands back the runner it replaces. The test puts that one back at the end, because
    // the local runner does not outlive this function.
    ui::DialogRunner* scripted = ui::DialogRunner::install(&runner);
    // As admin every command passes the rights test, so what is left to answer is the missing
    // window or dialog itself.
    session().OperatorLoginName = "admin";
    shell::TFormMain& main = window();
    for (const char* item : {"Help_About", "ZL_KM", "XT_ChangeZT", "TB_Backup"}) {
        ui.prompter().expectMessage("该功能尚未提供", ui::Ok, QStringLiteral("提示"));
        if (QString(item).startsWith("TB_"))
            main.runToolbarButton(item);
        else
            main.runCommand(item);
        ui.verify();
    }
    EXPECT_EQ(main.mdiWindowCount(), 1);
    ui::DialogRunner::install(scripted);
}

TEST_F(MainWindowTest, PrinterSetupShowsThePrinterDialogAndKeepsTheChoice)
{
    test::ScriptedUi ui;
    shell::TFormMain& main = window();
    for (const char* way : {"XT_PrinterSetup", "TB_PrinterSetup"}) {
        SCOPED_TRACE(way);
        print::PrinterChoice choice;
        // Each way gets its own printer name, 前台XT_PrinterSetup and then 前台TB_PrinterSetup, so the
        // second round cannot pass on the choice left by the first.
        choice.printerName = QStringLiteral("前台%1").arg(way);
        ui.dialogs().expect("PrinterSetup", ui::Accepted, choice.toValues());
        if (QString(way).startsWith("TB_"))
            main.runToolbarButton(way);
        else
            main.runCommand(way);
        ui.verify();
        EXPECT_EQ(print::currentPrinterChoice().printerName, choice.printerName);
    }
    // The choice is shared by the whole process, so it is emptied again for the tests that follow.
    print::currentPrinterChoice() = {};
}

TEST_F(MainWindowTest, AccountSetSwitchAndOperatorChange)
{
    test::ScriptedUi ui;
    shell::TFormMain& main = window();

    // One more window than the start page: both refuse.
    main.runCommand("ZL_SPZL");
    ui.prompter().expectMessage("[切换帐套]前，请先关闭所有已打开的窗口!", ui::Ok, "提示");
    main.runCommand("XT_ChangeZT");
    ui.prompter().expectMessage("[切换用户]前，请先关闭所有已打开的窗口!", ui::Ok, "提示");
    main.runCommand("XT_ReLogin");
    ui.verify();
    // Both commands refuse while a document is open, so it is closed before the dialogs below are
    // expected.
    main.instanceOf("TFormZL_SP")->close();

    // Switched (2): settings, status bar and menu rights follow the new account set.
    ui.dialogs().expect("TFormChangeZT", [this](const QVariantMap&) {
        session().AccountSetName = "分店帐套";
        session().MenuRights = "'XT_ChangeZT','XT_Backup'";
        return ui::DialogResult{2, {}};
    });
    main.runCommand("XT_ChangeZT");
    EXPECT_EQ(main.statusPanel(0)->text(), QStringLiteral("帐套名称：分店帐套"));
    EXPECT_FALSE(main.menuItem("ZL_SPZL")->isEnabled());
    ui.verify();

    // Nothing switched (0): nothing changes.
    ui.dialogs().expect("TFormChangeZT", 0);
    main.runCommand("XT_ChangeZT");
    EXPECT_TRUE(main.isVisible());

    // The operator change: on OK the rights and the panel with its ASCII colon.
    session().MenuRights += ",'XT_ReLogin'";
    // The switch above replaced the rights with two names that do not include XT_ReLogin, so the
    // right is added and applied before the command can run.
    main.ApplyMenuRights();
    ui.dialogs().expect("TFormReLogin", [this](const QVariantMap&) {
        session().OperatorName = "王芳";
        session().MenuRights = "'XT_ReLogin','ZL_SPZL'";
        return ui::DialogResult{ui::Accepted, {}};
    });
    main.runCommand("XT_ReLogin");
    EXPECT_EQ(main.statusPanel(1)->text(), QStringLiteral("操作员:王芳"));
    EXPECT_TRUE(main.menuItem("ZL_SPZL")->isEnabled());
    EXPECT_FALSE(main.menuItem("XT_ChangeZT")->isEnabled());
    ui.verify();
}

TEST_F(MainWindowTest, AFailedSwitchEndsWithoutTheBackupQuestion)
{
    test::ScriptedUi ui;
    shell::TFormMain& main = window();
    // Code 1 ends the program, where 0 changes nothing and 2 means switched. The operator holds
    // the backup right, which on an ordinary exit would raise the question, but no message is
    // expected here.
    ui.dialogs().expect("TFormChangeZT", 1);
    main.runCommand("XT_ChangeZT");
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(logLines().last(), QStringLiteral("退出系统(后台)"));
    EXPECT_EQ(m_module.DefaultIni(), nullptr);  // the data module is closed
}

TEST_F(MainWindowTest, OptionsAndYearEndRefreshTheWindowFromTheAccountSet)
{
    session().OperatorLoginName = "admin";
    test::ScriptedUi ui;
    shell::TFormMain& main = window();
    EXPECT_FALSE(main.menuItem("KC_DRQR")->isVisible());

    ui.dialogs().expect("TFormZT_Option", [this](const QVariantMap&) {
        // The callback writes to the account set and not to the session, so the new caption and
        // the visible item prove that the window reads the table again after the dialog.
        m_fixture.accountSet().exec("update GG_XTBL set DWMC='城南书店',QR_DBD='T'");
        return ui::DialogResult{ui::Accepted, {}};
    });
    main.runCommand("XT_Option");
    EXPECT_TRUE(main.windowTitle().endsWith(QStringLiteral("－ 城南书店专用")));
    EXPECT_TRUE(main.menuItem("KC_DRQR")->isVisible());

    ui.dialogs().expect("TFormZT_JZ", [this](const QVariantMap&) {
        m_fixture.accountSet().exec("update GG_XTBL set QYBJ='T'");
        return ui::DialogResult{ui::Accepted, {}};
    });
    // Only the activated flag comes from the table update; year and month are set by hand here and
    // appear in the panel as 2025年1月.
    session().AccountingPeriod.year = 2025;
    session().AccountingPeriod.currentMonth = 1;
    main.runCommand("XT_JZ");
    ui.verify();
    EXPECT_TRUE(session().AccountingPeriod.activated);
    EXPECT_EQ(main.statusPanel(3)->text(), QStringLiteral("会计期间：2025年1月"));
    EXPECT_EQ(main.menuItem("XT_ZTQY")->text(), QStringLiteral("帐套取消启用"));
}

TEST_F(MainWindowTest, HandoverArgumentsAndResult)
{
    test::ScriptedUi ui;
    shell::TFormMain& main = window();
    ui.dialogs().expect("TFormXS_JBD", 0);
    main.runCommand("FZ_JB");
    // Result 0 leaves the panel as it was built, with its full-width colon. An accepted handover
    // rewrites it with an ASCII colon, so the two texts also tell whether the panel was touched.
    EXPECT_EQ(main.statusPanel(1)->text(), QStringLiteral("操作员：李明"));
    ui.dialogs().expect("TFormXS_JBD", [this](const QVariantMap&) {
        session().OperatorName = "王芳";
        return ui::DialogResult{ui::Accepted, {}};
    });
    main.runCommand("FZ_JB");
    EXPECT_EQ(main.statusPanel(1)->text(), QStringLiteral("操作员:王芳"));
    ui.verify();
    ASSERT_EQ(ui.dialogs().calls().size(), 2u);
    EXPECT_EQ(ui.dialogs().calls()[0].arguments.value("role").toString(), QStringLiteral("后台"));
}

TEST_F(MainWindowTest, CloseQueryAnswers)
{
    const QString backupText = "退出时备份数据吗(是-备份；否-不备份；取消-不退出)?";
    const QString confirmText = "您确认要退出系统吗?";
    struct Case {
        const char* name;
        bool backupRight;
        bool serverHere;
        QString question;  // empty: no question at all
        ui::Button answer;
        // Only the answer Yes to the backup question leads to the backup dialog; after it the
        // window still closes.
        bool backupDialog;
        bool closes;
    };
    // The backup right decides whether anything is asked, and the place of the database decides
    // what: on this machine the backup question with its three answers, elsewhere a plain
    // confirmation. Cancel in the first and No in the second keep the window open.
    const Case cases[] = {
        {"no backup right", false, true, {}, ui::Ok, false, true},
        {"backup yes", true, true, backupText, ui::Yes, true, true},
        {"backup no", true, true, backupText, ui::No, false, true},
        {"backup cancel", true, true, backupText, ui::Cancel, false, false},
        {"other server yes", true, false, confirmText, ui::Yes, false, true},
        {"other server no", true, false, confirmText, ui::No, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round needs a new window, since a closed one cannot be closed again; rights and
        // server flag are set before window() builds it.
        m_window.reset();
        session().MenuRights = c.backupRight ? "'XT_Backup'" : "";
        m_serverHere = c.serverHere;
        test::ScriptedUi ui;
        shell::TFormMain& main = window();
        if (!c.question.isEmpty())
            ui.prompter().expectMessage(c.question, c.answer, QStringLiteral("提示"));
        if (c.backupDialog)
            ui.dialogs().expect("TFormZT_Backup");
        // Counted after the window is built, because opening it writes a log line too. From here a
        // successful exit adds exactly one line and a stopped exit none.
        const int logged = logLines().size();
        EXPECT_EQ(main.close(), c.closes);
        ui.verify();
        EXPECT_EQ(logLines().size(), logged + (c.closes ? 1 : 0));
        if (c.closes) {
            EXPECT_EQ(logLines().last(), QStringLiteral("退出系统(后台)"));
            // A completed exit closes MainConnection, so it is opened again with its own settings
            // for the next round's window.
            m_module.MainConnection.open(m_module.MainConnection.settings());
        }
    }
}

// A window that keeps itself open, as a document with unsaved changes does.
class RefusingWindow : public QWidget {
public:
    using QWidget::QWidget;
    bool refuse = true;

protected:
    // Refuses as long as the flag is set, which it is from the start; a test clears it to let the
    // window go.
    void closeEvent(QCloseEvent* event) override { event->setAccepted(!refuse); }
};

TEST_F(MainWindowTest, AnOpenWindowThatRefusesKeepsTheProgramOpen)
{
    RefusingWindow* refusing = nullptr;
    // Registering the name again puts this factory in place of the fixture's, and the fixture's
    // destructor removes it like its own.
    shell::MdiWindows::registerWindow(
        "TFormZL_SP", [&refusing](dm::TFormDM&, QWidget* parent, const QVariantMap&) {
            auto widget = std::make_unique<RefusingWindow>(parent);
            // The caller owns the widget once it is returned, so a plain pointer is kept for
            // changing its answer later.
            refusing = widget.get();
            return std::unique_ptr<QWidget>(std::move(widget));
        });
    session().MenuRights = "'ZL_SPZL'";  // no backup right: no question
    test::ScriptedUi ui;
    shell::TFormMain& main = window();
    main.runCommand("ZL_SPZL");
    ASSERT_NE(refusing, nullptr);
    EXPECT_FALSE(main.close());
    EXPECT_NE(main.instanceOf("TFormZL_SP"), nullptr);
    EXPECT_EQ(main.Pc()->count(), 2);
    EXPECT_NE(main.startPage(), nullptr);
    // value() gives an empty string for an index out of range, so this also holds for an empty
    // log, where last() would not be allowed.
    EXPECT_NE(logLines().value(logLines().size() - 1), QStringLiteral("退出系统(后台)"));

    refusing->refuse = false;
    EXPECT_TRUE(main.close());
    EXPECT_EQ(logLines().last(), QStringLiteral("退出系统(后台)"));
}

// A window with unsaved work: notes whether it stood in front when it was asked to close.
class AskingWindow : public QWidget {
public:
    using QWidget::QWidget;
    bool refuse = false;
    int asked = 0;
    bool inFrontWhenAsked = false;

protected:
    // Notes the state at the moment of asking, before the answer is given. A widget in an MDI area
    // has its QMdiSubWindow as parent; being in front means that it is visible and that this frame
    // is the active one.
    void closeEvent(QCloseEvent* event) override
    {
        ++asked;
        auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
        inFrontWhenAsked =
            isVisible() && frame && frame->mdiArea()->activeSubWindow() == frame;
        event->setAccepted(!refuse);
    }
};

TEST_F(MainWindowTest, EveryOpenWindowAsksInFrontAndARefusalStopsTheExit)
{
    QHash<QString, AskingWindow*> windows;
    for (const char* className : {"TFormZL_SP", "TFormXS_XSD"}) {
        const QString name = className;
        shell::MdiWindows::registerWindow(
            name, [&windows, name](dm::TFormDM&, QWidget* parent, const QVariantMap&) {
                auto widget = std::make_unique<AskingWindow>(parent);
                widget->setWindowTitle(name);
                windows[name] = widget.get();
                return std::unique_ptr<QWidget>(std::move(widget));
            });
    }
    session().MenuRights = "'ZL_SPZL','XS_XSD'";  // no backup right: no question of its own
    // The first tab puts the start page in front of both; reopened, it hides them.
    for (const bool startPageClosed : {false, true}) {
        SCOPED_TRACE(startPageClosed ? "hidden" : "behind the start page");
        m_window.reset();
        // Resetting the main window destroyed the widgets of the last round, so the pointers to
        // them are dropped before the factories fill in new ones.
        windows.clear();
        test::ScriptedUi ui;
        shell::TFormMain& main = window();
        main.runCommand("ZL_SPZL");
        main.runCommand("XS_XSD");
        ASSERT_EQ(windows.size(), 2);
        // Only the slip refuses. The goods window is asked first and closes, and it stays closed
        // although the exit is stopped afterwards.
        windows["TFormXS_XSD"]->refuse = true;
        if (startPageClosed)
            main.startPage()->close();
        QTest::mouseClick(main.Pc(), Qt::LeftButton, {}, main.Pc()->tabRect(0).center());
        // Both rounds have to begin with the start page in front, or the windows might be found in
        // front without having been brought there.
        ASSERT_EQ(main.mdiArea()->activeSubWindow(), main.startPage());

        EXPECT_FALSE(main.close());
        for (AskingWindow* asking : windows) {
            EXPECT_EQ(asking->asked, 1) << qPrintable(asking->windowTitle());
            EXPECT_TRUE(asking->inFrontWhenAsked) << qPrintable(asking->windowTitle());
        }
        EXPECT_EQ(main.instanceOf("TFormZL_SP"), nullptr);
        QMdiSubWindow* kept = main.instanceOf("TFormXS_XSD");
        ASSERT_NE(kept, nullptr);
        EXPECT_TRUE(kept->isVisible());
        // The refusing window is left selected and visible, so the operator sees which one kept
        // the program open.
        EXPECT_EQ(main.tabWindow(main.Pc()->currentIndex()), kept);
        EXPECT_TRUE(main.isVisible());
        EXPECT_NE(logLines().value(logLines().size() - 1), QStringLiteral("退出系统(后台)"));
    }
}

TEST_F(MainWindowTest, UpgradeStartsTheUpdateProgramOnTheNextSuccessfulExit)
{
    const QString upgradeText = "升级前必须选关闭软件。\r\r您确信要升级吗？";
    QStringList started;
    // The starter is replaced by one that records the path, so no update program runs and the
    // moment of starting can be checked.
    m_module.setUpdateStarter([&](const QString& path) { started << path; });
    test::ScriptedUi ui;
    session().MenuRights = "'XT_UpdateSoft','XT_Backup'";
    shell::TFormMain& main = window();
    ui.prompter().expectMessage(upgradeText, ui::No, "提示");
    main.runCommand("XT_UpdateSoft");
    EXPECT_FALSE(main.upgradeRequested());
    EXPECT_TRUE(main.isVisible());

    ui.prompter().expectMessage(upgradeText, ui::Yes, "提示");
    ui.prompter().expectMessageContaining("退出时备份数据吗", ui::Cancel);
    main.runCommand("XT_UpdateSoft");
    // Yes to the upgrade followed by Cancel at the backup question stops this exit, but the
    // request stays noted and nothing is started yet.
    EXPECT_TRUE(main.upgradeRequested());
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(started.isEmpty());

    ui.prompter().expectMessageContaining("退出时备份数据吗", ui::No);
    // An ordinary exit by another way carries out the request noted earlier; the upgrade question
    // is not asked a second time.
    main.toolbarButton("TB_Exit")->trigger();
    ui.verify();
    EXPECT_FALSE(main.isVisible());
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(started[0].endsWith("AutoUpdate"));
    EXPECT_TRUE(m_opened.isEmpty());  // run as a program, not opened as a document
}

// The update addresses are only copied about in Default.ini at exit: a file that cannot be
// written neither fails the exit nor keeps the update program from starting.
TEST_F(MainWindowTest, TheExitEndsWellWhenDefaultIniCannotBeWritten)
{
    const QDir home(m_fixture.home());
    // The file has to go first, as mkdir fails while something of that name exists. With a folder
    // in its place, opening Default.ini for writing fails.
    QFile::remove(home.filePath("Default.ini"));
    ASSERT_TRUE(home.mkdir("Default.ini"));  // a folder where the file would be written
    QStringList started;
    m_module.setUpdateStarter([&](const QString& path) { started << path; });
    test::ScriptedUi ui;
    // Without the backup right the exit asks nothing, so the upgrade question is the only message
    // expected.
    session().MenuRights = "'XT_UpdateSoft'";
    shell::TFormMain& main = window();
    ui.prompter().expectMessage("升级前必须选关闭软件。\r\r您确信要升级吗？", ui::Yes, "提示");
    main.runCommand("XT_UpdateSoft");
    ui.verify();
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(started.size(), 1);
    EXPECT_FALSE(m_module.MainConnection.isOpen());  // the data module was closed
}

// Puts a folder holding only the given programs on the path while it lives.
class ProgramsOnPath {
public:
    // The old PATH is saved in the initializer, before the body replaces it. It is replaced and
    // not extended, so programs of the machine running the tests cannot be found; an empty list
    // leaves none at all.
    explicit ProgramsOnPath(const QStringList& programs) : m_saved(qgetenv("PATH"))
    {
        for (const QString& name : programs) {
            QFile program(m_dir.filePath(name));
            program.open(QIODevice::WriteOnly);
            program.write("#!/bin/sh\n");
            // The execute permission is needed, because a search of the path passes over files
            // that cannot be run.
            program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(m_dir.path()));
    }
    ~ProgramsOnPath() { qputenv("PATH", m_saved); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

TEST_F(MainWindowTest, ActionsWithoutItemTestWorkForEveryOperator)
{
    const ProgramsOnPath noCalculator({});
    QTemporaryDir folder;
    // The name holds the ProgramName and EditionName set in the fixture; a change to either there
    // has to be repeated here.
    const QString manual = folder.filePath("澜汇图书管理系统操作手册-标准版.doc");
    for (const QString& name : {manual, folder.filePath("Calc.exe")}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    session().MenuRights = "";
    // The folder ends with a slash, as the file names are joined directly to it: /opt/sk/ and
    // Calc.exe give /opt/sk/Calc.exe in the next test.
    session().ProgramFolder = folder.path() + "/";
    test::ScriptedUi ui;
    shell::TFormMain& main = window();
    // The menu item is disabled without rights, yet the toolbar button below opens the same
    // manual, because it does not go through the item's test.
    EXPECT_FALSE(main.menuItem("Help_Help")->isEnabled());
    main.toolbarButton("TB_Help")->trigger();
    main.toolbarButton("TB_Calculate")->trigger();
    main.toolbarButton("TB_Backup")->trigger();  // has the item test: nothing
    ui.dialogs().expect("TFormAbout");
    main.runCommand("Help_About");
    ui.verify();
    // Comparing the whole list fixes the order and also shows that the backup button opened
    // nothing.
    EXPECT_EQ(m_opened, (QStringList{manual, folder.filePath("Calc.exe")}));
}

// The manual and Calc.exe come with the installation: a missing one, or one the desktop cannot
// open, is told instead of nothing happening.
TEST_F(MainWindowTest, AManualOrCalculatorThatCannotOpenIsTold)
{
    const ProgramsOnPath noCalculator({});
    session().ProgramFolder = "/opt/sk/";
    test::ScriptedUi ui;
    shell::TFormMain& main = window();
    ui.prompter().expectMessage("操作手册文件(/opt/sk/澜汇图书管理系统操作手册-标准版.doc)不存在！");
    main.runCommand("Help_Help");
    ui.prompter().expectMessage("计算器程序(/opt/sk/Calc.exe)不存在！");
    main.toolbarButton("TB_Calculate")->trigger();
    ui.verify();
    EXPECT_TRUE(m_opened.isEmpty());

    QTemporaryDir folder;
    session().ProgramFolder = folder.path() + "/";
    const QString manual = folder.filePath("澜汇图书管理系统操作手册-标准版.doc");
    QFile file(manual);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The manual now exists, but the hook reports that it could not be opened, which leads to the
    // other message.
    main.hooks().openDocument = [](const QString&) { return false; };
    ui.prompter().expectMessage("打开操作手册文件失败！原因：系统中没有能打开" + manual + "的程序");
    main.runCommand("Help_Help");
    ui.verify();
}

TEST_F(MainWindowTest, CalculatorIsTheShippedOneElseTheDesktops)
{
    const ProgramsOnPath path({"xcalc"});
    QTemporaryDir home;
    session().ProgramFolder = home.path() + "/";
    QStringList started;
    shell::TFormMain& main = window();
    main.hooks().startProgram = [&started](const QString& program) {
        started << program;
        return true;
    };

    // The program folder is still empty, so the search falls through to xcalc, the only program on
    // the path. It is started as a program and not opened as a document.
    main.toolbarButton("TB_Calculate")->trigger();
    EXPECT_EQ(started, QStringList{path.path("xcalc")});
    EXPECT_TRUE(m_opened.isEmpty());

    QFile shipped(home.filePath("Calc.exe"));
    ASSERT_TRUE(shipped.open(QIODevice::WriteOnly));
    shipped.close();
    started.clear();
    // With Calc.exe in the program folder the shipped one wins although xcalc can still be found,
    // and it goes through openDocument instead of startProgram.
    main.runCommand("FZ_JSQ");
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(m_opened, QStringList{home.filePath("Calc.exe")});
}

// Each toolbar button shows its action with an icon of the program's own theme.
TEST_F(MainWindowTest, ToolbarButtonsShowTheirActionsFromTheProgramsIconTheme)
{
    // The theme name is shared by the whole application, so it is kept here and put back at the
    // end.
    const QString previousTheme = QIcon::themeName();
    ASSERT_TRUE(shell::useProgramIconTheme()) << "the icon theme is not installed";
    EXPECT_EQ(QIcon::themeName(), QLatin1String(shell::ProgramIconTheme));
    test::ScriptedUi ui;
    shell::TFormMain& main = window();
    QSet<QString> names;
    int buttons = 0;
    for (const shell::ToolbarButton& button : shell::toolbarButtons()) {
        SCOPED_TRACE(button.name.toStdString());
        ++buttons;
        const QIcon icon = main.toolbarButton(button.name)->icon();
        // QIcon::name() is empty for an icon that did not come from a theme, so this catches a
        // button given a picture of its own.
        EXPECT_FALSE(icon.name().isEmpty()) << "not a theme icon";
        EXPECT_TRUE(QIcon::hasThemeIcon(icon.name())) << icon.name().toStdString();
        EXPECT_FALSE(icon.pixmap(18, 18).isNull());
        names.insert(icon.name());
    }
    EXPECT_EQ(buttons, 14);
    // A set keeps equal names once, so two buttons sharing an icon would make it smaller than the
    // count of 14.
    EXPECT_EQ(names.size(), buttons);  // no two buttons look alike
    QIcon::setThemeName(previousTheme);
}

TEST_F(MainWindowTest, StatusBarCaptionAndSizes)
{
    m_fixture.accountSet().exec("delete from BM_WLDW");
    // The work date is 2024-02-27 and 2024 is a leap year, so three days ahead is 03-01. 甲 and 乙
    // match whatever their year of birth, 丙 does not count with DWLX 3, and 丁 has the work date
    // itself: two in all.
    m_fixture.accountSet().exec(
        "insert into BM_WLDW(BM,MC,DWLX,SR) values('1','甲',2,'1990-03-01'),"
        "('2','乙',2,'1985-03-01'),('3','丙',3,'1990-03-01'),('4','丁',2,'1990-02-27')");
    m_module.DefaultIni()->WriteString("Public", "Birthdy_Alert_Days", "3");
    session().ConfirmTransfers = false;
    test::ScriptedUi ui;
    shell::TFormMain& main = window();

    EXPECT_EQ(main.windowTitle(),
              QStringLiteral("澜汇图书管理系统[标准版] Ver15.1012 － 新华书店专用"));
    QStringList panels;
    for (int i = 0; i < 5; ++i)
        panels << main.statusPanel(i)->text();
    EXPECT_EQ(panels, (QStringList{"帐套名称：测试帐套", "操作员：李明", "机器号：POS1",
                                   "会计期间：帐套未启用", "[3]天后将有[2]位会员过生日"}));
    EXPECT_EQ(main.menuItem("XT_ZTQY")->text(), QStringLiteral("帐套启用"));
    EXPECT_FALSE(main.menuItem("KC_DRQR")->isVisible());
    EXPECT_EQ(logLines(), QStringList{"进入系统(后台)"});

    // The month shown comes from the last value, 3, and not from the 1 before it.
    session().AccountingPeriod = {true, 2024, 1, 3};
    session().ConfirmTransfers = true;
    // A setting that is not a number counts as 0 days, so the panel switches to its wording for
    // today and finds only 丁, born on 02-27.
    m_module.DefaultIni()->WriteString("Public", "Birthdy_Alert_Days", "soon");
    main.RefreshStatusBar();
    EXPECT_EQ(main.statusPanel(3)->text(), QStringLiteral("会计期间：2024年3月"));
    EXPECT_EQ(main.statusPanel(4)->text(), QStringLiteral("今天共有[1]位过生日的会员"));
    EXPECT_EQ(main.menuItem("XT_ZTQY")->text(), QStringLiteral("帐套取消启用"));
    EXPECT_TRUE(main.menuItem("KC_DRQR")->isVisible());
    EXPECT_EQ(logLines().size(), 2);

    // With the lunar calendar a birthday kept as a lunar "yyyymmdd" matches too.
    m_fixture.accountSet().exec("insert into BM_WLDW(BM,MC,DWLX,SR) values('5','戊',2,'19800118')");
    // The work date becomes 20240118 and the new row holds 19800118: they agree in 0118, so 戊
    // joins 丁 and the count is 2. For other days the hook returns an empty string.
    main.hooks().lunarDate = [](const QDate& day) {
        return day == QDate(2024, 2, 27) ? QStringLiteral("20240118") : QString();
    };
    main.RefreshStatusBar();
    EXPECT_EQ(main.statusPanel(4)->text(), QStringLiteral("今天共有[2]位过生日的会员"));

    main.resize(1000, 700);
    const dm::Session& s = session();
    EXPECT_EQ(s.MainClientWidth, 1000);
    EXPECT_EQ(s.MainClientHeight, 700);
    EXPECT_EQ(s.MainTopPanelHeight, 50);
    // What documents may use is the client height less the top panel, the status bar and 4 more
    // pixels: with a status bar hint of 22 that is 700 - 50 - 22 - 4 = 624.
    EXPECT_EQ(s.MainAvailableHeight, 700 - 50 - main.statusBar()->sizeHint().height() - 4);
}

}  // namespace
