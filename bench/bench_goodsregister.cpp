// The goods register over 200,000 goods: opening the first page of all goods and filtering by
// barcode, short spelling and name, on SQLite and, when STOREKEEP_TEST_PG names a server, on
// PostgreSQL.

#include "GoodsAccountSet.h"
#include "masterdata/GoodsRegister.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

namespace {

constexpr int PageSize = 100;

using goodsbench::accountSet;
using goodsbench::GoodsAccountSet;

void openFirstPage(benchmark::State& state, db::DatabaseKind kind)
{
    GoodsAccountSet* set = accountSet(state, kind);
    if (!set)
        return;
    for (auto _ : state) {
        masterdata::GoodsRegister goods(*set->module);
        goods.pageState().pageSize = PageSize;
        goods.selectCategory(QStringLiteral("%"), QStringLiteral("商品类别"));
        benchmark::DoNotOptimize(goods.goods().recordCount());
    }
}

void filter(benchmark::State& state, db::DatabaseKind kind, const QString& field,
            const QString& text)
{
    GoodsAccountSet* set = accountSet(state, kind);
    if (!set)
        return;
    masterdata::GoodsRegister goods(*set->module);
    goods.pageState().pageSize = PageSize;
    goods.selectCategory(QStringLiteral("%"), QStringLiteral("商品类别"));
    int found = 0;
    for (auto _ : state) {
        goods.setFilter(field, text);
        goods.loadPage(1);
        found = goods.pageState().total;
    }
    state.counters["found"] = found;
}

void BM_FirstPage_SQLite(benchmark::State& s)
{
    openFirstPage(s, db::DatabaseKind::SQLite);
}
void BM_FirstPage_PostgreSQL(benchmark::State& s)
{
    openFirstPage(s, db::DatabaseKind::PostgreSQL);
}
void BM_FilterBarcode_SQLite(benchmark::State& s)
{
    filter(s, db::DatabaseKind::SQLite, QStringLiteral("条码"), QStringLiteral("6900000123456"));
}
void BM_FilterBarcode_PostgreSQL(benchmark::State& s)
{
    filter(s, db::DatabaseKind::PostgreSQL, QStringLiteral("条码"),
           QStringLiteral("6900000123456"));
}
void BM_FilterShortSpelling_SQLite(benchmark::State& s)
{
    filter(s, db::DatabaseKind::SQLite, QStringLiteral("简拼"), QStringLiteral("ZZTJD1234"));
}
void BM_FilterShortSpelling_PostgreSQL(benchmark::State& s)
{
    filter(s, db::DatabaseKind::PostgreSQL, QStringLiteral("简拼"), QStringLiteral("ZZTJD1234"));
}
void BM_FilterName_SQLite(benchmark::State& s)
{
    filter(s, db::DatabaseKind::SQLite, QStringLiteral("名称"), QStringLiteral("本草纲目第1999"));
}
void BM_FilterName_PostgreSQL(benchmark::State& s)
{
    filter(s, db::DatabaseKind::PostgreSQL, QStringLiteral("名称"),
           QStringLiteral("本草纲目第1999"));
}

// Every searched column at once.
void BM_FilterAll_SQLite(benchmark::State& s)
{
    filter(s, db::DatabaseKind::SQLite, QStringLiteral("全部"), QStringLiteral("6900000123456"));
}
void BM_FilterAll_PostgreSQL(benchmark::State& s)
{
    filter(s, db::DatabaseKind::PostgreSQL, QStringLiteral("全部"),
           QStringLiteral("6900000123456"));
}
// A name a tenth of the goods hold: the first page is full and the total must be counted.
void BM_FilterCommonName_SQLite(benchmark::State& s)
{
    filter(s, db::DatabaseKind::SQLite, QStringLiteral("名称"), QStringLiteral("红楼梦"));
}
void BM_FilterCommonName_PostgreSQL(benchmark::State& s)
{
    filter(s, db::DatabaseKind::PostgreSQL, QStringLiteral("名称"), QStringLiteral("红楼梦"));
}

BENCHMARK(BM_FirstPage_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterBarcode_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterShortSpelling_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterName_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterAll_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterCommonName_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPage_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterBarcode_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterShortSpelling_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterName_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterAll_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterCommonName_PostgreSQL)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    goodsbench::SilentPrompter prompter;
    ui::Prompter::install(&prompter);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    goodsbench::release();
    return 0;
}
