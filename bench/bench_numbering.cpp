// Document numbers on a SQLite account set: proposing a number, saving a document under a
// number reserved in its transaction, and previous/next over 100,000 stored documents. With
// STOREKEEP_TEST_PG naming a server ("host=... port=... user=..."), also saving from 8
// terminals at once on one PostgreSQL account set.
#include "datamodule/Numbering.h"
#include "platform/db/Database.h"
#include "support/TestDatabases.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <optional>

namespace {

constexpr int storedDocuments = 100000;

dm::Session terminal()
{
    dm::Session session;
    session.OperatorLoginName = QStringLiteral("liming");
    session.OperatorCode = QStringLiteral("007");
    session.OperatorName = QStringLiteral("李明");
    session.StationCode = QStringLiteral("01");
    session.WarehouseRights = QStringLiteral("'01','02'");
    session.WorkDate = QDate(2026, 12, 21);
    return session;
}

// A SQLite file with the counter table and a sales head table, keyed as the catalog keys them.
class AccountSet {
public:
    AccountSet() : database(QStringLiteral("bench_numbering"))
    {
        database.open(
            db::ConnectionSettings::sqliteFile(folder.filePath(QStringLiteral("bench.db")), true));
        createTables(database);
    }

    static void createTables(db::Database& database)
    {
        const db::Dialect& d = database.dialect();
        database.exec(QStringLiteral("create table GG_LSH(YGBM %1 not null, DJLX %1 not null, "
                                     "RQ %2, LSH %3, primary key(YGBM,DJLX))")
                          .arg(d.textType(20), d.dateTimeType(), d.integerType()));
        database.exec(QStringLiteral("create table XSD_ZB(ID %1 not null primary key, RQ %2, "
                                     "CKBM %3, ZDR %1)")
                          .arg(d.textType(30), d.dateTimeType(), d.textType(20)));
    }

    // Documents of the days before the work date, every fourth by another maker.
    void fillHeads()
    {
        db::Transaction transaction(database);
        for (int i = 0; i < storedDocuments; ++i) {
            const QDate day = QDate(2026, 12, 20).addDays(-(i / 9000));
            const QString id = day.toString(QStringLiteral("yyMMdd")) + QStringLiteral("00701") +
                               QStringLiteral("%1").arg(i % 9000 + 1, 4, 10, QLatin1Char('0'));
            database.exec(QStringLiteral("insert into XSD_ZB(ID,CKBM,ZDR) values(?,?,?)"),
                          {id, i % 2 ? QStringLiteral("01") : QStringLiteral("02"),
                           i % 4 ? QStringLiteral("李明") : QStringLiteral("王芳")});
        }
        transaction.commit();
    }

