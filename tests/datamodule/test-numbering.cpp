/*
 * Checks document numbers built from the work day, operator code, station code and a four-digit
 * serial against a real database. One way of working asks for a number first, which leaves the
 * serial in GG_LSH where it was, and reports the number as used after saving. The other takes the
 * number, stores the document and moves the counter inside one transaction. Tests change the
 * session between calls, and both the number and the counter row follow it. The later tests let
 * several connections save at once and compare the numbers handed out with the documents stored.
 */
#include "datamodule/Numbering.h"
#include "datamodule/TFormDM.h"

#include "QueryHelpersFixture.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QSqlQuery>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// An account set from the real catalog, the data module connected to it, operator 007 (李明)
// on station 01 working on 2026-12-21, seeing warehouse 01 only.
class Numbering : public dmtest::QueryHelpersTest {
protected:
    void SetUp() override
    {
        QueryHelpersTest::SetUp();
        dm::Session& s = session();
        s.OperatorLoginName = QStringLiteral("liming");
        s.OperatorCode = QStringLiteral("007");
        // Has to equal the ZDR of the stored documents: the maker's name decides whether a
        // document counts as the operator's own.
        s.OperatorName = QStringLiteral("李明");
        s.StationCode = QStringLiteral("01");
        // The quotes belong to the value; OtherRights is filled the same way further down.
        s.WarehouseRights = QStringLiteral("'01'");
        s.WorkDate = QDate(2026, 12, 21);
    }
    // The counter row of an operator and type as "yyyyMMdd:serial", "" when there is none.
    QString counter(const QString& operatorCode, const QString& type)
    {
        QSqlQuery q =
            database().exec(QStringLiteral("select RQ,LSH from GG_LSH where YGBM=? and DJLX=?"),
                            {operatorCode, type});
        if (!q.next())
            return {};
        const QVariant day = q.value(0);
        // The day may come back as a date-time or as text. Both are brought to yyyyMMdd, the form
        // addCounter writes, so one expected string fits either.
        const QString dayText = day.typeId() == QMetaType::QDateTime
                                    ? day.toDateTime().toString(QStringLiteral("yyyyMMdd"))
                                    : day.toString();
        return dayText + QLatin1Char(':') + q.value(1).toString();
    }
    void addCounter(const QString& operatorCode, const QString& type, const QString& day,
                    int serial)
    {
        // The values are bound by position without a column list, so their order must follow the
        // columns of GG_LSH: operator, type, day, serial.
        exec(QStringLiteral("insert into GG_LSH values(?,?,?,?)"),
             {operatorCode, type, day, serial});
    }
    void addDocument(const QString& table, const QString& id, const QString& maker,
                     const QString& warehouseField, const QString& warehouse)
    {
        // Table and column names cannot be bound as parameters, so they go into the text and
        // callers pass fixed names. The column depends on the document type: XSD_ZB keeps its
        // warehouse in CKBM, DBD_ZB in DCCKBM.
        exec(QStringLiteral("insert into %1(ID,ZDR,%2) values(?,?,?)").arg(table, warehouseField),
             {id, maker, warehouse});
    }
    // Saves a sales slip of the session's operator in a transaction of its own; answers its number.
    QString saveSlip()
    {
        db::Transaction transaction(database());
        // The callback receives the number and stores the document under it. Counter and document
        // become lasting together at the commit; without it, both would be rolled back when the
        // transaction goes out of scope.
        const QString number = dm::SaveUnderNewDocNo(
            database(), session(), "XSD",
            [&](const QString& id) { addDocument("XSD_ZB", id, "李明", "CKBM", "01"); });
        transaction.commit();
        return number;
    }
    // Every terminal saves `perTerminal` sales slips at the same time as the others, each on a
    // connection of its own. Answers the numbers saved; `failures` gets the texts of the others.
    QStringList saveAtOnce(const std::vector<dm::Session>& terminals, int perTerminal,
                           QStringList& failures)
    {
        const db::ConnectionSettings settings = database().settings();
        // Guards `failures` and `numbers`, which the workers share by reference. These locals and
        // the caller's list outlive the threads because the threads are joined before the return.
        std::mutex guard;
        QStringList numbers;
        std::vector<std::thread> workers;
        for (const dm::Session& terminal : terminals) {
            // `terminal` refers to an element of `terminals`, not to a copy in the loop, so a
            // thread keeps its own session after the loop has moved on.
            workers.emplace_back([&] {
                QStringList mine;
                // Made inside the thread, because Qt lets an SQL connection be used only by the
                // thread that created it.
                db::Database connection(testsupport::nextConnectionName("numbering_terminal"));
                for (int i = 0; i < perTerminal; ++i) {
                    try {
                        // Opening sits inside the try, so a connection that cannot open is
                        // reported as a failed save and tried again in the next round. An
                        // exception leaving the thread function would end the whole program.
                        if (!connection.isOpen())
                            connection.open(settings);
                        db::Transaction transaction(connection);
                        mine << dm::SaveUnderNewDocNo(
                            connection, terminal, "XSD", [&](const QString& id) {
                                connection.exec(QStringLiteral("insert into XSD_ZB(ID,ZDR,CKBM) "
                                                               "values(?,?,?)"),
                                                {id, terminal.OperatorName, QStringLiteral("01")});
                            });
                        transaction.commit();
                    } catch (const db::Error& e) {
                        const std::lock_guard lock(guard);
                        failures << e.text();
                    }
                }
                // The numbers are collected in a list of the thread's own and handed over once, so
                // successful saves do not wait for this lock and the terminals really overlap.
                const std::lock_guard lock(guard);
                numbers << mine;
            });
        }
        for (auto& worker : workers)
            worker.join();
        return numbers;
    }
};

