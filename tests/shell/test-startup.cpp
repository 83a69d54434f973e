#include "datamodule/TFormDM.h"
#include "platform/ini/IniFile.h"
#include "platform/system/InstanceLock.h"
#include "shell/StartUp.h"
#include "support/AccountSetFixture.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

QStringList argumentsFor(const QString& home)
{
    return {QStringLiteral("Storekeep"), QStringLiteral("--home"), home};
}

TEST(StartUp, ProgramNameFollowsSoftTypeAndOtherValuesEnd)
{
    QTemporaryDir home;
    ini::IniFile ini(QDir(home.path()).filePath("Default.ini"));
    EXPECT_EQ(shell::readProgramIdentity(ini)->softType, 2);  // absent: 2
    EXPECT_TRUE(shell::readProgramIdentity(ini)->programName.startsWith(QStringLiteral("澜汇")));
    ini.WriteInteger("Public", "SoftType", 1);
    ini.WriteString("Public", "SoftName1", "书店");
    EXPECT_EQ(shell::readProgramIdentity(ini)->programName, QStringLiteral("岚澄书店"));
    for (int other : {0, 3, -1}) {
        ini.WriteInteger("Public", "SoftType", other);
        EXPECT_FALSE(shell::readProgramIdentity(ini).has_value()) << other;
    }

    test::ScriptedUi ui;  // ends silently: no box at all
    EXPECT_EQ(shell::startProgram(argumentsFor(home.path()), shell::BackOfficeRole), nullptr);
}

TEST(StartUp, ASecondCopyInTheSameHomeFolderIsRefused)
{
    QTemporaryDir home;
    test::ScriptedUi ui;
    auto first = shell::startProgram(argumentsFor(home.path()), shell::BackOfficeRole);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(QFileInfo::exists(QDir(home.path()).filePath("data/zt.db")));

    ui.prompter().expectMessage(QStringLiteral("程序已经运行!"), ui::Ok, QStringLiteral("提示"));
    EXPECT_EQ(shell::startProgram(argumentsFor(home.path()), shell::BackOfficeRole), nullptr);
    ui.verify();

    // The counter program takes a lock of its own role.
    EXPECT_NE(shell::startProgram(argumentsFor(home.path()), shell::CounterRole), nullptr);
    first.reset();
    EXPECT_NE(shell::startProgram(argumentsFor(home.path()), shell::BackOfficeRole), nullptr);
}

TEST(StartUp, AnOpenHomeFolderIsMadeUserOnly)
{
    QTemporaryDir home;
    QFile::setPermissions(home.path(), QFile::permissions(home.path()) | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    test::ScriptedUi ui;
    auto program = shell::startProgram(argumentsFor(home.path()), shell::BackOfficeRole);
    ASSERT_NE(program, nullptr);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(home.path()) & others, 0);
    EXPECT_EQ(QFile::permissions(QDir(home.path()).filePath("data")) & others, 0);
}

TEST(StartUp, DemoAccountSetIsMadeOnceThroughTheCreationCode)
{
    QTemporaryDir home;
    test::ScriptedUi ui;
    auto program = shell::startProgram(argumentsFor(home.path()), shell::BackOfficeRole);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(shell::createDemoAccountSetIfEmpty(home.path()));
    EXPECT_FALSE(shell::createDemoAccountSetIfEmpty(home.path()));

    db::Database demo("demo_check");
    demo.open(db::ConnectionSettings::sqliteFile(QDir(home.path()).filePath("data/demo.db")));
    EXPECT_GT(demo.scalar("select count(*) from GG_TB_ZB").toInt(), 100);
}

TEST(StartUp, ReturnDeadlineQueryUsesTheGivenDay)
{
    testsupport::AccountSetFixture fixture;
    fixture.accountSet().exec(
        "insert into KC_KCDTB(CKBM,SPBM,KCSL,THTS,THQZ) values('01','0001',5,30,'2026-12-25 00:00:00')");
    dm::TFormDM module(fixture.home());
    module.MainConnection.open(fixture.accountSet().settings());
    module.session().ReturnAlertDays = 5;
    EXPECT_TRUE(shell::returnDeadlineNear(module, QDate(2026, 12, 21)));
    EXPECT_FALSE(shell::returnDeadlineNear(module, QDate(2026, 12, 26)));  // already past
    EXPECT_FALSE(shell::returnDeadlineNear(module, QDate(2026, 12, 10)));  // more than 5 days ahead
}

}  // namespace
