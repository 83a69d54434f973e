/*
 * Drives the rights window, the start page and the script console from inside the main window,
 * opened by the menu commands a clerk would run. The AdminWindows tests run once per database
 * engine on a fixture that seeds one employee and gives the session that employee's rights. Each
 * box or file dialog is scripted just before the action that raises it, so the order of the expect
 * calls is part of every test. Results are checked in three places: the window's own rules, the
 * database row and the session. Two plain tests at the end of their groups need no login: one for
 * start page codes, one for the files put into a new home folder.
 */
#include "admin/TFormFxq.h"
#include "admin/TFormNavigator.h"
#include "admin/TFormSetupQX.h"
#include "platform/system/Gbk.h"
#include "shell/AdminRegistration.h"
#include "shell/StartUp.h"
#include "shell/TFormMain.h"

#include "AdminFixture.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>

namespace {

// The main window of a logged-in clerk with the administration windows registered.
class AdminWindows : public admintest::AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        shell::registerAdminWindows(nullptr);
        // The rights are stored with their quotes, so each quote is doubled inside the SQL
        // literal: '''XT'',''XT_QX''...' is saved as 'XT','XT_QX',... That is the same text the
        // session gets below.
        exec(
            "insert into BM_YG(BM,MC,DLMC,QY_FLAG,QX_CD) values('001','张三','ZS','T',"
            "'''XT'',''XT_QX'',''FZ'',''FZ_FXQ''')");
        loginAs("zs", "001");
        // loginAs sets only the login name and the code, so the rights have to be put into the
        // session by hand. Keep them equal to the employee's row above.
        module->session().MenuRights = "'XT','XT_QX','FZ','FZ_FXQ'";
        main = std::make_unique<shell::TFormMain>(*module);
        main->ShowNavigator();
    }
    void TearDown() override
    {
        // The main window was built on the module, so it goes before the base class takes its
        // fixture down. The window names are registered apart from the main window and have to be
        // withdrawn by name.
        main.reset();
        for (const char* name : {"TFormSetupQX", "TFormFxq", "TFormNavigator"})
            shell::MdiWindows::unregisterWindow(name);
        AdminTest::TearDown();
    }
    // Gives null both when the command opened nothing and when the window is of another type, so
    // callers assert on the result before using it.
    template <typename Window>
    Window* open(const char* command, const char* className)
    {
        main->runCommand(command);
        const QMdiSubWindow* sub = main->instanceOf(className);
        return sub ? dynamic_cast<Window*>(sub->widget()) : nullptr;
    }
    admin::TFormNavigator* navigator()
    {
        return main->startPage() ? dynamic_cast<admin::TFormNavigator*>(main->startPage()->widget())
                                 : nullptr;
    }

    std::unique_ptr<shell::TFormMain> main;
};

