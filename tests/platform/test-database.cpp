/*
 * Drives the database layer through real connections and checks that the engines behave alike:
 * rollback, savepoints, locking, snapshots, error wording, letter case and date-time storage. The
 * parameterised tests run once per available engine, on a scratch database whose table T is
 * created before the test body. Statements go through one connection, while a second one plays the
 * other program that holds locks, writes or watches. Failures surface as db::Error, and a
 * Transaction that goes out of scope uncommitted rolls its work back, so many tests leave a block
 * first and count rows afterwards. The plain tests after the suite cover date-time parsing and
 * what belongs to SQLite or PostgreSQL alone; those needing a PostgreSQL server skip that part
 * when none is configured.
 */
#include "platform/db/Database.h"
#include "support/QtPrinters.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cstdio>
#include <functional>

using db::Database;
using db::DatabaseKind;
using db::Transaction;

namespace {

// The parameter is the engine under test. GoogleTest builds a new fixture object for each test, so
// rows and locks left by one test do not reach the next.
class DatabaseTest : public ::testing::TestWithParam<DatabaseKind> {
protected:
    // Leaves an empty T behind. Column types come from the dialect, so one statement serves the
    // engines, and ID is the sole required column, which lets tests insert an ID and nothing else.
    void SetUp() override
    {
        scratch = std::make_unique<testsupport::ScratchDatabase>(GetParam());
        const db::Dialect& d = database().dialect();
        database().exec(QStringLiteral("create table T(ID %1 not null, MC %2, RQ %3, JE %4,"
                                       " primary key(ID))")
                            .arg(d.textType(20), d.textType(50), d.dateTimeType(),
                                 d.numericType(18, 4)));
    }
    // Valid from SetUp on; before that scratch is null.
    Database& database() { return scratch->database(); }
    // Counts over the test's own connection, so inside an open transaction it also sees rows that
    // are not yet committed.
    int rows() { return database().scalar(QStringLiteral("select count(*) from T")).toInt(); }

