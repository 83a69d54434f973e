/*
 * Fills scratch databases the way a new account set is created and checks the result on each
 * engine the test support reports as available. The fixture loads the table catalog and writes
 * small seed files with their list into a temporary folder; a test then calls CreateTable before
 * InputData, because the rows need their tables. A scripted prompter answers in place of the user,
 * so each test states the questions it expects. Further tests read a catalog back from a directory
 * database, check which database names are accepted, and create and replace a PostgreSQL database.
 */
#include "accountsets/AccountSetCreation.h"
#include "accountsets/DirectoryBuilder.h"
#include "accountsets/SeedFile.h"
#include "accountsets/SeedList.h"
#include "platform/prompts/ScriptedPrompter.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace accountsets;

namespace {

// The macro must expand to a string literal, since it is joined to the path by literal
// concatenation.
const QString catalogFolder = QStringLiteral(STOREKEEP_SOURCE_DIR "/data/catalog");

// Swaps in a scripted prompter for one scope. The destructor body runs before the members are
// destroyed, so the earlier prompter is back in place before this one goes.
struct InstalledPrompter {
    ui::ScriptedPrompter prompter;
    ui::Prompter* previous = ui::Prompter::install(&prompter);
    ~InstalledPrompter() { ui::Prompter::install(previous); }
};

class AccountSetCreation : public ::testing::TestWithParam<db::DatabaseKind> {
protected:
    void SetUp() override
    {
        catalog = TableCatalog::loadFolder(catalogFolder);
        share = folder.filePath(QStringLiteral("ShareDATA"));
        QDir().mkpath(share);
        // The two goods are the demo rows the tests count: 0 in a formal account set, 2 in a demo
        // one. The single GG_QX row has to arrive in both.
        writeSeed("BM_SP", {"BM", "MC", "PRICE"}, {{"0001", "红楼梦", "59.8"}, {"0002", "围城", "39"}});
        writeSeed("GG_QX", {"BM", "ZJF", "MC"}, {{"01", "SEE_CB", "查看成本"}});
        writeSeedList(share, {"BM_SP", "GG_QX"});
        target = std::make_unique<testsupport::ScratchDatabase>(GetParam());
    }

    // Writes one seed file named after its table. The result of find is dereferenced unchecked, so
    // the table must exist in the catalog.
    void writeSeed(const char* table, QStringList columns, QList<QVariantList> rows)
    {
        SeedRows seed{QString::fromLatin1(table), columns, rows};
        writeSeedFile(QDir(share).filePath(seed.table + ".dat"), seed, *catalog.find(seed.table));
    }

    // A table name cannot be a bound parameter, so it is joined into the statement; pass only
    // fixed names.
    int count(const QString& table)
    {
        return target->database().scalar("select count(*) from " + table).toInt();
    }

