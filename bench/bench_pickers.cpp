// The pickers over 200,000 goods: the goods picker's first page with its count, its last page
// and its filter over every field, the goods-with-stock picker's first page, and the in-use
// check before a goods item is deleted; on SQLite and, when STOREKEEP_TEST_PG names a server, on
// PostgreSQL.

#include "datamodule/QueryHelpers.h"
#include "datamodule/ShortSpelling.h"
#include "datamodule/TFormDM.h"
#include "masterdata/GoodsPicker.h"
#include "masterdata/StockPicker.h"
#include "platform/prompts/Prompter.h"
#include "support/AccountSetFixture.h"
#include "support/TestDatabases.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

namespace {

constexpr int GoodsCount = 200000;
constexpr int PageSize = 50;

// Fails loudly on any box: the benchmark expects none.
class SilentPrompter : public ui::Prompter {
public:
    ui::Button message(const ui::Message& message) override
    {
        qFatal("unexpected box: %s", qPrintable(message.text));
    }
    std::optional<QString> inputText(const QString&, const QString&, const QString&, bool) override
    {
        return std::nullopt;
    }
    std::optional<QString> openFileName(const ui::FileRequest&) override { return std::nullopt; }
    std::optional<QString> saveFileName(const ui::FileRequest&) override { return std::nullopt; }
    std::optional<QString> folderName(const QString&, const QString&) override
    {
        return std::nullopt;
    }
};

// One account set per engine with GoodsCount goods in 20 categories and the stock of half of
// them in one warehouse, made once.
struct GoodsAccountSet {
    std::unique_ptr<testsupport::AccountSetFixture> fixture;
    std::unique_ptr<dm::TFormDM> module;

    explicit GoodsAccountSet(db::DatabaseKind kind)
    {
        fixture = std::make_unique<testsupport::AccountSetFixture>(kind);
        db::Database& database = fixture->accountSet();
        const QStringList words{"红楼梦", "西游记", "水浒传",   "三国演义", "论语",
                                "诗经",   "史记",   "资治通鉴", "本草纲目", "天工开物"};
        testsupport::insertRows(
            database, QStringLiteral("BM_SP"),
            {"BM", "TM", "MC", "JP", "LB", "PRICE", "LSJ", "ZK_LS", "QY_FLAG"}, GoodsCount,
            [&words](int i) {
                const QString category = QStringLiteral("%1").arg(i % 20 + 1, 2, 10, QChar(u'0'));
                const QString name = words[i % words.size()] + QStringLiteral("第%1册").arg(i);
                return QVariantList{category + QStringLiteral("%1").arg(i, 6, 10, QChar(u'0')),
                                    QStringLiteral("69%1").arg(i, 11, 10, QChar(u'0')),
                                    name,
                                    dm::GetPinyinInitials(name),
                                    category,
                                    25.0,
                                    22.0,
                                    88.0,
                                    QStringLiteral("T")};
            });
        // Stock in warehouse 01 for every other goods item, a few of them negative.
        testsupport::insertRows(
            database, QStringLiteral("KC_KCDTB"), {"CKBM", "SPBM", "KCSL"}, GoodsCount / 2,
            [](int i) {
                const int goods = 2 * i;
                const QString category =
                    QStringLiteral("%1").arg(goods % 20 + 1, 2, 10, QChar(u'0'));
                return QVariantList{QStringLiteral("01"),
                                    category + QStringLiteral("%1").arg(goods, 6, 10, QChar(u'0')),
                                    i % 50 == 0 ? -1.0 : 5.0};
            });
        // A shop's database has statistics of its tables: gather them after the bulk load.
        database.exec(QStringLiteral("analyze"));
        module = std::make_unique<dm::TFormDM>(fixture->home());
        module->MainConnection.open(database.settings());
        module->session().OperatorLoginName = QStringLiteral("admin");
    }
};

// One data module at a time: the account set of the other engine goes first. Freed before the
// application object, which its connections need.
std::unique_ptr<GoodsAccountSet> made;
db::DatabaseKind madeKind = db::DatabaseKind::SQLite;

GoodsAccountSet* accountSet(benchmark::State& state, db::DatabaseKind kind)
{
    if (kind == db::DatabaseKind::PostgreSQL && !testsupport::postgresServer()) {
        state.SkipWithError("STOREKEEP_TEST_PG names no server");
        return nullptr;
    }
    if (!made || madeKind != kind) {
        made.reset();
        made = std::make_unique<GoodsAccountSet>(kind);
        madeKind = kind;
    }
    return made.get();
}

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
    bool used = true;
    for (auto _ : state) {
        // A goods item with no stock row and no line: every table with a goods column is asked.
        used = dm::IsCodeInUse(set->module->MainConnection, QStringLiteral("SPBM"),
                               QStringLiteral("02000001"), QStringLiteral("商品"));
    }
    state.counters["used"] = used;
}

void BM_GoodsFirstPage_SQLite(benchmark::State& s)
{
    goodsFirstPage(s, db::DatabaseKind::SQLite);
}
void BM_GoodsLastPage_SQLite(benchmark::State& s)
{
    goodsLastPage(s, db::DatabaseKind::SQLite);
}
void BM_GoodsFilterAll_SQLite(benchmark::State& s)
{
    goodsFilterAll(s, db::DatabaseKind::SQLite, QStringLiteral("6900000123456"));
}
void BM_GoodsFilterAllCommon_SQLite(benchmark::State& s)
{
    goodsFilterAll(s, db::DatabaseKind::SQLite, QStringLiteral("红楼梦"));
}
void BM_StockFirstPage_SQLite(benchmark::State& s)
{
    stockFirstPage(s, db::DatabaseKind::SQLite);
}
void BM_IsCodeInUse_SQLite(benchmark::State& s)
{
    codeInUse(s, db::DatabaseKind::SQLite);
}
void BM_GoodsFirstPage_PostgreSQL(benchmark::State& s)
{
    goodsFirstPage(s, db::DatabaseKind::PostgreSQL);
}
void BM_GoodsLastPage_PostgreSQL(benchmark::State& s)
{
    goodsLastPage(s, db::DatabaseKind::PostgreSQL);
}
void BM_GoodsFilterAll_PostgreSQL(benchmark::State& s)
{
    goodsFilterAll(s, db::DatabaseKind::PostgreSQL, QStringLiteral("6900000123456"));
}
void BM_GoodsFilterAllCommon_PostgreSQL(benchmark::State& s)
{
    goodsFilterAll(s, db::DatabaseKind::PostgreSQL, QStringLiteral("红楼梦"));
}
void BM_StockFirstPage_PostgreSQL(benchmark::State& s)
{
    stockFirstPage(s, db::DatabaseKind::PostgreSQL);
}
void BM_IsCodeInUse_PostgreSQL(benchmark::State& s)
{
    codeInUse(s, db::DatabaseKind::PostgreSQL);
}

BENCHMARK(BM_GoodsFirstPage_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoodsLastPage_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoodsFilterAll_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoodsFilterAllCommon_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockFirstPage_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsCodeInUse_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoodsFirstPage_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoodsLastPage_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoodsFilterAll_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoodsFilterAllCommon_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockFirstPage_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsCodeInUse_PostgreSQL)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SilentPrompter prompter;
    ui::Prompter::install(&prompter);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    made.reset();
    return 0;
}
