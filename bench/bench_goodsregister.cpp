// The goods register over goodsCount() goods (STOREKEEP_BENCH_GOODS, 200,000 when unset):
// opening the first page of all goods, and each filter (barcode, short spelling, name, all
// columns) for a 2- and a 4-character text, common and rare. A filter is measured four ways: the
// register's page as shown (its count left for later), the same page with its count counted
// afresh, the page's rows alone and the count alone (the index's own count where it gives one),
// each through the text index and by the plain test it replaces, in the same run; and the page
// with its count right after a save of 50 goods, whose rows wait for the index, and the page
// with its count among the goods in use. On SQLite and,
// when STOREKEEP_TEST_PG names a server, on PostgreSQL.

#include "GoodsAccountSet.h"
#include "masterdata/GoodsRegister.h"
#include "platform/db/TextSearch.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

constexpr int PageSize = 100;

using goodsbench::accountSet;
using goodsbench::forgetCounts;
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
    state.counters["index_build_s"] = set->indexSeconds;
}

struct FilterCase {
    const char* name;
    const char* field;
    QStringList columns;
    const char* text;
};

const QStringList allColumns{"BM", "TM", "MC", "JP", "SX01", "SX02", "SX03", "HWBH"};

const FilterCase filterCases[] = {
    {"Barcode2", "条码", {"TM"}, "69"},
    {"Barcode4", "条码", {"TM"}, "3456"},
    {"ShortSpelling2", "简拼", {"JP"}, "HL"},
    {"ShortSpelling4", "简拼", {"JP"}, "D199"},
    {"Name2", "名称", {"MC"}, "游记"},
    {"Name4", "名称", {"MC"}, "1999"},
    {"NameRare2", "名称", {"MC"}, "珍本"},
    {"NameRare4", "名称", {"MC"}, "册珍本"},
    {"All2", "全部", allColumns, "HL"},
    {"All4", "全部", allColumns, "3456"},
};

enum class Part { RegisterPage, RegisterPageCounted, Rows, Count };

// `inUse`: among the goods in use only.
void filter(benchmark::State& state, db::DatabaseKind kind, const FilterCase& c, Part part,
            bool plain, bool inUse = false)
{
    GoodsAccountSet* set = accountSet(state, kind);
    if (!set)
        return;
    db::Database& database = set->module->MainConnection;
    const QString text = QString::fromUtf8(c.text);
    int found = 0;
    if ((part == Part::RegisterPage || part == Part::RegisterPageCounted) && !plain) {
        masterdata::GoodsRegister goods(*set->module);
        goods.pageState().pageSize = PageSize;
        goods.pageState().countLater = true;
        goods.setHideUnused(inUse);
        goods.selectCategory(QStringLiteral("%"), QStringLiteral("商品类别"));
        for (auto _ : state) {
            state.PauseTiming();
            forgetCounts(database);
            state.ResumeTiming();
            goods.setFilter(QString::fromUtf8(c.field), text);
            goods.loadPage(1);
            if (part == Part::RegisterPageCounted)
                masterdata::finishCount(goods.pageState());
            found = goods.pageState().total;
        }
        state.counters["found"] = found;
        return;
    }
    for (auto _ : state) {
        const db::TextCondition match =
            plain ? db::plainContainsAny(database.dialect(), {}, c.columns, text, false)
                  : db::containsAny(database, QStringLiteral("BM_SP"), {}, c.columns, text, false);
        if (part == Part::Count) {
            // The index's own count where it gives one, as the register counts.
            found = (match.count.isEmpty()
                         ? database.scalar(QStringLiteral("select count(*) from BM_SP where ") +
                                               match.text,
                                           match.params)
                         : database.scalar(match.count, match.countParams))
                        .toInt();
            continue;
        }
        if (part == Part::Rows) {
            data::Dataset rows(database);
            rows.setSql(QStringLiteral("select * from BM_SP where BM in (select BM from BM_SP "
                                       "where %1 order by BM%2) order by BM")
                            .arg(match.text, database.dialect().limit(PageSize)),
                        match.params);
            rows.open();
            found = rows.recordCount();
            continue;
        }
        state.PauseTiming();
        forgetCounts(database);
        state.ResumeTiming();
        masterdata::PageState page;
        page.pageSize = PageSize;
        data::Dataset rows(database);
        masterdata::openPage(rows, QStringLiteral("BM_SP"), QStringLiteral("BM"),
                             QLatin1Char('(') + match.text + QLatin1Char(')'), match.params, page);
        found = page.total;
    }
    state.counters["found"] = found;
}