    TableCatalog catalog;
    QTemporaryDir folder;
    QString share;
    std::unique_ptr<testsupport::ScratchDatabase> target;
};

TEST_P(AccountSetCreation, FormalAccountSetHasSeedsButNoDemoGoods)
{
    InstalledPrompter answers;
    db::Database& db = target->database();
    ASSERT_TRUE(CreateTable(db, catalog, 2));
    // The last argument decides about demo goods: with false the listed BM_SP rows stay out, while
    // GG_QX is filled.
    ASSERT_TRUE(InputData(db, catalog, share, false));
    EXPECT_EQ(count("BM_SP"), 0);
    EXPECT_EQ(count("GG_QX"), 1);
    // GG_TB_ZB holds one row per catalog table and GG_TB_MX one per column, so both counts are
    // worked out from the catalog and stay right when it grows.
    EXPECT_EQ(count("GG_TB_ZB"), catalog.tables().size());
    int columns = 0;
    for (const CatalogTable& t : catalog.tables())
        columns += t.columns.size();
    EXPECT_EQ(count("GG_TB_MX"), columns);
    EXPECT_TRUE(db.columns("KC_KCDTB").contains(QStringLiteral("C2"), Qt::CaseInsensitive));
    EXPECT_TRUE(answers.prompter.shown().empty());
}

TEST_P(AccountSetCreation, DemoAccountSetHasTheDemoGoods)
{
    InstalledPrompter answers;
    ASSERT_TRUE(CreateTable(target->database(), catalog, 0));
    ASSERT_TRUE(InputData(target->database(), catalog, share, true));
    EXPECT_EQ(count("BM_SP"), 2);
    EXPECT_FALSE(target->database().columns("KC_KCDTB").contains(QStringLiteral("CMFB"), Qt::CaseInsensitive));
}

TEST_P(AccountSetCreation, RowsThatFailAskAndGoOnOrStop)
{
    // Two rows of one key: the second cannot go in.
    writeSeed("BM_CK", {"BM", "MC"}, {{"01", "门市"}, {"01", "仓库"}});
    // BM_CK comes last, after two tables whose rows are good, so the test can tell whether earlier
    // rows outlive a stop.
    writeSeedList(share, {"BM_SP", "GG_QX", "BM_CK"});
    ASSERT_TRUE(CreateTable(target->database(), catalog, 0));

    {
        InstalledPrompter answers;
        // Answering No makes InputData return false and undoes the whole run; the empty remaining
        // list proves that the question was really asked.
        answers.prompter.expectMessageContaining(QStringLiteral("导入BM_CK失败！原因："), ui::No,
                                                 QStringLiteral("提示"));
        EXPECT_FALSE(InputData(target->database(), catalog, share, true));
        EXPECT_TRUE(answers.prompter.remaining().isEmpty());
    }
    EXPECT_EQ(count("GG_TB_ZB"), 0);  // nothing of the stopped run was kept

    InstalledPrompter answers;
    answers.prompter.expectMessageContaining(QStringLiteral("导入BM_CK失败"), ui::Yes);
    EXPECT_TRUE(InputData(target->database(), catalog, share, true));
    EXPECT_EQ(count("BM_SP"), 2);
    // Zero, not one: going on leaves out the whole seed file, including its first row, which alone
    // would have fitted.
    EXPECT_EQ(count("BM_CK"), 0);
    EXPECT_EQ(count("GG_TB_ZB"), catalog.tables().size());
}

TEST_P(AccountSetCreation, AMissingOrUnusableSeedFileStopsTheCreationNamingIt)
{
    const QString gg = QDir(share).filePath("GG_QX.dat");
    const QString list = QDir(share).filePath(SeedListFile);
    // Each case spoils one file, then names the path and the phrase the error text must contain.
    const struct {
        const char* what;
        std::function<void()> spoil;
        QString named;
        const char* reason;
    } cases[] = {
        {"missing", [&] { QFile::remove(gg); }, gg, "不存在"},
        {"not a seed file",
         [&] {
             QFile file(gg);
             // In a lambda this ASSERT leaves just the lambda, not the test.
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("garbage");
         },
         gg, "无法使用"},
        {"not a file",
         [&] {
             // The file has to go first, because a folder cannot be made where a file of that name
             // stands.
             QFile::remove(gg);
             QDir().mkpath(gg);
         },
         gg, "无法读取"},
        {"no seed list", [&] { QFile::remove(list); }, list, "不存在"},
    };
    ASSERT_TRUE(CreateTable(target->database(), catalog, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        InstalledPrompter answers;  // no question: the creation cannot go on without the file
        try {
            InputData(target->database(), catalog, share, true);
            // Recorded without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "the creation went on";
        } catch (const db::Error& e) {
            // The message shows the path with native separators, so the expected path is converted
            // before the comparison.
            EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(c.named)))
                << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.reason))) << e.text().toStdString();
        }
        EXPECT_TRUE(answers.prompter.shown().empty());
        // BM_SP has a good seed file in each case, yet none of its rows may be kept.
        EXPECT_EQ(count("BM_SP"), 0);
        EXPECT_EQ(count("GG_TB_ZB"), 0);
        // Undoes whichever case ran: the first call clears the folder, the second a file. Only
        // then can the good seed file be written again.
        QDir(gg).removeRecursively();
        QFile::remove(gg);
        writeSeed("GG_QX", {"BM", "ZJF", "MC"}, {{"01", "SEE_CB", "查看成本"}});
        writeSeedList(share, {"BM_SP", "GG_QX"});
    }
    // A table without a listed seed file simply starts empty.
    QFile::remove(gg);
    writeSeedList(share, {"BM_SP"});
    InstalledPrompter answers;
    EXPECT_TRUE(InputData(target->database(), catalog, share, true));
    EXPECT_EQ(count("GG_QX"), 0);
    EXPECT_EQ(count("BM_SP"), 2);
}

