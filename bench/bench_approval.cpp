// Approval of sales slips with every posting (stock rows, receivable, head) against the bare
// statements that make the same writes, on SQLite with full sync and on PostgreSQL over eight
// connections.

#include "GoodsAccountSet.h"
#include "documents/SalesDocuments.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Answers every box with its default (the success messages of the approvals).
class AcceptingPrompter : public goodsbench::SilentPrompter {
public:
    ui::Button message(const ui::Message& message) override
    {
        if (!message.text.endsWith(QStringLiteral("成功！")))
            qFatal("unexpected box: %s", qPrintable(message.text));
        return message.defaultButton;
    }
};

QString goodsCode(int i)
{
    // Goods with an even number have a stock row in the shared account set.
    const int n = 2 * (i % 2000);
    return QStringLiteral("%1").arg(n % 20 + 1, 2, 10, QChar(u'0')) +
           QStringLiteral("%1").arg(n, 6, 10, QChar(u'0'));
}

std::atomic<int> slipSerial{0};

// Stores an unapproved slip of `lines` lines and answers its number.
QString storeSlip(db::Database& database, int lines)
{
    const int serial = ++slipSerial;
    const QString number = QStringLiteral("B%1").arg(serial, 8, 10, QChar(u'0'));
    db::Transaction transaction(database);
    database.execute(
        "insert into XSD_ZB(ID,RQ,SKQZ,SKQX,CKBM,DWBM,JBRBM,JSFSBM,JSFSLX,ZDR,SH,ZJE,YJS,XJS,EJS,"
        "WJS) values(?,'2026-12-21 00:00:00','2026-12-21 00:00:00',0,'01','C1','001','01',0,"
        "'管理员','F',?,?,0,0,?)",
        {number, 25.0 * lines, 25.0 * lines, 25.0 * lines});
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
    QSqlQuery query = database.exec("select SPBM,SL,XSCB from XSD_MX where ID=? order by XH",
                                    {number});
    std::vector<std::tuple<QString, double, double>> rows;
    while (query.next())
        rows.emplace_back(query.value(0).toString(), query.value(1).toDouble(),
                          query.value(2).toDouble());
    db::Transaction transaction(database);
    for (int k = lines - 1; k >= 0; --k) {
        const auto& [goods, quantity, cost] = rows[std::size_t(k)];
        database.execute("update KC_KCDTB set KCSL=coalesce(KCSL,0)-?,KCJE=coalesce(KCJE,0)-?,"
                         "CBJJ=case when coalesce(KCSL,0)-?>0 then round((coalesce(KCJE,0)-?)/"
                         "(coalesce(KCSL,0)-?),2) else CBJJ end where CKBM='01' and SPBM=?",
                         {quantity, cost, quantity, cost, quantity, goods});
    }
    database.execute("update BM_WLDW set YINSYE=YINSYE+?,WLYE=WLYE+? where BM='C1'",
                     {25.0 * lines, 25.0 * lines});
    database.execExpectingOne("update XSD_ZB set SH='T',SHR=? where ID=? and SH='F'",
                              {"管理员", number}, "审核");
    transaction.commit();
}

goodsbench::GoodsAccountSet* prepared(benchmark::State& state, db::DatabaseKind kind)
{
    goodsbench::GoodsAccountSet* set = goodsbench::accountSet(state, kind);
    if (!set)
        return nullptr;
    static std::once_flag sqliteOnce;
    static std::once_flag postgresOnce;
    std::call_once(kind == db::DatabaseKind::SQLite ? sqliteOnce : postgresOnce, [set] {
        db::Database& database = set->module->MainConnection;
        database.exec("insert into BM_CK(BM,MC,QY_FLAG) values('01','门市','T')");
        database.exec("insert into BM_YG(BM,MC,QY_FLAG) values('001','李四','T')");
        database.exec("insert into BM_JSFS(BM,MC,LX,QY_FLAG) values('01','现金',0,'T')");
        database.exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG,YINSYE,YINFYE,YUSYE,YUFYE,WLYE) "
                      "values('C1','批发客户',3,'T',0,0,0,0,0)");
    });
    dm::Session& session = set->module->session();
    session.OperatorLoginName = QStringLiteral("admin");
    session.OperatorName = QStringLiteral("管理员");
    session.OperatorCode = QStringLiteral("000");
    session.PriceDecimals = 2;
    session.AllowNegativeStock = true;
    session.WorkDate = QDate(2026, 12, 21);
    return set;
}

