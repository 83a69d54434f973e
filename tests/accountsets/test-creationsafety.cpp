// Account-set creation as one step: interrupted, refused or failed, it never leaves a half-built
// account set under the row's name, and it never replaces a database someone is using.
#include "accountsets/ZTSetupFixture.h"
#include "support/ChildProcess.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cstdio>

using accountsets::AccountSetRow;
using ztsetup::Home;

namespace {

// Environment variable that carries the request to a child. The test program starts itself again
// with it, and CreationChild reads it.
const char* const childRequest = "STOREKEEP_TEST_CREATION_CHILD";

// Reads back the text that kindName wrote into the request; anything but "PostgreSQL" is taken as
// SQLite.
db::DatabaseKind kindFromText(const QString& text)
{
    return text == QLatin1String("PostgreSQL") ? db::DatabaseKind::PostgreSQL
                                               : db::DatabaseKind::SQLite;
}

// The helpers look for the SQLite account set at this one path and ignore the database name, so
// the row under test must be placed on the same file.
QString sqlitePath(const QString& home)
{
    return QDir(home).filePath(QStringLiteral("data/shop.db"));
}

db::ConnectionSettings accountSetSettings(const QString& home, db::DatabaseKind kind,
                                          const QString& database)
{
    if (kind == db::DatabaseKind::SQLite)
        return db::ConnectionSettings::sqliteFile(sqlitePath(home));
    // Needs a configured server, since the result is dereferenced unchecked. SetUp skips the
    // PostgreSQL tests when there is none.
    db::ConnectionSettings settings = *testsupport::postgresServer();
    // PostgreSQL compares the name in a connection request exactly, so capitals in the row's name
    // would miss a database stored in lower case.
    settings.database = database.toLower();
    return settings;
}

bool databaseExists(const QString& home, db::DatabaseKind kind, const QString& database)
{
    if (kind == db::DatabaseKind::SQLite)
        return QFileInfo::exists(sqlitePath(home));
    // Connects with the server's own settings instead of to the database in question, so the probe
    // also works when that database does not exist. Each probe takes a new connection name,
    // because Qt replaces a connection whose name is used again.
    db::Database admin(testsupport::nextConnectionName("safety_probe"));
    admin.open(*testsupport::postgresServer());
    return accountsets::postgresDatabaseExists(admin, database);
}

// What an interrupted creation may leave: the file or database it was building.
bool buildingLeftover(const QString& home, db::DatabaseKind kind, const QString& database)
{
    // The trailing star also finds files that SQLite keeps beside the one being built, such as
    // shop.db.new-journal.
    if (kind == db::DatabaseKind::SQLite)
        return !QDir(QDir(home).filePath(QStringLiteral("data")))
                    .entryList({QStringLiteral("shop.db.new*")}, QDir::Files)
                    .isEmpty();
    return databaseExists(home, kind, accountsets::buildingDatabaseName(database));
}

// The server goes on with the statement a killed client had sent (a drop, a rename, a commit)
// and ends its sessions only then: waits until no session but this one works on the database.
void waitForTheServerToSettle(db::DatabaseKind kind, const QString& database)
{
    if (kind != db::DatabaseKind::PostgreSQL)
        return;
    db::Database admin(testsupport::nextConnectionName("safety_settle"));
    admin.open(*testsupport::postgresServer());
    QElapsedTimer timer;
    timer.start();
    // The condition counts sessions on the finished or the building database, and also busy
    // sessions elsewhere whose statement mentions the name, because a drop or rename runs from
    // another database. After 20 seconds the wait ends without an error, and the caller's own
    // checks decide.
    while (
        timer.elapsed() < 20000 &&
        admin.scalar(
                 QStringLiteral(
                     "select count(*) from pg_stat_activity where pid<>pg_backend_pid()"
                     " and backend_type='client backend' and (lower(datname) in (lower(?),lower(?))"
                     " or (state<>'idle' and query ilike ?))"),
                 {database, accountsets::buildingDatabaseName(database),
                  QLatin1Char('%') + database.toLower() + QLatin1Char('%')})
                .toInt() > 0)
        QThread::msleep(20);
}

// The answers to one creation of the formal account set, depending on what exists already.
void scriptCreation(test::ScriptedUi& ui, const QString& home, db::DatabaseKind kind,
                    const QString& database)
{
    // Existence is looked up when the script is written, so call this right before the creation: a
    // database that appears or vanishes in between changes which questions are asked. The messages
    // are queued in the order they are shown.
    const bool exists = databaseExists(home, kind, database);
    if (kind == db::DatabaseKind::PostgreSQL)
        ui.prompter().expectMessage(QStringLiteral("您确信要新建数据库吗?"), ui::Yes);
    if (exists)
        ui.prompter().expectMessageContaining(QStringLiteral("已存在，您确信要重新创建吗?"),
                                              ui::Yes);
    ui.prompter().expectMessage(QStringLiteral("创建正式数据库成功！"));
}

// Run as a child process: "create|<home>|<engine>|<database>" creates the formal account set
// there; "hold|<home>|<engine>|<database>" keeps a connection to it open until killed.
TEST(CreationChild, RunsTheRequestOfItsParent)
{
    const QStringList request = qEnvironmentVariable(childRequest).split(QLatin1Char('|'));
    // In a normal run the variable is unset. Splitting the empty text gives one part instead of
    // four, and the test skips itself.
    if (request.size() != 4)
        GTEST_SKIP() << "only run as the child of the creation safety tests";
    const QString home = request.at(1);
    const db::DatabaseKind kind = kindFromText(request.at(2));
    const QString database = request.at(3);
    if (request.at(0) == QLatin1String("hold")) {
        db::Database holder(QStringLiteral("safety_holder"));
        holder.open(accountSetSettings(home, kind, database));
        // SQLite does not touch the file until the first statement, so opening alone would not yet
        // make this process a user of the database.
        holder.scalar(QStringLiteral("select count(*) from BM_CK"));
        std::puts("holding");
        // Output to a pipe is buffered, and without the flush the parent would not see the word
        // while this process sleeps.
        std::fflush(stdout);
        // An upper limit in case the parent never kills this process.
        QThread::sleep(60);
        return;
    }
    dm::TFormDM module(home);
    module.ZTConnection.open(
        db::ConnectionSettings::sqliteFile(QDir(home).filePath(QStringLiteral("data/zt.db"))));
    security::SecretStore secrets(QDir(home).filePath(QStringLiteral("secrets.json")));
    accountsets::ZTSetupRules rules(module, &secrets);
    // The child builds its own row; kind and database from the request put it on the same place as
    // the parent's row.
    AccountSetRow row = rules.newRow();
    row.MC = QStringLiteral("书店");
    Home::placeOn(row, kind, database);
    test::ScriptedUi ui;
    scriptCreation(ui, home, kind, database);
    // A failed expectation here makes the process exit with a code other than 0, which is how the
    // parent learns of it.
    EXPECT_TRUE(rules.btCreateClick(row, false, QStringLiteral("创建正式数据库")));
    ui.verify();
}

// The process belongs to owner, and a QProcess that is still running when it is destroyed kills
// its program, so no child outlives the test.
QProcess* startChild(const QString& request, QObject* owner)
{
    return testsupport::startTestChild(childRequest, request,
                                       QStringLiteral("CreationChild.RunsTheRequestOfItsParent"),
                                       owner);
}

// The tests compare three states from finished(): true for a complete account set, false for a
// half-built one and nullopt for none. Creations run either in this process, through
// createInProcess(), or in a child that can be killed.
class CreationSafety : public ::testing::TestWithParam<db::DatabaseKind> {
protected:
    void SetUp() override
    {
        // Must come first: the helpers dereference the server settings without a check of their
        // own.
        if (GetParam() == db::DatabaseKind::PostgreSQL && !testsupport::postgresServer())
            GTEST_SKIP() << "no PostgreSQL server";
        // The small seeds and the shipped GG_XTBL: a finished account set has its GG_XTBL row.
        const QString shipped = QStringLiteral(STOREKEEP_BINARY_DIR "/data/ShareDATA/GG_XTBL.dat");
        // QFile::copy does not overwrite, so this also fails if the home already has a GG_XTBL
        // seed.
        ASSERT_TRUE(QFile::copy(shipped, home.file(QStringLiteral("ShareDATA/GG_XTBL.dat"))));
        accountsets::writeSeedList(home.file(QStringLiteral("ShareDATA")),
                                   {"BM_SP", "BM_WLDW", "GG_QX", "GG_XTBL"});
        settingsRows = home.seedRows(QStringLiteral("GG_XTBL"));
        // With an empty seed, finished() would accept a GG_XTBL table that was never filled.
        ASSERT_GT(settingsRows, 0);
        row = home.row(GetParam());
        database = row.DBName2;
        // Begins with the separator, so that putting "create" or "hold" in front gives the four
        // parts the child expects. No part may itself contain '|'.
        request =
            QStringLiteral("|%1|%2|%3")
                .arg(home.path(), QString::fromLatin1(testsupport::kindName(GetParam())), database);
    }