    // Owns the database and its main connection. Further connections from connectAgain are locals
    // of the tests and are gone before this member is destroyed.
    std::unique_ptr<testsupport::ScratchDatabase> scratch;
};

// The first insert succeeds and the second breaks the primary key. The exception skips commit, so
// the guard's destructor has to undo the row that was already in.
TEST_P(DatabaseTest, TransactionLeftWithoutCommitWritesNothing)
{
    try {
        Transaction t(database());
        database().exec(QStringLiteral("insert into T(ID,MC) values(?,?)"), {"1", "甲"});
        // Same key as the row above, so this line throws and neither commit nor FAIL is reached.
        database().exec(QStringLiteral("insert into T(ID,MC) values(?,?)"), {"1", "duplicate"});
        t.commit();
        FAIL() << "duplicate key accepted";
    } catch (const db::Error& e) {
        EXPECT_FALSE(e.text().isEmpty());
    }
    // The guard was destroyed while the exception unwound, before the catch body ran. A count of 1
    // here would mean that the first insert outlived the failure.
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(database().inTransaction());

    {
        // A second transaction on the same connection shows that the failure left nothing open
        // behind it.
        Transaction t(database());
        database().exec(QStringLiteral("insert into T(ID,MC) values(?,?)"), {"2", "乙"});
        t.commit();
    }
    EXPECT_EQ(rows(), 1);
}

// An engine's refusal reaches the user in the system's words, whatever the engine says.
TEST_P(DatabaseTest, EngineErrorsAreToldInTheSystemsWords)
{
    // This row is what makes the first case below a duplicate.
    database().exec(QStringLiteral("insert into T(ID,MC) values('1','甲')"));
    // Pairs a failing statement with the text the user must read. The last one is a plain syntax
    // error, which has no wording of its own and falls back to the general message.
    const struct {
        const char* statement;
        QString reason;
    } cases[] = {
        {"insert into T(ID,MC) values('1','again')", QStringLiteral("已有相同编码(关键字)的数据")},
        {"insert into T(MC) values('no key')", QStringLiteral("有必须填写的数据没有填")},
        {"select * from NO_SUCH_TABLE", QStringLiteral("数据库中缺少数据表，请升级帐套")},
        {"select NO_SUCH_COLUMN from T", QStringLiteral("数据库中缺少字段，请升级帐套")},
        {"select from where", QStringLiteral("数据库执行出错")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        try {
            database().exec(QString::fromUtf8(c.statement));
            // Records the failure without returning, so the remaining statements are still tried.
            // FAIL would end the test at the first one.
            ADD_FAILURE() << "accepted";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.text(), c.reason);
            EXPECT_FALSE(e.databaseText().isEmpty());  // the engine's own text stays for the log
        }
    }
}

// A write that waits for a row another program holds gives up after a while, in the
// system's words, and the connection goes on working.
TEST_P(DatabaseTest, AWriteWaitingTooLongForAnotherProgramIsToldAsBusy)
{
    database().exec(QStringLiteral("insert into T(ID,MC) values('1','甲')"));
    auto other = scratch->connectAgain(QStringLiteral("holder"));
    {
        // Opened on the second connection. The update below keeps its lock until this guard leaves
        // the block, which is after the main connection has given up.
        Transaction holding(*other);
        other->exec(QStringLiteral("update T set MC='乙' where ID='1'"));
        try {
            // Both connections live in this one thread, so nothing can release the row during the
            // wait. The statement ends only because the wait has a limit.
            database().exec(QStringLiteral("update T set MC='丙' where ID='1'"));
            ADD_FAILURE() << "the write did not wait for the other program";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.text(), QStringLiteral("数据正被其它用户使用，请稍后再试"));
        }
    }
    // The holder was rolled back at the end of its block, so the same write now goes through. The
    // final value is this one and not the holder's uncommitted 乙.
    database().exec(QStringLiteral("update T set MC='丙' where ID='1'"));
    EXPECT_EQ(database().scalar(QStringLiteral("select MC from T")).toString(), QStringLiteral("丙"));
}

// Work that reads several tables apart sees one state of the data while another program writes.
TEST_P(DatabaseTest, ASnapshotTransactionReadsOneStateOfTheData)
{
    database().exec(QStringLiteral("insert into T(ID) values('1')"));
    auto other = scratch->connectAgain(QStringLiteral("writer"));
    // With a zero timeout SQLite refuses the other insert at once. Waiting would be pointless, as
    // the snapshot that blocks it ends later in this same thread.
    if (GetParam() == DatabaseKind::SQLite)
        other->exec(QStringLiteral("pragma busy_timeout=0"));
    // Both counts below run inside this transaction, one on either side of the other connection's
    // insert, and have to agree.
    Transaction snapshot(database(), Transaction::Mode::Snapshot);
    // This first read must come before the other insert. PostgreSQL fixes the snapshot of such a
    // transaction at its first query, not when the transaction begins.
    EXPECT_EQ(rows(), 1);
    // PostgreSQL lets the other program commit; SQLite keeps it out until the work ends.
    other->tryExec(QStringLiteral("insert into T(ID) values('2')"));
    EXPECT_EQ(rows(), 1);
    snapshot.commit();
    // With the snapshot closed, a new read sees the row that PostgreSQL let the other connection
    // commit: 1 + 1 = 2. The count is not checked for SQLite, where the insert is expected to be
    // kept out.
    if (GetParam() == DatabaseKind::PostgreSQL) {
        EXPECT_EQ(rows(), 2);
    }
}

