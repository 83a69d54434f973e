// The pickers over 200,000 goods: the goods picker's first page with its count, its last page
// and its filter over every field, the goods-with-stock picker's first page, and the in-use
// check before a goods item is deleted; on SQLite and, when STOREKEEP_TEST_PG names a server, on
// PostgreSQL.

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

// A picker on its first page of all goods.
template <class Picker>
std::unique_ptr<Picker> openPicker(GoodsAccountSet& set, const QStringList& options)
{
    auto picker = std::make_unique<Picker>(*set.module, options);
    picker->pageState().pageSize = PageSize;
    showAllGoods(*picker);
    return picker;
}

template <class Picker>
void firstPage(benchmark::State& state, GoodsAccountSet& set, const QStringList& options)
{
    int total = 0;
    for (auto _ : state)
        total = openPicker<Picker>(set, options)->pageState().total;
    state.counters["total"] = total;
}

void goodsLastPage(benchmark::State& state, GoodsAccountSet& set)
{
    const auto picker = openPicker<masterdata::GoodsPicker>(set, {});
    const int last = picker->pageState().pages;
    for (auto _ : state) {
        picker->loadPage(last);
        benchmark::DoNotOptimize(picker->goods().recordCount());
    }
    state.counters["page"] = last;
}

void goodsFilterAll(benchmark::State& state, GoodsAccountSet& set, const QString& text)
{
    const auto picker = openPicker<masterdata::GoodsPicker>(set, {});
    int found = 0;
    for (auto _ : state) {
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
        {"BM_GoodsFirstPage", [](auto& s, auto& set) { firstPage<GoodsPicker>(s, set, {}); }},
        {"BM_GoodsLastPage", goodsLastPage},
        {"BM_GoodsFilterAll",
         [](auto& s, auto& set) { goodsFilterAll(s, set, QStringLiteral("6900000123456")); }},
        // A name a tenth of the goods hold: the first page is full and the total is counted.
        {"BM_GoodsFilterAllCommon",
         [](auto& s, auto& set) { goodsFilterAll(s, set, QStringLiteral("红楼梦")); }},
        {"BM_StockFirstPage",
         [stock](auto& s, auto& set) { firstPage<StockPicker>(s, set, stock); }},
        {"BM_IsCodeInUse", codeInUse},
    });
}

}  // namespace

int main(int argc, char** argv)
{
    registerBenchmarks();
    return goodsbench::runBenchmarks<goodsbench::SilentPrompter>(argc, argv);
}
