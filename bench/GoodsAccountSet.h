#pragma once

// The account set the goods benchmarks share: goodsCount() goods in 20 categories and, for every
// other one, a stock row in warehouse "01" (a few of them negative), a partner for every tenth
// (members mostly, then suppliers and customers), made once per engine, with
// a data module logged in as the administrator and the statistics and visibility map a shop's
// database has. A set once made is kept for later runs (see keptSetName).

#include "accountsets/AccountSetCreation.h"
#include "datamodule/ShortSpelling.h"
#include "datamodule/TFormDM.h"
#include "platform/db/TextSearch.h"
#include "platform/prompts/Prompter.h"
#include "support/AccountSetFixture.h"
#include "support/TestDatabases.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace goodsbench {

// STOREKEEP_BENCH_GOODS, 200,000 when unset.
inline int goodsCount()
{
    const int count = qEnvironmentVariableIntValue("STOREKEEP_BENCH_GOODS");
    return count > 0 ? count : 200000;
}

// Fails loudly on any box: the benchmarks expect none.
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

struct GoodsAccountSet {
    std::unique_ptr<testsupport::AccountSetFixture> fixture;
    std::unique_ptr<dm::TFormDM> module;
    double indexSeconds = 0;

    explicit GoodsAccountSet(db::DatabaseKind kind)
    {
        fixture = std::make_unique<testsupport::AccountSetFixture>(kind);
        db::Database& database = fixture->accountSet();
        const QString kept = keptSetName(database);
        if (!takeKeptSet(database, kept)) {
            makeGoods(database, kind);
            keepSet(database, kept);
        }
        db::forgetTextIndexes(database);
        module = std::make_unique<dm::TFormDM>(fixture->home());
        module->MainConnection.open(database.settings());
        module->session().OperatorLoginName = QStringLiteral("admin");
    }

private:
    // Bump when the goods made below change.
    static constexpr int GoodsShape = 2;

    void makeGoods(db::Database& database, db::DatabaseKind kind)
    {
        // The rows go in as into an account set of an older program; the text index is built
        // after them, timed. PostgreSQL's trigram index is made after the rows as well: built
        // at once it takes a fraction of the time that rows added one by one take.
        db::dropTextIndexes(database);
        if (kind == db::DatabaseKind::PostgreSQL) {
            database.exec(QStringLiteral("drop index if exists INDEX_BM_SP_SEARCH"));
            database.exec(QStringLiteral("set maintenance_work_mem='1GB'"));
        }
        const QStringList words{"红楼梦", "西游记", "水浒传",   "三国演义", "论语",
                                "诗经",   "史记",   "资治通鉴", "本草纲目", "天工开物"};
        const auto code = [](int i) {
            return QStringLiteral("%1").arg(i % 20 + 1, 2, 10, QChar(u'0')) +
                   QStringLiteral("%1").arg(i, 6, 10, QChar(u'0'));
        };
        testsupport::insertRows(
            database, QStringLiteral("BM_SP"),
            {"BM", "TM", "MC", "JP", "LB", "PRICE", "LSJ", "ZK_LS", "QY_FLAG"}, goodsCount(),
            [&words, &code](int i) {
                // One goods in 10,000 is a rare edition.
                const QString name = words[i % words.size()] + QStringLiteral("第%1册").arg(i) +
                                     (i % 10000 == 7 ? QStringLiteral("珍本") : QString());
                return QVariantList{code(i),
                                    QStringLiteral("69%1").arg(i, 11, 10, QChar(u'0')),
                                    name,
                                    dm::GetPinyinInitials(name),
                                    code(i).left(2),
                                    25.0,
                                    22.0,
                                    88.0,
                                    QStringLiteral("T")};
            });
        testsupport::insertRows(
            database, QStringLiteral("KC_KCDTB"), {"CKBM", "SPBM", "KCSL"}, goodsCount() / 2,
            [&code](int i) {
                return QVariantList{QStringLiteral("01"), code(2 * i), i % 50 == 0 ? -1.0 : 5.0};
            });
        // Partners: names as shops and members, one in 1,000 a rare one.
        const QStringList towns{"北京", "上海", "广州", "深圳", "杭州", "南京", "成都", "武汉"};
        testsupport::insertRows(
            database, QStringLiteral("BM_WLDW"), {"BM", "MC", "JP", "DH", "DWLX", "QY_FLAG"},
            goodsCount() / 10, [&towns](int i) {
                const QString name = towns[i % towns.size()] +
                                     (i % 4 == 0 ? QStringLiteral("新华书店%1店").arg(i)
                                                 : QStringLiteral("会员%1号").arg(i)) +
                                     (i % 1000 == 3 ? QStringLiteral("金卡") : QString());
                return QVariantList{QStringLiteral("W%1").arg(i, 7, 10, QChar(u'0')),
                                    name,
                                    dm::GetPinyinInitials(name),
                                    QStringLiteral("139%1").arg(i, 8, 10, QChar(u'0')),
                                    i % 4 == 0 ? (i % 8 == 0 ? 1 : 3) : 2,
                                    QStringLiteral("T")};
            });
        if (kind == db::DatabaseKind::PostgreSQL)
            accountsets::CreateSearchIndexes(database);
        QElapsedTimer timer;
        timer.start();
        qint64 reports = 0;
        db::buildTextIndexes(database, [&reports](qint64 done, qint64 total) {
            ++reports;
            std::fprintf(stderr, "\rtext index %lld of %lld", qlonglong(done), qlonglong(total));
            return true;
        });
        indexSeconds = timer.elapsed() / 1000.0;
        std::fprintf(stderr, "\ntext index of %d goods built in %.1f s, %lld reports\n",
                     goodsCount(), indexSeconds, qlonglong(reports));
        // PostgreSQL's autovacuum would also have marked the pages all-visible, which lets a
        // pass over an index skip the table rows.
        database.exec(kind == db::DatabaseKind::PostgreSQL ? QStringLiteral("vacuum analyze")
                                                           : QStringLiteral("analyze"));
    }

