// Approval of sales slips with every posting (stock rows, receivable, head) against the bare
// statements that make the same writes, in turn within one run, on SQLite with full sync and
// on PostgreSQL over one and eight connections.

#include "GoodsAccountSet.h"
#include "documents/SalesDocuments.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

// Answers every box with its default (the success messages of the approvals).
class AcceptingPrompter : public goodsbench::SilentPrompter {
public:
    // Only a text ending in 成功！ gets an answer. Any other box ends the program through qFatal, so
    // an approval that complains cannot be timed as if it had gone through.
    ui::Button message(const ui::Message& message) override
    {
        if (!message.text.endsWith(QStringLiteral("成功！")))
            qFatal("unexpected box: %s", qPrintable(message.text));
        return message.defaultButton;
    }
};

// Folds any number onto 2,000 goods, coded as the shared account set codes them: category, then
// six digits. 2003 becomes n = 6, category 7, so "07000006". The highest n is 3998, so the set
// needs about 4,000 goods for each code to have its stock row.
QString goodsCode(int i)
{
    // Goods with an even number have a stock row in the shared account set.
    const int n = 2 * (i % 2000);
    return QStringLiteral("%1").arg(n % 20 + 1, 2, 10, QChar(u'0')) +
           QStringLiteral("%1").arg(n, 6, 10, QChar(u'0'));
}

// Numbers the slips of both engines and both sides, so no two slips of one run share a number.
// Starting at 1 in every run does no harm, because the kept account set is copied before any slip
// is stored.
std::atomic<int> slipSerial{0};

// Stores an unapproved slip of `lines` lines and answers its number.
QString storeSlip(db::Database& database, int lines)
{
    const int serial = ++slipSerial;
    const QString number = QStringLiteral("B%1").arg(serial, 8, 10, QChar(u'0'));
    db::Transaction transaction(database);
    // Each line is one piece at 25, so ten lines make 250 in ZJE, YJS and WJS. The warehouse,
    // partner, clerk and payment codes are the rows prepared() inserts, and SH='F' is what
    // bareApproval() looks for when it marks the head.
    database.execute(
        "insert into XSD_ZB(ID,RQ,SKQZ,SKQX,CKBM,DWBM,JBRBM,JSFSBM,JSFSLX,ZDR,SH,ZJE,YJS,XJS,EJS,"
        "WJS) values(?,'2026-12-21 00:00:00','2026-12-21 00:00:00',0,'01','C1','001','01',0,"
        "'管理员','F',?,?,0,0,?)",
        {number, 25.0 * lines, 25.0 * lines, 25.0 * lines});
    // Slips of one size take neighbouring blocks of goods: serial 3 with ten lines uses 30 to 39,
    // serial 4 uses 40 to 49. The two slips of an iteration therefore touch different stock rows,
    // and goods repeat only after 2,000 lines.
    for (int k = 0; k < lines; ++k)
        database.execute("insert into XSD_MX(ID,XH,SPBM,SPMC,SL,DJ,JE,XSCB,ZP) "
                         "values(?,?,?,?,1,25,25,10,'F')",
                         {number, k + 1, goodsCode(serial * lines + k), "书"});
    transaction.commit();
    return number;
}

// The writes of an approval made by hand: the stock rows, the receivable and the head.
void bareApproval(db::Database& database, const QString& number, int lines)
{
    // Reads the lines before the transaction opens, in XH order, so that rows[k] is line k + 1.
    QSqlQuery query = database.exec("select SPBM,SL,XSCB from XSD_MX where ID=? order by XH",
                                    {number});
    std::vector<std::tuple<QString, double, double>> rows;
    while (query.next())
        rows.emplace_back(query.value(0).toString(), query.value(1).toDouble(),
                          query.value(2).toDouble());
    db::Transaction transaction(database);
    // Goes from the last line to the first. The index is not checked, so `lines` must be the
    // number the slip was stored with.
    for (int k = lines - 1; k >= 0; --k) {
        const auto& [goods, quantity, cost] = rows[std::size_t(k)];
        // The right-hand sides see the row as it was before the update, which is why CBJJ repeats
        // the subtractions. A row of 5 pieces worth 50, less 1 piece costing 10, becomes 4 worth
        // 40 with CBJJ 10. When nothing or less remains, CBJJ keeps its value, which also avoids a
        // division by zero.
        database.execute("update KC_KCDTB set KCSL=coalesce(KCSL,0)-?,KCJE=coalesce(KCJE,0)-?,"
                         "CBJJ=case when coalesce(KCSL,0)-?>0 then round((coalesce(KCJE,0)-?)/"
                         "(coalesce(KCSL,0)-?),2) else CBJJ end where CKBM='01' and SPBM=?",
                         {quantity, cost, quantity, cost, quantity, goods});
    }
    // Every slip books to the one partner C1, so on PostgreSQL parallel terminals wait here for
    // each other's commit. Coming after the stock rows, the row lock is held only for the head
    // update and the commit.
    database.execute("update BM_WLDW set YINSYE=YINSYE+?,WLYE=WLYE+? where BM='C1'",
                     {25.0 * lines, 25.0 * lines});
    // The condition SH='F' means that a slip already approved matches no row.
    database.execExpectingOne("update XSD_ZB set SH='T',SHR=? where ID=? and SH='F'",
                              {"管理员", number}, "审核");
    transaction.commit();
}