TEST_P(AdminWindows, TheRightsWindowSavesTheLiveMenuAndReloadsTheMenuOnClose)
{
    auto* window = open<admin::TFormSetupQX>("XT_QX", "TFormSetupQX");
    ASSERT_NE(window, nullptr);
    admin::RightsSetup& rules = window->rules();
    window->selectCode("001");
    // The position found here is used below as an index into nodes(), hence the assertion that it
    // is not negative. The item starts unticked because XS_XSD is not among the seeded rights.
    const int item = rules.menuTree().find("XS_XSD");
    ASSERT_GE(item, 0);
    EXPECT_FALSE(rules.menuTree().IsChecked(item));
    // A click on the box in the tree ticks the item and its menu.
    QTreeWidgetItem* row =
        window->menuTree()->findItems("销售出库单", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(row, nullptr);
    row->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(rules.menuTree().IsChecked(item));
    const int parent = rules.menuTree().nodes()[std::size_t(item)].parent;
    EXPECT_TRUE(rules.menuTree().IsChecked(parent));
    prompter().expectMessage("保存成功！", ui::Ok, "提示");
    window->tbSaveClick();
    const QString saved = text("select QX_CD from BM_YG where BM='001'");
    EXPECT_TRUE(saved.contains("'XS_XSD'")) << saved.toStdString();

    // Saving writes the database only; the session and the menu still hold the old rights here.
    // They change when the window closes, and they do so because 001 is the employee logged in.
    EXPECT_FALSE(main->menuItem("XS_XSD")->isEnabled());
    main->instanceOf("TFormSetupQX")->close();
    EXPECT_EQ(module->session().MenuRights, saved);
    EXPECT_TRUE(main->menuItem("XS_XSD")->isEnabled());
    EXPECT_EQ(main->instanceOf("TFormSetupQX"), nullptr);
}

// Unsaved ticks are not dropped without a question: leaving the employee, switching the mode
// and closing all ask, No (the default) keeps the window and its ticks as they are. What was
// only read, an old item that matches no menu item among it, asks nothing.
TEST_P(AdminWindows, TheRightsWindowAsksBeforeDroppingUnsavedTicks)
{
    // Appends ,'GONE' to the stored list. Going to 002 and back to 001 then loads that list with
    // no box scripted, and hasChanges must still be false.
    exec("update BM_YG set QX_CD=QX_CD||',''GONE''' where BM='001'");
    exec("insert into BM_YG(BM,MC,DLMC,QY_FLAG) values('002','李四','LS','T')");
    auto* window = open<admin::TFormSetupQX>("XT_QX", "TFormSetupQX");
    ASSERT_NE(window, nullptr);
    admin::RightsSetup& rules = window->rules();
    window->selectCode("002");
    window->selectCode("001");
    EXPECT_FALSE(rules.hasChanges());
    QTreeWidgetItem* row =
        window->menuTree()->findItems("销售出库单", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(row, nullptr);
    row->setCheckState(0, Qt::Checked);
    ASSERT_TRUE(rules.hasChanges());

    const QString drop = "数据还没有保存，您确信要放弃修改吗？";
    prompter().expectMessage(drop, ui::No, "提示");
    window->selectCode("002");
    QCoreApplication::processEvents();
    // The box has to offer No as its default button, so a stray Enter keeps the ticks.
    EXPECT_EQ(prompter().shown().back().defaultButton, ui::No);
    EXPECT_EQ(rules.selected(), "001");
    // A click on another row, answered No: the row shown and the ticks stay with 001. The view
    // moves the current row first and the selection after it, as a mouse press does.
    auto* people = window->findChild<QTreeWidget*>("tv");
    ASSERT_NE(people, nullptr);
    const QModelIndex other = people->model()->index(1, 0);
    ASSERT_TRUE(other.data().toString().startsWith("002"));
    prompter().expectMessage(drop, ui::No, "提示");
    // NoUpdate moves the current row and leaves the selection alone; the next call moves the
    // selection. Both have to come back to 001 after the answer No, which is why currentItem and
    // selectedItems are checked separately.
    people->selectionModel()->setCurrentIndex(other, QItemSelectionModel::NoUpdate);
    people->selectionModel()->select(other, QItemSelectionModel::ClearAndSelect);
    QCoreApplication::processEvents();
    EXPECT_EQ(rules.selected(), "001");
    ASSERT_NE(people->currentItem(), nullptr);
    EXPECT_TRUE(people->currentItem()->text(0).startsWith("001"));
    ASSERT_EQ(people->selectedItems().size(), 1);
    EXPECT_TRUE(people->selectedItems().front()->text(0).startsWith("001"));
    prompter().expectMessage(drop, ui::No, "提示");
    // The first radio button stands for employees and the second for groups. After No the mode and
    // the buttons must agree again, so both are checked.
    window->findChildren<QRadioButton*>().at(1)->setChecked(true);
    EXPECT_EQ(rules.mode(), admin::RightsSetup::Mode::Employees);
    EXPECT_TRUE(window->findChildren<QRadioButton*>().at(0)->isChecked());
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::No, "提示");
    main->instanceOf("TFormSetupQX")->close();
    ASSERT_NE(main->instanceOf("TFormSetupQX"), nullptr);
    EXPECT_TRUE(rules.menuTree().IsChecked(rules.menuTree().find("XS_XSD")));

    prompter().expectMessage(drop, ui::Yes, "提示");
    window->selectCode("002");
    EXPECT_EQ(rules.selected(), "002");
    EXPECT_FALSE(rules.hasChanges());
    main->instanceOf("TFormSetupQX")->close();
    EXPECT_EQ(main->instanceOf("TFormSetupQX"), nullptr);
    // Yes dropped the ticks without saving: the row of 001 never received XS_XSD.
    EXPECT_FALSE(text("select QX_CD from BM_YG where BM='001'").contains("XS_XSD"));
}

// The rights-group register lists the groups again: an employee keeps the ticks not yet
// saved; a group's unsaved ticks would go with the list, so leaving for the register asks.
TEST_P(AdminWindows, TheGroupRegisterKeepsOrAsksForUnsavedTicks)
{
    exec("insert into BM_QXZ(BM,MC,QY_FLAG) values('G1','收银组','T')");
    auto* window = open<admin::TFormSetupQX>("XT_QX", "TFormSetupQX");
    ASSERT_NE(window, nullptr);
    admin::RightsSetup& rules = window->rules();
    window->selectCode("001");
    QTreeWidgetItem* row =
        window->menuTree()->findItems("销售出库单", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(row, nullptr);
    row->setCheckState(0, Qt::Checked);
    // The register is scripted as a dialog, and an empty remaining() afterwards proves that it was
    // opened. No question is scripted, because an employee's ticks survive the new listing.
    ui->dialogs().expect("TFormZL_QXZ");
    window->tbQXZClick();
    EXPECT_TRUE(ui->dialogs().remaining().isEmpty());
    EXPECT_EQ(rules.selected(), "001");
    EXPECT_TRUE(rules.hasChanges());
    EXPECT_TRUE(rules.menuTree().IsChecked(rules.menuTree().find("XS_XSD")));

    prompter().expectMessage("数据还没有保存，您确信要放弃修改吗？", ui::Yes, "提示");
    window->findChildren<QRadioButton*>().at(1)->setChecked(true);
    ASSERT_EQ(rules.mode(), admin::RightsSetup::Mode::Groups);
    window->selectCode("G1");
    // Ticks through the rules and not through the tree widget; hasChanges has to notice this way
    // too.
    rules.menuTree().click(rules.menuTree().find("XS_XSD"));
    ASSERT_TRUE(rules.hasChanges());
    prompter().expectMessage("数据还没有保存，您确信要放弃修改吗？", ui::No, "提示");
    window->tbQXZClick();  // No: the register stays shut
    EXPECT_EQ(rules.selected(), "G1");
    EXPECT_TRUE(rules.hasChanges());
}

// An employee's group that is out of use or gone is not shown as the first group listed, and
// choosing that group then gives its lists to the employee.
TEST_P(AdminWindows, AGroupNotListedShowsAsNoneAndTheFirstGroupCanBeChosen)
{
    // G1 is the one group in use. Its list is stored as 'FZ_FXQ' with the quotes, the form
    // currentLists() gives back below.
    exec("insert into BM_QXZ(BM,MC,QY_FLAG,QX_CD) values('G1','收银组','T','''FZ_FXQ''')");
    exec("insert into BM_QXZ(BM,MC,QY_FLAG) values('G2','旧组','F')");
    // G2 has a row but is out of use, G9 has no row at all; both must end in the same empty box.
    for (const char* group : {"G2", "G9"}) {
        SCOPED_TRACE(group);
        exec(QString("update BM_YG set QXZ='%1' where BM='001'").arg(group));
        auto* window = open<admin::TFormSetupQX>("XT_QX", "TFormSetupQX");
        ASSERT_NE(window, nullptr);
        window->selectCode("001");
        auto* box = window->findChild<QComboBox*>("DBLookupComboboxEh_QXZ");
        ASSERT_NE(box, nullptr);
        // An index of -1 is what makes the next step work. A combo box signals a change only when
        // its index really changes, so if G1 were already shown at index 0, choosing it would do
        // nothing.
        EXPECT_EQ(box->currentIndex(), -1);
        box->setCurrentIndex(box->findData("G1"));
        EXPECT_EQ(window->rules().employeeGroup(), "G1");
        EXPECT_EQ(window->rules().currentLists().menu, "'FZ_FXQ'");
        // The chosen group is not saved, so closing asks. Yes drops it and the next pass starts
        // with no window open.
        prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::Yes, "提示");
        main->instanceOf("TFormSetupQX")->close();
        ASSERT_EQ(main->instanceOf("TFormSetupQX"), nullptr);
    }
}

TEST_P(AdminWindows, TheStartPageRunsMenuCommandsUnderTheMenuRights)
{
    QFile page(fixture->home() + "/Navigator/index.htm");
    ASSERT_TRUE(QDir().mkpath(fixture->home() + "/Navigator"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body><a href=\"ShowForm1102\">采购入库单</a></body></html>");
    page.close();
    // SetUp has already shown the start page, before this file existed; the second call loads the
    // page just written.
    main->ShowNavigator();
    admin::TFormNavigator* start = navigator();
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->browser()->toPlainText().contains("采购入库单"));
    const QUrl shown = start->browser()->source();

    // Without the right: told so, nothing opens.
    prompter().expectMessageContaining("您没有[采购入库单]的权限", ui::Ok, "提示：");
    EXPECT_TRUE(start->WebBrowser1BeforeNavigate2(QUrl("ShowForm1102")));
    // The item's right is added together with those of the menus above it. The session text alone
    // changes nothing in the menu, so ApplyMenuRights has to follow.
    module->session().MenuRights += ",'YW','YW_CG','CG_RKD'";
    main->ApplyMenuRights();
    // With it: the purchase receipt is not built yet and says so.
    prompter().expectMessage("该功能尚未提供", ui::Ok);
    EXPECT_TRUE(start->WebBrowser1BeforeNavigate2(QUrl("ShowForm1102")));
    // Unknown codes and codes that are not numbers do nothing.
    EXPECT_TRUE(start->WebBrowser1BeforeNavigate2(QUrl("ShowForm0000")));
    EXPECT_TRUE(start->WebBrowser1BeforeNavigate2(QUrl("ShowFormabcd")));
    // Whether a command ran, was refused or was unknown, the call returned true and the browser
    // stayed on its page.
    EXPECT_EQ(start->browser()->source(), shown);
}

TEST(StartPageCodes, TheLastFourCharactersAreTheCode)
{
    EXPECT_EQ(admin::StartPageCode("ShowForm1102"), 1102);
    EXPECT_EQ(admin::StartPageCode("about:blankShowForm8301"), 8301);
    // The last four characters are "rmx1", which is no number, and the result is 0. The file name
    // below also ends in no number but gives nullopt, so callers can tell a command with a bad
    // code from an ordinary link.
    EXPECT_EQ(admin::StartPageCode("ShowFormx1"), 0);
    EXPECT_EQ(admin::StartPageCode("index2.htm"), std::nullopt);
}

TEST_P(AdminWindows, TheConsoleRunsOnEnterAndSavesItsScript)
{
    auto* console = open<admin::TFormFxq>("FZ_FXQ", "TFormFxq");
    ASSERT_NE(console, nullptr);
    console->statement()->setPlainText("1+2");
    QTest::keyClick(console->statement(), Qt::Key_Return);
    // Enter runs the statement and must not add a line break to it; the result goes to the log
    // only.
    EXPECT_EQ(console->statement()->toPlainText(), "1+2");
    EXPECT_EQ(console->outputLog()->toPlainText(), "1+2=3");

    const QString file = fixture->home() + "/script.txt";
    // One file name is scripted for two saves, so a second question would find no answer waiting.
    prompter().expectSaveFile(file);
    console->tbSaveClick();
    console->tbSaveClick();  // the remembered file, no question
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "1+2");
}

