/*
 * Breaks the database under a running program and checks that the failure ends in a message while
 * the program stays usable. Faults are made in two ways: a column is renamed so that a real query
 * fails, or the server connection is cut while a dialog is open. Expected dialogs and messages are
 * scripted before the command runs, because they are answered during the call. The fault is then
 * undone and the same path is taken again to show that nothing stayed broken.
 */
#include "datamodule/TFormDM.h"
#include "shell/StartUp.h"
#include "shell/TFormMain.h"
#include "support/AccountSetFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>

#include <memory>

namespace {

// A logged-in administrator on a fresh account set of each engine, for the failures that the
// main window and the start-up must survive.
class ErrorGuard : public ::testing::TestWithParam<db::DatabaseKind> {
protected:
    ErrorGuard() : fixture(GetParam()), module(fixture.home())
    {
        // The starter is replaced by one that does nothing, so no test can launch an updater.
        module.setUpdateStarter([](const QString&) {});
        module.MainConnection.open(fixture.accountSet().settings());
        dm::Session& s = module.session();
        s.ProgramName = "澜汇图书管理系统";
        s.AccountSetName = "测试帐套";
        s.OperatorCode = "000";
        s.OperatorName = "管理员";
        s.OperatorLoginName = "admin";
        s.WorkDate = QDate(2024, 2, 27);
    }

    // Takes the column SR away from the member table, or gives it back, so that the birthday count
    // fails with a genuine engine error. The names go into the statement as text because
    // identifiers cannot be bound as parameters.
    void renameBirthdayColumn(const char* from, const char* to)
    {
        fixture.accountSet().exec(
            QStringLiteral("alter table BM_WLDW rename column %1 to %2").arg(from, to));
    }

    // Order matters: the module is built on the fixture's home directory, and as the later member
    // it is destroyed first, before the account set beneath it goes.
    testsupport::AccountSetFixture fixture;
    dm::TFormDM module;
};

TEST_P(ErrorGuard, AMainWindowThatFailsToBuildGoesBackToTheLogin)
{
    renameBirthdayColumn("SR", "SR_OLD");
    int logins = 0;
    const auto login = [&] {
        // The first login leaves the column missing, so the first build fails. The second one
        // restores it before returning, which lets the second build succeed and ends the loop
        // after two logins.
        if (++logins == 2)
            renameBirthdayColumn("SR_OLD", "SR");
        return true;
    };
    const auto build = [](dm::TFormDM& dm) -> std::unique_ptr<QWidget> {
        auto window = std::make_unique<shell::TFormMain>(dm);
        window->ShowNavigator();
        return window;
    };
    test::ScriptedUi ui;
    // The match stops at the colon, so whatever error text the engine adds after it does not
    // matter.
    ui.prompter().expectMessageContaining("打开主窗口失败！原因：统计会员生日：", ui::Ok);
    const std::unique_ptr<QWidget> window = shell::loginToMainWindow(module, login, build);
    ui.verify();
    EXPECT_EQ(logins, 2);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(dynamic_cast<shell::TFormMain*>(window.get())->startPage(), nullptr);

    // A login that ends otherwise builds nothing; one that cannot open says why.
    const auto leave = [] { return false; };
    EXPECT_EQ(shell::loginToMainWindow(module, leave, build), nullptr);
    ui.prompter().expectMessage("登录失败！原因：读取登录名称：no such table: GG_DL", ui::Ok);
    // The return type has to be written out: the body only throws, and the lambda would otherwise
    // be deduced to return void.
    const auto brokenLogin = []() -> bool {
        throw db::Error("读取登录名称", "no such table: GG_DL");
    };
    EXPECT_EQ(shell::loginToMainWindow(module, brokenLogin, build), nullptr);
}

TEST_P(ErrorGuard, AMenuCommandThatFailsIsToldAndTheProgramGoesOn)
{
    test::ScriptedUi ui;
    shell::TFormMain main(module);
    main.ShowNavigator();
    main.show();

    // The restore dialog closes and the status bar reads a column that is not there.
    renameBirthdayColumn("SR", "SR_OLD");
    ui.dialogs().expect("TFormZT_Restore", ui::Accepted);
    ui.prompter().expectMessageContaining("数据恢复失败！原因：统计会员生日：", ui::Ok);
    main.menuItem("XT_Restore")->trigger();
    ui.verify();
    EXPECT_TRUE(main.isVisible());

    // No message is scripted this time. The text in panel 4 shows that the refresh after the
    // dialog ran through, with a count of 0.
    renameBirthdayColumn("SR_OLD", "SR");
    ui.dialogs().expect("TFormZT_Restore", ui::Accepted);
    main.menuItem("XT_Restore")->trigger();
    ui.verify();
    EXPECT_EQ(main.statusPanel(4)->text(), QStringLiteral("今天共有[0]位过生日的会员"));
}

TEST_P(ErrorGuard, ALostConnectionAfterTheOptionsOrTheAccountSetDialogIsTold)
{
    if (GetParam() != db::DatabaseKind::PostgreSQL)
        GTEST_SKIP() << "only a server connection can be lost";
    test::ScriptedUi ui;
    shell::TFormMain main(module);
    main.ShowNavigator();
    main.show();

    const struct {
        const char* item;
        const char* window;
        const char* message;
    } cases[] = {
        {"XT_Option", "TFormZT_Option", "帐套选项失败！原因：读取销售单数："},
        {"XT_ZTQY", "TFormZT_QY", "帐套启用失败！原因：统计会员生日："},
        {"XT_Restore", "TFormZT_Restore", "数据恢复失败！原因："},
    };
    // The server stays unreachable: a connection opened again would be refused as well.
    const QString name = fixture.accountSet().settings().database;
    // Permission to connect is switched over a separate connection, since the account set's own
    // one is what gets cut.
    db::Database server(testsupport::nextConnectionName("server"));
    server.open(*testsupport::postgresServer());
    const auto allowConnections = [&](bool allow) {
        server.exec(QStringLiteral("alter database %1 allow_connections %2")
                        .arg(name, allow ? QStringLiteral("true") : QStringLiteral("false")));
    };
    for (const auto& c : cases) {
        // The previous case left this connection dead, so each case starts with a fresh one.
        module.MainConnection.open(fixture.accountSet().settings());
        // The cut happens while the dialog is open: the command has already started, and its next
        // read after Accepted is the one that fails. New connections are barred before the backend
        // is ended, otherwise a reconnect could slip in between.
        ui.dialogs().expect(c.window, [&](const QVariantMap&) {
            allowConnections(false);
            testsupport::terminateBackend(module.MainConnection, fixture.accountSet());
            return ui::DialogResult{ui::Accepted, {}};
        });
        ui.prompter().expectMessageContaining(c.message, ui::Ok);
        main.runCommand(c.item);
        // Must come before the next round, whose open would be refused.
        allowConnections(true);
        ui.verify();
        EXPECT_TRUE(main.isVisible()) << c.item;
    }

    // With the server back, the settings read after the options dialog opens the connection
    // again: nothing to tell, and the program works on.
    module.MainConnection.open(fixture.accountSet().settings());
    // Here the backend is ended but new connections stay allowed, which is the one difference from
    // the cases above.
    ui.dialogs().expect("TFormZT_Option", [&](const QVariantMap&) {
        testsupport::terminateBackend(module.MainConnection, fixture.accountSet());
        return ui::DialogResult{ui::Accepted, {}};
    });
    main.runCommand("XT_Option");
    ui.verify();
    EXPECT_EQ(module.MainConnection.scalar(QStringLiteral("select 1")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ErrorGuard, ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

}  // namespace
