#include "admin/LoginManager.h"
#include "admin/TFormUserManager.h"
#include "platform/db/Database.h"
#include "platform/security/PasswordHash.h"
#include "support/ScriptedUi.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using admin::LoginManager;

// The field checks come before the server is asked anything, on any engine.
TEST(LoginManagerChecks, EmptyAndMismatchedFieldsAreTold)
{
    testsupport::ScratchDatabase scratch(db::DatabaseKind::SQLite);
    LoginManager logins(scratch.database());
    test::ScriptedUi ui;
    struct Case {
        const char* name;
        const char* password;
        const char* repeat;
        const char* message;
    };
    const Case creates[] = {
        {"", "a", "a", "[用户名]还没有填写呢！"},
        {"u", "", "a", "[密码]还没有填写呢！"},
        {"u", "a", "", "[验证密码]还没有填写呢！"},
        {"u", "a", "b", "[密码]与[验证密码]不一致，请重新填写！"},
        {"u", "a", "a", "新建用户失败！原因：只有PostgreSQL帐套才有数据库登录用户！"},
        // Names past the server's 63 bytes would be cut short: 22 characters of 3 bytes.
        {"收银员收银员收银员收银员收银员收银员收银员收", "a", "a", "[用户名]不能超过63个字节！"},
        {"收银员收银员收银员收银员收银员收银员收银员", "a", "a",
         "新建用户失败！原因：只有PostgreSQL帐套才有数据库登录用户！"},
    };
    for (const Case& c : creates) {
        ui.prompter().expectMessage(QString::fromUtf8(c.message), ui::Ok, "提示：");
        EXPECT_FALSE(logins.createLogin(c.name, c.password, c.repeat)) << c.message;
    }
    struct ChangeCase {
        const char* name;
        const char* old;
        const char* password;
        const char* repeat;
        const char* message;
    };
    const ChangeCase changes[] = {
        {"", "o", "a", "a", "[用户名]还没有填写呢！"},
        {"u", "", "a", "a", "[原密码]还没有填写呢！"},
        {"u", "o", "", "a", "[新密码]还没有填写呢！"},
        {"u", "o", "a", "", "[验证密码]还没有填写呢！"},
        {"u", "o", "a", "b", "[新密码]与[验证密码]不一致，请重新填写！"},
        {"收银员收银员收银员收银员收银员收银员收银员收", "o", "a", "a",
         "[用户名]不能超过63个字节！"},
    };
    for (const ChangeCase& c : changes) {
        ui.prompter().expectMessage(QString::fromUtf8(c.message), ui::Ok, "提示：");
        EXPECT_FALSE(logins.changePassword(c.name, c.old, c.password, c.repeat)) << c.message;
    }
    // A NUL, pasted into a box, would cut the text short at the server.
    const QString nul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
    ui.prompter().expectMessage("[用户名]不能含有空字符(NUL)！", ui::Ok, "提示：");
    EXPECT_FALSE(logins.createLogin(nul, "a", "a"));
    ui.prompter().expectMessage("[密码]不能含有空字符(NUL)！", ui::Ok, "提示：");
    EXPECT_FALSE(logins.createLogin("u", nul, nul));
    ui.prompter().expectMessage("[原密码]不能含有空字符(NUL)！", ui::Ok, "提示：");
    EXPECT_FALSE(logins.changePassword("u", nul, "a", "a"));
    ui.prompter().expectMessage("[新密码]不能含有空字符(NUL)！", ui::Ok, "提示：");
    EXPECT_FALSE(logins.changePassword("u", "o", nul, nul));
}

