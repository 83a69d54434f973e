/*
 * Takes LoginRules through the whole login against real account sets: choosing one from the
 * directory list, connecting, checking name and password, then filling the session. ShowZT has to
 * run first because choose() and ConnectDB() work on the list it reads. Most outcomes show in
 * three places, namely the returned Outcome, the scripted message and the session, and a refused
 * login must leave the operator code empty. The parameterised suite repeats on the available
 * engines, while the LoginConnection tests build their own fixtures for missing, deleted or
 * unreachable databases.
 */
#include "datamodule/TFormDM.h"
#include "platform/ini/IniFile.h"
#include "platform/security/PasswordHash.h"
#include "platform/security/SecretStore.h"
#include "shell/LoginRules.h"
#include "support/AccountSetFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using shell::LoginRules;
using Outcome = shell::LoginRules::Outcome;

namespace {

class Login : public ::testing::TestWithParam<db::DatabaseKind> {
protected:
    void SetUp() override
    {
        fixture = std::make_unique<testsupport::AccountSetFixture>(GetParam());
        // Employee 007 is enabled and has rights and a default warehouse. The rights are stored as
        // quoted codes, and the quotes are still there when the session is checked.
        fixture->accountSet().exec(
            "insert into BM_YG(BM,MC,DLMC,MM,QY_FLAG,QX_CD,QX_DJ,QX_CK,QX_QT,MRCK) "
            "values(?,?,?,?,?,?,?,?,?,?)",
            {"007", "李明", "liming", security::hashPassword("Pass1"), "T", "'XS_XSD'", "'XSD1'",
             "'01'", "'SEE_CB'", "01"});
        // Employee 008 exists for the refusal of a disabled account: the flag is F and the
        // password empty.
        fixture->accountSet().exec(
            "insert into BM_YG(BM,MC,DLMC,MM,QY_FLAG) values('008','王芳','wangfang','','F')");
        module = std::make_unique<dm::TFormDM>(fixture->home());
        module->setUpdateStarter([](const QString&) {});
        secrets =
            std::make_unique<security::SecretStore>(QDir(fixture->home()).filePath("secrets.json"));
        rules = std::make_unique<LoginRules>(*module, *secrets);
        // ShowZT returns the index of the chosen account set, and -1 when there is none. Without a
        // chosen one the logins below could not connect.
        ASSERT_EQ(rules->ShowZT(), 0);
    }

