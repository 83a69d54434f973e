/*
 * Exercises the setup of account set databases on SQLite and PostgreSQL: creating, replacing,
 * compacting, connecting and refusing them. A typical test builds a Home, fills or fetches an
 * AccountSetRow, scripts the expected messages and their answers in a ScriptedUi, and only then
 * calls home.rules, because the prompts come up during the call. The outcome is read from the
 * returned bool, from ui.verify() and from MainConnection, which the rules leave open on the
 * account set just created or connected. DBType selects the engine throughout: 0 means a SQLite
 * file named by DBName1, 1 a PostgreSQL database named by DBName2. Tests of the ZTSetupEngines
 * suite run once per available engine, the plain ones once.
 */
#include "accountsets/AccountSetLogin.h"
#include "accountsets/ZTSetupFixture.h"
#include "accountsets/ZTSetupRules.h"
#include "platform/security/PasswordHash.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using accountsets::AccountSetRow;
using ztsetup::Home;

namespace {

// Asks the server over a connection of its own, so the answer does not depend on what
// MainConnection is open on. It dereferences postgresServer() unchecked, so call it only when a
// server is configured; databaseExists does so only for rows of DBType 1.
bool postgresHas(const QString& database)
{
    db::Database admin(QStringLiteral("ztsetup_probe"));
    admin.open(*testsupport::postgresServer());
    return accountsets::postgresDatabaseExists(admin, database);
}

// Whether the database of a row exists, on either engine.
bool databaseExists(Home& home, const AccountSetRow& row)
{
    if (row.DBType == 0)
        return QFileInfo::exists(home.file(QStringLiteral("data/") + row.DBName1));
    return postgresHas(row.DBName2);
}

// Creates the formal database of a row, confirming the new PostgreSQL database.
void createFormalDatabase(Home& home, const AccountSetRow& row)
{
    // This script lives only as long as the helper, so a test makes its own ScriptedUi afterwards
    // for the prompts that follow.
    test::ScriptedUi ui;
    if (row.DBType == 1)
        ui.prompter().expectMessage("您确信要新建数据库吗?", ui::Yes);
    ui.prompter().expectMessage("创建正式数据库成功！");
    // A failed ASSERT leaves only this function, not the test that called it. Callers therefore
    // wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on without a database.
    ASSERT_TRUE(home.rules->btCreateClick(row, false, "创建正式数据库"));
}

// Carries the engine as the test parameter; GetParam() goes to home.row(), which returns a row for
// that engine.
class ZTSetupEngines : public ::testing::TestWithParam<db::DatabaseKind> {};

TEST_P(ZTSetupEngines, FormalAndDemoAccountSetsAreCreatedEndToEnd)
{
    for (const bool demo : {false, true}) {
        const QString caption = demo ? "创建演示数据库" : "创建正式数据库";
        SCOPED_TRACE(caption.toStdString());
        // Each pass gets a fresh Home, so the demo pass does not count rows in the tables the
        // formal pass filled.
        Home home(QStringLiteral("[Public]\nCM_MAX=2\n"), Home::Seeds::Shipped);
        const AccountSetRow row = home.row(GetParam());
        test::ScriptedUi ui;
        // PostgreSQL asks one question more than SQLite, which goes straight to the result message
        // here.
        if (row.DBType == 1)
            ui.prompter().expectMessage("您确信要新建数据库吗?", ui::Yes, QStringLiteral("提示："));
        ui.prompter().expectMessage(caption + "成功！", ui::Ok, QStringLiteral("提示："));
        ASSERT_TRUE(home.rules->btCreateClick(row, demo, caption));
        ui.verify();

        // MainConnection stays on the new account set: the demo goods and partners of the
        // seeds only in a demo one, the other seeds and the whole catalog copy in both.
        ASSERT_TRUE(home.module->MainConnection.isOpen());
        for (const char* table : {"BM_SP", "BM_WLDW", "BM_SPLB", "BM_YG"}) {
            // Guards the next check: with an empty seed table both passes would compare 0 with 0,
            // and the test could no longer tell a demo set from a formal one.
            ASSERT_GT(home.seedRows(table), 0) << table;
            EXPECT_EQ(home.count(table), demo ? home.seedRows(table) : 0) << table;
        }
        for (const char* table : {"GG_QX", "GG_XTBL", "GG_KEY_HOT"})
            EXPECT_EQ(home.count(table), home.seedRows(table)) << table;
        EXPECT_EQ(home.count("GG_TB_ZB"), home.directoryTables());
        // The comparison ignores case because PostgreSQL folds unquoted column names to lower
        // case, so C2 may come back as c2.
        EXPECT_TRUE(
            home.module->MainConnection.columns("KC_KCDTB").contains("C2", Qt::CaseInsensitive));
    }
}

TEST_P(ZTSetupEngines, AnExistingDatabaseIsReplacedOnlyOnYes)
{
    Home home;
    const AccountSetRow row = home.row(GetParam());
    ASSERT_NO_FATAL_FAILURE(createFormalDatabase(home, row));
    // A marker row that tells the old database from a recreated one. It can be inserted without
    // connecting, since the creation left MainConnection open on the new database.
    home.module->MainConnection.exec("insert into BM_CK(BM,MC) values('01','门市')");

    // The question shows a SQLite file as a full path with the platform's separators, but a
    // PostgreSQL database by its bare name.
    const QString path = QDir::toNativeSeparators(home.file("data/shop.db"));
    const QString exists = row.DBType == 0 ? "数据库" + path + "已存在，您确信要重新创建吗?"
                                           : "数据库" + row.DBName2 + "已存在，您确信要重新创建吗?";
    // No has to come first: it must find the marker row still there, while Yes wipes it.
    for (const ui::Button answer : {ui::No, ui::Yes}) {
        SCOPED_TRACE(answer == ui::No ? "No" : "Yes");
        test::ScriptedUi ui;
        if (row.DBType == 1)
            ui.prompter().expectMessage("您确信要新建数据库吗?", ui::Yes);
        ui.prompter().expectMessage(exists, answer, QStringLiteral("提示："));
        if (answer == ui::Yes)
            ui.prompter().expectMessage("创建正式数据库成功！");
        EXPECT_EQ(home.rules->btCreateClick(row, false, "创建正式数据库"), answer == ui::Yes);
        ui.verify();
        // Connects afresh before counting, so the count comes from the database as it now stands
        // under the row's name, whichever answer was given.
        if (row.DBType == 0)
            ASSERT_TRUE(home.rules->ConnectAccessDB(row, true));
        else
            ASSERT_TRUE(home.rules->ConnectSQLServerDB(row, 2));
        // After No the marker row survives, giving 1; after Yes the new formal database has an
        // empty BM_CK, giving 0.
        EXPECT_EQ(home.count("BM_CK"), answer == ui::No ? 1 : 0);
    }
}

TEST_P(ZTSetupEngines, TheDatabaseOfAnotherAccountSetIsNeverRecreated)
{
    // Two rows made at the login window get the same default database name; an administrator
    // answering the "already exists" question with Yes would empty the other account set.
    Home home;
    AccountSetRow first = home.row(GetParam(), QStringLiteral("总店"));
    ASSERT_NO_FATAL_FAILURE(createFormalDatabase(home, first));
    // The refusal below depends on this save: the other row is found, and named in the message,
    // through the directory.
    home.rules->directory().save(first);
    home.module->MainConnection.exec("insert into BM_CK(BM,MC) values('01','门市')");

    AccountSetRow second = home.rules->newRow();
    second.MC = QStringLiteral("分店");
    // Engine, server and login are copied from the first row, so that both rows point at the same
    // place and only the spelling of the database name differs.
    second.DBType = first.DBType;
    second.ServerName = first.ServerName;
    second.UserID = first.UserID;
    second.UserPass = first.UserPass;
    // The same database, spelled as another name would reach it.
    second.DBName1 = home.file("data/shop.db");
    second.DBName2 = first.DBName2.toUpper();
    home.rules->directory().save(second);
    // The message gives the resolved name, not the typed one: the second row's upper-case
    // PostgreSQL name is shown in lower case, and the file as its native full path.
    const QString shown = first.DBType == 0 ? QDir::toNativeSeparators(home.file("data/shop.db"))
                                            : first.DBName2.toLower();
    for (const bool demo : {false, true}) {
        SCOPED_TRACE(demo ? "demo" : "formal");
        test::ScriptedUi ui;
        if (first.DBType == 1)
            ui.prompter().expectMessage("您确信要新建数据库吗?", ui::Yes);
        // The refusal is a plain message with Ok. The question about recreating an existing
        // database is not scripted, because the user must not get the chance to answer Yes.
        ui.prompter().expectMessage(
            "数据库" + shown +
                "是帐套[总店]的数据库，不能为帐套[分店]重新创建！请换一个数据库名称。",
            ui::Ok, QStringLiteral("提示："));
        EXPECT_FALSE(
            home.rules->btCreateClick(second, demo, demo ? "创建演示数据库" : "创建正式数据库"));
        ui.verify();
    }
    // Goes back to the first account set to see that its marker row outlived both the formal and
    // the demo attempt.
    if (first.DBType == 0)
        ASSERT_TRUE(home.rules->ConnectAccessDB(first, true));
    else
        ASSERT_TRUE(home.rules->ConnectSQLServerDB(first, 2));
    EXPECT_EQ(home.count("BM_CK"), 1);

    // Once no other row names it, its own row may recreate it again.
    home.rules->directory().remove(QStringLiteral("分店"));
    test::ScriptedUi ui;
    if (first.DBType == 1)
        ui.prompter().expectMessage("您确信要新建数据库吗?", ui::Yes);
    // The ordinary question is back in place of the refusal. The false result below therefore
    // comes from the answer No, which also keeps the database as it is.
    ui.prompter().expectMessageContaining("已存在，您确信要重新创建吗?", ui::No);
    EXPECT_FALSE(home.rules->btCreateClick(first, false, "创建正式数据库"));
    ui.verify();
}

TEST_P(ZTSetupEngines, AFailedTableStopsTheCreationAndTellsWhich)
{
    Home home;
    // A table whose columns may all be null has no primary key and cannot be created.
    home.module->ZTConnection.exec(
        "insert into TB_ZB(ID,TableName,IsType,IsUse,IsExecute,IsEnd)"
        " values('0000','ZZ_BROKEN','9','T','F','F')");
    home.module->ZTConnection.exec(
        "insert into TB_MX(TableName,XH,MC,LX,KD,XSW,AllowNull,MR)"
        " values('ZZ_BROKEN',1,'MC','varchar',10,0,'T','')");
    const AccountSetRow row = home.row(GetParam());
    test::ScriptedUi ui;
    if (row.DBType == 1)
        ui.prompter().expectMessage("您确信要新建数据库吗?", ui::Yes);
    // Only the beginning is compared, since the text after the reason label depends on the engine.
    // The table name belongs to the fixed part, which proves that the user learns which table
    // failed.
    ui.prompter().expectMessageContaining("创建系统表ZZ_BROKEN失败！原因：", ui::No,
                                          QStringLiteral("提示"));
    EXPECT_FALSE(home.rules->btCreateClick(row, true, "创建演示数据库"));
    ui.verify();
    // Creation is all or nothing: no half-built database is left under the row's name.
    EXPECT_FALSE(databaseExists(home, row));
}

TEST_P(ZTSetupEngines, CompactionAndLogClearingAskFirst)
{
    Home home;
    const AccountSetRow row = home.row(GetParam());
    ASSERT_NO_FATAL_FAILURE(createFormalDatabase(home, row));
    // The two engines have different maintenance: SQLite files are compacted, PostgreSQL databases
    // get their log cleared. Question, success message and method must all be chosen by the same
    // DBType.
    const QString question =
        row.DBType == 0 ? "您确信要压缩修复数据库吗？" : "您确信客户端已经全部退出了吗?";
    const QString done = row.DBType == 0 ? "压缩修复数据库成功！" : "清除数据库日志成功！";
    const auto run = [&] {
        return row.DBType == 0 ? home.rules->compactDatabase(row)
                               : home.rules->clearDatabaseLog(row);
    };
    {
        test::ScriptedUi ui;
        // With No, only the question is scripted: no success message may follow, and the call
        // returns false.
        ui.prompter().expectMessage(question, ui::No);
        EXPECT_FALSE(run());
    }
    {
        test::ScriptedUi ui;
        ui.prompter().expectMessage(question, ui::Yes);
        ui.prompter().expectMessage(done, ui::Ok, QStringLiteral("提示："));
        EXPECT_TRUE(run());
    }
    if (row.DBType == 0) {
        // Compacted while closed, the file still opens with its tables and no write-ahead log.
        EXPECT_FALSE(QFileInfo::exists(home.file("data/shop.db-wal")) &&
                     QFileInfo(home.file("data/shop.db-wal")).size() > 0);
        test::ScriptedUi ui;
        // Opening the file again and counting the catalog shows that compaction kept the contents,
        // not merely that it reported success.
        ASSERT_TRUE(home.rules->ConnectAccessDB(row, true));
        EXPECT_EQ(home.count("GG_TB_ZB"), home.directoryTables());
    }
}

// The kinds come from the test environment, so an engine that is not available has no tests here
// at all, rather than skipped ones. The lambda puts the engine's name in the test name in place of
// an index; googletest requires such names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Engines, ZTSetupEngines,
                         ::testing::ValuesIn(testsupport::availableKinds()), [](const auto& info) {
                             return std::string(testsupport::kindName(info.param));
                         });

