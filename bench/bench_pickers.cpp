// The pickers over 200,000 goods: the goods picker's first page with its count, its last page
// and its filter over every field, the goods-with-stock picker's first page, and the in-use
// check before a goods item is deleted; on SQLite and, when STOREKEEP_TEST_PG names a server, on
// PostgreSQL.

#include "GoodsAccountSet.h"
#include "datamodule/QueryHelpers.h"
#include "masterdata/GoodsPicker.h"
#include "masterdata/StockPicker.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>
#include <string>
#include <utility>

namespace {

constexpr int PageSize = 50;

using goodsbench::accountSet;
using goodsbench::GoodsAccountSet;

void goodsFirstPage(benchmark::State& state, db::DatabaseKind kind)
{
    GoodsAccountSet* set = accountSet(state, kind);
    if (!set)
        return;
    int total = 0;
    for (auto _ : state) {
        masterdata::GoodsPicker picker(*set->module, {});
        picker.pageState().pageSize = PageSize;
        picker.selectCategory(QStringLiteral("%"), QStringLiteral("商品类别"));
        total = picker.pageState().total;
    }
    state.counters["total"] = total;
}

void goodsLastPage(benchmark::State& state, db::DatabaseKind kind)
{
    GoodsAccountSet* set = accountSet(state, kind);
    if (!set)
        return;
    masterdata::GoodsPicker picker(*set->module, {});
    picker.pageState().pageSize = PageSize;
    picker.selectCategory(QStringLiteral("%"), QStringLiteral("商品类别"));
    const int last = picker.pageState().pages;
    for (auto _ : state) {
        picker.loadPage(last);
        benchmark::DoNotOptimize(picker.goods().recordCount());
    }
    state.counters["page"] = last;
}

void goodsFilterAll(benchmark::State& state, db::DatabaseKind kind, const QString& text)
{
    GoodsAccountSet* set = accountSet(state, kind);
    if (!set)
        return;
    masterdata::GoodsPicker picker(*set->module, {});
    picker.pageState().pageSize = PageSize;
    picker.selectCategory(QStringLiteral("%"), QStringLiteral("商品类别"));
    int found = 0;
    for (auto _ : state) {
        picker.setFilter(QStringLiteral("全部"), text);
        picker.loadPage(1);
        found = picker.pageState().total;
    }
    state.counters["found"] = found;
}

void stockFirstPage(benchmark::State& state, db::DatabaseKind kind)
{
    GoodsAccountSet* set = accountSet(state, kind);
    if (!set)
        return;
    int total = 0;
    for (auto _ : state) {
        masterdata::StockPicker picker(*set->module, {QStringLiteral("01"), QStringLiteral("LSJ")});
        picker.pageState().pageSize = PageSize;
        picker.selectCategory(QStringLiteral("%"));
        total = picker.pageState().total;
    }
    state.counters["total"] = total;
}

void codeInUse(benchmark::State& state, db::DatabaseKind kind)
{
    GoodsAccountSet* set = accountSet(state, kind);
    if (!set)
        return;
    // The column catalog names the goods column of the stock rows and of every document's lines.
    db::Database& database = set->module->MainConnection;
    database.exec(QStringLiteral("delete from GG_TB_MX where MC='SPBM'"));
    int order = 900;
    for (const char* table :
         {"KC_KCDTB", "XSD_MX", "XTD_MX", "XDD_MX", "RKD_MX", "THD_MX", "DHD_MX", "DBD_MX",
          "BSD_MX", "BYD_MX", "PDD_MX", "CLD_MX", "TZD_MX", "BHD_MX"})
        database.exec(QStringLiteral("insert into GG_TB_MX(TableName,XH,MC) values(?,?,'SPBM')"),
                      {QString::fromLatin1(table), ++order});
    bool used = true;
    for (auto _ : state) {
        // A goods item with no stock row and no line: every table with a goods column is asked.
        used = dm::IsCodeInUse(set->module->MainConnection, QStringLiteral("SPBM"),
                               QStringLiteral("02000001"), QStringLiteral("商品"));
    }
    state.counters["used"] = used;
}

// Every benchmark on SQLite first, then on PostgreSQL.
void registerBenchmarks()
{
    goodsbench::registerOnBothEngines(
        [](db::DatabaseKind kind, const goodsbench::AddBenchmark& add) {
            add("BM_GoodsFirstPage", [kind](benchmark::State& s) { goodsFirstPage(s, kind); });
            add("BM_GoodsLastPage", [kind](benchmark::State& s) { goodsLastPage(s, kind); });
            add("BM_GoodsFilterAll", [kind](benchmark::State& s) {
                goodsFilterAll(s, kind, QStringLiteral("6900000123456"));
            });
            // A name a tenth of the goods hold: the first page is full and the total is counted.
            add("BM_GoodsFilterAllCommon",
                [kind](benchmark::State& s) { goodsFilterAll(s, kind, QStringLiteral("红楼梦")); });
            add("BM_StockFirstPage", [kind](benchmark::State& s) { stockFirstPage(s, kind); });
            add("BM_IsCodeInUse", [kind](benchmark::State& s) { codeInUse(s, kind); });
        });
}

}  // namespace

int main(int argc, char** argv)
{
    registerBenchmarks();
    return goodsbench::runBenchmarks<goodsbench::SilentPrompter>(argc, argv);
}
