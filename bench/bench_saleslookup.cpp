// The goods lookup of a sales line over 200,000 goods with their stock in warehouse "01": a
// scanned barcode, code or ISBN found exactly, and typed texts (the end of a barcode, a short
// spelling) as the goods cell and the barcode box look them up; on SQLite and, when
// STOREKEEP_TEST_PG names a server, on PostgreSQL.

#include "GoodsAccountSet.h"
#include "sales/GoodsLookup.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <string>
#include <utility>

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
    using Kind = db::DatabaseKind;
    const std::pair<Kind, const char*> engines[] = {{Kind::SQLite, "SQLite"},
                                                    {Kind::PostgreSQL, "PostgreSQL"}};
    for (const auto& [kind, engine] : engines) {
        const std::string suffix = std::string("_") + engine;
        const auto add = [&suffix](const char* name, auto run) {
            benchmark::RegisterBenchmark((std::string(name) + suffix).c_str(), run)
                ->Unit(benchmark::kMillisecond);
        };
        add("BM_ExactBarcode",
            [kind](benchmark::State& s) { lookUp(s, kind, true, barcode(123456)); });
        add("BM_ExactCode",
            [kind](benchmark::State& s) { lookUp(s, kind, true, QStringLiteral("17123456")); });
        // The last five digits of a barcode: a few goods end so.
        add("BM_TypedBarcodeEnd",
            [kind](benchmark::State& s) { lookUp(s, kind, false, QStringLiteral("23456")); });
        // A part of the short spelling of a volume ("...D12342C"): two goods.
        add("BM_TypedSpelling",
            [kind](benchmark::State& s) { lookUp(s, kind, false, QStringLiteral("D12342")); });
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    goodsbench::SilentPrompter prompter;
    ui::Prompter::install(&prompter);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    goodsbench::release();
    return 0;
}