// Nests a second guard on a connection that already has one open. Leaving the inner block without
// commit undoes B, while A from before it and C from after it stay, hence two rows.
TEST_P(DatabaseTest, InnerTransactionIsASavepoint)
{
    Transaction outer(database());
    database().exec(QStringLiteral("insert into T(ID) values('A')"));
    {
        Transaction inner(database());
        database().exec(QStringLiteral("insert into T(ID) values('B')"));
    }  // rolled back alone
    // Runs after the inner rollback, so it also shows that the outer transaction is still open and
    // takes further work.
    database().exec(QStringLiteral("insert into T(ID) values('C')"));
    outer.commit();
    EXPECT_EQ(rows(), 2);
}

// PostgreSQL normally rejects further statements in a transaction once one has failed, until a
// rollback. tryExec has to contain the failure so that the work around it can go on and commit.
TEST_P(DatabaseTest, FailedTryExecKeepsTheTransactionUsable)
{
    Transaction t(database());
    database().exec(QStringLiteral("insert into T(ID) values('A')"));
    QString error;
    // The failure comes back as false plus a message in error; nothing is thrown.
    EXPECT_FALSE(database().tryExec(QStringLiteral("drop table NOT_THERE"), {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(database().tryExec(QStringLiteral("insert into T(ID) values('B')")));
    t.commit();
    // A was written before the failed statement and B after it. Both must be there after the
    // commit.
    EXPECT_EQ(rows(), 2);
}

// Shows how a status change guards against being done twice: the old status stands in the where
// clause, and the number of rows touched tells whether it still held.
TEST_P(DatabaseTest, ConditionalUpdateMustTouchExactlyOneRow)
{
    database().exec(QStringLiteral("insert into T(ID,MC) values('1','F')"));
    // The first run finds MC='F' and turns it into 'T'. A second run with the same ID matches no
    // row, because MC is no longer 'F'.
    const QString approve = QStringLiteral("update T set MC='T' where ID=? and MC='F'");
    EXPECT_NO_THROW(database().execExpectingOne(approve, {"1"}, QStringLiteral("审核")));
    try {
        // Zero rows touched is no error to the engine. The exception comes from the layer's own
        // check, and it carries the purpose passed in here.
        database().execExpectingOne(approve, {"1"}, QStringLiteral("审核"));
        FAIL() << "second approval accepted";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.purpose(), QStringLiteral("审核"));
    }
}

// Covers the three places where letter case could matter: equality, like and the primary key.
TEST_P(DatabaseTest, TextComparesIgnoreLetterCase)
{
    database().exec(QStringLiteral("insert into T(ID,MC) values(?,?)"), {"Ab1", "Xinhua Books"});
    EXPECT_EQ(database().scalar(QStringLiteral("select count(*) from T where ID=?"), {"aB1"}).toInt(), 1);
    EXPECT_EQ(database().scalar(QStringLiteral("select count(*) from T where MC like ?"), {"%BOOKS%"}).toInt(), 1);
    // 'AB1' differs from the stored 'Ab1' in case alone, so the key must refuse it as a duplicate.
    EXPECT_THROW(database().exec(QStringLiteral("insert into T(ID) values('AB1')")), db::Error);
}

TEST_P(DatabaseTest, DatesBoundAsTextRoundTripAndDayBoundsCoverTheWholeDay)
{
    // The four rows sit at the edges of this day: one second before it starts, its first second,
    // its last full second and the midnight that follows.
    const QDate day(2026, 3, 14);
    const struct { const char* id; QDateTime at; } cases[] = {
        {"before", QDateTime(day.addDays(-1), QTime(23, 59, 59))},
        {"morning", QDateTime(day, QTime(0, 0, 0))},
        {"evening", QDateTime(day, QTime(23, 59, 59))},
        {"after", QDateTime(day.addDays(1), QTime(0, 0, 0))},
    };
    for (const auto& c : cases)
        database().exec(QStringLiteral("insert into T(ID,RQ) values(?,?)"),
                        {QString::fromLatin1(c.id), db::dateTimeText(c.at)});

    const QVariant evening = database().scalar(QStringLiteral("select RQ from T where ID='evening'"));
    // Index 2 is the "evening" entry, so this check depends on the order of the table above.
    EXPECT_EQ(db::toDateTime(evening), cases[2].at);

    // SQL's between includes both ends. The lower bound must therefore admit 00:00:00, and the
    // upper one must admit 23:59:59 yet stay below the next midnight. Sorting by RQ fixes the
    // order the list is compared in.
    QSqlQuery q = database().exec(QStringLiteral("select ID from T where RQ between ? and ? order by RQ"),
                                  {db::dayStart(day), db::dayEnd(day)});
    QStringList found;
    while (q.next())
        found << q.value(0).toString();
    EXPECT_EQ(found, (QStringList{"morning", "evening"}));
}

// Date-times bound as values reach the database in the text form the datasets write.
TEST_P(DatabaseTest, BoundDateTimesAreStoredInTheDatasetsTextForm)
{
    const QDateTime at(QDate(2026, 3, 14), QTime(10, 5, 0));
    // Row a binds a QDateTime and row b binds prepared text one day later. The comparisons below
    // come out right only if both end up in the same form.
    database().exec(QStringLiteral("insert into T(ID,RQ) values(?,?)"), {QStringLiteral("a"), at});
    database().exec(QStringLiteral("insert into T(ID,RQ) values(?,?)"),
                    {QStringLiteral("b"), db::dateTimeText(at.addDays(1))});
    const QString stored =
        database().scalar(QStringLiteral("select ") + database().dialect().dateText("RQ") +
                          QStringLiteral(" from T where ID='a'")).toString();
    EXPECT_EQ(stored, QStringLiteral("2026-03-14"));
    // dateText above proves the day alone; reading the column back proves that the time 10:05:00
    // survived too.
    EXPECT_EQ(db::toDateTime(database().scalar(QStringLiteral("select RQ from T where ID='a'"))),
              at);
    // The day bounds and a bound date-time compare with what the datasets wrote.
    EXPECT_EQ(database().scalar(QStringLiteral("select count(*) from T where RQ between ? and ?"),
                                {db::dayStart(at.date()), db::dayEnd(at.date())}).toInt(), 1);
    // The bound value equals row b exactly, so a strict "less than" must leave b out and count a
    // alone. A value bound in another text form could compare as later than b and give 2.
    EXPECT_EQ(database().scalar(QStringLiteral("select count(*) from T where RQ<?"),
                                {at.addDays(1)}).toInt(), 1);
    // Midnight of row a's day lies before both rows, so both count.
    EXPECT_EQ(database().scalar(QStringLiteral("select count(*) from T where RQ>=?"),
                                {QDateTime(at.date(), QTime(0, 0))}).toInt(), 2);
}

// Feeds one known row through the expressions in which the engines' SQL differs and expects the
// same answers from them.
TEST_P(DatabaseTest, DialectExpressionsAgree)
{
    database().exec(QStringLiteral("insert into T(ID,RQ,JE) values('1',?,?)"),
                    {QStringLiteral("2026-02-27 13:45:00"), 1.25});
    const db::Dialect& d = database().dialect();
    QSqlQuery q = database().exec(
        QStringLiteral("select %1, %2, %3, %4, %5, %6 from T")
            .arg(d.yearOf("RQ"), d.monthOf("RQ"), d.hourOf("RQ"),
                 d.dayDifference("RQ", "'2026-03-02'"), d.dateText("RQ"),
                 d.concat({"ID", "'-'", "MC"})));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2026);
    EXPECT_EQ(q.value(1).toInt(), 2);
    EXPECT_EQ(q.value(2).toInt(), 13);
    // Counts calendar days, not elapsed time: 27 February to 2 March 2026 is 28, 1, 2, so 3.
    // Elapsed time from 13:45 to midnight would be 2 days and some hours, and cutting that off
    // would give 2.
    EXPECT_EQ(q.value(3).toInt(), 3);
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("2026-02-27"));
    EXPECT_DOUBLE_EQ(database().scalar(QStringLiteral("select JE from T")).toDouble(), 1.25);
}

