// The goods lookup of a sales line over 200,000 goods with their stock in warehouse "01": a
// scanned barcode, code or ISBN found exactly, and typed texts (the end of a barcode, a short
// spelling) as the goods cell and the barcode box look them up; on SQLite and, when
// STOREKEEP_TEST_PG names a server, on PostgreSQL.

#include "GoodsAccountSet.h"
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
        });
}

}  // namespace

int main(int argc, char** argv)
{
    registerBenchmarks();
    return goodsbench::runBenchmarks<goodsbench::SilentPrompter>(argc, argv);
}
