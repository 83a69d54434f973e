// The save of a register page: 50 goods rows with a changed list price and name written back by
// applyUpdates, which finds each row by its key and the values as read of the changed columns,
// against the same statements keyed by the code alone (what the save sent before the check).
// The same save once more without the text index of the goods filters, whose triggers note every
// written goods row for the index (on SQLite) or whose pairs index takes it in (PostgreSQL). And
// a page of 50 partners with a changed name and phone, saved the same way. On SQLite and, when
// STOREKEEP_TEST_PG names a server, on PostgreSQL.

#include "platform/data/Dataset.h"
#include "platform/db/TextSearch.h"
#include "support/AccountSetFixture.h"
#include "support/TestDatabases.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <functional>
#include <memory>

namespace {

constexpr int GoodsCount = 20000;
constexpr int PartnerCount = 20000;
constexpr int PageRows = 50;

// One account set per engine with GoodsCount goods, made once.
std::unique_ptr<testsupport::AccountSetFixture> made;
db::DatabaseKind madeKind = db::DatabaseKind::SQLite;

db::Database* accountSet(benchmark::State& state, db::DatabaseKind kind)
{
    if (kind == db::DatabaseKind::PostgreSQL && !testsupport::postgresServer()) {
        state.SkipWithError("STOREKEEP_TEST_PG is not set");
        return nullptr;
    }
    if (!made || madeKind != kind) {
        made.reset();
        made = std::make_unique<testsupport::AccountSetFixture>(kind);
        madeKind = kind;
        testsupport::insertRows(
            made->accountSet(), QStringLiteral("BM_SP"),
            {"BM", "MC", "LB", "PRICE", "LSJ", "QY_FLAG"}, GoodsCount, [](int i) {
                return QVariantList{QStringLiteral("01%1").arg(i, 6, 10, QChar(u'0')),
                                    QStringLiteral("红楼梦第%1册").arg(i),
                                    QStringLiteral("01"),
                                    25.0,
                                    22.0,
                                    QStringLiteral("T")};
            });
        // Members mostly, then suppliers and customers, as a shop holds them.
        testsupport::insertRows(
            made->accountSet(), QStringLiteral("BM_WLDW"),
            {"BM", "MC", "JP", "DH", "DWLX", "QY_FLAG"}, PartnerCount, [](int i) {
                return QVariantList{QStringLiteral("W%1").arg(i, 6, 10, QChar(u'0')),
                                    QStringLiteral("上海会员%1号").arg(i),
                                    QStringLiteral("SHHY"),
                                    QStringLiteral("139%1").arg(i, 8, 10, QChar(u'0')),
                                    i % 4 == 0 ? (i % 8 == 0 ? 1 : 3) : 2,
                                    QStringLiteral("T")};
            });
    }
    return &made->accountSet();
}

// The table a page is of, and the code it starts at.
struct PageOf {
    const char* table;
    const char* first;
};
const PageOf goodsPage{"BM_SP", "01005000"};
const PageOf partnerPage{"BM_WLDW", "W005000"};

// A page as the register reads it (every column), in batch mode.
std::unique_ptr<data::Dataset> openPage(db::Database& database, const PageOf& of)
{
    auto page = std::make_unique<data::Dataset>(database);
    const QString table = QString::fromLatin1(of.table);
    page->setSql(QStringLiteral("select * from %1 where BM>=? order by BM").arg(table) +
                     database.dialect().limit(PageRows),
                 {QString::fromLatin1(of.first)});
    page->setUpdateTable(table, {QStringLiteral("BM")});
    page->setUpdateMode(data::Dataset::UpdateMode::Batch);
    page->open();
    return page;
}

// Changes the list price (a partner's phone) and the name of every row of the page, as a
// user's edits would.
void editPage(data::Dataset& page, int round)
{
    const bool goods = page.findField("PRICE") != nullptr;
    for (int row = 0; row < page.recordCount(); ++row) {
        page.moveTo(row);
        page.edit();
        if (goods) {
            page.field("PRICE").setValue(25.0 + round % 100 + 0.01 * row);
            page.field("MC").setValue(QStringLiteral("红楼梦第%1册(%2)").arg(row).arg(round));
        } else {
            page.field("DH").setValue(QStringLiteral("021-%1").arg(round * 100 + row));
            page.field("MC").setValue(QStringLiteral("上海会员%1号(%2)").arg(row).arg(round));
        }
        page.post();
    }
}

// Times saves of the edited page; `write` writes its rows inside the save's transaction.
void timeSaves(benchmark::State& state, db::DatabaseKind kind,
               const std::function<void(data::Dataset&, db::Database&)>& write,
               const PageOf& of = goodsPage)
{
    db::Database* database = accountSet(state, kind);
    if (!database)
        return;
    auto page = openPage(*database, of);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        editPage(*page, ++round);
        state.ResumeTiming();
        db::Transaction transaction(*database);
        write(*page, *database);
        transaction.commit();
        page->commitUpdates();
    }
    state.counters["rows"] = PageRows;
}

void SavePageFoundByKeyAndValues(benchmark::State& state, db::DatabaseKind kind)
{
    timeSaves(state, kind, [](data::Dataset& page, db::Database&) { page.applyUpdates(); });
}

void SavePartnerPageFoundByKeyAndValues(benchmark::State& state, db::DatabaseKind kind)
{
    timeSaves(
        state, kind, [](data::Dataset& page, db::Database&) { page.applyUpdates(); }, partnerPage);
}

// Run last on each engine: the index goes for good.
void SavePageWithoutTextIndex(benchmark::State& state, db::DatabaseKind kind)
{
    if (db::Database* database = accountSet(state, kind))
        db::dropTextIndexes(*database);
    SavePageFoundByKeyAndValues(state, kind);
}

// The statements of a save that finds each row by its code alone.
void SavePageFoundByKeyOnly(benchmark::State& state, db::DatabaseKind kind)
{
    timeSaves(state, kind, [&state](data::Dataset& page, db::Database& database) {
        for (int row = 0; row < page.recordCount(); ++row) {
            page.moveTo(row);
            const int touched = database.execute(
                QStringLiteral("update BM_SP set PRICE=?,MC=? where BM=?"),
                {page.field("PRICE").value(), page.field("MC").value(), page.field("BM").value()},
                QStringLiteral("保存数据"));
            if (touched != 1)
                state.SkipWithError("row not found");
        }
    });
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const auto& [name, kind] : {std::pair{"SQLite", db::DatabaseKind::SQLite},
                                     std::pair{"PostgreSQL", db::DatabaseKind::PostgreSQL}}) {
        benchmark::RegisterBenchmark((std::string("SavePageFoundByKeyOnly/") + name).c_str(),
                                     SavePageFoundByKeyOnly, kind)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("SavePageFoundByKeyAndValues/") + name).c_str(),
                                     SavePageFoundByKeyAndValues, kind)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            (std::string("SavePartnerPageFoundByKeyAndValues/") + name).c_str(),
            SavePartnerPageFoundByKeyAndValues, kind)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("SavePageWithoutTextIndex/") + name).c_str(),
                                     SavePageWithoutTextIndex, kind)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    made.reset();
    return 0;
}