// The difference is taken between points in time, in either direction, so a clock read in the
// wrong time zone would be hours off and fail. The server's clock must agree with this machine's
// to within 5 seconds.
TEST_P(DatabaseTest, ServerClockIsNow)
{
    const QDateTime server = database().serverNow();
    ASSERT_TRUE(server.isValid());
    EXPECT_LT(qAbs(server.secsTo(QDateTime::currentDateTime())), 5);
}

TEST_P(DatabaseTest, ErrorsCarryPurposeAndStatement)
{
    try {
        database().exec(QStringLiteral("select * from MISSING_TABLE"), {}, QStringLiteral("读取商品"));
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_EQ(e.purpose(), QStringLiteral("读取商品"));
        // PostgreSQL folds unquoted names to lower case in its messages while SQLite repeats them
        // as written, hence the search without regard to case.
        EXPECT_TRUE(e.databaseText().contains(QStringLiteral("missing_table"), Qt::CaseInsensitive))
            << e.databaseText().toStdString();
        EXPECT_EQ(e.statement(), QStringLiteral("select * from MISSING_TABLE"));
    }
}

// A NUL inside a text must stop the statement before anything is stored, since a shortened text
// saved without notice would be worse than an error.
TEST_P(DatabaseTest, TextHoldingNulIsRefusedInsteadOfCutOff)
{
    // QString carries its own length, so the NUL sits in the middle as an ordinary character: 2 +
    // 1 + 2 = 5 characters.
    const QString nul = QStringLiteral("新华") + QChar(u'\0') + QStringLiteral("书店");
    try {
        database().exec(QStringLiteral("insert into T(ID,MC) values(?,?)"), {"1", nul},
                        QStringLiteral("保存单位"));
        FAIL() << "stored";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.purpose(), QStringLiteral("保存单位"));
        EXPECT_EQ(e.text(), QStringLiteral("文本中不能含有空字符(NUL)！"));
    }
    EXPECT_EQ(rows(), 0);
    // Parameters of a query are held to the same rule as those of a write.
    EXPECT_THROW(database().scalar(QStringLiteral("select count(*) from T where MC=?"), {nul}),
                 db::Error);
}

