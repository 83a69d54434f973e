// The account-set switch: the list, the connection, the login by login name and the result the
// main window reads.
#include "accountsets/AccountSetLogin.h"
#include "accountsets/ChangeZTRules.h"
#include "accountsets/TFormChangeZT.h"
#include "datamodule/TFormDM.h"
#include "platform/prompts/ScriptedPrompter.h"
#include "platform/security/PasswordHash.h"
#include "support/AccountSetFixture.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using accountsets::ChangeZTRules;
using Outcome = accountsets::ChangeZTRules::Outcome;

namespace {

// Each test runs once per available engine and gets its own fixture, module and prompter, because
// gtest builds a new object of this class per test. Tests create their rules or window on the
// shared module and script the expected messages before the call that shows them.
class ChangeZT : public ::testing::TestWithParam<db::DatabaseKind> {
protected:
    void SetUp() override
    {
        // The account set is the second entry by creation date; its name has letters.
        fixture =
            std::make_unique<testsupport::AccountSetFixture>(GetParam(), QStringLiteral("Shop-A"));
        // The date, not XH, matters here: 2025-01-01 puts this row ahead of Shop-A. Shop-A is
        // therefore at index 1, and its station code starts with 2.
        accountsets::AccountSetRow earlier;
        earlier.XH = 2;
        earlier.MC = QStringLiteral("旧帐套");
        earlier.RQ = QDate(2025, 1, 1);
        // Nothing creates this file. RefusalsKeepTheDialogOpen relies on that to make the
        // connection to this entry fail, whichever engine the test runs on.
        earlier.DBName1 = QStringLiteral("missing.db");
        fixture->addDirectoryRow(earlier);
        db::Database& set = fixture->accountSet();
        set.exec(QStringLiteral("update GG_XTBL set AdminPassword=?"),
                 {security::hashPassword(QStringLiteral("secret"))});
        // BM and DLMC differ on purpose, so a test can tell a login by name from one by code. The
        // other columns come back in the session: MC as OperatorName, QX_CD as MenuRights and MRCK
        // as DefaultWarehouse.
        set.exec(QStringLiteral("insert into BM_YG(BM,MC,DLMC,MM,QY_FLAG,QX_CD,MRCK) "
                                "values('007','王店员','clerk',?,'T','XT_Backup','01')"),
                 {security::hashPassword(QStringLiteral("pw"))});
        set.close();
        // The module comes after the rows, so whatever it reads from the home directory already
        // includes the older entry.
        module = std::make_unique<dm::TFormDM>(fixture->home());
        previous = ui::Prompter::install(&prompter);
    }
    void TearDown() override
    {
        // The module goes first, while the fixture's files still exist and the scripted prompter
        // can still answer. The prompter is a member of this object, so the previous one must be
        // back in place before it is destroyed.
        module.reset();
        ui::Prompter::install(previous);
        // An expected message that was never shown stays in the list and fails the test, so each
        // script has to be used up completely.
        EXPECT_TRUE(prompter.remaining().isEmpty())
            << prompter.remaining().join(u'\n').toStdString();
    }

    QString kindDigit() const { return GetParam() == db::DatabaseKind::SQLite ? "0" : "1"; }