// Scripts written on Chinese Windows are GBK; UTF-8 ones, with or without the mark, stay so.
TEST_P(AdminWindows, TheConsoleOpensGbkAndUtf8Scripts)
{
    auto* console = open<admin::TFormFxq>("FZ_FXQ", "TFormFxq");
    ASSERT_NE(console, nullptr);
    const QString text = "select * from BM_SP where MC='三国演义'";
    // The same text in three encodings: GBK, plain UTF-8, and UTF-8 behind the three bytes of its
    // byte order mark. The mark must not show up in the editor.
    const QByteArray forms[] = {sys::toGbk(text), text.toUtf8(), "\xEF\xBB\xBF" + text.toUtf8()};
    for (const QByteArray& bytes : forms) {
        const QString file = fixture->home() + "/old.txt";
        QFile script(file);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(bytes);
        script.close();
        prompter().expectOpenFile(file);
        console->tbOpenClick();
        EXPECT_EQ(console->statement()->toPlainText(), text);
    }
}

ADMIN_ON_BOTH_ENGINES(AdminWindows);

}  // namespace

namespace {

TEST(ShippedStartPage, ANewHomeFolderGetsItAndKeepsItsOwnEdits)
{
    QTemporaryDir home;
    shell::installShippedData(home.path(), STOREKEEP_BINARY_DIR "/data");
    QFile page(home.filePath("Navigator/index.htm"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(html.contains("ShowForm1102"));
    // A QFile that is still open cannot be opened again, so it is closed before each change of
    // mode.
    page.close();
    ASSERT_TRUE(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
    page.write("own");
    page.close();
    // The second run stands for a later start of the program: the file is there already and must
    // keep its changed content.
    shell::installShippedData(home.path(), STOREKEEP_BINARY_DIR "/data");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll(), "own");
}

}  // namespace