TEST(LoginManagerChecks, DigestRuleAndFieldLength)
{
    EXPECT_TRUE(LoginManager::usesDigest("shopMD5"));
    EXPECT_FALSE(LoginManager::usesDigest("shopmd5"));  // letter case as typed
    EXPECT_EQ(LoginManager::serverPassword("MD5shop", "abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(LoginManager::serverPassword("shop", "abc"), "abc");
    // The verifier of RFC 7677's example password and salt, as PostgreSQL would store it.
    EXPECT_EQ(
        LoginManager::scramVerifier("pencil", QByteArray::fromBase64("W22ZaJ0SNY7soEsUEjb6gQ==")),
        "SCRAM-SHA-256$4096:W22ZaJ0SNY7soEsUEjb6gQ==$"
        "WG5d8oPm3OtcPnkdi4Uo7BkeZkBFzpcXkuLmtbsT4qY=:"
        "wfPLwcE6nTWhTAmQ7tl2KeoiWGPlZqQxSrmfPwDl2dU=");

    testsupport::ScratchDatabase scratch(db::DatabaseKind::SQLite);
    admin::TFormUserManager window(nullptr, scratch.database());
    EXPECT_EQ(window.windowTitle(), "SQLServer数据库登录用户维护");
    window.show();
    QTest::keyClicks(window.newPassword(), "1234567890123");
    EXPECT_EQ(window.newPassword()->text(), "123456789012");
    EXPECT_EQ(window.newPassword()->echoMode(), QLineEdit::Password);
}

// A cluster of its own with password authentication: logins are really tried.
class ScramCluster : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!testsupport::postgresServer())
            return;  // no PostgreSQL on this machine
        s_folder = new QTemporaryDir;
        QFile::setPermissions(s_folder->path(), QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ExeOwner | QFile::ReadGroup |
                                                    QFile::ExeGroup | QFile::ReadOther |
                                                    QFile::ExeOther);
        QProcess start;
        start.start(QStringLiteral(STOREKEEP_SOURCE_DIR "/scripts/pg-cluster"),
                    {"start", clusterFolder(), "scram"});
        if (!start.waitForFinished(120000) || start.exitCode() != 0) {
            s_problem = "the cluster did not start: " + start.readAllStandardError().toStdString();
            return;
        }
        s_server = new db::ConnectionSettings(
            *testsupport::serverSettings(QString::fromUtf8(start.readAllStandardOutput())));
    }
    static void TearDownTestSuite()
    {
        if (s_folder) {
            QProcess::execute(QStringLiteral(STOREKEEP_SOURCE_DIR "/scripts/pg-cluster"),
                              {"stop", clusterFolder()});
            delete s_folder;
            s_folder = nullptr;
        }
        delete s_server;
        s_server = nullptr;
    }
    static QString clusterFolder() { return s_folder->path() + "/pg"; }

    void SetUp() override
    {
        if (!s_folder)
            GTEST_SKIP() << "no PostgreSQL server named";
        ASSERT_TRUE(s_problem.empty()) << s_problem;
        static int serial = 0;
        m_name = QStringLiteral("zt_logins_%1").arg(++serial);
        db::Database server(testsupport::nextConnectionName("scram_server"));
        server.open(*s_server);
        server.exec("create database " + m_name);
        db::ConnectionSettings settings = *s_server;
        settings.database = m_name;
        m_admin = std::make_unique<db::Database>(testsupport::nextConnectionName("scram_admin"));
        m_admin->open(settings);
        m_admin->exec("create table BM_SP (BM varchar(20), MC varchar(40))");
        m_admin->exec("insert into BM_SP values ('0001','论语')");
        m_logins = std::make_unique<LoginManager>(*m_admin);
    }

    // Connects as a login and runs the statements; empty when all ran, else why not.
    std::string runAs(const QString& user, const QString& password, const QStringList& statements)
    {
        db::ConnectionSettings settings = *s_server;
        settings.database = m_name;
        settings.user = user;
        settings.password = password;
        db::Database login(testsupport::nextConnectionName("scram_login"));
        try {
            login.open(settings);
            for (const QString& statement : statements)
                login.exec(statement);
        } catch (const db::Error& error) {
            return error.text().isEmpty() ? "failed" : error.text().toStdString();
        }
        return {};
    }
    std::string connectAs(const QString& user, const QString& password)
    {
        return runAs(user, password,
                     {"insert into BM_SP values ('0002','孟子')",
                      "delete from BM_SP where BM='0002'"});
    }
    // What an upgrade does, made by one login and taken on by another.
    static QStringList upgradeOf(const QString& table)
    {
        return {"create table if not exists " + table + " (BM varchar(20), SL integer)",
                "create index if not exists " + table + "_SL on " + table + "(SL)",
                "create or replace function " + table + "_one() returns int language sql "
                "as 'select 1'",
                "alter table " + table + " add column if not exists BZ varchar(40)",
                "insert into " + table + " (BM, SL) values ('0001', 1)"};
    }
    bool create(const QString& name, const QString& password)
    {
        m_ui.prompter().expectMessage("新建用户成功！", ui::Ok, "提示：");
        return m_logins->createLogin(name, password, password);
    }

    static inline QTemporaryDir* s_folder = nullptr;
    static inline db::ConnectionSettings* s_server = nullptr;
    static inline std::string s_problem;
    QString m_name;
    std::unique_ptr<db::Database> m_admin;
    std::unique_ptr<LoginManager> m_logins;
    test::ScriptedUi m_ui;
};

// A new login connects with its password and may work on the account set's tables; quotes in
// names and passwords are just characters; the server keeps only a SCRAM verifier.
TEST_F(ScramCluster, NewLoginConnectsWithItsPassword)
{
    ASSERT_TRUE(create("shop", "s3cret"));
    EXPECT_EQ(connectAs("shop", "s3cret"), "");
    EXPECT_NE(connectAs("shop", "wrong"), "");
    EXPECT_TRUE(m_admin->scalar("select rolpassword from pg_authid where rolname='shop'")
                    .toString()
                    .startsWith("SCRAM-SHA-256$4096:"));
    ASSERT_TRUE(create("O'Bri\"en", "a'b\"c;--"));
    EXPECT_EQ(connectAs("O'Bri\"en", "a'b\"c;--"), "");
    ASSERT_TRUE(create("书店", "密码１２"));
    EXPECT_EQ(connectAs("书店", "密码１２"), "");
    EXPECT_EQ(m_admin->scalar("select count(*) from BM_SP").toInt(), 1);

    m_ui.prompter().expectMessage("新建用户失败！原因：登录用户[shop]已存在！", ui::Ok, "提示：");
    EXPECT_FALSE(m_logins->createLogin("shop", "x", "x"));
}

