// The pickers over 200,000 goods: the first page of the goods picker and of the goods-with-stock
// picker as the user sees it (the rows, their count left for later) and that count apart, the
// goods picker's last page and its filter over every field with its count, and the in-use check
// before a goods item is deleted; on SQLite and, when STOREKEEP_TEST_PG names a server, on
// PostgreSQL. Every count is counted afresh.

#include "GoodsAccountSet.h"
#include "datamodule/QueryHelpers.h"
#include "masterdata/GoodsPicker.h"
#include "masterdata/StockPicker.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int PageSize = 50;

using goodsbench::GoodsAccountSet;

void showAllGoods(masterdata::GoodsPicker& picker)
{
    picker.selectCategory(QStringLiteral("%"), QStringLiteral("商品类别"));
}

void showAllGoods(masterdata::StockPicker& picker)
{
    picker.selectCategory(QStringLiteral("%"));
}

// A picker on its first page of all goods, a full page's count left for later when asked.
template <class Picker>
std::unique_ptr<Picker> openPicker(GoodsAccountSet& set, const QStringList& options,
                                   bool countLater)
{
    auto picker = std::make_unique<Picker>(*set.module, options);
    picker->pageState().pageSize = PageSize;
    picker->pageState().countLater = countLater;
    showAllGoods(*picker);
    return picker;
}

// The first page as the picker shows it, its rows, or (`countOnly`) the count that follows them.
template <class Picker>
void firstPage(benchmark::State& state, GoodsAccountSet& set, const QStringList& options,
               bool countOnly)
{
    db::Database& database = set.module->MainConnection;
    int shown = 0;
    bool counted = false;
    for (auto _ : state) {
        state.PauseTiming();
        goodsbench::forgetCounts(database);
        std::unique_ptr<Picker> picker;
        if (countOnly)
            picker = openPicker<Picker>(set, options, true);
        state.ResumeTiming();
        if (countOnly) {
            counted = masterdata::finishCount(picker->pageState());
        } else {
            picker = openPicker<Picker>(set, options, true);
            counted = !picker->pageState().pendingCount;
        }
        shown = countOnly ? picker->pageState().total : picker->goods().recordCount();
        state.PauseTiming();
        picker.reset();
        state.ResumeTiming();
    }
    state.counters[countOnly ? "total" : "rows"] = shown;
    // The page: 1 when its rows came with their count. The count: 1 when one was left for later.
    state.counters["counted"] = counted;
}

void goodsLastPage(benchmark::State& state, GoodsAccountSet& set)
{
    const auto picker = openPicker<masterdata::GoodsPicker>(set, {}, false);
    const int last = picker->pageState().pages;
    for (auto _ : state) {
        picker->loadPage(last);
        benchmark::DoNotOptimize(picker->goods().recordCount());
    }
    state.counters["page"] = last;
}

void goodsFilterAll(benchmark::State& state, GoodsAccountSet& set, const QString& text)
{
    const auto picker = openPicker<masterdata::GoodsPicker>(set, {}, false);
    int found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        goodsbench::forgetCounts(set.module->MainConnection);
        state.ResumeTiming();
        picker->setFilter(QStringLiteral("全部"), text);
        picker->loadPage(1);
        found = picker->pageState().total;
    }
    state.counters["found"] = found;
}

void codeInUse(benchmark::State& state, GoodsAccountSet& set)
{
    // The column catalog names the goods column of the stock rows and of every document's lines.
    db::Database& database = set.module->MainConnection;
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
        used = dm::IsCodeInUse(database, QStringLiteral("SPBM"), QStringLiteral("02000001"),
                               QStringLiteral("商品"));
    }
    state.counters["used"] = used;
}

// Every benchmark on SQLite first, then on PostgreSQL.
void registerBenchmarks()
{
    using masterdata::GoodsPicker;
    using masterdata::StockPicker;
    const QStringList stock{QStringLiteral("01"), QStringLiteral("LSJ")};
    goodsbench::registerOverAccountSets({
        {"BM_GoodsFirstPage",
         [](auto& s, auto& set) { firstPage<GoodsPicker>(s, set, {}, false); }},
        {"BM_GoodsFirstPageCount",
         [](auto& s, auto& set) { firstPage<GoodsPicker>(s, set, {}, true); }},
        {"BM_GoodsLastPage", goodsLastPage},
        {"BM_GoodsFilterAll",
         [](auto& s, auto& set) { goodsFilterAll(s, set, QStringLiteral("6900000123456")); }},
        // A name a tenth of the goods hold: the first page is full and the total is counted.
        {"BM_GoodsFilterAllCommon",
         [](auto& s, auto& set) { goodsFilterAll(s, set, QStringLiteral("红楼梦")); }},
        {"BM_StockFirstPage",
         [stock](auto& s, auto& set) { firstPage<StockPicker>(s, set, stock, false); }},
        {"BM_StockFirstPageCount",
         [stock](auto& s, auto& set) { firstPage<StockPicker>(s, set, stock, true); }},
        {"BM_IsCodeInUse", codeInUse},
    });
}

}  // namespace

int main(int argc, char** argv)
{
    registerBenchmarks();
    return goodsbench::runBenchmarks<goodsbench::SilentPrompter>(argc, argv);
}
