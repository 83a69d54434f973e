// The pickers over goodsCount() goods (STOREKEEP_BENCH_GOODS, 200,000 when unset): the first
// page of the goods picker and of the goods-with-stock picker as the user sees it (the rows,
// their count left for later) and that count apart, the goods picker's last page and its filter
// over every field with its count, and the in-use check before a goods item is deleted; then
// each typed filter of the goods picker, the partner register and the partner picker, its first
// page as shown and with its count, and the same for the goods-with-stock picker's name filters.
// On SQLite and, when STOREKEEP_TEST_PG names a server, on PostgreSQL. Every count is counted
// afresh.

#include "GoodsAccountSet.h"
#include "datamodule/QueryHelpers.h"
#include "masterdata/GoodsPicker.h"
#include "masterdata/PartnerPicker.h"
#include "masterdata/PartnerRegister.h"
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

// A typed filter of a list: the search field, the text, and for the partner lists the kind.
struct ListFilter {
    const char* name;
    const char* field;
    const char* text;
    int kind = 0;
};

// The goods picker's filters: the goods register's texts, 2 and 4 characters, common and rare.
const ListFilter goodsFilters[] = {
    {"Barcode2", "条码", "69"},         {"Barcode4", "条码", "3456"},
    {"ShortSpelling2", "简拼", "HL"},   {"ShortSpelling4", "简拼", "D199"},
    {"Name2", "名称", "游记"},          {"Name4", "名称", "1999"},
    {"NameRare2", "名称", "珍本"},      {"NameRare4", "名称", "册珍本"},
    {"All2", "全部", "HL"},             {"All4", "全部", "3456"},
};

// The goods-with-stock picker's filters (the stock is of every other goods item of the first
// half): names common among the goods in stock (2 and 3 characters), a rare one, a rare one none
// in stock holds and a common one none in stock holds.
const ListFilter stockFilters[] = {
    {"Name2", "名称", "史记"},          {"Name3", "名称", "红楼梦"},
    {"NameRare4", "名称", "第1234"},    {"NameRareUnstocked2", "名称", "珍本"},
    {"NameUnstocked2", "名称", "游记"},
};

// The partners' filters, over members (2) mostly; "会员" among suppliers (1) is held by many
// partners and by none of the kind shown.
const ListFilter partnerFilters[] = {
    {"Name2", "名称", "会员", 2},        {"Name4", "名称", "上海会员", 2},
    {"NameRare2", "名称", "金卡", 2},    {"Phone4", "电话", "5678", 2},
    {"All2", "全部", "HY", 2},           {"OtherKind2", "名称", "会员", 1},
};

// The first page of a list's filter as shown (its count left for later), or (`counted`) the
// same with its count taken afresh after the rows.
template <class List>
void listFilter(benchmark::State& state, GoodsAccountSet& set, List& list, data::Dataset& rows,
                const ListFilter& f, bool counted)
{
    list.pageState().pageSize = PageSize;
    list.pageState().countLater = true;
    int found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        goodsbench::forgetCounts(set.module->MainConnection);
        state.ResumeTiming();
        list.setFilter(QString::fromUtf8(f.field), QString::fromUtf8(f.text));
        list.loadPage(1);
        if (counted)
            masterdata::finishCount(list.pageState());
        found = counted ? list.pageState().total : rows.recordCount();
    }
    state.counters[counted ? "found" : "rows"] = found;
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
    // Each filter of the goods picker, the partner register and the partner picker.
    goodsbench::registerOnBothEngines([](db::DatabaseKind kind,
                                         const goodsbench::AddBenchmark& add) {
        const auto over = [kind](auto run) {
            return [kind, run](benchmark::State& state) {
                if (GoodsAccountSet* set = goodsbench::accountSet(state, kind))
                    run(state, *set);
            };
        };
        for (const bool counted : {false, true}) {
            const std::string part = counted ? "/PageCounted" : "/Page";
            for (const ListFilter& f : goodsFilters)
                add(("BM_GoodsPickerFilter" + std::string(f.name) + part).c_str(),
                    over([&f, counted](benchmark::State& s, GoodsAccountSet& set) {
                        const auto picker = openPicker<GoodsPicker>(set, {}, true);
                        listFilter(s, set, *picker, picker->goods(), f, counted);
                    }));
            for (const ListFilter& f : stockFilters)
                add(("BM_StockPickerFilter" + std::string(f.name) + part).c_str(),
                    over([&f, counted](benchmark::State& s, GoodsAccountSet& set) {
                        const auto picker = openPicker<StockPicker>(
                            set, {QStringLiteral("01"), QStringLiteral("LSJ")}, true);
                        listFilter(s, set, *picker, picker->goods(), f, counted);
                    }));
            for (const ListFilter& f : partnerFilters) {
                add(("BM_PartnerRegisterFilter" + std::string(f.name) + part).c_str(),
                    over([&f, counted](benchmark::State& s, GoodsAccountSet& set) {
                        masterdata::PartnerRegister partners(*set.module);
                        partners.pageState().pageSize = PageSize;
                        partners.selectType(f.kind);
                        listFilter(s, set, partners, partners.partners(), f, counted);
                    }));
                add(("BM_PartnerPickerFilter" + std::string(f.name) + part).c_str(),
                    over([&f, counted](benchmark::State& s, GoodsAccountSet& set) {
                        masterdata::PartnerPicker picker(*set.module);
                        picker.pageState().pageSize = PageSize;
                        picker.selectType(f.kind);
                        listFilter(s, set, picker, picker.partners(), f, counted);
                    }));
            }
        }
    });
}

}  // namespace

int main(int argc, char** argv)
{
    registerBenchmarks();
    return goodsbench::runBenchmarks<goodsbench::SilentPrompter>(argc, argv);
}