// Runs the tests above once for each kind the support code returns. The lambda's result becomes
// part of the test name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Engines, DatabaseTest, ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

// Needs no database, as toDateTime is given plain strings. Fractions of a second are dropped and
// surrounding blanks ignored. A bad time falls back to the start of the day, but a bad date makes
// the whole value invalid.
TEST(StoredDateTimeText, ReadsEveryFormTheDatabasesHold)
{
    const QDateTime at(QDate(2026, 3, 14), QTime(10, 5, 0));
    // A default QDateTime in the second column means that the text must be refused, as with 30
    // February.
    const struct {
        const char* text;
        QDateTime expected;
    } cases[] = {
        {"2026-03-14 10:05:00", at},
        {"2026-03-14 10:05:00.123", at},
        {"  2026-03-14 10:05:00  ", at},
        {"2026-03-14T10:05:00", at},
        {"2026-03-14", at.date().startOfDay()},
        {"2026-12-31 23:59:59", QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))},
        {"2026-02-30 00:00:00", QDateTime()},
        {"2026-03-14 10:65:00", at.date().startOfDay()},  // the day, when the time is wrong
        {"2026-03-1x 10:05:00", QDateTime()},
        {"", QDateTime()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QDateTime read = db::toDateTime(QString::fromLatin1(c.text));
        EXPECT_EQ(read.isValid(), c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(read, c.expected);
            // The stored text names no zone, so the result has to count as local time.
            EXPECT_EQ(read.timeSpec(), Qt::LocalTime);
        }
    }
}