TEST(ZTSetup, UnsafeNamesAreRefusedAndNothingIsCreated)
{
    Home home;
    // Each case breaks one rule and expects the exact message quoting the name. The parent folder
    // is refused with either kind of slash, and the suffix rule ignores case: shop__OLD is refused
    // for ending in “__old”. The NUL names are joined from pieces because a plain string literal
    // would end at the NUL.
    const struct {
        const char* what;
        db::DatabaseKind kind;
        QString DBName1, DBName2, UserID;
        QString message;
    } cases[] = {
        {"parent folder",
         db::DatabaseKind::SQLite,
         "../../shop.db",
         {},
         {},
         "数据库文件[../../shop.db]不能含有“..”或空字符！"},
        {"backslash parent",
         db::DatabaseKind::SQLite,
         "sub\\..\\..\\shop",
         {},
         {},
         "数据库文件[sub\\..\\..\\shop]不能含有“..”或空字符！"},
        {"NUL",
         db::DatabaseKind::SQLite,
         QString("shop") + QChar(0) + ".db",
         {},
         {},
         "数据库文件[" + QString("shop") + QChar(0) + ".db]不能含有“..”或空字符！"},
        {"SQL in the database",
         db::DatabaseKind::PostgreSQL,
         {},
         "x;drop database postgres",
         "postgres",
         "数据库名[x;drop database postgres]只能由字母、数字和下划线组成，且不能以数字开头！"},
        {"digit first",
         db::DatabaseKind::PostgreSQL,
         {},
         "1shop",
         "postgres",
         "数据库名[1shop]只能由字母、数字和下划线组成，且不能以数字开头！"},
        {"a restore's leftover",
         db::DatabaseKind::PostgreSQL,
         {},
         "shop__OLD",
         "postgres",
         "数据库名[shop__OLD]不能以“__old”结尾，这样的数据库是恢复和创建时临时用的！"},
        {"a creation's leftover",
         db::DatabaseKind::PostgreSQL,
         {},
         "shop__new",
         "postgres",
         "数据库名[shop__new]不能以“__new”结尾，这样的数据库是恢复和创建时临时用的！"},
        {"quote in the login",
         db::DatabaseKind::PostgreSQL,
         {},
         "shop",
         "a' password='x",
         "用户名[a' password='x]只能由字母、数字和“_.@-”组成，且不能以数字开头！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AccountSetRow row = home.rules->newRow();
        row.MC = "书店";
        row.DBType = c.kind == db::DatabaseKind::SQLite ? 0 : 1;
        row.DBName1 = c.DBName1;
        row.DBName2 = c.DBName2;
        row.UserID = c.UserID;
        row.ServerName = "127.0.0.1";
        test::ScriptedUi ui;
        // The refusal is the only message scripted, even for PostgreSQL rows, so the names must be
        // checked before the question about a new database and before any connection. That is also
        // why these cases need no server.
        ui.prompter().expectMessage(c.message, ui::Ok, QStringLiteral("提示："));
        EXPECT_FALSE(home.rules->btCreateClick(row, true, "创建演示数据库"));
        ui.verify();
        EXPECT_FALSE(home.module->MainConnection.isOpen());
    }
    // Only the account set directory's own zt.db may be in the data folder; a refused SQLite name
    // must not leave a file there.
    EXPECT_EQ(QDir(home.file("data")).entryList({"*.db"}, QDir::Files), QStringList({"zt.db"}));
}

TEST(ZTSetup, MissingFieldsAndFilesAreNamed)
{
    Home home;
    // The last case also shows how a file name is resolved: “nothere” has neither folder nor
    // extension and is reported as data/nothere.db under Home, with native separators.
    const struct {
        const char* what;
        int DBType;
        QString DBName1, DBName2, UserID, ServerName;
        QString message;
    } cases[] = {
        // The message names the last empty one of 数据库, 用户名, 服务器.
        {"all empty", 1, {}, {}, {}, {}, "[服务器]没有填写！"},
        {"database and login", 1, {}, {}, {}, "127.0.0.1", "[用户名]没有填写！"},
        {"database", 1, {}, {}, "postgres", "127.0.0.1", "[数据库]没有填写！"},
        {"no file", 0, {}, {}, {}, {}, "[数据库]没有填写！"},
        {"missing file",
         0,
         "nothere",
         {},
         {},
         {},
         "数据库" + QDir::toNativeSeparators(home.file("data/nothere.db")) + "不存在！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built directly instead of with newRow(), so that a field left empty in the table really
        // is empty and no default can hide it.
        AccountSetRow row;
        row.DBType = c.DBType;
        row.DBName1 = c.DBName1;
        row.DBName2 = c.DBName2;
        row.UserID = c.UserID;
        row.ServerName = c.ServerName;
        test::ScriptedUi ui;
        ui.prompter().expectMessage(c.message);
        EXPECT_FALSE(c.DBType == 0 ? home.rules->ConnectAccessDB(row, true)
                                   : home.rules->ConnectSQLServerDB(row, 2));
    }
    test::ScriptedUi ui;
    // CreateAccessDB called directly names the field 数据库文件, whereas ConnectAccessDB calls the same
    // empty field 数据库.
    ui.prompter().expectMessage("[数据库文件]没有填写！");
    EXPECT_FALSE(home.rules->CreateAccessDB(AccountSetRow(), false));
}

// A port that is no port would otherwise become 5432, perhaps another server's: the manager and
// the login refuse it before connecting.
TEST(ZTSetup, APortThatIsNoPortIsRefusedBeforeConnecting)
{
    Home home;
    const struct {
        const char* server;
        const char* port;  // none: the port can be used
    } cases[] = {
        {"127.0.0.1,54x2", "54x2"},
        {"127.0.0.1,", ""},
        {"db.shop.lan, 0", "0"},
        {"127.0.0.1,70000", "70000"},
        {"127.0.0.1,-5", "-5"},
        {"127.0.0.1,6432", nullptr},
        {" db.shop.lan , 6432 ", nullptr},
        {"127.0.0.1", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        // Returns the complete message for a bad port and an empty string for a usable one. Blanks
        // around the port are dropped: "db.shop.lan, 0" is reported as port 0, below the range 1
        // to 65535, and " db.shop.lan , 6432 " is accepted.
        const QString bad = accountsets::AccountSetDirectory::badPortText(c.server);
        if (!c.port) {
            EXPECT_TRUE(bad.isEmpty()) << bad.toStdString();
            continue;
        }
        const QString message =
            QStringLiteral("[服务器]的端口[%1]不是1到65535之间的整数！").arg(c.port);
        EXPECT_EQ(bad, message);
        AccountSetRow row = home.rules->newRow();
        row.MC = QStringLiteral("总店");
        row.DBType = 1;
        row.ServerName = c.server;
        test::ScriptedUi ui;
        // The same text is scripted twice, once for the manager's connection and once for the
        // login's, so both paths must refuse with the same words.
        ui.prompter().expectMessage(message);
        EXPECT_FALSE(home.rules->ConnectSQLServerDB(row, 2));
        ui.prompter().expectMessage(message);
        EXPECT_FALSE(accountsets::connectAccountSet(*home.module, row));
        EXPECT_FALSE(home.module->MainConnection.isOpen());
    }
}

TEST(ZTSetup, FailuresTellTheReason)
{
    Home home;
    AccountSetRow server = home.rules->newRow();
    server.DBType = 1;
    // Port 5 lies within the allowed range, so the row passes the port check and fails only at
    // connecting. The host is a path under Home where no server listens; libpq takes an absolute
    // path as a Unix socket directory, so no network is needed.
    server.ServerName = home.file("no-server") + ",5";
    test::ScriptedUi ui;
    ui.prompter().expectMessageContaining("数据库连接失败！原因：");
    EXPECT_FALSE(home.rules->ConnectSQLServerDB(server, 2));
    EXPECT_FALSE(home.module->MainConnection.isOpen());

    // A folder that cannot be made: a plain file stands where it should be.
    QFile blocker(home.file("blocker"));
    // Opening for writing is enough to create the file; nothing has to be written to it.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AccountSetRow file = home.rules->newRow();
    file.DBName1 = home.file("blocker/shop.db");
    ui.prompter().expectMessageContaining("创建数据库失败！原因：");
    EXPECT_FALSE(home.rules->btCreateClick(file, false, "创建正式数据库"));

    // A file that is no database cannot be compacted.
    QFile junk(home.file("data/junk.db"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The content matters: SQLite accepts an empty file as an empty database, but 4096 letters x
    // lack the header it looks for.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    file.DBName1 = "junk.db";
    ui.prompter().expectMessage("您确信要压缩修复数据库吗？", ui::Yes, QStringLiteral("提示"));
    ui.prompter().expectMessageContaining("压缩修复数据库失败，原因：");
    EXPECT_FALSE(home.rules->compactDatabase(file));
}

TEST(ZTSetup, PostgresLoginsNeedTheRightToCreateDatabases)
{
    if (!testsupport::postgresServer())
        GTEST_SKIP() << "no PostgreSQL server";
    Home home;
    const auto server = testsupport::postgresServer();
    AccountSetRow row = home.rules->newRow();
    row.DBType = 1;
    // Host and port go into the one ServerName field, separated by a comma, the form the rules
    // split again.
    row.ServerName = server->host + "," + QString::number(server->port);
    db::Database admin(QStringLiteral("ztsetup_roles"));
    admin.open(*testsupport::postgresServer());
    // Removes a role left by an earlier run that stopped before its own cleanup; otherwise the
    // create below would fail.
    admin.exec("drop role if exists ztclerk_md5");
    // A plain login role, without the right to create databases. Its password is not the one sent
    // later, so the connection below can succeed only on a server that does not check passwords
    // for this login.
    admin.exec("create role ztclerk_md5 login password 'x'");
    row.UserID = "ztclerk_md5";
    row.UserPass = "secret";
    // This database exists on a normal server, so the login has something to connect to without
    // creating anything.
    row.DBName2 = "postgres";

    test::ScriptedUi ui;
    ui.prompter().expectMessage("[用户名]没有创建数据库的权限！", ui::Ok, QStringLiteral("提示："));
    // The last argument decides what is demanded: with 0 the login must be able to create
    // databases, with 2, used below, it only has to reach the row's database. The same row
    // therefore fails here and succeeds there.
    EXPECT_FALSE(home.rules->ConnectSQLServerDB(row, 0));
    EXPECT_FALSE(home.module->MainConnection.isOpen());
    ui.verify();

    // Any login reaches the account set's own database; the name holds "MD5" in another letter
    // case, so the server gets the digest.
    EXPECT_TRUE(home.rules->ConnectSQLServerDB(row, 2));
    EXPECT_EQ(home.module->MainConnection.settings().password, security::md5Hex("secret"));
    home.module->MainConnection.close();
    admin.exec("drop role ztclerk_md5");
}

TEST(ZTSetup, InformationLinesAndServerAddress)
{
    const struct {
        QStringList addresses;
        QString local, internet;
    } lines[] = {
        {{}, "本  地IP：", "互联网IP："},
        {{"192.168.1.5"}, "本  地IP：192.168.1.5", "互联网IP："},
        {{"10.0.0.2", "61.1.2.3"}, "本  地IP：10.0.0.2", "互联网IP：61.1.2.3"},
        {{"10.0.0.2", "127.0.0.1"}, "本  地IP：10.0.0.2", "互联网IP："},
        {{"127.0.0.1"}, "本  地IP：127.0.0.1", "互联网IP："},
    };
    for (const auto& c : lines)
        EXPECT_EQ(accountsets::ZTSetupRules::informationLines("shop-pc", c.addresses),
                  QStringList({"计算机名：shop-pc", c.local, c.internet}))
            << c.addresses.join(',').toStdString();

    AccountSetRow row;
    row.DBType = 1;
    // The surrounding blanks are deliberate: the text expected below has them trimmed, with the
    // port kept.
    row.ServerName = " 192.168.1.9,5433 ";
    {
        Home home;
        // The address needs both conditions: a ServiceHost in the settings, missing in this Home,
        // and a PostgreSQL row. The last check changes only DBType to 0 and again gets nothing.
        EXPECT_FALSE(home.rules->serverAddressText(row));
    }
    Home home(QStringLiteral("[Hostmate]\nServiceHost=hostmate.example\n"));
    EXPECT_EQ(home.rules->serverAddressText(row), QStringLiteral("您的服务器IP:192.168.1.9,5433"));
    row.DBType = 0;
    EXPECT_FALSE(home.rules->serverAddressText(row));
}

}  // namespace