// The register's filter with its count right after 50 goods were saved, their rows waiting for
// the text index.
void filterAfterSave(benchmark::State& state, db::DatabaseKind kind, const FilterCase& c)
{
    GoodsAccountSet* set = accountSet(state, kind);
    if (!set)
        return;
    db::Database& database = set->module->MainConnection;
    masterdata::GoodsRegister goods(*set->module);
    goods.pageState().pageSize = PageSize;
    goods.pageState().countLater = true;
    goods.selectCategory(QStringLiteral("%"), QStringLiteral("商品类别"));
    int found = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        database.exec(QStringLiteral("update BM_SP set SX03=? where BM in (select BM from BM_SP "
                                     "order by BM limit 50 offset ?)"),
                      {QStringLiteral("再版%1").arg(round), (round * 50) % 100000});
        ++round;
        state.ResumeTiming();
        goods.setFilter(QString::fromUtf8(c.field), QString::fromUtf8(c.text));
        goods.loadPage(1);
        masterdata::finishCount(goods.pageState());
        found = goods.pageState().total;
    }
    state.counters["found"] = found;
}

void registerAll()
{
    for (const db::DatabaseKind kind : {db::DatabaseKind::SQLite, db::DatabaseKind::PostgreSQL}) {
        const std::string engine = kind == db::DatabaseKind::SQLite ? "SQLite" : "PostgreSQL";
        benchmark::RegisterBenchmark(("FirstPage/" + engine).c_str(),
                                     [kind](benchmark::State& s) { openFirstPage(s, kind); })
            ->Unit(benchmark::kMillisecond);
        for (const FilterCase& c : filterCases)
            benchmark::RegisterBenchmark(
                (std::string("Filter") + c.name + "/AfterSave/PageCounted/" + engine).c_str(),
                [kind, &c](benchmark::State& s) { filterAfterSave(s, kind, c); })
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(3)
                ->ReportAggregatesOnly(true);
        for (const FilterCase& c : filterCases)
            benchmark::RegisterBenchmark(
                (std::string("Filter") + c.name + "/InUse/PageCounted/" + engine).c_str(),
                [kind, &c](benchmark::State& s) {
                    filter(s, kind, c, Part::RegisterPageCounted, false, true);
                })
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(3)
                ->ReportAggregatesOnly(true);
        for (const FilterCase& c : filterCases)
            for (const Part part :
                 {Part::RegisterPage, Part::RegisterPageCounted, Part::Rows, Part::Count})
                for (const bool plain : {false, true}) {
                    const char* partName = part == Part::RegisterPage          ? "Page"
                                           : part == Part::RegisterPageCounted ? "PageCounted"
                                           : part == Part::Rows                ? "Rows"
                                                                               : "Count";
                    const std::string name = std::string("Filter") + c.name + "/" + partName +
                                             (plain ? "/Plain/" : "/Index/") + engine;
                    benchmark::RegisterBenchmark(name.c_str(),
                                                 [kind, &c, part, plain](benchmark::State& s) {
                                                     filter(s, kind, c, part, plain);
                                                 })
                        ->Unit(benchmark::kMillisecond)
                        ->Repetitions(3)
                        ->ReportAggregatesOnly(true);
                }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    goodsbench::SilentPrompter prompter;
    ui::Prompter::install(&prompter);
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    goodsbench::release();
    return 0;
}
