// The bulk price list over 200,000 goods: listing every goods item at once, one retail discount
// for all of them, and the save of the 200,000 changed rows in one transaction, on SQLite and,
// when STOREKEEP_TEST_PG names a server, on PostgreSQL.

#include "GoodsAccountSet.h"
#include "masterdata/PriceManagement.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using goodsbench::accountSet;
using goodsbench::GoodsAccountSet;
using masterdata::PriceManagement;

// Answers the two success messages of the list; any other box is a fault.
class AnsweringPrompter : public goodsbench::SilentPrompter {
public:
    ui::Button message(const ui::Message& message) override
    {
        if (message.text == QStringLiteral("调价成功！") ||
            message.text == QStringLiteral("保存成功！"))
            return ui::Ok;
        return SilentPrompter::message(message);
    }
};

void listAll(benchmark::State& state, db::DatabaseKind kind)
{
    GoodsAccountSet* set = accountSet(state, kind);
    if (!set)
        return;
    int listed = 0;
    for (auto _ : state) {
        PriceManagement prices(*set->module);
        prices.setCategory(QStringLiteral("%"));
        prices.list();
        listed = prices.goods().recordCount();
    }
    state.counters["listed"] = listed;
}

// Each round gives every goods item another retail discount than the round before; only the
// discounts (or only the save) are timed.
void applyAndSave(benchmark::State& state, db::DatabaseKind kind, bool timeSave)
{
    GoodsAccountSet* set = accountSet(state, kind);
    if (!set)
        return;
    int round = 0;
    int changed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto prices = std::make_unique<PriceManagement>(*set->module);
        prices->setCategory(QStringLiteral("%"));
        prices->list();
        prices->setDiscountText(PriceManagement::Retail, QString::number(70 + round++ % 20));
        if (timeSave)
            prices->applyDiscounts();
        state.ResumeTiming();
        if (!timeSave)
            prices->applyDiscounts();
        else if (!prices->save())
            state.SkipWithError("the save failed");
        state.PauseTiming();
        // Before the save every row is changed; after it the saved rows are the listed ones.
        changed = timeSave ? prices->goods().recordCount() : prices->goods().pendingCount();
        prices.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = changed;
}

void BM_ListAll_SQLite(benchmark::State& s)
{
    listAll(s, db::DatabaseKind::SQLite);
}
void BM_ListAll_PostgreSQL(benchmark::State& s)
{
    listAll(s, db::DatabaseKind::PostgreSQL);
}
void BM_ApplyDiscount_SQLite(benchmark::State& s)
{
    applyAndSave(s, db::DatabaseKind::SQLite, false);
}
void BM_SaveAllChanged_SQLite(benchmark::State& s)
{
    applyAndSave(s, db::DatabaseKind::SQLite, true);
}
void BM_SaveAllChanged_PostgreSQL(benchmark::State& s)
{
    applyAndSave(s, db::DatabaseKind::PostgreSQL, true);
}

BENCHMARK(BM_ListAll_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyDiscount_SQLite)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SaveAllChanged_SQLite)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ListAll_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAllChanged_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    return goodsbench::runBenchmarks<AnsweringPrompter>(argc, argv);
}
