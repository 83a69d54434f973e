#include "datamodule/TFormDM.h"
#include "platform/ini/IniFile.h"
#include "shell/TFormMain.h"
#include "support/AccountSetFixture.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// Closing Storekeep writes out the update program it carries, ready to run, and keeps the
// download address the supplier set.
TEST(AutoUpdateExit, ClosingWritesARunnableUpdateProgramAndKeepsTheAddress)
{
    testsupport::AccountSetFixture fixture;
    const QString address = QStringLiteral("http://updates.example.invalid/storekeep.tar.gz");
    {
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
        window.hooks().openDocument = [](const QString&) { return true; };
        window.show();
        ASSERT_TRUE(window.close());
    }
    ui.verify();

    const QString program = fixture.home() + QStringLiteral("/AutoUpdate");
    ASSERT_TRUE(QFileInfo::exists(program));
    EXPECT_TRUE(QFile::permissions(program) & QFile::ExeOwner);
    QProcess process;
    process.start(program, {QStringLiteral("--version")});
    ASSERT_TRUE(process.waitForFinished(20000)) << process.errorString().toStdString();
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().startsWith("autoupdate "));

    const ini::IniFile ini(fixture.home() + QStringLiteral("/Default.ini"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Update1"), QStringLiteral("URL"), {}), address);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Update2"), QStringLiteral("URL"), {}), address);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Update1"), QStringLiteral("Path"), {}), "p");
}

}  // namespace