TEST(SQLiteDatabase, OpensInWalModeAndImmediateTransactionsTakeTheWriteLock)
{
    testsupport::ScratchDatabase scratch(DatabaseKind::SQLite);
    Database& first = scratch.database();
    EXPECT_EQ(first.scalar(QStringLiteral("pragma journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(first.scalar(QStringLiteral("pragma synchronous")).toInt(), 2);  // FULL
    first.exec(QStringLiteral("create table T(ID integer)"));

    auto second = scratch.connectAgain(QStringLiteral("second"));
    // Keeps the refused insert below from waiting longer than 50 milliseconds.
    second->exec(QStringLiteral("pragma busy_timeout=50"));
    // The first connection writes nothing in this transaction. If the second one is still kept
    // out, the lock was taken when the transaction began and not at a first write.
    Transaction t(first, Transaction::Mode::Immediate);
    EXPECT_THROW(second->exec(QStringLiteral("insert into T values(1)")), db::Error);
    t.commit();
    EXPECT_NO_THROW(second->exec(QStringLiteral("insert into T values(1)")));
}

TEST(SQLiteDatabase, MissingFileIsRefusedUnlessCreationIsAsked)
{
    // Declared before the Database, so it is destroyed after it, and the folder is removed once
    // the connection object is gone.
    QTemporaryDir folder;
    db::ConnectionSettings settings;
    settings.file = folder.filePath(QStringLiteral("absent.db"));
    Database database(QStringLiteral("absent"));
    EXPECT_THROW(database.open(settings), db::Error);
    // The failed open must not leave an empty file behind, which a later open would take for an
    // existing database.
    EXPECT_FALSE(QFile::exists(settings.file));
    settings.createFile = true;
    // The same object is opened again, so the refused attempt must leave it usable.
    database.open(settings);
    EXPECT_TRUE(QFile::exists(settings.file));
    // The mask picks out the read bits of group and others. Zero means that neither may read the
    // new file.
    EXPECT_EQ(QFile::permissions(settings.file) & (QFile::ReadOther | QFile::ReadGroup), 0);
}

// The account-set file deleted, or another copied in under its name, while the program has it
// open: a save would go into a file nobody opens again. Reads and writes are refused instead.
TEST(SQLiteDatabase, AFileDeletedOrReplacedWhileOpenIsRefusedInsteadOfWrittenIntoTheVoid)
{
    const struct {
        const char* name;
        // Returns void because the ASSERT macros used in the lambdas expand to a plain return.
        std::function<void(const QString& file)> move;
    } cases[] = {
        {"deleted", [](const QString& file) { ASSERT_TRUE(QFile::remove(file)); }},
        {"replaced", [](const QString& file) {
             ASSERT_TRUE(QFile::copy(file, file + QStringLiteral(".copy")));
             // Renaming the copy over the original leaves a file at the path, but a different one
             // from the file the connection holds open. Checking that the path exists would not
             // notice this case. std::rename is used because QFile::rename refuses to overwrite.
             ASSERT_EQ(std::rename(QFile::encodeName(file + QStringLiteral(".copy")).constData(),
                                   QFile::encodeName(file).constData()),
                       0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchDatabase scratch(DatabaseKind::SQLite);
        Database& db = scratch.database();
        db.exec(QStringLiteral("create table T(ID varchar(20) primary key)"));
        db.execute(QStringLiteral("insert into T values(?)"), {"1"});
        c.move(scratch.settings().file);
        // Tries a write inside a transaction, a write on its own, a plain statement and a read.
        // They run one after another on the same connection, so a refusal must not wear off after
        // the first.
        const std::function<void()> statements[] = {
            [&] { Transaction t(db); db.execute(QStringLiteral("insert into T values(?)"), {"2"});
                  t.commit(); },
            [&] { db.execute(QStringLiteral("insert into T values(?)"), {"3"}); },
            [&] { db.exec(QStringLiteral("delete from T")); },
            [&] { db.scalar(QStringLiteral("select count(*) from T where ID>?"), {"0"}); },
        };
        for (const auto& statement : statements) {
            try {
                statement();
                ADD_FAILURE() << "written into a file that is gone";
            } catch (const db::Error& e) {
                EXPECT_TRUE(e.text().contains(QStringLiteral("已被删除或移走")))
                    << e.text().toStdString();
            }
        }
        // The first statement threw with its guard in scope, and that must not leave the
        // connection inside a transaction.
        EXPECT_FALSE(db.inTransaction());
    }
}

// A server restart or a broken network ends the connection: the statement of that moment fails
// in the system's words and writes nothing half, and the program goes on with the next one.
TEST(PostgreSQLDatabase, AConnectionTheServerEndedIsOpenedAgainForTheNextStatement)
{
    if (!testsupport::postgresServer())
        GTEST_SKIP() << "no PostgreSQL server";
    testsupport::ScratchDatabase scratch(DatabaseKind::PostgreSQL);
    Database& db = scratch.database();
    db.exec(QStringLiteral("create table T(ID varchar(20) primary key, JE numeric(18,4))"));
    db.execute(QStringLiteral("insert into T values(?,?)"), {"1", 1.0});
    // Has two jobs: it cuts the main connection from the server's side, and it stays alive to tell
    // what was really stored.
    auto other = scratch.connectAgain(QStringLiteral("server side"));
    const auto count = [&] {
        return other->scalar(QStringLiteral("select count(*) from T")).toInt();
    };
    // The statement must throw, and the word "server" in the message would mean that the engine's
    // English text had leaked through to the user.
    const auto expectLost = [](const std::function<void()>& statement) {
        try {
            statement();
            ADD_FAILURE() << "no error on a lost connection";
        } catch (const db::Error& e) {
            EXPECT_FALSE(e.text().contains(QLatin1String("server"), Qt::CaseInsensitive))
                << e.text().toStdString();
        }
    };

    const struct {
        const char* name;
        std::function<void()> lostStatement;
    } cases[] = {
        {"a read", [&] { db.scalar(QStringLiteral("select count(*) from T")); }},
        {"a kept statement", [&] { db.execute(QStringLiteral("update T set JE=? where ID=?"),
                                              {2.0, "1"}); }},
        {"a transaction", [&] {
             // This case cuts the connection itself, halfway through. Row half is then already
             // written but not committed, and it must vanish along with half2.
             Transaction t(db);
             db.execute(QStringLiteral("insert into T values(?,?)"), {"half", 1.0});
             testsupport::terminateBackend(db, *other);
             db.execute(QStringLiteral("insert into T values(?,?)"), {"half2", 1.0});
             t.commit();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db.scalar(QStringLiteral("select count(*) from T where ID=?"), {"1"});
        // The transaction case is left out because a cut made here would come before its first
        // insert, not in the middle of its work.
        if (QLatin1String(c.name) != QLatin1String("a transaction"))
            testsupport::terminateBackend(db, *other);
        expectLost(c.lostStatement);
        EXPECT_FALSE(db.inTransaction());
        // Nothing reopens the connection explicitly. This ordinary statement has to bring it back
        // by itself.
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from T where ID=?"), {"1"}).toInt(),
                  1);
        {
            // Adds 1 to JE in each round, which also proves that a transaction works on the
            // reopened connection.
            Transaction t(db);
            db.execute(QStringLiteral("update T set JE=JE+1 where ID=?"), {"1"});
            t.commit();
        }
        EXPECT_EQ(count(), 1);
    }
    // JE starts at 1.0 and three rounds add 1 each, so it ends at 4.0.
    EXPECT_EQ(other->scalar(QStringLiteral("select JE from T")).toDouble(), 4.0);

    // While the server still refuses, every statement fails, naming what it was for.
    const QString allow = QStringLiteral("alter database %1 allow_connections %2")
                              .arg(scratch.settings().database);
    // A third connection, opened with the server's general settings, because PostgreSQL does not
    // let a session forbid connections to the database it is itself using.
    Database server(testsupport::nextConnectionName("server"));
    server.open(*testsupport::postgresServer());
    server.exec(allow.arg(QStringLiteral("false")));
    // Forbidding connections affects new ones only, so the open one has to be ended as well before
    // a reconnect is attempted.
    testsupport::terminateBackend(db, *other);
    // The second attempt shows that a failed reconnect leaves the object in a state where the next
    // statement fails in the same orderly way.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            db.scalar(QStringLiteral("select count(*) from T"), {}, QStringLiteral("读取商品"));
            ADD_FAILURE() << "read without a connection";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.purpose(), QStringLiteral("读取商品"));
            EXPECT_FALSE(e.text().contains(QLatin1String("connect"), Qt::CaseInsensitive))
                << e.text().toStdString();
        }
    }
    server.exec(allow.arg(QStringLiteral("true")));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from T")).toInt(), 1);
}

// A server that refuses the connection says why in the client library's text, with no state of
// its own: a wrong password must not read as a connection that broke off.
TEST(PostgreSQLDatabase, ARefusedConnectionIsToldWhy)
{
    // "does not exist" appears both for an unknown role and for an unknown database, yet the two
    // need different reasons, so those words alone cannot decide. The last entry is a connection
    // that broke off, which must stay distinct from one that never came about.
    const struct {
        const char* engineText;
        const char* reason;
    } cases[] = {
        {"connection to server on socket \"/run/.s.PGSQL.5432\" failed: FATAL:  password "
         "authentication failed for user \"postgres\"",
         "数据库登录失败(用户名或密码不对)"},
        {"connection to server at \"10.0.0.5\", port 5432 failed: fe_sendauth: no password "
         "supplied",
         "数据库登录失败(用户名或密码不对)"},
        {"connection to server on socket \"/run/.s.PGSQL.5432\" failed: FATAL:  role \"clerk\" "
         "does not exist",
         "数据库登录失败(用户名或密码不对)"},
        {"connection to server on socket \"/run/.s.PGSQL.5432\" failed: FATAL:  database "
         "\"shop\" does not exist",
         "数据库不存在或不是本系统的数据库"},
        {"connection to server at \"127.0.0.1\", port 1 failed: Connection refused\n\tIs the "
         "server running on that host and accepting TCP/IP connections?",
         "不能连接数据库"},
        {"connection to server on socket \"/run/.s.PGSQL.5\" failed: No such file or directory",
         "不能连接数据库"},
        {"could not translate host name \"db.shop.lan\" to address: Name or service not known",
         "不能连接数据库"},
        {"connection to server at \"10.0.0.5\", port 5432 failed: timeout expired",
         "不能连接数据库"},
        {"server closed the connection unexpectedly", "与数据库的连接中断"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engineText);
        // The third argument is the engine's state code. It is empty here, so the reason has to
        // come from the text alone.
        EXPECT_EQ(db::Error::fromEngine(QStringLiteral("打开数据库"), QString::fromUtf8(c.engineText),
                                        {}, {})
                      .text(),
                  QString::fromUtf8(c.reason));
    }
    // A statement's error keeps its state's reason, whatever its text.
    EXPECT_EQ(db::Error::fromEngine({}, QStringLiteral("ERROR:  role \"clerk\" does not exist"),
                                    QStringLiteral("42704"), {})
                  .text(),
              QStringLiteral("数据库执行出错"));

    // The table above has already run at this point; only the attempt against a real server is
    // skipped.
    if (!testsupport::postgresServer())
        GTEST_SKIP() << "no PostgreSQL server";
    db::ConnectionSettings settings = *testsupport::postgresServer();
    // A role the server is expected not to know, so a real refusal goes the same way as the sample
    // texts above.
    settings.user = QStringLiteral("nobody_here");
    Database refused(testsupport::nextConnectionName("refused"));
    try {
        refused.open(settings);
        ADD_FAILURE() << "an unknown login was let in";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("数据库登录失败(用户名或密码不对)"));
    }
}

}  // namespace
