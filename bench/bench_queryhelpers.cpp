// Paged goods lists and next-code proposals on a SQLite account set made from the real catalog
// with 200,000 goods in 2,000 categories.
#include "datamodule/CodeGeneration.h"
#include "datamodule/Paging.h"
#include "platform/data/Dataset.h"
#include "platform/db/Database.h"
#include "support/AccountSetFixture.h"
#include "support/TestDatabases.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringList>
#include <QVariantList>

#include <memory>

using testsupport::insertRows;

namespace {

// The 200,000 goods spread over 2,000 categories make 100 per category, and the fill below writes
// that quotient out as i / 100 and i % 100. Changing either count means changing those divisors
// too.
constexpr int goodsCount = 200000;
constexpr int categoryCount = 2000;
// With 50 goods to a page the whole register has 4,000 full pages, so the argument 4000 below
// opens the last one.
constexpr int pageSize = 50;

// Shared by all benchmarks here, since the library may call a benchmark function several times and
// filling 200,000 rows each time would dominate the run. main() drops it while the application
// object still exists.
std::unique_ptr<testsupport::AccountSetFixture> accountSet;

// Fills the account set on the first call and hands back the same database afterwards. Each
// benchmark calls it ahead of its loop, so the filling is not timed.
db::Database& filledAccountSet()
{
    if (accountSet)
        return accountSet->accountSet();
    accountSet = std::make_unique<testsupport::AccountSetFixture>();
    db::Database& database = accountSet->accountSet();
    // Category "0001".."2000" holds the goods "<category>0001".., 100 each.
    insertRows(database, QStringLiteral("BM_SPLB"), {"BM", "MC", "FL", "CC", "QY_FLAG"},
               categoryCount, [](int i) {
                   return QVariantList{QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0')),
                                       QStringLiteral("类别%1").arg(i + 1), QStringLiteral("*"), 0,
                                       QStringLiteral("T")};
               });
    insertRows(database, QStringLiteral("BM_SP"), {"BM", "MC", "TM", "LB", "LSJ", "QY_FLAG"},
               goodsCount, [](int i) {
                   // Goods 123456 gets category 123456 / 100 + 1 = "1235" and the number 123456 %
                   // 100 + 1 = "0057", so its code is "12350057" and its LSJ is 10 + 66 = 76.
                   const QString category =
                       QStringLiteral("%1").arg(i / 100 + 1, 4, 10, QLatin1Char('0'));
                   return QVariantList{
                       category + QStringLiteral("%1").arg(i % 100 + 1, 4, 10, QLatin1Char('0')),
                       QStringLiteral("图书%1").arg(i),
                       QStringLiteral("978%1").arg(i, 10, 10, QLatin1Char('0')),
                       category,
                       10 + i % 90,
                       QStringLiteral("T")};
               });
    return database;
}

// One page of the goods register: range(0) is the page number.
void OpenPagedQuery(benchmark::State& state)
{
    db::Database& database = filledAccountSet();
    data::Dataset goods(database);
    const int page = int(state.range(0));
    int total = 0;
    int pages = 0;
    for (auto _ : state) {
        dm::OpenPagedQuery(goods, QStringLiteral("BM_SP"), QStringLiteral("BM"), total, pages, page,
                           pageSize, {}, QStringLiteral("*"));
        benchmark::DoNotOptimize(goods.recordCount());
    }
    // Looks at the result of the last pass only. It can demand a full page because 200,000 divides
    // evenly by 50; an argument above 4000 would fail here.
    if (goods.recordCount() != pageSize || total != goodsCount)
        state.SkipWithError("wrong page");
}
BENCHMARK(OpenPagedQuery)->Arg(1)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The same limited to goods in use of one price range, as a filtered register opens it.
void OpenPagedQueryWithCondition(benchmark::State& state)
{
    db::Database& database = filledAccountSet();
    data::Dataset goods(database);
    const int page = int(state.range(0));
    int total = 0;
    int pages = 0;
    for (auto _ : state) {
        // LSJ runs from 10 to 99, so LSJ<55 keeps the goods whose i % 90 is 0 to 44: 100,010 of
        // them, as QY_FLAG is "T" throughout. That is 2,001 pages, the last with 10 goods, and
        // page 1800 lies well inside.
        dm::OpenPagedQuery(goods, QStringLiteral("BM_SP"), QStringLiteral("BM"), total, pages, page,
                           pageSize, {QStringLiteral("QY_FLAG=? and LSJ<?"), {"T", 55}},
                           QStringLiteral("BM,MC,TM,LSJ"));
        benchmark::DoNotOptimize(goods.recordCount());
    }
}
BENCHMARK(OpenPagedQueryWithCondition)->Arg(1)->Arg(1800)->Unit(benchmark::kMillisecond);

// The next goods code of the whole register, of one category (mode "lb") and the next
// category under the top level (mode "fl").
void GetNextCode(benchmark::State& state)
{
    db::Database& database = filledAccountSet();
    // Indexed by the benchmark argument, so an argument added to the registration needs an entry
    // here.
    static const char* const modes[] = {"", "lb", "fl"};
    const QString mode = QLatin1String(modes[state.range(0)]);
    const QString table =
        mode == QLatin1String("fl") ? QStringLiteral("BM_SPLB") : QStringLiteral("BM_SP");
    // Category "1234" already holds its goods 0001 to 0100, and "*" is the FL that all filled
    // categories carry, so both modes search among existing codes.
    const QString value = mode == QLatin1String("lb")   ? QStringLiteral("1234")
                          : mode == QLatin1String("fl") ? QStringLiteral("*")
                                                        : QString();
    QString code;
    for (auto _ : state) {
        // Keeps the code of one pass from being the starting value of the next.
        code.clear();
        dm::GetNextCode(database, code, value, QStringLiteral("0001"), mode, table);
        benchmark::DoNotOptimize(code);
    }
    // Shows the last proposed code in the report, where a wrong proposal can be seen beside its
    // time.
    state.SetLabel(code.toStdString());
}
BENCHMARK(GetNextCode)->Arg(0)->Arg(1)->Arg(2)->ArgName("mode")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Takes the library's own options out of argv, so whatever the next check still finds is
    // unknown to it.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    accountSet.reset();
    return 0;
}
