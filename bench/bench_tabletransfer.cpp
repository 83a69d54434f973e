// Table export to a .dat file and import with replace of it, on SQLite: 100,000 partner rows of
// text, numbers and dates (STOREKEEP_BENCH_TRANSFER_ROWS to change). The import includes its
// automatic backup and its one transaction.

#include "accountsets/TableTransfer.h"
#include "datamodule/TFormDM.h"
#include "support/AccountSetFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestDatabases.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

namespace {

void ImportRowsFromDatFile(benchmark::State& state)
{
    const char* requested = std::getenv("STOREKEEP_BENCH_TRANSFER_ROWS");
    const int count = requested ? std::atoi(requested) : 100000;
    testsupport::AccountSetFixture fixture;
    // A copy taken while the account set is open, because the module later opens the same database
    // with it.
    const db::ConnectionSettings settings = fixture.accountSet().settings();
    testsupport::insertRows(
        fixture.accountSet(), QStringLiteral("BM_WLDW"),
        {QStringLiteral("BM"), QStringLiteral("MC"), QStringLiteral("JP"), QStringLiteral("DWLX"),
         QStringLiteral("YUSYE"), QStringLiteral("DJRQ"), QStringLiteral("DZ")},
        count, [](int i) {
            // Row 7 becomes "W0000007" with DWLX 2, YUSYE 1.75 and a date in month 08. Its DZ is
            // null; only every fifth row, from row 0 on, has an address, so the file carries nulls
            // as well as texts.
            return QVariantList{
                QStringLiteral("W%1").arg(i, 7, 10, QLatin1Char('0')),
                QStringLiteral("新华书店第%1分店").arg(i),
                QStringLiteral("XHSD"),
                i % 3 + 1,
                i % 1000 * 0.25,
                QStringLiteral("2026-%1-15 10:00:00").arg(i % 12 + 1, 2, 10, QLatin1Char('0')),
                i % 5 ? QVariant() : QVariant(QStringLiteral("北京市东城区"))};
        });
    // The fixture's connection is closed before the module opens its own to the same database, so
    // the transfer does not share it with a second open connection.
    fixture.accountSet().close();
    dm::TFormDM module(fixture.home());
    module.MainConnection.open(settings);
    module.session().OperatorLoginName = QStringLiteral("admin");
    module.session().AccountSetName = QStringLiteral("测试帐套");
    const QString folder = fixture.home();
    accountsets::TableTransfer transfer(module);
    // The only table offered for transfer is the one filled above, so both directions handle the
    // same rows.
    transfer.tables().push_back({QStringLiteral("1"), QStringLiteral("BM_WLDW"),
                                 QStringLiteral("往来单位"), QStringLiteral("1"), true});
    double exportSeconds = 0;
    double importSeconds = 0;
    for (auto _ : state) {
        // A new script for each pass. The expected messages are queued in the order they appear,
        // each pair before the start() it belongs to: the question answered with Yes, then the
        // report of success.
        test::ScriptedUi ui;
        ui.prompter().expectMessage(QStringLiteral("您确信要导出吗?"), ui::Yes,
                                    QStringLiteral("提示"));
        ui.prompter().expectMessage(QStringLiteral("导出成功！"));
        // The benchmark's own clock covers export and import together, so this timer gives each
        // its separate figure.
        QElapsedTimer timer;
        timer.start();
        if (!transfer.start(nullptr, accountsets::TransferOperation::Export,
                            accountsets::TableFileType::Dat, folder))
            state.SkipWithError("export failed");
        exportSeconds = timer.nsecsElapsed() / 1e9;
        ui.prompter().expectMessage(QStringLiteral("您确信要导入吗?"), ui::Yes,
                                    QStringLiteral("提示"));
        ui.prompter().expectMessage(QStringLiteral("导入成功！"));
        // Starts again from zero, which leaves the export out of the import's seconds.
        timer.restart();
        // Reads from the folder the export has just written to, so the export has to come first in
        // each pass.
        if (!transfer.start(nullptr, accountsets::TransferOperation::ImportReplace,
                            accountsets::TableFileType::Dat, folder))
            state.SkipWithError("import failed");
        importSeconds = timer.nsecsElapsed() / 1e9;
    }
    // Counted after the loop and therefore untimed. The figure comes from the table after the
    // replace, not from the requested count, so rows lost on the way would show in the output.
    const int rows =
        module.MainConnection.scalar(QStringLiteral("select count(*) from BM_WLDW")).toInt();
    std::printf(
        "%d rows: export to .dat %.2f s; import with replace from .dat %.2f s "
        "(backup included)\n",
        rows, exportSeconds, importSeconds);
    state.counters["rows"] = rows;
    state.counters["export_s"] = exportSeconds;
    state.counters["import_s"] = importSeconds;
}

// One pass, since each handles the whole table twice and the seconds kept are those of the last
// pass.
BENCHMARK(ImportRowsFromDatFile)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