    // Whether the row's database is a finished account set; nullopt when there is none.
    std::optional<bool> finished()
    {
        // Checked before opening, because opening a missing SQLite file would create it and turn
        // "none" into "half-built".
        if (!databaseExists(home.path(), GetParam(), database))
            return std::nullopt;
        db::Database check(testsupport::nextConnectionName("safety_check"));
        try {
            check.open(accountSetSettings(home.path(), GetParam(), database));
            // Each count covers a different table filled during creation, so stopping between them
            // shows up as a mismatch.
            return check.scalar(QStringLiteral("select count(*) from GG_XTBL")).toInt() ==
                       settingsRows &&
                   check.scalar(QStringLiteral("select count(*) from GG_TB_ZB")).toInt() ==
                       home.directoryTables() &&
                   check.scalar(QStringLiteral("select count(*) from GG_QX")).toInt() == 1;
        } catch (const db::Error&) {
            // A missing table or a database that cannot be opened counts as half-built, not as
            // absent.
            return false;
        }
    }

    void createInProcess()
    {
        test::ScriptedUi ui;
        scriptCreation(ui, home.path(), GetParam(), database);
        EXPECT_TRUE(home.rules->btCreateClick(row, false, QStringLiteral("创建正式数据库")));
        ui.verify();
        // A connection left open here would count as a user of the database: the next creation
        // would be refused, and waiting for the server would run to its limit.
        home.module->MainConnection.close();
    }

