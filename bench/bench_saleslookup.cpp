// The goods lookup of a sales line over goodsCount() goods (STOREKEEP_BENCH_GOODS, 200,000 when
// unset) with their stock in warehouse "01": a scanned barcode, code or ISBN found exactly, and
// typed texts (the end of a barcode, a short spelling) as the goods cell and the barcode box look
// them up; and the goods search window's lookup of a typed text (code, barcode, short spelling),
// its list of matches closed unchosen. On SQLite and, when STOREKEEP_TEST_PG names a server, on
// PostgreSQL.

#include "GoodsAccountSet.h"
#include "masterdata/GoodsSearch.h"
#include "platform/prompts/DialogRunner.h"
#include "sales/GoodsLookup.h"

#include <benchmark/benchmark.h>

namespace {

using goodsbench::accountSet;
using goodsbench::GoodsAccountSet;

// The barcode of goods i, as the goods account set makes it.
QString barcode(int i)
{
    return QStringLiteral("69%1").arg(i, 11, 10, QChar(u'0'));
}

void lookUp(benchmark::State& state, db::DatabaseKind kind, bool exact, const QString& text)
{
    GoodsAccountSet* set = accountSet(state, kind);
    if (!set)
        return;
    sales::GoodsLookup lookup(*set->module, QStringLiteral("01"));
    std::size_t found = 0;
    for (auto _ : state) {
        found = (exact ? lookup.exact(text) : lookup.typed(text)).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}

// Closes every window unchosen (the search window's list of matches).
class ClosingRunner : public ui::DialogRunner {
public:
    ui::DialogResult run(const QString&, QObject*, const QVariantMap&) override { return {}; }
    bool provides(const QString&) const override { return true; }
};

void searchWindow(benchmark::State& state, db::DatabaseKind kind, const QString& text)
{
    GoodsAccountSet* set = accountSet(state, kind);
    if (!set)
        return;
    ClosingRunner runner;
    ui::DialogRunner* before = ui::DialogRunner::install(&runner);
    data::Dataset lines;
    masterdata::GoodsSearch search(*set->module, lines, 0);
    bool taken = false;
    for (auto _ : state) {
        taken = search.lookUp(text, true);
        benchmark::DoNotOptimize(taken);
    }
    ui::DialogRunner::install(before);
    state.counters["taken"] = taken;
}

void registerBenchmarks()
{
    goodsbench::registerOnBothEngines(
        [](db::DatabaseKind kind, const goodsbench::AddBenchmark& add) {
            add("BM_ExactBarcode",
                [kind](benchmark::State& s) { lookUp(s, kind, true, barcode(123456)); });
            add("BM_ExactCode",
                [kind](benchmark::State& s) { lookUp(s, kind, true, QStringLiteral("17123456")); });
            // The last five digits of a barcode: a few goods end so.
            add("BM_TypedBarcodeEnd",
                [kind](benchmark::State& s) { lookUp(s, kind, false, QStringLiteral("23456")); });
            // A part of the short spelling of a volume ("...D12342C"): a few goods.
            add("BM_TypedSpelling",
                [kind](benchmark::State& s) { lookUp(s, kind, false, QStringLiteral("D12342")); });
            // A short spelling one goods holds, and one a hundred or more hold ("HLMD1234...").
            add("BM_TypedSpellingRare", [kind](benchmark::State& s) {
                lookUp(s, kind, false, QStringLiteral("D123456C"));
            });
            add("BM_TypedSpellingCommon", [kind](benchmark::State& s) {
                lookUp(s, kind, false, QStringLiteral("HLMD1234"));
            });
            add("BM_SearchWindowCode",
                [kind](benchmark::State& s) { searchWindow(s, kind, QStringLiteral("17123456")); });
            add("BM_SearchWindowSpellingRare",
                [kind](benchmark::State& s) { searchWindow(s, kind, QStringLiteral("D123456C")); });
            add("BM_SearchWindowSpellingCommon",
                [kind](benchmark::State& s) { searchWindow(s, kind, QStringLiteral("HLMD1234")); });
        });
}

}  // namespace

int main(int argc, char** argv)
{
    registerBenchmarks();
    return goodsbench::runBenchmarks<goodsbench::SilentPrompter>(argc, argv);
}
