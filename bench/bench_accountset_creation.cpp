// Creating a whole account set (every catalog table, the indexes, the seeds and the catalog
// copy) through the account-set manager's rules, on SQLite and, when STOREKEEP_TEST_PG names a
// server, on PostgreSQL.

#include "accountsets/ZTSetupFixture.h"
#include "platform/prompts/Prompter.h"
#include "support/TestDatabases.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <optional>

namespace {

// Answers Yes to every question (replace the existing database) and notes any warning.
class YesPrompter : public ui::Prompter {
public:
    ui::Button message(const ui::Message& message) override
    {
        if (message.buttons & ui::Yes)
            return ui::Yes;
        if (!message.text.endsWith(QStringLiteral("成功！")))
            lastWarning = message.text;
        return ui::Ok;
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

    QString lastWarning;
};

void createAccountSet(benchmark::State& state, db::DatabaseKind kind)
{
    if (kind == db::DatabaseKind::PostgreSQL && !testsupport::postgresServer()) {
        state.SkipWithError("STOREKEEP_TEST_PG names no server");
        return;
    }
    // The shipped seed files, as a new installation has them; the home drops its databases.
    ztsetup::Home home({}, ztsetup::Home::Seeds::Shipped);
    YesPrompter prompter;
    ui::Prompter* previous = ui::Prompter::install(&prompter);
    accountsets::AccountSetRow row = home.row(kind, QStringLiteral("基准帐套"));
    row.DBName1 = QStringLiteral("bench.db");
    for (auto _ : state) {
        if (!home.rules->btCreateClick(row, true, QStringLiteral("创建演示数据库"))) {
            state.SkipWithError(prompter.lastWarning.toStdString().c_str());
            break;
        }
    }
    ui::Prompter::install(previous);
}

void BM_CreateSQLiteAccountSet(benchmark::State& state)
{
    createAccountSet(state, db::DatabaseKind::SQLite);
}

void BM_CreatePostgresAccountSet(benchmark::State& state)
{
    createAccountSet(state, db::DatabaseKind::PostgreSQL);
}

BENCHMARK(BM_CreateSQLiteAccountSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreatePostgresAccountSet)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