TEST_P(Numbering, NewNumberFromTheDaysCounter)
{
    // Traced for the third case: the row 20261221:41 is of the work day, so the serial is 42 and
    // the number is 261221 + 007 + 01 + 0042. With 20261220 in the row, the serial starts again at
    // 0001 and the row is set to the new day with serial 0. A stored 9998 still gives 9999, the
    // last serial of four digits; a stored 9999 is refused and the row stays as it was.
    struct {
        const char* operatorCode;
        const char* station;
        QDate workDate;
        const char* storedDay;  // nullptr: no counter row
        int storedSerial;
        const char* number;   // nullptr: refused
        const char* counter;  // the row afterwards
    } cases[] = {
        {"007", "01", {2026, 12, 21}, nullptr, 0, "261221007010001", "20261221:0"},
        {"007", "01", {2026, 12, 21}, "20261221", 0, "261221007010001", "20261221:0"},
        {"007", "01", {2026, 12, 21}, "20261221", 41, "261221007010042", "20261221:41"},
        {"007", "01", {2026, 12, 21}, "20261220", 41, "261221007010001", "20261221:0"},
        {"000", "", {2026, 1, 5}, "20260105", 9998, "2601050009999", "20260105:9998"},
        {"A12345", "B9", {2030, 2, 28}, "20300227", 3, "300228A12345B90001", "20300228:0"},
        {"007", "01", {2026, 12, 21}, "20261221", 9999, nullptr, "20261221:9999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number ? c.number : "refused");
        // Several cases share operator 007, and the row of one would otherwise still be there when
        // the next adds its own.
        exec(QStringLiteral("delete from GG_LSH"));
        session().OperatorCode = QString::fromUtf8(c.operatorCode);
        session().StationCode = QString::fromUtf8(c.station);
        session().WorkDate = c.workDate;
        if (c.storedDay)
            addCounter(session().OperatorCode, "XSD", c.storedDay, c.storedSerial);
        // A text that is no number, so a call that leaves the variable untouched fails the
        // comparison.
        QString number = QStringLiteral("unchanged");
        if (c.number) {
            dm::GetNewDocNo(*module, QStringLiteral("XSD"), number);
            EXPECT_EQ(number, QString::fromUtf8(c.number));
        } else {
            EXPECT_THROW(dm::GetNewDocNo(*module, QStringLiteral("XSD"), number), db::Refusal);
        }
        EXPECT_EQ(counter(session().OperatorCode, "XSD"), QString::fromUtf8(c.counter));
    }
}

TEST_P(Numbering, SerialAdvancesOnlyWhenSaved)
{
    // Rows of another type and of another operator stand beside the one under test: starting a new
    // day must touch just the pair of operator and type asked for.
    addCounter("007", "XSD", "20261220", 12);
    addCounter("007", "RKD", "20261220", 5);
    addCounter("008", "XSD", "20261220", 7);

    QString first;
    dm::GetNewDocNo(*module, "XSD", first);
    QString again;
    dm::GetNewDocNo(*module, "XSD", again);  // the first document was abandoned
    EXPECT_EQ(first, "261221007010001");
    EXPECT_EQ(again, first);
    EXPECT_EQ(counter("007", "XSD"), "20261221:0");
    EXPECT_EQ(counter("007", "RKD"), "20261220:5");
    EXPECT_EQ(counter("008", "XSD"), "20261220:7");

    // Saving moves the counter to the serial at the end of the number: 0001 makes it 1, so the
    // next number ends in 0002.
    dm::SaveDocNo(*module, "XSD", first);
    EXPECT_EQ(counter("007", "XSD"), "20261221:1");
    QString next;
    dm::GetNewDocNo(*module, "XSD", next);
    EXPECT_EQ(next, "261221007010002");

    // The ending 00x5 is ignored, 0009 raises the counter to 9, and the late 0004 does not lower
    // it. Lowering it would offer 0005 to 0009 a second time.
    dm::SaveDocNo(*module, "XSD", "2612210070100x5");  // not a serial
    dm::SaveDocNo(*module, "XSD", "261221007010009");
    dm::SaveDocNo(*module, "XSD", "261221007010004");  // another terminal saved 0009 meanwhile
    EXPECT_EQ(counter("007", "XSD"), "20261221:9");
}

TEST_P(Numbering, AdjacentNumbers)
{
    const QString noEarlier = QStringLiteral("不好意思，前面已经没有单据了！");
    // 0002 has another maker, 0004 is missing and 0005 lies in warehouse 02, so the three kinds of
    // viewer below get different neighbours from the same rows.
    addDocument("XSD_ZB", "261220007010005", "李明", "CKBM", "01");
    addDocument("XSD_ZB", "261221007010001", "李明", "CKBM", "01");
    addDocument("XSD_ZB", "261221007010002", "王芳", "CKBM", "01");
    addDocument("XSD_ZB", "261221007010003", "李明", "CKBM", "01");
    addDocument("XSD_ZB", "261221007010005", "李明", "CKBM", "02");
    addDocument("DBD_ZB", "261221007010001", "李明", "DCCKBM", "01");
    addDocument("DBD_ZB", "261221007010002", "李明", "DCCKBM", "02");
    addDocument("DBD_ZB", "261221007010003", "李明", "DCCKBM", "01");

    // Own is held to the operator's documents in warehouse 01. SeeAll drops the maker rule but
    // keeps the warehouse rule, so from 0003 it passes over 0005 and gets the free 0004.
    // Administrator is held to neither and gets 0005.
    enum Who { Own, SeeAll, Administrator };
    // Stepping runs in a ring from 0001 to 9999: before 0001 comes 9999, after 9999 comes 0001,
    // and an ending that is no serial gives 0001 in both directions. From another day's number,
    // "next" begins today at 0001, while "prior" keeps the current number and shows the message.
    // An empty current number stays empty.
    struct {
        Who who;
        const char* type;
        const char* current;
        const char* direction;
        const char* expected;
        bool message;
    } cases[] = {
        // Stored documents: own documents of own warehouses only.
        {Own, "XSD", "261221007010001", "next", "261221007010003", false},
        {Own, "XSD", "261221007010003", "prior", "261221007010001", false},
        {Own, "XSD", "261221007010001", "prior", "261220007010005", false},
        {Own, "XSD", "261220007010005", "next", "261221007010001", false},
        {SeeAll, "XSD", "261221007010001", "next", "261221007010002", false},
        {SeeAll, "XSD", "261221007010003", "next", "261221007010004", false},
        {Administrator, "XSD", "261221007010003", "next", "261221007010005", false},
        {Own, "DBD", "261221007010001", "next", "261221007010003", false},
        // Nothing stored that way: today's serial is stepped.
        {Own, "XSD", "261221007010003", "next", "261221007010004", false},
        {Own, "RKD", "261221007010001", "prior", "261221007019999", false},
        {Own, "RKD", "261221007010100", "prior", "261221007010099", false},
        {Own, "RKD", "261221007019999", "next", "261221007010001", false},
        {Own, "RKD", "26122100701x1y2", "next", "261221007010001", false},
        {Own, "RKD", "26122100701x1y2", "prior", "261221007010001", false},
        // Another day's number.
        {Own, "RKD", "261220007010004", "next", "261221007010001", false},
        {Own, "RKD", "261220007010004", "prior", "261220007010004", true},
        {Own, "XSD", "261220007010001", "prior", "261220007010001", true},
        {Own, "XSD", "", "next", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.current + " " + c.direction);
        // The session carries over from case to case, so both values are set anew in each round.
        session().OperatorLoginName =
            c.who == Administrator ? QStringLiteral("ADMIN") : QStringLiteral("liming");
        session().OtherRights = c.who == SeeAll ? QStringLiteral("'SEE_ALL_DJ'") : QString();
        // The message must be announced before the call that shows it. The check on remaining()
        // then also catches an announced message that did not come.
        if (c.message)
            ui.prompter().expectMessage(noEarlier, ui::Ok, QStringLiteral("提示"));
        QString number = QStringLiteral("unchanged");
        dm::GetAdjacentDocNo(*module, QString::fromUtf8(c.type), QString::fromUtf8(c.current),
                             QString::fromUtf8(c.direction), number);
        EXPECT_EQ(number, QString::fromUtf8(c.expected));
        EXPECT_TRUE(ui.prompter().remaining().isEmpty());
    }
}

TEST_P(Numbering, TypeMustBeACode)
{
    QString number;
    // The type becomes part of a table name, as XSD does in XSD_ZB, and so part of the SQL text.
    // Anything but a plain code has to be refused instead of run.
    EXPECT_THROW(dm::GetNewDocNo(*module, "XSD_ZB where 1=1 --", number), db::Error);
    EXPECT_THROW(dm::GetAdjacentDocNo(*module, "X;D", "1", "next", number), db::Error);
}

TEST_P(Numbering, SavingTakesTheNumberInsideTheTransaction)
{
    QString shown;
    dm::GetNewDocNo(*module, "XSD", shown);
    // Uses up 0001 while the counter still stands at 0, so the first save has to pass over it and
    // take 0002. The counter follows the serial taken, which is why it says 3 after two saves.
    addDocument("XSD_ZB", shown, "李明", "CKBM", "01");  // stored without the counter

    const auto save = [this] { return saveSlip(); };
    EXPECT_EQ(save(), "261221007010002");
    EXPECT_EQ(save(), "261221007010003");
    EXPECT_EQ(counter("007", "XSD"), "20261221:3");

    // A failed save gives its number back with the rollback.
    {
        // No commit follows, so leaving the block rolls back the serial taken for the refused
        // document. The refusal itself reaches the caller of SaveUnderNewDocNo.
        db::Transaction transaction(database());
        EXPECT_THROW(dm::SaveUnderNewDocNo(database(), session(), "XSD",
                                           [](const QString&) { throw db::Refusal("拒绝"); }),
                     db::Refusal);
    }
    EXPECT_EQ(counter("007", "XSD"), "20261221:3");

    session().WorkDate = QDate(2026, 12, 22);
    EXPECT_EQ(save(), "261222007010001");
    EXPECT_EQ(counter("007", "XSD"), "20261222:1");
}

// Operator "01" at station "23" and operator "012" at station "3" both number 2612210123nnnn.
TEST_P(Numbering, OperatorsWhosePrefixesMeetTakeTheNextFreeNumber)
{
    // 01 + 23 and 012 + 3 both join to 0123, yet the two operators have separate counter rows, so
    // neither row alone tells which serials are taken.
    const auto workAs = [this](const char* operatorCode, const char* station) {
        session().OperatorCode = QString::fromLatin1(operatorCode);
        session().StationCode = QString::fromLatin1(station);
    };
    const auto save = [this] { return saveSlip(); };
    workAs("01", "23");
    EXPECT_EQ(save(), "26122101230001");
    EXPECT_EQ(save(), "26122101230002");
    EXPECT_EQ(save(), "26122101230003");

    workAs("012", "3");
    QString shown;
    // Operator 012 has no row yet, so the counter alone would give 0001. The stored 0001 to 0003
    // push the number on to 0004, and saving sets this row to 4 after a single document.
    dm::GetNewDocNo(*module, "XSD", shown);
    EXPECT_EQ(shown, "26122101230004") << "a number already stored is never shown for a new one";
    EXPECT_EQ(save(), "26122101230004");
    EXPECT_EQ(counter("012", "XSD"), "20261221:4");

    workAs("01", "23");
    // The row of operator 01 still says 3, but 0004 now belongs to the other operator, so 0005
    // comes next.
    dm::GetNewDocNo(*module, "XSD", shown);
    EXPECT_EQ(shown, "26122101230005");
    EXPECT_EQ(save(), "26122101230005");
    EXPECT_EQ(counter("01", "XSD"), "20261221:5");

    // A document saved under the shown number by a window that took it the older way.
    dm::GetNewDocNo(*module, "XSD", shown);
    addDocument("XSD_ZB", shown, "王芳", "CKBM", "01");
    // 0006 was stored without moving the counter, which still says 5, so the save goes on to 0007.
    EXPECT_EQ(save(), "26122101230007");
}

// Two operators whose numbers share one prefix, each on a terminal of its own, save 300
// documents each at the same time: every save succeeds, each under a number of its own.
TEST_P(Numbering, OperatorsWithOnePrefixSavingAtOnceNeverFail)
{
    constexpr int perTerminal = 300;
    // Two operators mean two counter rows, so a lock on one row would not keep the other terminal
    // away from the shared prefix.
    std::vector<dm::Session> terminals{session(), session()};
    terminals[0].OperatorCode = QStringLiteral("01");
    terminals[0].StationCode = QStringLiteral("23");
    terminals[1].OperatorCode = QStringLiteral("012");
    terminals[1].StationCode = QStringLiteral("3");
    QStringList failures;
    const QStringList numbers = saveAtOnce(terminals, perTerminal, failures);

    EXPECT_TRUE(failures.isEmpty())
        << failures.size() << " failed: " << failures.join(u'\n').left(2000).toStdString();
    EXPECT_EQ(numbers.size(), 2 * perTerminal);
    EXPECT_EQ(QSet<QString>(numbers.begin(), numbers.end()).size(), 2 * perTerminal);
    EXPECT_EQ(database().scalar("select count(*) from XSD_ZB").toInt(), 2 * perTerminal);
    // The numbers have equal length, so the largest text is the largest serial. With 600 different
    // numbers and 0600 as the highest, no serial was left out.
    EXPECT_EQ(database().scalar("select max(ID) from XSD_ZB").toString(), "26122101230600");
}

INSTANTIATE_TEST_SUITE_P(Engines, Numbering, ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

// PostgreSQL only: SQLite takes the write lock at the start of every transaction anyway.
class NumberingOnPostgres : public Numbering {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so the account set is not prepared and the test body does
        // not run.
        if (!testsupport::postgresServer())
            GTEST_SKIP() << "STOREKEEP_TEST_PG is not set";
        Numbering::SetUp();
    }
};

TEST_P(NumberingOnPostgres, NumberStoredByAnotherTerminalMeanwhileIsRetried)
{
    // This connection opens no transaction, so its insert is committed at once and the insert
    // below meets a finished row instead of waiting for one.
    db::Database other(QStringLiteral("numbering_other_terminal"));
    other.open(database().settings());
    int attempts = 0;
    db::Transaction transaction(database());
    const QString number =
        dm::SaveUnderNewDocNo(database(), session(), "XSD", [&](const QString& id) {
            // The other terminal stores the very number just handed to this callback, so the
            // insert below fails on the first attempt. After an error PostgreSQL refuses further
            // statements in the transaction until the failed part is rolled back, so a retry
            // depends on that happening first. The callback then runs again with 0002, so a
            // callback must bear being repeated.
            if (++attempts == 1)  // a terminal that does not take numbers this way
                other.exec(QStringLiteral("insert into XSD_ZB(ID,ZDR) values(?,?)"),
                           {id, QStringLiteral("王芳")});
            addDocument("XSD_ZB", id, "李明", "CKBM", "01");
        });
    transaction.commit();
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(number, "261221007010002");
    EXPECT_EQ(database().scalar("select ZDR from XSD_ZB where ID='261221007010001'").toString(),
              QStringLiteral("王芳"));
}

TEST_P(NumberingOnPostgres, ConcurrentTerminalsNeverShareANumber)
{
    constexpr int threads = 8;
    constexpr int perThread = 200;
    QStringList failures;
    // The eight terminals are copies of one session and compete for a single counter row. The
    // final serial, 8 * 200 = 1600, shows that none was skipped.
    const QStringList numbers =
        saveAtOnce(std::vector<dm::Session>(threads, session()), perThread, failures);

    ASSERT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    EXPECT_EQ(numbers.size(), threads * perThread);
    EXPECT_EQ(QSet<QString>(numbers.begin(), numbers.end()).size(), threads * perThread);
    EXPECT_EQ(database().scalar("select count(*) from XSD_ZB").toInt(), threads * perThread);
    EXPECT_EQ(counter("007", "XSD"), "20261221:1600");
}

INSTANTIATE_TEST_SUITE_P(Engines, NumberingOnPostgres,
                         ::testing::Values(db::DatabaseKind::PostgreSQL),
                         [](const auto& info) { return testsupport::kindName(info.param); });

}  // namespace