// An "MD5" login connects with the digest of its password, never with the password itself; a
// lower-case "md5" is not under the rule.
TEST_F(ScramCluster, DigestLoginConnectsWithTheDigestOnly)
{
    ASSERT_TRUE(create("shopMD5", "s3cret"));
    EXPECT_EQ(connectAs("shopMD5", security::md5Hex("s3cret")), "");
    EXPECT_NE(connectAs("shopMD5", "s3cret"), "");
    ASSERT_TRUE(create("shopmd5", "s3cret"));
    EXPECT_EQ(connectAs("shopmd5", "s3cret"), "");
    EXPECT_NE(connectAs("shopmd5", security::md5Hex("s3cret")), "");
}

// What one login of an account set creates, the other logins may use and upgrade again: it
// belongs to the account set's role.
TEST_F(ScramCluster, ObjectsOfOneLoginServeTheOthers)
{
    ASSERT_TRUE(create("clerk", "s3cret"));
    ASSERT_TRUE(create("tillMD5", "pass"));
    const QString till = security::md5Hex("pass");
    EXPECT_EQ(runAs("clerk", "s3cret", upgradeOf("ZZ_NEW")), "");
    EXPECT_EQ(runAs("tillMD5", till,
                    upgradeOf("ZZ_NEW") + QStringList{"select ZZ_NEW_one()"}),
              "");
    EXPECT_EQ(m_admin->scalar("select tableowner from pg_tables where tablename='zz_new'")
                  .toString()
                  .toStdString(),
              m_logins->ownerRole().toStdString());
    EXPECT_EQ(m_admin->scalar("select count(*) from ZZ_NEW").toInt(), 2);
    // The tables the server administrator made are the role's too.
    EXPECT_EQ(runAs("clerk", "s3cret",
                    {"alter table BM_SP add column if not exists BZ varchar(40)",
                     "create index if not exists BM_SP_MC on BM_SP(MC)"}),
              "");
}

// Logins made before their sessions worked as the account set's role: opening the login
// manager hands what they made to that role, and their next sessions work as it.
TEST_F(ScramCluster, OlderLoginsAreAdoptedWhenTheManagerOpens)
{
    ASSERT_TRUE(create("stock", "s3cret"));
    const QString owner = "\"" + m_logins->ownerRole() + "\"";
    for (const QString login : {"old1", "old2"}) {
        m_admin->exec("create role " + login + " login password 'p-" + login + "'");
        m_admin->exec("grant " + owner + " to " + login);
    }
    EXPECT_EQ(runAs("old1", "p-old1", upgradeOf("ZZ_OLD")), "");
    EXPECT_NE(runAs("old2", "p-old2", upgradeOf("ZZ_OLD")), "");  // not adopted yet

    m_admin->tryExec("create extension if not exists citext");  // its objects stay its own

    admin::TFormUserManager window(nullptr, *m_admin);
    EXPECT_EQ(m_admin->scalar("select tableowner from pg_tables where tablename='zz_old'")
                  .toString()
                  .toStdString(),
              m_logins->ownerRole().toStdString());
    EXPECT_EQ(runAs("old2", "p-old2", upgradeOf("ZZ_OLD")), "");
    EXPECT_EQ(runAs("old2", "p-old2", upgradeOf("ZZ_LATER")), "");
    EXPECT_EQ(runAs("old1", "p-old1", upgradeOf("ZZ_LATER")), "");
    EXPECT_EQ(runAs("stock", "s3cret", upgradeOf("ZZ_LATER")), "");
    EXPECT_EQ(m_admin->scalar("select count(*) from ZZ_LATER").toInt(), 3);
}

// The old password is tried first; only the account set's logins are changed.
TEST_F(ScramCluster, ChangingAPasswordChecksTheOldOne)
{
    ASSERT_TRUE(create("cashMD5", "old-one"));
    m_ui.prompter().expectMessage("修改密码失败！原因：[原密码]不正确！", ui::Ok, "提示：");
    EXPECT_FALSE(m_logins->changePassword("cashMD5", "guess", "new-one", "new-one"));
    EXPECT_EQ(connectAs("cashMD5", security::md5Hex("old-one")), "");

    m_ui.prompter().expectMessage("修改密码成功！", ui::Ok, "提示：");
    EXPECT_TRUE(m_logins->changePassword("cashMD5", "old-one", "new-one", "new-one"));
    EXPECT_EQ(connectAs("cashMD5", security::md5Hex("new-one")), "");
    EXPECT_NE(connectAs("cashMD5", security::md5Hex("old-one")), "");

    m_ui.prompter().expectMessage("修改密码失败！原因：[postgres]不是本帐套的登录用户！", ui::Ok,
                                  "提示：");
    EXPECT_FALSE(m_logins->changePassword("postgres", s_server->password, "x", "x"));
}

}  // namespace
