// Creating a whole account set (every catalog table, the indexes, the seeds and the catalog
// copy) through the account-set manager's rules, on SQLite and, when STOREKEEP_TEST_PG names a
// server, on PostgreSQL.

#include "accountsets/DirectoryBuilder.h"
#include "accountsets/ZTSetupRules.h"
#include "datamodule/TFormDM.h"
#include "platform/prompts/Prompter.h"
#include "platform/security/SecretStore.h"
#include "support/TestDatabases.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QUuid>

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
    const auto server = testsupport::postgresServer();
    if (kind == db::DatabaseKind::PostgreSQL && !server) {
        state.SkipWithError("STOREKEEP_TEST_PG names no server");
        return;
    }
    QTemporaryDir home;
    const QDir folder(home.path());
    folder.mkpath(QStringLiteral("data"));
    const auto catalog =
        accountsets::TableCatalog::loadFolder(QStringLiteral(STOREKEEP_SOURCE_DIR "/data/catalog"));
    accountsets::buildDirectory(catalog, folder.filePath(QStringLiteral("data/zt.db")));
    accountsets::buildSeedFiles(catalog, QStringLiteral(STOREKEEP_SOURCE_DIR "/data/seed"),
                                folder.filePath(QStringLiteral("ShareDATA")));

    YesPrompter prompter;
    ui::Prompter* previous = ui::Prompter::install(&prompter);
    {
        dm::TFormDM module(home.path());
        module.ZTConnection.open(
            db::ConnectionSettings::sqliteFile(folder.filePath(QStringLiteral("data/zt.db"))));
        security::SecretStore secrets(folder.filePath(QStringLiteral("secrets.json")));
        accountsets::ZTSetupRules rules(module, &secrets);

        accountsets::AccountSetRow row = rules.newRow();
        row.MC = QStringLiteral("基准帐套");
        row.DBName1 = QStringLiteral("bench.db");
        if (kind == db::DatabaseKind::PostgreSQL) {
            row.DBType = 1;
            row.DBName2 =
                QStringLiteral("bench_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
            row.ServerName = server->host + QLatin1Char(',') + QString::number(server->port);
            row.UserID = server->user;
            row.UserPass = server->password;
        }
        for (auto _ : state) {
            if (!rules.btCreateClick(row, true, QStringLiteral("创建演示数据库"))) {
                state.SkipWithError(prompter.lastWarning.toStdString().c_str());
                break;
            }
        }
        if (kind == db::DatabaseKind::PostgreSQL) {
            module.MainConnection.close();
            db::Database admin(QStringLiteral("bench_cleanup"));
            admin.open(*server);
            admin.tryExec(
                QStringLiteral("drop database if exists %1 with (force)").arg(row.DBName2));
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