// Answers the shared account set with the master rows and session values the slips need, or null
// once accountSet() has marked the run as skipped; callers then just return.
goodsbench::GoodsAccountSet* prepared(benchmark::State& state, db::DatabaseKind kind)
{
    goodsbench::GoodsAccountSet* set = goodsbench::accountSet(state, kind);
    if (!set)
        return nullptr;
    // One flag for each engine, as each has its own set. accountSet() drops a set when the engine
    // changes, so this relies on all runs of one engine being registered together, as main() does:
    // a set made again would not get these rows.
    static std::once_flag sqliteOnce;
    static std::once_flag postgresOnce;
    std::call_once(kind == db::DatabaseKind::SQLite ? sqliteOnce : postgresOnce, [set] {
        db::Database& database = set->module->MainConnection;
        database.exec("insert into BM_CK(BM,MC,QY_FLAG) values('01','门市','T')");
        database.exec("insert into BM_YG(BM,MC,QY_FLAG) values('001','李四','T')");
        database.exec("insert into BM_JSFS(BM,MC,LX,QY_FLAG) values('01','现金',0,'T')");
        // The balances start at 0 and not null, because bareApproval() adds to YINSYE and WLYE
        // without coalesce and null plus an amount stays null.
        database.exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG,YINSYE,YINFYE,YUSYE,YUFYE,WLYE) "
                      "values('C1','批发客户',3,'T',0,0,0,0,0)");
    });
    // Set on every call, not just the first, so each run starts from the same session. Negative
    // stock has to be allowed: one stock row in 50 starts at -1, and the others hold 5 pieces that
    // repeated sales use up.
    dm::Session& session = set->module->session();
    session.OperatorLoginName = QStringLiteral("admin");
    session.OperatorName = QStringLiteral("管理员");
    session.OperatorCode = QStringLiteral("000");
    session.PriceDecimals = 2;
    session.AllowNegativeStock = true;
    session.WorkDate = QDate(2026, 12, 21);
    return set;
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU seconds of the calling thread.
double threadCpuSeconds()
{
    timespec now{};
    // Leaves out time spent waiting for the disk or the server, and the work PostgreSQL does in
    // its own processes.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Both sides in one run, taking turns which goes first, so that they meet the same load.
void report(benchmark::State& state, double approvalSeconds, double bareSeconds, double slips)
{
    // Without a finished iteration the sums are zero, and the divisions below would have no
    // meaning.
    if (approvalSeconds <= 0 || bareSeconds <= 0)
        return;
    // `slips` counts the slips of one side. 100 slips in 3 s against 2 s give 30 ms, 20 ms and a
    // ratio of 1.5.
    state.counters["approval_ms"] = 1000 * approvalSeconds / slips;
    state.counters["bare_ms"] = 1000 * bareSeconds / slips;
    state.counters["approval_slips/s"] = slips / approvalSeconds;
    state.counters["bare_slips/s"] = slips / bareSeconds;
    state.counters["ratio"] = approvalSeconds / bareSeconds;
}

// One slip approved and one slip of the same size written by the bare statements, in turn.
void ApproveSlipAgainstBareWrites(benchmark::State& state, db::DatabaseKind kind)
{
    goodsbench::GoodsAccountSet* set = prepared(state, kind);
    if (!set)
        return;
    const int lines = int(state.range(0));
    db::Database& database = set->module->MainConnection;
    documents::SalesSlipDocument slip(*set->module);
    double approvalSeconds = 0;
    double bareSeconds = 0;
    double approvalCpu = 0;
    double bareCpu = 0;
    bool approvalFirst = true;
    for (auto _ : state) {
        // Both slips are stored before either side is timed, so storing them counts for neither.
        const QString number = storeSlip(database, lines);
        const QString bareNumber = storeSlip(database, lines);
        double approval = 0;
        double bare = 0;
        for (int turn = 0; turn < 2; ++turn) {
            // With approvalFirst true, turn 0 approves and turn 1 writes bare; with false it is
            // the other way round.
            const bool approving = (turn == 0) == approvalFirst;
            // As at the counter, the slip is saved right before it is approved.
            if (approving &&
                (slip.load(number) != documents::LoadResult::Loaded || !slip.save(true))) {
                // Approving a slip that is not there would only show boxes nobody answers.
                state.SkipWithError("slip not loaded");
                return;
            }
            // The clock starts after load and save, so the approval side times approve() alone,
            // while the bare side includes reading its lines.
            const Clock::time_point start = Clock::now();
            const double cpuStart = threadCpuSeconds();
            if (approving) {
                if (!slip.approve()) {
                    state.SkipWithError("approval failed");
                    return;
                }
                approval = secondsSince(start);
                approvalCpu += threadCpuSeconds() - cpuStart;
            } else {
                bareApproval(database, bareNumber, lines);
                bare = secondsSince(start);
                bareCpu += threadCpuSeconds() - cpuStart;
            }
        }
        approvalFirst = !approvalFirst;
        approvalSeconds += approval;
        bareSeconds += bare;
        // The time the library prints is for the pair of slips; the counters tell the sides apart.
        state.SetIterationTime(approval + bare);
    }
    report(state, approvalSeconds, bareSeconds, double(state.iterations()));
    if (state.iterations() > 0) {
        state.counters["approval_cpu_ms"] = 1000 * approvalCpu / double(state.iterations());
        state.counters["bare_cpu_ms"] = 1000 * bareCpu / double(state.iterations());
    }
}

// Eight terminals at once, each on its own connection, 25 slips each per round; a round of
// approvals and a round of bare writes in turn.
void ApproveSlipsOver8Connections(benchmark::State& state)
{
    goodsbench::GoodsAccountSet* set = prepared(state, db::DatabaseKind::PostgreSQL);
    if (!set)
        return;
    constexpr int terminals = 8;
    constexpr int perTerminal = 25;
    constexpr int lines = 10;
    const db::ConnectionSettings settings = set->module->MainConnection.settings();
    std::atomic<int> failures{0};
    // Stores 200 slips, then has the terminals work them off, and answers the elapsed seconds, or
    // -1 when a slip could not be loaded or saved. The 200 slips of ten lines cover each of the
    // 2,000 goods once, so terminals in a round share no stock row, only the partner C1.
    const auto round = [&](bool bare) {
        std::vector<QStringList> numbers(terminals);
        documents::SalesSlipDocument saver(*set->module);
        for (int t = 0; t < terminals; ++t)
            for (int n = 0; n < perTerminal; ++n) {
                numbers[std::size_t(t)] << storeSlip(set->module->MainConnection, lines);
                if (!bare && (saver.load(numbers[std::size_t(t)].back()) !=
                                  documents::LoadResult::Loaded ||
                              !saver.save(true)))
                    return -1.0;
            }
        const Clock::time_point start = Clock::now();
        std::vector<std::thread> workers;
        for (int t = 0; t < terminals; ++t) {
            // `t` is captured by value because the loop goes on changing it. The rest is captured
            // by reference, which holds because all workers are joined before the lambda returns.
            workers.emplace_back([&, t] {
                // A connection belongs to the thread that opens it; both sides pay for it.
                db::Database connection(testsupport::nextConnectionName("bench"));
                connection.open(settings);
                documents::SalesSlipDocument slip(*set->module);
                slip.useConnection(connection);
                for (const QString& number : numbers[std::size_t(t)]) {
                    // Here loading the slip is timed too, unlike in the single-connection
                    // benchmark, since each terminal works with a document of its own.
                    if (bare)
                        bareApproval(connection, number, lines);
                    else if (slip.load(number) != documents::LoadResult::Loaded ||
                             !slip.approve())
                        ++failures;
                }
            });
        }
        for (std::thread& worker : workers)
            worker.join();
        return secondsSince(start);
    };
    double approvalSeconds = 0;
    double bareSeconds = 0;
    bool approvalFirst = true;
    for (auto _ : state) {
        double approval = 0;
        double bare = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool approving = (turn == 0) == approvalFirst;
            const double seconds = round(!approving);
            if (seconds < 0) {
                state.SkipWithError("slip not saved");
                return;
            }
            (approving ? approval : bare) = seconds;
        }
        approvalFirst = !approvalFirst;
        approvalSeconds += approval;
        bareSeconds += bare;
        state.SetIterationTime(approval + bare);
    }
    // A failed approval does not stop its round; it is counted, and one is enough to mark the
    // whole run as failed.
    if (failures > 0)
        state.SkipWithError("approvals failed");
    // These are elapsed times over all terminals: a round of 200 slips in 2 s reports 10 ms a
    // slip, though each terminal spent 80 ms on each of its 25.
    report(state, approvalSeconds, bareSeconds,
           double(state.iterations()) * terminals * perTerminal);
}

}  // namespace

int main(int argc, char** argv)
{
    // SQLite comes first and everything on PostgreSQL after it, so each engine's account set is
    // made only once. The Arg values are the lines of a slip.
    for (const auto& [name, kind] : {std::pair{"SQLite", db::DatabaseKind::SQLite},
                                     std::pair{"PostgreSQL", db::DatabaseKind::PostgreSQL}})
        benchmark::RegisterBenchmark((std::string("ApproveSlipAgainstBareWrites/") + name).c_str(),
                                     ApproveSlipAgainstBareWrites, kind)
            ->Arg(10)
            ->Arg(50)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ApproveSlipsOver8ConnectionsAgainstBareWrites/PostgreSQL",
                                 ApproveSlipsOver8Connections)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return goodsbench::runBenchmarks<AcceptingPrompter>(argc, argv);
}