    std::unique_ptr<testsupport::AccountSetFixture> fixture;
    std::unique_ptr<dm::TFormDM> module;
    ui::ScriptedPrompter prompter;
    ui::Prompter* previous = nullptr;
};

TEST_P(ChangeZT, TheStationCodeIsThePositionThenTheEngineDigit)
{
    ChangeZTRules rules(*module, nullptr);
    // ShowZT returns a zero-based index, while the station code counts from one: index 1 here
    // becomes the 2 below.
    EXPECT_EQ(rules.ShowZT(), 1) << "the default row is selected";
    EXPECT_EQ(rules.accountSetNames(),
              QStringList({QStringLiteral("旧帐套"), QStringLiteral("Shop-A")}));
    EXPECT_EQ(rules.result(), ChangeZTRules::NothingTried);
    // There is no ConnectDB call before this, so Login has to make the connection itself.
    ASSERT_EQ(rules.Login(QStringLiteral("clerk"), QStringLiteral("pw")), Outcome::Switched);
    const dm::Session& s = module->session();
    // Gives "20" on SQLite and "21" on PostgreSQL.
    EXPECT_EQ(s.StationCode, QStringLiteral("2") + kindDigit());
    EXPECT_EQ(s.AccountSetName, QStringLiteral("Shop-A"));
    EXPECT_EQ(s.OperatorCode, QStringLiteral("007"));
    EXPECT_EQ(s.OperatorName, QStringLiteral("王店员"));
    EXPECT_EQ(s.MenuRights, QStringLiteral("XT_Backup"));
    EXPECT_EQ(s.DefaultWarehouse, QStringLiteral("01"));
    EXPECT_EQ(s.LoginPassword, QStringLiteral("pw"));
    EXPECT_EQ(rules.result(), ChangeZTRules::Switched);
    EXPECT_TRUE(module->MainConnection.isOpen());
}

TEST_P(ChangeZT, ANameInAnotherLetterCaseIsFound)
{
    ChangeZTRules rules(*module, nullptr);
    rules.ShowZT();
    // The stored name is Shop-A. The choice, and ADMIN below, must match without regard to case,
    // and the station code must come out as it does for the exact spelling.
    rules.choose(QStringLiteral("shop-a"));
    ASSERT_TRUE(rules.ConnectDB());
    ASSERT_EQ(rules.Login(QStringLiteral("ADMIN"), QStringLiteral("secret")), Outcome::Switched);
    // The administrator has no row in BM_YG here. The password is checked against GG_XTBL, and the
    // session gets the fixed code 000.
    EXPECT_EQ(module->session().OperatorCode, QStringLiteral("000"));
    EXPECT_EQ(module->session().StationCode, QStringLiteral("2") + kindDigit());
}

TEST_P(ChangeZT, TheFourthWrongPasswordEndsTheProgramAcrossNames)
{
    ChangeZTRules rules(*module, nullptr);
    rules.ShowZT();
    // Three messages are scripted for four attempts, because the last one ends the program without
    // asking for another password.
    for (int i = 0; i < 3; ++i)
        prompter.expectMessage(QStringLiteral("[登录密码]不正确,请重新填写!"), ui::Ok,
                               QStringLiteral("提示"));
    EXPECT_EQ(rules.Login(QStringLiteral("clerk"), QStringLiteral("x")), Outcome::Refused);
    // Changing the name does not restart the count: clerk, admin and clerk make three, and the
    // next wrong password is the fourth.
    EXPECT_EQ(rules.Login(QStringLiteral("admin"), QStringLiteral("x")), Outcome::Refused);
    EXPECT_EQ(rules.Login(QStringLiteral("clerk"), QStringLiteral("y")), Outcome::Refused);
    EXPECT_EQ(rules.Login(QStringLiteral("clerk"), QStringLiteral("z")), Outcome::ProgramEnd);
    EXPECT_EQ(rules.result(), ChangeZTRules::LoginTried);
}

TEST_P(ChangeZT, RefusalsKeepTheDialogOpen)
{
    ChangeZTRules rules(*module, nullptr);
    rules.ShowZT();
    prompter.expectMessage(QStringLiteral("[登录名称]还没有填写呢!"), ui::Ok,
                           QStringLiteral("提示"));
    // A name of blanks counts as not filled in.
    EXPECT_EQ(rules.Login(QStringLiteral(" "), QStringLiteral("pw")), Outcome::Refused);
    // The switch knows employees by login name only.
    prompter.expectMessage(QStringLiteral("[登录名称]不存在,请重新填写!"));
    // The code and the password both belong to the clerk, so the refusal can only come from the
    // lookup by DLMC.
    EXPECT_EQ(rules.Login(QStringLiteral("007"), QStringLiteral("pw")), Outcome::Refused);
    // The first entry has no database file.
    rules.choose(QStringLiteral("旧帐套"));
    prompter.expectMessageContaining(QStringLiteral("当前所选帐套配置的数据库文件["));
    EXPECT_EQ(rules.Login(QStringLiteral("clerk"), QStringLiteral("pw")), Outcome::Refused);
    // The attempt with 007 had to reach Shop-A to find the name missing. After the failed change
    // to the other entry, that earlier connection must not remain in use.
    EXPECT_FALSE(rules.connected());
    EXPECT_EQ(rules.result(), ChangeZTRules::LoginTried);
    // An empty name, an unknown name and a failed connection are not password errors, so none of
    // them moves the user closer to the program end.
    EXPECT_EQ(rules.wrongPasswords(), 0);
}

TEST_P(ChangeZT, AnAccountSetDeletedMeanwhileIsTold)
{
    // The list was read; then another program's account-set manager deleted the entry, or its
    // database went.
    struct Case {
        const char* name;
        const char* otherProgram;  // on the directory
        // Null when the text depends on the engine; the loop then expects a fragment chosen by
        // GetParam().
        const char* message;       // the start of it
    };
    // The second statement changes both DBName1 and DBName2, so one case serves both engines: a
    // file that is missing on SQLite, a database that is missing on PostgreSQL.
    const Case cases[] = {
        {"entry deleted", "delete from GG_ZT where MC='Shop-A'",
         "帐套[Shop-A]已不存在，可能已被其他用户删除，请重新选择帐套！"},
        {"database gone",
         "update GG_ZT set DBName1='gone.db', DBName2='storekeep_gone_set' where MC='Shop-A'",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case deletes the entry, so each case starts from a new fixture. The module is
        // released before the home it works on is replaced. The new fixture lacks the employee and
        // password from SetUp, which does not matter because Login is refused before it checks
        // them.
        module.reset();
        fixture =
            std::make_unique<testsupport::AccountSetFixture>(GetParam(), QStringLiteral("Shop-A"));
        module = std::make_unique<dm::TFormDM>(fixture->home());
        ChangeZTRules rules(*module, nullptr);
        // The list must be read before the other program changes the directory; otherwise the
        // rules would never hold an outdated entry.
        rules.ShowZT();
        rules.choose(QStringLiteral("Shop-A"));
        db::Database other(QStringLiteral("other_manager"));
        // The directory is an SQLite file even when the account set is on PostgreSQL.
        other.open(db::ConnectionSettings::sqliteFile(fixture->directoryFile()));
        other.exec(QString::fromUtf8(c.otherProgram));
        other.close();
        if (c.message)
            prompter.expectMessage(QString::fromUtf8(c.message));
        else
            prompter.expectMessageContaining(GetParam() == db::DatabaseKind::SQLite
                                                 ? QStringLiteral("]不存在！")
                                                 : QStringLiteral("数据库连接失败！原因："));
        EXPECT_EQ(rules.Login(QStringLiteral("admin"), QStringLiteral("secret")), Outcome::Refused);
        EXPECT_FALSE(rules.connected());
        EXPECT_EQ(rules.result(), ChangeZTRules::LoginTried);
        // No engine text reaches the administrator.
        ASSERT_FALSE(prompter.shown().empty());
        const QString shown = prompter.shown().back().text;
        for (const char* raw : {"FATAL", "database \"", "does not exist", "QPSQL"})
            EXPECT_FALSE(shown.contains(QLatin1String(raw))) << shown.toStdString();
    }
}

TEST_P(ChangeZT, TheWindowEndsWithTheResultCode)
{
    {
        accountsets::TFormChangeZT window(*module, nullptr);
        EXPECT_EQ(window.findChild<QComboBox*>()->currentText(), QStringLiteral("Shop-A"));
        // Closing the window without a login attempt must still give a ChangeZTRules code, since
        // the caller reads result() to learn what happened.
        window.reject();
        EXPECT_EQ(window.result(), ChangeZTRules::NothingTried);
    }
    {
        accountsets::TFormChangeZT window(*module, nullptr);
        window.findChild<QLineEdit*>(QStringLiteral("Edit_DLMC"))->setText(QStringLiteral("clerk"));
        window.findChild<QLineEdit*>(QStringLiteral("Edit_MM"))->setText(QStringLiteral("bad"));
        prompter.expectMessage(QStringLiteral("[登录密码]不正确,请重新填写!"));
        window.findChild<QPushButton*>(QStringLiteral("btLogin"))->click();
        // The wrong password leaves the window open, so it takes btExit to close it; the code then
        // tells that a login was tried.
        window.findChild<QPushButton*>(QStringLiteral("btExit"))->click();
        EXPECT_EQ(window.result(), ChangeZTRules::LoginTried);
    }
    {
        accountsets::TFormChangeZT window(*module, nullptr);
        // The password is entered before the name, the reverse of the block above, so the order of
        // filling in must not matter.
        window.findChild<QLineEdit*>(QStringLiteral("Edit_MM"))->setText(QStringLiteral("pw"));
        window.findChild<QLineEdit*>(QStringLiteral("Edit_DLMC"))->setText(QStringLiteral("clerk"));
        window.findChild<QPushButton*>(QStringLiteral("btLogin"))->click();
        // No btExit click is needed: a successful login sets the result by itself.
        EXPECT_EQ(window.result(), ChangeZTRules::Switched);
        EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("Label_Progress"))->text(),
                  QStringLiteral("100%"));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ChangeZT, ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) {
                             return std::string(testsupport::kindName(info.param));
                         });

TEST(ChangeZTProgress, IsTheWholePercentageOfTheTimeout)
{
    // 7 * 100 / 15 is 46.67, and the fraction is dropped rather than rounded up to 47.
    EXPECT_EQ(accountsets::ConnectProgressText(7, 15), QStringLiteral("46%"));
    EXPECT_EQ(accountsets::ConnectProgressText(15, 15), QStringLiteral("100%"));
}

}  // namespace
