// The goods register over 200,000 goods: opening the first page of all goods and filtering by
// barcode, short spelling and name, on SQLite and, when STOREKEEP_TEST_PG names a server, on
// PostgreSQL.

#include "datamodule/ShortSpelling.h"
#include "datamodule/TFormDM.h"
#include "masterdata/GoodsRegister.h"
#include "platform/prompts/Prompter.h"
#include "support/AccountSetFixture.h"
#include "support/TestDatabases.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

namespace {

constexpr int GoodsCount = 200000;
constexpr int PageSize = 100;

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

// One account set per engine with GoodsCount goods in 20 categories, made once.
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
}

void filter(benchmark::State& state, db::DatabaseKind kind, const QString& field,
            const QString& text)
{
    GoodsAccountSet* set = accountSet(state, kind);
    if (!set)
        return;
    masterdata::GoodsRegister goods(*set->module);
    goods.pageState().pageSize = PageSize;
    goods.selectCategory(QStringLiteral("%"), QStringLiteral("商品类别"));
    int found = 0;
    for (auto _ : state) {
        goods.setFilter(field, text);
        goods.loadPage(1);
        found = goods.pageState().total;
    }
    state.counters["found"] = found;
}

void BM_FirstPage_SQLite(benchmark::State& s)
{
    openFirstPage(s, db::DatabaseKind::SQLite);
}
void BM_FirstPage_PostgreSQL(benchmark::State& s)
{
    openFirstPage(s, db::DatabaseKind::PostgreSQL);
}
void BM_FilterBarcode_SQLite(benchmark::State& s)
{
    filter(s, db::DatabaseKind::SQLite, QStringLiteral("条码"), QStringLiteral("6900000123456"));
}
void BM_FilterBarcode_PostgreSQL(benchmark::State& s)
{
    filter(s, db::DatabaseKind::PostgreSQL, QStringLiteral("条码"),
           QStringLiteral("6900000123456"));
}
void BM_FilterShortSpelling_SQLite(benchmark::State& s)
{
    filter(s, db::DatabaseKind::SQLite, QStringLiteral("简拼"), QStringLiteral("ZZTJD1234"));
}
void BM_FilterShortSpelling_PostgreSQL(benchmark::State& s)
{
    filter(s, db::DatabaseKind::PostgreSQL, QStringLiteral("简拼"), QStringLiteral("ZZTJD1234"));
}
void BM_FilterName_SQLite(benchmark::State& s)
{
    filter(s, db::DatabaseKind::SQLite, QStringLiteral("名称"), QStringLiteral("本草纲目第1999"));
}
void BM_FilterName_PostgreSQL(benchmark::State& s)
{
    filter(s, db::DatabaseKind::PostgreSQL, QStringLiteral("名称"),
           QStringLiteral("本草纲目第1999"));
}

// Every searched column at once.
void BM_FilterAll_SQLite(benchmark::State& s)
{
    filter(s, db::DatabaseKind::SQLite, QStringLiteral("全部"), QStringLiteral("6900000123456"));
}
void BM_FilterAll_PostgreSQL(benchmark::State& s)
{
    filter(s, db::DatabaseKind::PostgreSQL, QStringLiteral("全部"),
           QStringLiteral("6900000123456"));
}
// A name a tenth of the goods hold: the first page is full and the total must be counted.
void BM_FilterCommonName_SQLite(benchmark::State& s)
{
    filter(s, db::DatabaseKind::SQLite, QStringLiteral("名称"), QStringLiteral("红楼梦"));
}
void BM_FilterCommonName_PostgreSQL(benchmark::State& s)
{
    filter(s, db::DatabaseKind::PostgreSQL, QStringLiteral("名称"), QStringLiteral("红楼梦"));
}

BENCHMARK(BM_FirstPage_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterBarcode_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterShortSpelling_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterName_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterAll_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterCommonName_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPage_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterBarcode_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterShortSpelling_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterName_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterAll_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterCommonName_PostgreSQL)->Unit(benchmark::kMillisecond);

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
