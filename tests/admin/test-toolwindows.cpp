/*
 * Drives the real main window to check that the tool and admin windows can be opened, refused and
 * closed through it. The fixture opens an account set, puts an operator into the session and hands
 * over a registration callback, so that MDI windows land in the static table of shell::MdiWindows
 * and dialogs in the runner. Tests set the menu rights before they first call window(), then send
 * commands by name and ask instanceOf() what is open. The destructor takes the registered names
 * out again.
 */
#include "ToolFixture.h"
#include "admin/AdminWindows.h"
#include "admin/ToolWindows.h"
#include "platform/ui/QtDialogRunner.h"
#include "shell/MenuCommands.h"
#include "shell/TFormMain.h"
#include "support/MenuWindowExit.h"

#include <QMdiSubWindow>
#include <QTest>

namespace {

// The main window's menu opens the windows of this area by their class names, under the
// operator's menu rights.
class ToolWindowsMenu : public ::testing::Test {
protected:
    ToolWindowsMenu() : m_module(m_fixture.home())
    {
        m_module.MainConnection.open(m_fixture.accountSet().settings());
        dm::Session& s = m_module.session();
        s.OperatorCode = "007";
        s.OperatorName = "李明";
        s.OperatorLoginName = "liming";
        s.WorkDate = QDate(2026, 3, 15);
        admin::registerToolWindows(
            [this](const QString& className, masterdata::WindowFactory factory) {
                // The static table outlives the fixture, so each name is also noted for the
                // destructor to remove.
                shell::MdiWindows::registerWindow(className, std::move(factory));
                m_registered << className;
            },
            &m_runner);
    }
    ~ToolWindowsMenu() override
    {
        // Members are destroyed only after this body, so without the explicit reset the window
        // would still be alive while its factories are taken out.
        m_window.reset();
        for (const QString& name : m_registered)
            shell::MdiWindows::unregisterWindow(name);
    }
    shell::TFormMain& window()
    {
        // Built on first use, so that a test can set MenuRights beforehand. Later calls return the
        // same window.
        if (!m_window) {
            m_window = std::make_unique<shell::TFormMain>(m_module);
            m_window->show();
        }
        return *m_window;
    }

    // Declared before m_module because members are built in this order and the module takes its
    // home folder from the fixture.
    testsupport::AccountSetFixture m_fixture;
    dm::TFormDM m_module;
    ui::QtDialogRunner m_runner;
    QStringList m_registered;
    std::unique_ptr<shell::TFormMain> m_window;
    test::ScriptedUi m_ui;
};

TEST_F(ToolWindowsMenu, EveryMenuWindowOfTheAreaIsRegistered)
{
    for (const char* name :
         {"TFormPrintFormat_DJ", "TFormPrintFormat_BB", "TFormSystemLog", "TFormRjyl"})
        EXPECT_TRUE(shell::MdiWindows::isRegistered(name)) << name;
    for (const char* name :
         {"TFormPrintFormat_ALL", "TFormSetupXPFormat", "ReportDesigner", "TFormCheckError",
          "TFormUserManager", "TFormAbout", "TFormMsg", "TFormInputQuery", "TFormChart"})
        EXPECT_TRUE(m_runner.isRegistered(name)) << name;
}

// The system log is guarded by its menu right like the other windows.
TEST_F(ToolWindowsMenu, SystemLogNeedsItsMenuRight)
{
    m_module.session().MenuRights = "'XT_DJGS'";
    shell::TFormMain& main = window();
    // Without its right the command opens nothing; the one after it shows that permitted commands
    // still work.
    main.runCommand("FZ_SystemLog");
    EXPECT_EQ(main.instanceOf("TFormSystemLog"), nullptr);
    main.runCommand("XT_DJGS");
    ASSERT_NE(main.instanceOf("TFormPrintFormat_DJ"), nullptr);
    EXPECT_EQ(main.instanceOf("TFormPrintFormat_DJ")->widget()->windowTitle(),
              "单据打印格式设置 ( 全局打印格式 )");

    // The rights are quoted command names joined by commas. The window is already running, so it
    // is told to apply the longer list before the command is sent again.
    m_module.session().MenuRights += ",'FZ_SystemLog'";
    main.ApplyMenuRights();
    main.runCommand("FZ_SystemLog");
    EXPECT_NE(main.instanceOf("TFormSystemLog"), nullptr);
}

// The exit button, and Esc in the analyser, close the window with its frame and tab.
TEST_F(ToolWindowsMenu, TheExitButtonsCloseTheirMenuWindows)
{
    admin::registerAdminWindows(
        [this](const QString& className, admin::WindowFactory factory) {
            shell::MdiWindows::registerWindow(className, std::move(factory));
            m_registered << className;
        },
        &m_runner, {});
    shell::TFormMain& main = window();
    for (const char* className : {"TFormFxq", "TFormSetupQX", "TFormSystemLog", "TFormRjyl"})
        testsupport::expectExitCloses(main, QString::fromLatin1(className),
                                      QString::fromLatin1(className) == "TFormRjyl"
                                          ? QStringLiteral("退出(&E)")
                                          : QStringLiteral("退出[&E]"));

    QMdiSubWindow* analyser = main.openMdiWindow("TFormFxq");
    ASSERT_NE(analyser, nullptr);
    // The key goes to the widget inside the frame. The pointer is not used after this, since
    // closing may have deleted the window.
    QTest::keyClick(analyser->widget(), Qt::Key_Escape);
    EXPECT_EQ(main.instanceOf("TFormFxq"), nullptr);
}

}  // namespace