    Home home;
    AccountSetRow row;
    QString database;
    QString request;
    int settingsRows = 0;
};

TEST_P(CreationSafety, AKilledCreationLeavesAFinishedAccountSetOrOneARetryCreates)
{
    QObject owner;
    // How long a whole creation takes in a child, so that the kills fall all over it.
    QElapsedTimer timer;
    timer.start();
    // This first run is not killed. It measures the time, process start included, and leaves an
    // account set behind, so the killed runs that follow start out replacing an existing one.
    QProcess* first = startChild(QStringLiteral("create") + request, &owner);
    ASSERT_TRUE(first->waitForFinished(60000));
    ASSERT_EQ(first->exitCode(), 0);
    const int whole = int(timer.elapsed());
    ASSERT_EQ(finished(), std::optional<bool>(true));

    // Starts 20 creations and spreads the kills over the measured time. The second function checks
    // the outcome after each run.
    const int interrupted = testsupport::killAtRandomMoments(
        20, whole, [&] { return startChild(QStringLiteral("create") + request, &owner); },
        [&] {
            // Without the wait, a drop or rename still running on the server could change the
            // state right after it was read.
            waitForTheServerToSettle(GetParam(), database);
            const std::optional<bool> state = finished();
            // Both other states are allowed: true means the old or the new account set is whole,
            // nullopt means the kill fell where neither carried the name.
            ASSERT_NE(state, std::optional<bool>(false))
                << "a half-built account set under the name";
            if (!state) {
                ASSERT_NO_FATAL_FAILURE(createInProcess());
                ASSERT_EQ(finished(), std::optional<bool>(true)) << "the retry did not create it";
            }
        });
    // A failed ASSERT inside the lambdas leaves only the lambda, so the test has to stop itself
    // here.
    if (HasFatalFailure())
        return;
    // Runs that finish before their kill prove nothing; at least 6 of the 20 must really have been
    // cut short.
    EXPECT_GT(interrupted, 5);
    // The last creation leaves nothing it built on the way.
    ASSERT_NO_FATAL_FAILURE(createInProcess());
    EXPECT_EQ(finished(), std::optional<bool>(true));
    EXPECT_FALSE(buildingLeftover(home.path(), GetParam(), database));
}

TEST_P(CreationSafety, RecreationIsRefusedWhileAnotherConnectionHoldsTheDatabase)
{
    ASSERT_NO_FATAL_FAILURE(createInProcess());
    // The message names the file with the platform's separators on SQLite, and the database as the
    // row spells it on PostgreSQL.
    const QString shown = GetParam() == db::DatabaseKind::SQLite
                              ? QDir::toNativeSeparators(sqlitePath(home.path()))
                              : row.DBName2;
    QObject owner;
    // The order matters for the count below. The first round adds rows 01 and 02; the second adds
    // none and must still find those two.
    for (const bool otherProgram : {false, true}) {
        SCOPED_TRACE(otherProgram ? "another program" : "another connection");
        std::unique_ptr<db::Database> connection;
        QProcess* holder = nullptr;
        if (otherProgram) {
            holder = startChild(QStringLiteral("hold") + request, &owner);
            QByteArray output;
            QElapsedTimer timer;
            timer.start();
            // The word may arrive in pieces, so the output is collected until it is complete, for
            // at most 20 seconds.
            while (!output.contains("holding") && timer.elapsed() < 20000) {
                holder->waitForReadyRead(200);
                output += holder->readAllStandardOutput();
            }
            ASSERT_TRUE(output.contains("holding"));
        } else {
            connection = std::make_unique<db::Database>(QStringLiteral("safety_second"));
            connection->open(accountSetSettings(home.path(), GetParam(), database));
            connection->exec(QStringLiteral("insert into BM_CK(BM,MC) values('01','门市')"));
        }

        test::ScriptedUi ui;
        if (GetParam() == db::DatabaseKind::PostgreSQL)
            ui.prompter().expectMessage(QStringLiteral("您确信要新建数据库吗?"), ui::Yes);
        ui.prompter().expectMessage(
            QStringLiteral("数据库%1已存在，您确信要重新创建吗?").arg(shown), ui::Yes);
        // The user has already agreed to the replacement; the refusal still follows, and
        // btCreateClick returns false.
        ui.prompter().expectMessage(
            QStringLiteral("数据库%1正在被其他程序使用，不能重新创建！请先退出使用它的程序。")
                .arg(shown),
            ui::Ok, QStringLiteral("提示："));
        EXPECT_FALSE(home.rules->btCreateClick(row, false, QStringLiteral("创建正式数据库")));
        ui.verify();

        // The holder goes on working on the same database, which kept its rows.
        if (connection) {
            // Writing through the old connection and counting through a new one shows that both
            // reach the same database. Had the file been replaced underneath, the new connection
            // would miss this row.
            connection->exec(QStringLiteral("insert into BM_CK(BM,MC) values('02','仓库')"));
            connection.reset();
        } else {
            holder->kill();
            // The holder must be gone, on the server too, before the next creation; otherwise that
            // one would be refused as well.
            holder->waitForFinished();
            waitForTheServerToSettle(GetParam(), database);
        }
        // Lives only until the end of the round, so it does not hold the database during the next
        // creation.
        db::Database check(testsupport::nextConnectionName("safety_check"));
        check.open(accountSetSettings(home.path(), GetParam(), database));
        EXPECT_EQ(check.scalar(QStringLiteral("select count(*) from BM_CK")).toInt(), 2);
    }
    // Nobody holds it any more: it is replaced by a new, empty one.
    ASSERT_NO_FATAL_FAILURE(createInProcess());
    db::Database check(testsupport::nextConnectionName("safety_check"));
    check.open(accountSetSettings(home.path(), GetParam(), database));
    // BM_CK is not in the seed list, so a newly created account set has no rows in it, and 0
    // proves that the old one was replaced.
    EXPECT_EQ(check.scalar(QStringLiteral("select count(*) from BM_CK")).toInt(), 0);
    EXPECT_FALSE(buildingLeftover(home.path(), GetParam(), database));
}

TEST_P(CreationSafety, AMissingSeedFileFailsNamingItAndLeavesTheOldAccountSet)
{
    const QString seed = home.file(QStringLiteral("ShareDATA/GG_XTBL.dat"));
    const QString message = QStringLiteral("创建数据库失败！原因：种子数据文件%1不存在！")
                                .arg(QDir::toNativeSeparators(seed));
    // Scripts a creation that gets past its questions and then fails on the seed. The argument
    // tells whether a database exists, and so whether the question about replacing it is expected.
    const auto failingCreation = [&](bool exists) {
        test::ScriptedUi ui;
        if (GetParam() == db::DatabaseKind::PostgreSQL)
            ui.prompter().expectMessage(QStringLiteral("您确信要新建数据库吗?"), ui::Yes);
        if (exists)
            ui.prompter().expectMessageContaining(QStringLiteral("已存在，您确信要重新创建吗?"),
                                                  ui::Yes);
        ui.prompter().expectMessage(message, ui::Ok, QStringLiteral("提示："));
        EXPECT_FALSE(home.rules->btCreateClick(row, false, QStringLiteral("创建正式数据库")));
        ui.verify();
    };

    // Moved aside rather than deleted, because the successful creation further down needs it
    // again.
    QFile::rename(seed, seed + QStringLiteral(".moved"));
    failingCreation(false);
    EXPECT_EQ(finished(), std::nullopt);  // nothing at all under the row's name
    EXPECT_FALSE(buildingLeftover(home.path(), GetParam(), database));

    QFile::rename(seed + QStringLiteral(".moved"), seed);
    ASSERT_NO_FATAL_FAILURE(createInProcess());
    {
        // The inner block closes this connection before the failing creation, which would
        // otherwise report the database as in use instead of naming the seed.
        db::Database old(testsupport::nextConnectionName("safety_old"));
        old.open(accountSetSettings(home.path(), GetParam(), database));
        old.exec(QStringLiteral("insert into BM_CK(BM,MC) values('01','门市')"));
    }
    QFile::remove(seed);
    failingCreation(true);
    // The account set that was to be replaced is still there, whole.
    EXPECT_EQ(finished(), std::optional<bool>(true));
    db::Database old(testsupport::nextConnectionName("safety_old"));
    old.open(accountSetSettings(home.path(), GetParam(), database));
    // finished() cannot tell the old account set from a new one, as both have the same counts. The
    // inserted row can: a new one would have 0 here.
    EXPECT_EQ(old.scalar(QStringLiteral("select count(*) from BM_CK")).toInt(), 1);
    EXPECT_FALSE(buildingLeftover(home.path(), GetParam(), database));
}

// The kindName text that ends each test's name is also what the request passes to the child as its
// engine.
INSTANTIATE_TEST_SUITE_P(Engines, CreationSafety,
                         ::testing::ValuesIn(testsupport::availableKinds()), [](const auto& info) {
                             return std::string(testsupport::kindName(info.param));
                         });

}  // namespace