    // Members are destroyed from the last to the first, so the rules go before the secret store
    // and the module they were built on, and the fixture's directory goes last.
    std::unique_ptr<testsupport::AccountSetFixture> fixture;
    std::unique_ptr<dm::TFormDM> module;
    std::unique_ptr<security::SecretStore> secrets;
    std::unique_ptr<LoginRules> rules;
};

TEST_P(Login, AdministratorSetsThePasswordAtTheFirstLoginInAnyLetterCase)
{
    test::ScriptedUi ui;
    ui.prompter().expectMessage("[登录密码]不正确,请重新填写!", ui::Ok, QStringLiteral("提示"));
    EXPECT_EQ(rules->Login("admin", "", false), Outcome::Refused);  // an empty first password
    // No administrator password is stored yet, so the first non-empty one is accepted and becomes
    // the password. The refused empty try just before must not have set it.
    EXPECT_EQ(rules->Login("ADMIN", "Secret9", false), Outcome::Accepted);
    EXPECT_EQ(module->session().OperatorCode, QStringLiteral("000"));
    EXPECT_EQ(module->session().OperatorName, QStringLiteral("管理员"));
    EXPECT_TRUE(module->session().isAdministrator());

    // Read straight from the table to show that a hash was stored and not the text typed in.
    const QString stored =
        fixture->accountSet().scalar("select AdminPassword from GG_XTBL").toString();
    EXPECT_TRUE(security::isPasswordHash(stored));
    EXPECT_TRUE(security::verifyPassword("Secret9", stored));

    ui.prompter().expectMessage("[登录密码]不正确,请重新填写!", ui::Ok);
    // The letter case is ignored in the login name but not in the password.
    EXPECT_EQ(rules->Login("Admin", "secret9", false), Outcome::Refused);
    EXPECT_EQ(rules->Login("Admin", "Secret9", false), Outcome::Accepted);
}

TEST_P(Login, AnAccountSetWithoutTheSearchIndexesGetsThemAtLogin)
{
    db::Database& database = fixture->accountSet();
    const bool sqlite = GetParam() == db::DatabaseKind::SQLite;
    // Each engine has its own catalogue. SQLite keeps the index name as it was written, so it is
    // lowered before the comparison, while PostgreSQL folds an unquoted name to lower case by
    // itself.
    const auto indexes = [&] {
        return database
            .scalar(sqlite ? "select count(*) from sqlite_master where type='index' and "
                             "lower(name)='index_bm_sp_search'"
                           : "select count(*) from pg_indexes where indexname='index_bm_sp_search'")
            .toInt();
    };
    database.exec("drop index " + QString(sqlite ? "INDEX_BM_SP_SEARCH" : "index_bm_sp_search"));
    // Proves that the index is really gone. Otherwise the count of 1 after the login would say
    // nothing.
    ASSERT_EQ(indexes(), 0);
    test::ScriptedUi ui;
    EXPECT_EQ(rules->Login("liming", "Pass1", false), Outcome::Accepted);
    EXPECT_EQ(indexes(), 1);
}

TEST_P(Login, TheThirdWrongPasswordEndsSilently)
{
    test::ScriptedUi ui;
    // Two messages for three wrong tries: the third is reported through the Outcome alone.
    ui.prompter()
        .expectMessage("[登录密码]不正确,请重新填写!")
        .expectMessage("[登录密码]不正确,请重新填写!");
    EXPECT_EQ(rules->Login("liming", "x", false), Outcome::Refused);
    // The count goes on although this try uses the employee's code in place of the login name.
    EXPECT_EQ(rules->Login("007", "y", false), Outcome::Refused);
    EXPECT_EQ(rules->Login("liming", "z", false), Outcome::ThirdWrongPassword);
    EXPECT_TRUE(module->session().OperatorCode.isEmpty());
}

TEST_P(Login, EmployeesLogInByLoginNameOrCodeWithTheirRights)
{
    test::ScriptedUi ui;
    // The messages are expected in the order of the three calls below: unknown name, disabled
    // employee, blank name.
    ui.prompter()
        .expectMessage("[登录名称]不存在,请重新填写!", ui::Ok, QStringLiteral("提示"))
        .expectMessage("员工[王芳]已停止使用!", ui::Ok, QStringLiteral("提示"))
        .expectMessage("[登录名称]还没有填写呢!", ui::Ok, QStringLiteral("提示"));
    EXPECT_EQ(rules->Login("nobody", "x", false), Outcome::Refused);
    EXPECT_EQ(rules->Login("wangfang", "", false), Outcome::Refused);
    EXPECT_EQ(rules->Login("  ", "", false), Outcome::Refused);
    // None of these refusals counts towards the three wrong passwords.
    EXPECT_EQ(rules->wrongPasswords(), 0);

    EXPECT_EQ(rules->Login("007", "Pass1", false), Outcome::Accepted);
    const dm::Session& s = module->session();
    EXPECT_EQ(s.OperatorName, QStringLiteral("李明"));
    // The session keeps the name as it was typed, here the code, and not the DLMC of the employee
    // row.
    EXPECT_EQ(s.OperatorLoginName, QStringLiteral("007"));
    EXPECT_EQ(s.DocumentRights, QStringLiteral("'XSD1'"));
    EXPECT_EQ(s.DefaultWarehouse, QStringLiteral("01"));
    EXPECT_FALSE(s.CostHidden);  // holds SEE_CB
    // The station code is the number of the engine kind with a "0" after it. The account set
    // chosen here is at index 0.
    EXPECT_EQ(s.StationCode, QString::number(int(GetParam())) + "0");
    EXPECT_EQ(s.WorkDate, QDate::currentDate());
    EXPECT_EQ(s.CompanyName, QStringLiteral("新华书店"));
    EXPECT_EQ(rules->lastLoginName(), QStringLiteral("007"));
    EXPECT_FALSE(s.LoginPassword.isEmpty());
}

TEST_P(Login, RememberedPasswordsStayOutOfTheDirectory)
{
    test::ScriptedUi ui;
    ASSERT_EQ(rules->Login("liming", "Pass1", true), Outcome::Accepted);
    // The list is searched by employee code, and the assertion keeps the end iterator from being
    // dereferenced below.
    const auto logins = rules->rememberedLogins();
    const auto it =
        std::find_if(logins.begin(), logins.end(), [](const auto& l) { return l.BM == "007"; });
    ASSERT_NE(it, logins.end());
    EXPECT_TRUE(it->remembered);
    EXPECT_EQ(it->DLMC, QStringLiteral("liming"));
    EXPECT_EQ(rules->rememberedPassword("007"), QStringLiteral("Pass1"));
    // The directory row marks the login as remembered but holds no password. That goes to the
    // secret store.
    EXPECT_TRUE(
        module->ZTConnection.scalar("select MM from GG_DL where BM='007'").toString().isEmpty());

    // Logging in again without the option forgets the stored password, while the entry itself
    // remains until the list is cleared.
    ASSERT_EQ(rules->Login("liming", "Pass1", false), Outcome::Accepted);
    EXPECT_TRUE(rules->rememberedPassword("007").isEmpty());
    rules->clearRememberedLogins();
    EXPECT_TRUE(rules->rememberedLogins().isEmpty());
}

TEST_P(Login, ALaterProgramVersionEndsTheProgram)
{
    // A version far above any the program could report, so the account set always looks newer.
    fixture->accountSet().exec("update GG_XTBL set SoftVersion='Ver99.0101'");
    bool started = false;
    // Replaces the idle starter of SetUp with one that records the call. No updater is run.
    module->setUpdateStarter([&](const QString&) { started = true; });
    test::ScriptedUi ui;
    ui.prompter().expectMessageContaining("当前软件版本过低！", ui::Ok, QStringLiteral("升级提示"));
    EXPECT_EQ(rules->Login("liming", "Pass1", false), Outcome::ProgramEnd);
    EXPECT_TRUE(started);
    // A login that ends the program must not leave the account set connected.
    EXPECT_FALSE(module->MainConnection.isOpen());
}

TEST_P(Login, AnAccountSetWithoutItsOneParameterRowIsRefused)
{
    db::Database& database = fixture->accountSet();
    database.exec("delete from GG_XTBL");
    test::ScriptedUi ui;
    // One message each for the administrator and the employee, since both kinds of login need the
    // parameter row.
    ui.prompter()
        .expectMessageContaining("没有系统参数(GG_XTBL)", ui::Ok, QStringLiteral("提示"))
        .expectMessageContaining("没有系统参数(GG_XTBL)", ui::Ok, QStringLiteral("提示"));
    EXPECT_EQ(rules->Login("admin", "anything", false), Outcome::Refused);
    EXPECT_EQ(rules->Login("liming", "Pass1", false), Outcome::Refused);
    ui.verify();
    EXPECT_TRUE(module->session().OperatorCode.isEmpty());
    EXPECT_EQ(rules->wrongPasswords(), 0);

    // Two rows: the first password would be stored twice; nothing is stored at all.
    database.exec("insert into GG_XTBL(DWMC) values('一店')");
    database.exec("insert into GG_XTBL(DWMC) values('二店')");
    ui.prompter().expectMessageContaining("有2行，应只有一行", ui::Ok, QStringLiteral("提示"));
    EXPECT_EQ(rules->Login("admin", "Secret9", false), Outcome::Refused);
    ui.verify();
    // Counts stored passwords over both rows. A NULL does not satisfy the comparison and so is not
    // counted either.
    EXPECT_EQ(database.scalar("select count(*) from GG_XTBL where AdminPassword<>''").toInt(), 0);
    EXPECT_TRUE(module->session().OperatorCode.isEmpty());
}

TEST_P(Login, PasswordsOfOlderAccountSetsAreHashedAnewAtTheirFirstLogin)
{
    db::Database& database = fixture->accountSet();
    // Two older forms are set up: the administrator's password as plain text, the employee's as an
    // older PBKDF2 hash.
    database.exec("update GG_XTBL set AdminPassword='Adm1'");
    database.exec("insert into BM_YG(BM,MC,DLMC,MM,QY_FLAG) values(?,?,?,?,'T')",
                  {"009", "赵强", "zhaoqiang", testsupport::olderPbkdf2Hash("Old9")});
    const struct {
        const char* login;
        const char* password;
        const char* stored;
    } cases[] = {
        {"admin", "Adm1", "select AdminPassword from GG_XTBL"},
        {"zhaoqiang", "Old9", "select MM from BM_YG where BM='009'"},
    };
    test::ScriptedUi ui;
    for (const auto& c : cases) {
        ui.prompter().expectMessage("[登录密码]不正确,请重新填写!");
        // The older forms are compared with letter case too. One wrong try per case makes two in
        // all, which stays below the limit of three.
        EXPECT_EQ(rules->Login(c.login, QString(c.password).toLower(), false), Outcome::Refused);
        EXPECT_EQ(rules->Login(c.login, c.password, false), Outcome::Accepted) << c.login;
        const QString stored = database.scalar(c.stored).toString();
        // The successful login has replaced the stored value with an Argon2id hash that still
        // verifies the same password.
        EXPECT_TRUE(stored.startsWith("$argon2id$")) << c.login;
        EXPECT_FALSE(security::needsRehash(stored));
        EXPECT_TRUE(security::verifyPassword(c.password, stored));
        // This login has to pass against the new hash. A rehash would draw a new salt and change
        // the text, so an equal text shows that nothing was written again.
        EXPECT_EQ(rules->Login(c.login, c.password, false), Outcome::Accepted) << c.login;
        EXPECT_EQ(database.scalar(c.stored).toString(), stored);  // hashed once only
    }
}

TEST_P(Login, ASettingsReadErrorIsToldAndTheLoginStaysOpen)
{
    db::Database& database = fixture->accountSet();
    // The password is right. What fails is the count of sales slips read after it, and its cause
    // appears in the message.
    database.exec("alter table XSD_ZB rename to XSD_ZB_OLD");
    test::ScriptedUi ui;
    ui.prompter().expectMessageContaining("登录失败！原因：读取销售单数：", ui::Ok);
    EXPECT_EQ(rules->Login("liming", "Pass1", false), Outcome::Refused);
    ui.verify();
    // The half-finished login gives up its connection, so the next try starts from a fresh one.
    EXPECT_FALSE(rules->connected());

    // The same LoginRules object succeeds once the table is back, which shows that the failure
    // left nothing behind in it.
    database.exec("alter table XSD_ZB_OLD rename to XSD_ZB");
    EXPECT_EQ(rules->Login("liming", "Pass1", false), Outcome::Accepted);
}

// The last login name is only a convenience: a Default.ini that cannot be written (no
// permission, a full disk) does not refuse the login.
TEST_P(Login, ASettingsFileThatCannotBeWrittenDoesNotRefuseTheLogin)
{
    // A plain file takes the name of the folder, so Default.ini cannot be created beneath it.
    // Unlike a permission, this also holds for a user with full rights.
    QFile blocker(QDir(fixture->home()).filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder would be
    blocker.close();
    // The rules were built on the module and have to go before it.
    rules.reset();
    module.reset();
    module = std::make_unique<dm::TFormDM>(
        fixture->home(),
        std::make_unique<ini::IniFile>(QDir(fixture->home()).filePath("blocked/Default.ini")));
    module->setUpdateStarter([](const QString&) {});
    rules = std::make_unique<LoginRules>(*module, *secrets);
    // The new rules object has no list yet, so the account sets must be read again before the
    // login.
    ASSERT_EQ(rules->ShowZT(), 0);
    test::ScriptedUi ui;
    EXPECT_EQ(rules->Login("liming", "Pass1", false), Outcome::Accepted);
    EXPECT_EQ(module->session().OperatorCode, QStringLiteral("007"));
}

TEST_P(Login, RememberedPasswordsBelongToTheirAccountSet)
{
    accountsets::AccountSetRow other = fixture->row();  // the same database, listed twice
    other.MC = "二店";
    other.XH = 2;
    other.RQ = QDate(2030, 1, 1);
    // Not the default, so the first account set stays the chosen one at index 0.
    other.Default = 0;
    fixture->addDirectoryRow(other);
    // This entry's key holds the employee code alone. The login below has to replace it with one
    // that belongs to the chosen account set.
    secrets->write("login:007", "password", "Older");  // one password for every account set
    ASSERT_EQ(rules->ShowZT(), 0);
    ASSERT_EQ(rules->accountSetNames().size(), 2);

    test::ScriptedUi ui;
    ASSERT_EQ(rules->Login("liming", "Pass1", true), Outcome::Accepted);
    EXPECT_EQ(rules->rememberedPassword("007"), QStringLiteral("Pass1"));
    // The shared entry is removed. Left in place, it could still answer for the other account set.
    EXPECT_TRUE(secrets->read("login:007", "password").isEmpty());
    // The employee and the database are the same, yet the second listing has no password, so it is
    // the listing that decides. Going back to index 0 finds it again.
    rules->choose(1);
    EXPECT_TRUE(rules->rememberedPassword("007").isEmpty());
    rules->choose(0);
    EXPECT_EQ(rules->rememberedPassword("007"), QStringLiteral("Pass1"));
    QFile file(secrets->fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The account set's name is part of what the store writes, which is how its entries are told
    // apart.
    EXPECT_TRUE(file.readAll().contains("测试帐套"));
}

INSTANTIATE_TEST_SUITE_P(Engines, Login, ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

TEST(LoginConnection, MissingFilesAreToldAndStationCodesFollowTheListPosition)
{
    testsupport::AccountSetFixture fixture;
    accountsets::AccountSetRow missing = fixture.row();
    missing.MC = "二店";
    missing.XH = 2;
    missing.RQ = QDate(2026, 2, 1);
    missing.Default = 0;
    // The name is filled in but has no file behind it, unlike the third row, whose name is empty.
    // The two cases give different messages.
    missing.DBName1 = "absent";
    fixture.addDirectoryRow(missing);
    accountsets::AccountSetRow empty = missing;
    empty.MC = "三店";
    empty.XH = 3;
    empty.RQ = QDate(2026, 3, 1);
    empty.DBName1.clear();
    fixture.addDirectoryRow(empty);

    dm::TFormDM module(fixture.home());
    security::SecretStore secrets(QDir(fixture.home()).filePath("secrets.json"));
    LoginRules rules(module, secrets);
    ASSERT_EQ(rules.ShowZT(), 0);
    EXPECT_EQ(rules.accountSetNames(), (QStringList{"测试帐套", "二店", "三店"}));

    test::ScriptedUi ui;
    ui.prompter()
        .expectMessageContaining("absent.db]不存在！", ui::Ok, QStringLiteral("提示："))
        .expectMessageContaining("当前所选帐套没有配置数据库文件！", ui::Ok);
    // The order of the choices follows the order of the scripted messages.
    rules.choose(1);
    EXPECT_FALSE(rules.ConnectDB());
    rules.choose(2);
    EXPECT_FALSE(rules.ConnectDB());
    // Two failed tries must not spoil a later one: the intact account set still connects.
    rules.choose(0);
    EXPECT_TRUE(rules.ConnectDB());
}

// 登录 without an account set to connect to says why: none chosen, none made yet, or the chosen
// one deleted by another program since the list was read.
TEST(LoginConnection, NoAccountSetToConnectToIsTold)
{
    testsupport::AccountSetFixture fixture;
    dm::TFormDM module(fixture.home());
    security::SecretStore secrets(QDir(fixture.home()).filePath("secrets.json"));
    LoginRules rules(module, secrets);
    ASSERT_EQ(rules.ShowZT(), 0);

    test::ScriptedUi ui;
    ui.prompter()
        .expectMessage("[帐套名称]还没有选择呢！", ui::Ok)
        .expectMessage("帐套[测试帐套]已不存在，可能已被其他用户删除，请重新选择帐套！", ui::Ok)
        .expectMessage("还没有帐套！请点击[帐套]按钮新建帐套。", ui::Ok);
    // An index of -1 stands for no choice at all.
    rules.choose(-1);
    EXPECT_FALSE(rules.ConnectDB());

    // A second connection empties the directory behind the back of the rules, whose list still
    // shows the account set.
    db::Database other(testsupport::nextConnectionName("other_manager"));
    other.open(db::ConnectionSettings::sqliteFile(fixture.directoryFile()));
    other.exec("delete from GG_ZT");
    // The choice is still valid in the list read earlier, so the loss is noticed in ConnectDB,
    // which reports the account set as deleted.
    rules.choose(0);
    EXPECT_FALSE(rules.ConnectDB());

    // Reading the list again finds it empty and returns -1. From then on the message speaks of no
    // account set at all, not of a missing choice.
    EXPECT_EQ(rules.ShowZT(), -1);
    EXPECT_FALSE(rules.ConnectDB());
    ui.verify();
    EXPECT_FALSE(rules.connected());
}

TEST(LoginConnection, ALostPostgresConnectionIsToldAndTheNextTryConnectsAgain)
{
    if (!testsupport::postgresServer())
        GTEST_SKIP() << "no PostgreSQL server";
    testsupport::AccountSetFixture fixture(db::DatabaseKind::PostgreSQL);
    fixture.accountSet().exec("insert into BM_YG(BM,MC,DLMC,MM,QY_FLAG) values(?,?,?,?,'T')",
                              {"007", "李明", "liming", security::hashPassword("Pass1")});
    dm::TFormDM module(fixture.home());
    module.setUpdateStarter([](const QString&) {});
    security::SecretStore secrets(QDir(fixture.home()).filePath("secrets.json"));
    LoginRules rules(module, secrets);
    ASSERT_EQ(rules.ShowZT(), 0);

    test::ScriptedUi ui;
    ui.prompter()
        .expectMessage("[登录密码]不正确,请重新填写!")
        .expectMessageContaining("登录失败！原因：读取服务器时间：", ui::Ok);
    // The wrong password is deliberate: the login is refused after connecting, and the connection
    // it leaves open is the one cut next.
    EXPECT_EQ(rules.Login("liming", "wrong", false), Outcome::Refused);
    testsupport::terminateBackend(module.MainConnection, fixture.accountSet());
    // The cut is not noticed until the connection is used, here on reading the server's time. This
    // try is told and refused rather than silently repeated.
    EXPECT_EQ(rules.Login("liming", "Pass1", false), Outcome::Refused);
    ui.verify();
    EXPECT_TRUE(module.session().OperatorCode.isEmpty());
    // The failed try has dropped the dead connection, so the same call now opens a new one.
    EXPECT_EQ(rules.Login("liming", "Pass1", false), Outcome::Accepted);
    EXPECT_EQ(module.session().OperatorCode, QStringLiteral("007"));
}

TEST(LoginConnection, PostgresLoginNamesWithMd5SendTheDigest)
{
    if (!testsupport::postgresServer())
        GTEST_SKIP() << "no PostgreSQL server";
    testsupport::AccountSetFixture fixture(db::DatabaseKind::PostgreSQL);
    const QString role = "Shop_MD5";  // the server keeps the letter case of a quoted role name
    db::Database admin("md5_admin");
    admin.open(*testsupport::postgresServer());
    // Clears what an earlier run may have left. Its grants go first because PostgreSQL does not
    // drop a role that still holds privileges, and tryExec is used since the role may not exist.
    admin.tryExec("drop owned by \"" + role + "\"");
    admin.tryExec("drop role if exists \"" + role + "\"");
    // The server is given the MD5 digest as the role's password, while the account set row below
    // holds the plain text. Connecting therefore works only if the program sends the digest.
    admin.exec(
        QStringLiteral("create role \"%1\" login password '%2'").arg(role, security::md5Hex("pw")));
    admin.exec(QStringLiteral("grant all on database %1 to \"%2\"")
                   .arg(fixture.row().DBName2.toLower(), role));

    accountsets::AccountSetRow row = fixture.row();
    row.MC = "md5帐套";
    row.Default = 0;
    row.UserID = role;
    row.UserPass = "pw";
    fixture.addDirectoryRow(row);

    dm::TFormDM module(fixture.home());
    security::SecretStore secrets(QDir(fixture.home()).filePath("secrets.json"));
    LoginRules rules(module, secrets);
    rules.ShowZT();
    // The place of the new row in the list is looked up by name and not assumed.
    rules.choose(int(rules.accountSetNames().indexOf("md5帐套")));
    test::ScriptedUi ui;
    ASSERT_TRUE(rules.ConnectDB());
    EXPECT_EQ(module.MainConnection.settings().password, security::md5Hex("pw"));
    EXPECT_EQ(module.session().DatabaseType, db::DatabaseKind::PostgreSQL);
    // The role's own session ends before its grant is taken back. The role itself stays on the
    // server, and the next run drops it at the start.
    module.MainConnection.close();
    admin.exec(QStringLiteral("revoke all on database %1 from \"%2\"")
                   .arg(fixture.row().DBName2.toLower(), role));
}

// The progress label counts the seconds of the connection timeout as whole percents.
TEST(LoginProgress, TextIsTheWholePercentOfTheTimeoutPassed)
{
    // The percent is seconds * 100 / timeout in whole numbers: 100 / 15 gives 6, 200 / 3 gives 66
    // and 1400 / 15 gives 93. More seconds than the timeout stay at 100%, and a timeout of 0 also
    // gives 100% instead of a division by zero.
    const struct {
        int seconds;
        int timeout;
        const char* text;
    } cases[] = {{0, 15, "0%"},  {1, 15, "6%"},   {2, 3, "66%"},   {7, 30, "23%"},
                 {14, 15, "93%"}, {15, 15, "100%"}, {20, 15, "100%"}, {1, 0, "100%"}};
    for (const auto& c : cases)
        EXPECT_EQ(shell::ConnectProgressText(c.seconds, c.timeout), QString::fromLatin1(c.text))
            << c.seconds << "/" << c.timeout;
}

}  // namespace