TEST_P(AccountSetCreation, FailedTableAsksWhetherToGoOn)
{
    // A copy of a working table under another name, so that the missing key is what makes it fail.
    CatalogTable bad = *catalog.find("BM_CK");
    bad.ID = "0000";
    bad.TableName = "BAD_TABLE";
    for (CatalogColumn& c : bad.columns)
        c.AllowNull = true;  // no key column: the constraint has an empty list and fails
    catalog.add(bad);

    {
        InstalledPrompter answers;
        answers.prompter.expectMessageContaining(QStringLiteral("创建系统表BAD_TABLE失败！原因："), ui::No);
        EXPECT_FALSE(CreateTable(target->database(), catalog, 0));
    }
    InstalledPrompter answers;
    answers.prompter.expectMessageContaining(QStringLiteral("创建系统表BAD_TABLE失败！原因："), ui::Yes);
    // The second run uses the same database as the stopped one, and again only BAD_TABLE is
    // expected to raise a question.
    EXPECT_TRUE(CreateTable(target->database(), catalog, 0));
    EXPECT_TRUE(target->database().hasTable("BM_SP"));
}

TEST_P(AccountSetCreation, CatalogReadBackFromTheDirectoryIsTheSame)
{
    const QString zt = folder.filePath("zt.db");
    buildDirectory(catalog, zt);
    db::Database directory("directory_read");
    directory.open(db::ConnectionSettings::sqliteFile(zt));
    const TableCatalog back = loadCatalogFromDirectory(directory);
    // Directory tables are left out when the catalog is read back, so only the others are counted.
    int accountSetTables = 0;
    for (const CatalogTable& t : catalog.tables())
        accountSetTables += isDirectoryTable(t) ? 0 : 1;
    // The count must match before the loop, which would otherwise pass without noticing a lost
    // table.
    ASSERT_EQ(back.tables().size(), accountSetTables);
    // Comparing the generated SQL covers whatever goes into the create statement; looking up by
    // name makes the order of tables irrelevant.
    for (const CatalogTable& t : back.tables())
        EXPECT_EQ(GetSQL(t, DdlStyle::SQLite), GetSQL(*catalog.find(t.TableName), DdlStyle::SQLite));
}

// Runs the suite once per available engine, with the engine's name in the test name.
INSTANTIATE_TEST_SUITE_P(Engines, AccountSetCreation, ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

TEST(DatabaseNames, OnlyPlainNamesAreAccepted)
{
    const struct { const char* name; bool safe; } cases[] = {
        {"MyDB20261221", true}, {"_shop", true}, {"shop_2", true},
        {"", false}, {"2shop", false}, {"shop;drop database x", false}, {"shop db", false},
        {"店铺", false}, {"a\"b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSafeDatabaseName(QString::fromUtf8(c.name)), c.safe) << c.name;
    // PostgreSQL keeps at most 63 bytes of an identifier, so a name of 64 letters is refused
    // although each letter is allowed.
    EXPECT_FALSE(isSafeDatabaseName(QString(64, QLatin1Char('a'))));
}

TEST(PostgresAccountSet, DatabaseIsCreatedAndReplaced)
{
    const auto server = testsupport::postgresServer();
    if (!server)
        GTEST_SKIP() << "no PostgreSQL server";
    db::Database admin("pg_create_admin");
    admin.open(*server);
    const QString name = QStringLiteral("shop_create_test");
    // A database outlives the test process, so one left by an aborted run is dropped first;
    // otherwise the plain creation below would throw.
    admin.tryExec("drop database if exists " + name);
    createPostgresDatabase(admin, name, false);
    EXPECT_TRUE(postgresDatabaseExists(admin, name));
    // With false an existing database is an error; with true it is replaced.
    EXPECT_THROW(createPostgresDatabase(admin, name, false), db::Error);
    EXPECT_NO_THROW(createPostgresDatabase(admin, name, true));
    // Permission to replace does not bypass the name check.
    EXPECT_THROW(createPostgresDatabase(admin, "x; drop database postgres", true), db::Error);
    admin.exec("drop database " + name);
}

}  // namespace
