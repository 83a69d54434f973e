/*
 * Closes the main window for real and looks at what this leaves in the home folder: a runnable
 * update program, the download settings and, after the upgrade command, the mark of a started
 * process. Each test builds its own account set and a data module on that set's home folder, and
 * ends its scripted dialogue with ui.verify(). Where a main window is needed it lives in an inner
 * block, so it is destroyed before the files are checked. The last test calls the module directly,
 * without a window.
 */
#include "datamodule/TFormDM.h"
#include "platform/ini/IniFile.h"
#include "shell/TFormMain.h"
#include "support/AccountSetFixture.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

namespace {

// Closing Storekeep writes out the update program it carries, ready to run, and keeps the
// download address the supplier set.
TEST(AutoUpdateExit, ClosingWritesARunnableUpdateProgramAndKeepsTheAddress)
{
    testsupport::AccountSetFixture fixture;
    const QString address = QStringLiteral("http://updates.example.invalid/storekeep.tar.gz");
    {
        // Only Update2 is filled here. The checks at the end expect its URL and Path under Update1
        // as well, with the Update2 address still in place.
        ini::IniFile ini(fixture.home() + QStringLiteral("/Default.ini"));
        ini.WriteString(QStringLiteral("Update2"), QStringLiteral("URL"), address);
        ini.WriteString(QStringLiteral("Update2"), QStringLiteral("Path"), QStringLiteral("p"));
    }
    dm::TFormDM module(fixture.home());
    module.MainConnection.open(fixture.accountSet().settings());
    module.session().SalesSlipCount = 101;
    module.session().MenuRights = QString();  // closes without the backup question
    test::ScriptedUi ui;
    {
        shell::TFormMain window(module);
        // The stub reports success without opening a document.
        window.hooks().openDocument = [](const QString&) { return true; };
        window.show();
        ASSERT_TRUE(window.close());
    }
    ui.verify();

    const QString program = fixture.home() + QStringLiteral("/AutoUpdate");
    ASSERT_TRUE(QFileInfo::exists(program));
    EXPECT_TRUE(QFile::permissions(program) & QFile::ExeOwner);
    // Running the file proves that it is a whole program and not just a file of the right name.
    // The wait also returns false if it cannot be started.
    QProcess process;
    process.start(program, {QStringLiteral("--version")});
    ASSERT_TRUE(process.waitForFinished(20000)) << process.errorString().toStdString();
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().startsWith("autoupdate "));

    // Read afresh after the window has closed, so the values are those left on disk.
    const ini::IniFile ini(fixture.home() + QStringLiteral("/Default.ini"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Update1"), QStringLiteral("URL"), {}), address);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Update2"), QStringLiteral("URL"), {}), address);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Update1"), QStringLiteral("Path"), {}), "p");
}

// The upgrade command really runs the update program at exit: a stand-in program in the home
// folder leaves a mark in its working folder.
TEST(AutoUpdateExit, TheUpgradeCommandRunsTheUpdateProgramAtExit)
{
    testsupport::AccountSetFixture fixture;
    const QString program = fixture.home() + QStringLiteral("/AutoUpdate");
    const QString mark = fixture.home() + QStringLiteral("/upgrade-mark");
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho started > upgrade-mark\n");
    }
    // QFile creates files without the execute bit, so it is set by hand.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    dm::TFormDM module(fixture.home());
    module.MainConnection.open(fixture.accountSet().settings());
    module.session().MenuRights = QStringLiteral("'XT_UpdateSoft'");  // no backup question
    test::ScriptedUi ui;
    ui.prompter().expectMessageContaining(QStringLiteral("您确信要升级吗"), ui::Yes);
    {
        shell::TFormMain window(module);
        window.hooks().openDocument = [](const QString&) { return true; };
        window.show();
        window.runCommand(QStringLiteral("XT_UpdateSoft"));
        // Answering yes must also close the window.
        EXPECT_FALSE(window.isVisible());
    }
    ui.verify();
    // The program runs as a process of its own and may finish after the window is gone, so the
    // mark is looked for every 20 ms for up to 10 seconds.
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(mark) && clock.elapsed() < 10000)
        QThread::msleep(20);
    ASSERT_TRUE(QFileInfo::exists(mark));
    QFile written(mark);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "started\n");
}

// A missing update program is told, not passed over.
TEST(AutoUpdateExit, AnUpdateProgramThatCannotStartIsTold)
{
    testsupport::AccountSetFixture fixture;
    // Nothing puts an AutoUpdate program into this home folder, so the start has to fail and the
    // box has to give the reason.
    dm::TFormDM module(fixture.home());
    test::ScriptedUi ui;
    ui.prompter().expectMessageContaining(QStringLiteral("启动升级程序失败！原因："), ui::Ok);
    module.StartUpdateProgram();
    ui.verify();
}

}  // namespace