void ApproveSlip(benchmark::State& state, db::DatabaseKind kind, bool bare)
{
    goodsbench::GoodsAccountSet* set = prepared(state, kind);
    if (!set)
        return;
    const int lines = int(state.range(0));
    db::Database& database = set->module->MainConnection;
    documents::SalesSlipDocument slip(*set->module);
    for (auto _ : state) {
        state.PauseTiming();
        const QString number = storeSlip(database, lines);
        // As at the counter, the slip was saved before it is approved.
        const bool saved =
            bare || (slip.load(number) == documents::LoadResult::Loaded && slip.save(true));
        state.ResumeTiming();
        if (!saved) {
            // Approving a slip that is not there would only show boxes nobody answers.
            state.SkipWithError("slip not loaded");
            break;
        }
        if (bare)
            bareApproval(database, number, lines);
        else if (!slip.approve()) {
            state.SkipWithError("approval failed");
            break;
        }
    }
    state.counters["slips/s"] = benchmark::Counter(double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

// Eight terminals approving at once, each on its own connection, 25 slips each per round.
void ApproveSlipsConcurrently(benchmark::State& state, bool bare)
{
    goodsbench::GoodsAccountSet* set = prepared(state, db::DatabaseKind::PostgreSQL);
    if (!set)
        return;
    constexpr int terminals = 8;
    constexpr int perTerminal = 25;
    constexpr int lines = 10;
    const db::ConnectionSettings settings = set->module->MainConnection.settings();
    std::atomic<int> failures{0};
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<QStringList> numbers(terminals);
        documents::SalesSlipDocument saver(*set->module);
        bool saved = true;
        for (int t = 0; t < terminals && saved; ++t)
            for (int n = 0; n < perTerminal && saved; ++n) {
                numbers[std::size_t(t)] << storeSlip(set->module->MainConnection, lines);
                saved = bare || (saver.load(numbers[std::size_t(t)].back()) ==
                                     documents::LoadResult::Loaded &&
                                 saver.save(true));
            }
        state.ResumeTiming();
        if (!saved) {
            state.SkipWithError("slip not saved");
            break;
        }
        std::vector<std::thread> workers;
        for (int t = 0; t < terminals; ++t) {
            workers.emplace_back([&, t] {
                // A connection belongs to the thread that opens it; both sides pay for it.
                db::Database connection(testsupport::nextConnectionName("bench"));
                connection.open(settings);
                documents::SalesSlipDocument slip(*set->module);
                slip.useConnection(connection);
                for (const QString& number : numbers[std::size_t(t)]) {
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
    }
    if (failures > 0)
        state.SkipWithError("approvals failed");
    state.counters["slips/s"] = benchmark::Counter(
        double(state.iterations()) * terminals * perTerminal, benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv)
{
    for (const auto& [name, kind] : {std::pair{"SQLite", db::DatabaseKind::SQLite},
                                     std::pair{"PostgreSQL", db::DatabaseKind::PostgreSQL}}) {
        benchmark::RegisterBenchmark((std::string("ApproveSlip/") + name).c_str(), ApproveSlip,
                                     kind, false)
            ->Arg(10)
            ->Arg(50)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BareApprovalWrites/") + name).c_str(),
                                     ApproveSlip, kind, true)
            ->Arg(10)
            ->Arg(50)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("ApproveSlipsOver8Connections/PostgreSQL",
                                 ApproveSlipsConcurrently, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BareApprovalWritesOver8Connections/PostgreSQL",
                                 ApproveSlipsConcurrently, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return goodsbench::runBenchmarks<AcceptingPrompter>(argc, argv);
}