    QTemporaryDir folder;
    db::Database database;
};

// Filled once for all runs of the previous/next benchmark.
std::unique_ptr<AccountSet> sharedAccountSet;

void GetNewDocNo(benchmark::State& state)
{
    AccountSet accountSet;
    const dm::Session session = terminal();
    QString number;
    for (auto _ : state) {
        dm::GetNewDocNo(accountSet.database, session, QStringLiteral("XSD"), number);
        benchmark::DoNotOptimize(number);
    }
}
BENCHMARK(GetNewDocNo)->Unit(benchmark::kMicrosecond);

// One transaction per document: the counter advanced, the number checked, the head inserted.
void SaveUnderNewDocNo(benchmark::State& state)
{
    AccountSet accountSet;
    db::Database& database = accountSet.database;
    dm::Session session = terminal();
    int documents = 0;
    for (auto _ : state) {
        if (++documents > dm::LastDocSerial) {  // a new day before the serials run out
            session.WorkDate = session.WorkDate.addDays(1);
            documents = 1;
        }
        db::Transaction transaction(database);
        dm::SaveUnderNewDocNo(database, session, QStringLiteral("XSD"), [&](const QString& id) {
            database.exec(QStringLiteral("insert into XSD_ZB(ID,CKBM,ZDR) values(?,?,?)"),
                          {id, QStringLiteral("01"), session.OperatorName});
        });
        transaction.commit();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SaveUnderNewDocNo)->Unit(benchmark::kMicrosecond);

// Previous/next among 100,000 documents, limited to the operator's own and warehouse 01.
void GetAdjacentDocNo(benchmark::State& state)
{
    std::unique_ptr<AccountSet>& accountSet = sharedAccountSet;
    if (!accountSet) {
        accountSet = std::make_unique<AccountSet>();
        accountSet->fillHeads();
    }
    dm::Session session = terminal();
    session.WarehouseRights = QStringLiteral("'01'");
    const QString direction = state.range(0) ? QStringLiteral("next") : QStringLiteral("prior");
    QString number;
    int step = 0;
    for (auto _ : state) {
        const QString current =
            QStringLiteral("2612%1007010%2").arg(10 + step % 10).arg(step % 900 + 100);
        ++step;
        dm::GetAdjacentDocNo(accountSet->database, session, QStringLiteral("XSD"), current,
                             direction, number);
        benchmark::DoNotOptimize(number);
    }
}
BENCHMARK(GetAdjacentDocNo)->Arg(0)->Arg(1)->ArgName("next")->Unit(benchmark::kMicrosecond);

// The server of STOREKEEP_TEST_PG with a fresh database made for the run.
std::optional<db::ConnectionSettings> postgresAccountSet;

const QString postgresName =
    QStringLiteral("bench_numbering_%1").arg(QCoreApplication::applicationPid());

// Every thread is one terminal with its own connection, all as the same operator and station.
void SaveUnderNewDocNoOnPostgres(benchmark::State& state)
{
    // Days after the work date in use; all terminals move on together when one runs out.
    static std::atomic<int> sharedDay = 0;
    db::Database database(QStringLiteral("bench_terminal_%1").arg(state.thread_index()));
    database.open(*postgresAccountSet);
    dm::Session session = terminal();
    const QDate firstDay = session.WorkDate;
    int day = sharedDay.load();
    session.WorkDate = firstDay.addDays(day);
    for (auto _ : state) {
        db::Transaction transaction(database);
        try {
            dm::SaveUnderNewDocNo(database, session, QStringLiteral("XSD"), [&](const QString& id) {
                database.exec(QStringLiteral("insert into XSD_ZB(ID,CKBM,ZDR) "
                                             "values(?,?,?)"),
                              {id, QStringLiteral("01"), session.OperatorName});
            });
            transaction.commit();
        } catch (const db::Refusal&) {  // the day's serials are used up
            transaction.rollback();
            int expected = day;
            sharedDay.compare_exchange_strong(expected, day + 1);
            day = sharedDay.load();
            session.WorkDate = firstDay.addDays(day);
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void startPostgres()
{
    std::optional<db::ConnectionSettings> server = testsupport::postgresServer();
    if (!server)
        return;
    {
        db::Database admin(QStringLiteral("bench_admin"));
        admin.open(*server);
        admin.exec(QStringLiteral("create database %1").arg(postgresName));
    }
    server->database = postgresName;
    db::Database database(QStringLiteral("bench_setup"));
    database.open(*server);
    database.exec(QStringLiteral("create extension if not exists citext"));
    AccountSet::createTables(database);
    postgresAccountSet = server;
    benchmark::RegisterBenchmark("SaveUnderNewDocNoOnPostgres", SaveUnderNewDocNoOnPostgres)
        ->Threads(1)
        ->Threads(8)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
}

void stopPostgres()
{
    std::optional<db::ConnectionSettings> server = testsupport::postgresServer();
    if (!server || !postgresAccountSet)
        return;
    db::Database admin(QStringLiteral("bench_admin"));
    admin.open(*server);
    admin.exec(QStringLiteral("drop database if exists %1 with (force)").arg(postgresName));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    startPostgres();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sharedAccountSet.reset();
    stopPostgres();
    return 0;
}