    // A set made by an earlier run is kept in the temporary folder (SQLite) or on the server
    // (PostgreSQL), under the goods count and a digest of the schema a fresh account set has:
    // a changed table, index, trigger or table option makes a new one.
    static QString keptSetName(db::Database& database)
    {
        QString schema;
        QSqlQuery q = database.exec(
            database.kind() == db::DatabaseKind::SQLite
                ? QStringLiteral("select name||':'||coalesce(sql,'') from sqlite_master "
                                 "order by name")
                : QStringLiteral(
                      "select indexname||':'||indexdef from pg_indexes where "
                      "schemaname=current_schema() union all select table_name||'.'||"
                      "column_name||':'||data_type from information_schema.columns where "
                      "table_schema=current_schema() union all select proname||':'||prosrc "
                      "from pg_proc where pronamespace=current_schema()::regnamespace "
                      "union all select tgname from pg_trigger where not tgisinternal "
                      "union all select relname||':'||array_to_string(reloptions,',') from "
                      "pg_class where reloptions is not null and "
                      "relnamespace=current_schema()::regnamespace order by 1"));
        while (q.next())
            schema += q.value(0).toString() + QLatin1Char('\n');
        const QByteArray digest =
            QCryptographicHash::hash(schema.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
        return QStringLiteral("storekeep_bench_goods_%1_%2_%3")
            .arg(goodsCount())
            .arg(GoodsShape)
            .arg(QString::fromLatin1(digest));
    }

    static QString keptFile(const QString& name)
    {
        return QDir(QDir::tempPath()).filePath(name + QStringLiteral(".db"));
    }

    // The PostgreSQL server of `database`, on its maintenance database.
    static db::ConnectionSettings serverOf(const db::Database& database)
    {
        db::ConnectionSettings server = database.settings();
        server.database = QStringLiteral("postgres");
        return server;
    }

    bool takeKeptSet(db::Database& database, const QString& name)
    {
        const db::ConnectionSettings settings = database.settings();
        if (database.kind() == db::DatabaseKind::SQLite) {
            if (!QFile::exists(keptFile(name)))
                return false;
            database.close();
            QFile::remove(settings.file);
            if (!QFile::copy(keptFile(name), settings.file))
                qFatal("kept goods set not copied");
        } else {
            db::Database server(testsupport::nextConnectionName("bench_server"));
            server.open(serverOf(database));
            if (server.scalar(QStringLiteral("select count(*) from pg_database where datname=?"),
                              {name})
                    .toInt() == 0)
                return false;
            database.close();
            server.exec(QStringLiteral("drop database %1 with (force)").arg(settings.database));
            server.exec(QStringLiteral("create database %1 template %2 strategy file_copy")
                            .arg(settings.database, name));
        }
        database.open(settings);
        QFile seconds(keptFile(name) + QStringLiteral(".index-seconds"));
        if (seconds.open(QIODevice::ReadOnly))
            indexSeconds = seconds.readAll().toDouble();
        std::fprintf(stderr, "goods set %s taken as kept\n", qPrintable(name));
        return true;
    }

    void keepSet(db::Database& database, const QString& name)
    {
        const db::ConnectionSettings settings = database.settings();
        database.close();
        if (database.kind() == db::DatabaseKind::SQLite) {
            const QString part = keptFile(name) + QStringLiteral(".part");
            QFile::remove(part);
            if (QFile::copy(settings.file, part))
                QFile::rename(part, keptFile(name));
        } else {
            db::Database server(testsupport::nextConnectionName("bench_server"));
            server.open(serverOf(database));
            server.tryExec(QStringLiteral("create database %1 template %2 strategy file_copy")
                               .arg(name, settings.database));
        }
        database.open(settings);
        QFile seconds(keptFile(name) + QStringLiteral(".index-seconds"));
        if (seconds.open(QIODevice::WriteOnly))
            seconds.write(QByteArray::number(indexSeconds));
    }
};

// One data module at a time: the account set of the other engine goes first. Freed before the
// application object, which its connections need (call release() at the end of main).
inline std::unique_ptr<GoodsAccountSet>& made()
{
    static std::unique_ptr<GoodsAccountSet> set;
    return set;
}

inline GoodsAccountSet* accountSet(benchmark::State& state, db::DatabaseKind kind)
{
    static db::DatabaseKind madeKind = db::DatabaseKind::SQLite;
    if (kind == db::DatabaseKind::PostgreSQL && !testsupport::postgresServer()) {
        state.SkipWithError("STOREKEEP_TEST_PG names no server");
        return nullptr;
    }
    if (!made() || madeKind != kind) {
        made().reset();
        made() = std::make_unique<GoodsAccountSet>(kind);
        madeKind = kind;
    }
    return made().get();
}

inline void release()
{
    made().reset();
}

// Adds one benchmark, timed in milliseconds, under its name and the engine's.
using AddBenchmark = std::function<void(const char* name, std::function<void(benchmark::State&)>)>;

// Registers the benchmarks of `benchmarks` for SQLite first, then for PostgreSQL.
inline void registerOnBothEngines(
    const std::function<void(db::DatabaseKind kind, const AddBenchmark& add)>& benchmarks)
{
    using Kind = db::DatabaseKind;
    const std::pair<Kind, const char*> engines[] = {{Kind::SQLite, "SQLite"},
                                                    {Kind::PostgreSQL, "PostgreSQL"}};
    for (const auto& [kind, engine] : engines) {
        const std::string suffix = std::string("_") + engine;
        benchmarks(kind, [&suffix](const char* name, std::function<void(benchmark::State&)> run) {
            benchmark::RegisterBenchmark((std::string(name) + suffix).c_str(), std::move(run))
                ->Unit(benchmark::kMillisecond);
        });
    }
}

// Registers each of `benchmarks`, a name and a run over the account set, as registerOnBothEngines
// does; without a PostgreSQL server its runs there are skipped.
using SetBenchmark = std::function<void(benchmark::State&, GoodsAccountSet&)>;
inline void registerOverAccountSets(
    const std::vector<std::pair<const char*, SetBenchmark>>& benchmarks)
{
    registerOnBothEngines([&benchmarks](db::DatabaseKind kind, const AddBenchmark& add) {
        for (const auto& [name, run] : benchmarks)
            add(name, [kind, run](benchmark::State& state) {
                if (GoodsAccountSet* set = accountSet(state, kind))
                    run(state, *set);
            });
    });
}

// Any write: a count remembered before is counted again.
inline void forgetCounts(db::Database& database)
{
    database.exec(QStringLiteral("create temporary table if not exists BENCH_WRITES(N integer)"));
    database.exec(QStringLiteral("insert into BENCH_WRITES(N) values(1)"));
}

// The main of a goods benchmark program: the application object, `prompter` answering the
// boxes, the benchmarks asked for, and the account set freed before the application.
template <class AnsweringPrompter>
int runBenchmarks(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    AnsweringPrompter prompter;
    ui::Prompter::install(&prompter);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    release();
    return 0;
}

}  // namespace goodsbench
