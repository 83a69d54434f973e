// The year-end carry-forward over a large SQLite account set: 1,000,000 stock rows (100,000
// goods in 10 warehouses; STOREKEEP_BENCH_YEAREND_GOODS to change), 20,000 open sales slips and
// 2,000 voucher lines. The figure includes the automatic backup and the one transaction.

#include "accountsets/YearEndCarryForward.h"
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

void CarryForwardAMillionStockRows(benchmark::State& state)
{
    const char* requested = std::getenv("STOREKEEP_BENCH_YEAREND_GOODS");
    const int goods = requested ? std::atoi(requested) : 100000;
    // The stock rows below number the warehouses by i / goods, which gives 0 to 9 and so the same
    // codes "00" to "09" as here.
    const int warehouses = 10;
    testsupport::AccountSetFixture fixture;
    db::Database& live = fixture.accountSet();
    // Copied before the connection is closed below; the module opens the same database with these
    // settings.
    const db::ConnectionSettings settings = live.settings();
    testsupport::insertRows(live, QStringLiteral("BM_CK"),
                            {QStringLiteral("BM"), QStringLiteral("MC")}, warehouses, [](int i) {
                                return QVariantList{
                                    QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')),
                                    QStringLiteral("仓库%1").arg(i)};
                            });
    testsupport::insertRows(live, QStringLiteral("BM_SP"),
                            {QStringLiteral("BM"), QStringLiteral("MC"), QStringLiteral("SX01"),
                             QStringLiteral("JLDW")},
                            goods, [](int i) {
                                return QVariantList{
                                    QStringLiteral("G%1").arg(i, 7, 10, QLatin1Char('0')),
                                    QStringLiteral("图书第%1种").arg(i), QStringLiteral("人民文学"),
                                    QStringLiteral("本")};
                            });
    testsupport::insertRows(live, QStringLiteral("KC_KCDTB"),
                            {QStringLiteral("CKBM"), QStringLiteral("SPBM"), QStringLiteral("KCSL"),
                             QStringLiteral("KCJE"), QStringLiteral("CBJJ")},
                            goods * warehouses, [goods](int i) {
                                // Walks through all goods of one warehouse before going on to the
                                // next, so each pair of warehouse and goods occurs once. With
                                // 100,000 goods, row 250007 is item 50007 in warehouse "02": KCSL
                                // is 7 + 1 = 8 and KCJE is 8 * 12.5 = 100, which agrees with the
                                // CBJJ of 12.5.
                                const int item = i % goods;
                                return QVariantList{
                                    QStringLiteral("%1").arg(i / goods, 2, 10, QLatin1Char('0')),
                                    QStringLiteral("G%1").arg(item, 7, 10, QLatin1Char('0')),
                                    item % 50 + 1, (item % 50 + 1) * 12.5, 12.5};
                            });
    testsupport::insertRows(live, QStringLiteral("XSD_ZB"),
                            {QStringLiteral("ID"), QStringLiteral("RQ"), QStringLiteral("DWBM"),
                             QStringLiteral("WJS"), QStringLiteral("SH")},
                            20000, [](int i) {
                                // WJS goes through 0, 10 up to 60, so every seventh slip has 0 and
                                // the other 17,142 have an amount. All slips belong to DWBM "001"
                                // and are dated inside 2025, the year carried forward.
                                return QVariantList{
                                    QStringLiteral("X%1").arg(i, 7, 10, QLatin1Char('0')),
                                    QStringLiteral("2025-06-01 10:00:00"), QStringLiteral("001"),
                                    i % 7 * 10.0, QStringLiteral("T")};
                            });
    // The subject "1001" that all the voucher lines below refer to.
    live.exec(QStringLiteral(
        "insert into BM_KM(ID,BM,MC,FL,CC,FX) values('1001','1001','现金','1',0,'借')"));
    // The one voucher head, "P1", to which all 2,000 lines belong through their ID.
    live.exec(
        QStringLiteral("insert into JZPZ_ZB(ID,RQ,SH) values('P1','2025-05-01 00:00:00','T')"));
    testsupport::insertRows(
        live, QStringLiteral("JZPZ_MX"),
        {QStringLiteral("ID"), QStringLiteral("XH"), QStringLiteral("KM1BM"),
         QStringLiteral("KMQC"), QStringLiteral("JFJE"), QStringLiteral("DFJE")},
        2000, [](int i) {
            // Odd rows put 10 into JFJE and even rows 5 into DFJE. Over 2,000 lines that makes
            // 10,000 against 5,000, so the subject is left with a difference of 5,000 instead of
            // cancelling out.
            return QVariantList{QStringLiteral("P1"),   i + 1,
                                QStringLiteral("1001"), QStringLiteral("现金"),
                                i % 2 ? 10.0 : 0.0,     i % 2 ? 0.0 : 5.0};
        });
    // Ends the fixture's use of the database before the module connects to it.
    live.close();

    dm::TFormDM module(fixture.home());
    module.MainConnection.open(settings);
    dm::Session& s = module.session();
    s.OperatorLoginName = QStringLiteral("admin");
    s.OperatorCode = QStringLiteral("000");
    s.OperatorName = QStringLiteral("管理员");
    s.AccountSetName = QStringLiteral("测试帐套");
    // A working date in the January after the year that is carried forward.
    s.WorkDate = QDate(2026, 1, 3);
    double seconds = 0;
    for (auto _ : state) {
        test::ScriptedUi ui;
        // The year in this text is the one given to carryForward() below; the two have to change
        // together. Yes answers the question, and the message of success is expected after it.
        ui.prompter().expectMessage(
            QStringLiteral("为确保数据安全，在结转前应先备份[2025]年帐套，您确信已经备份了吗？"),
            ui::Yes, QStringLiteral("提示"));
        ui.prompter().expectMessage(QStringLiteral("帐套结转成功！"));
        // Started once the script is ready, so the seconds cover the carry-forward and not the
        // preparation of the messages.
        QElapsedTimer timer;
        timer.start();
        if (!accountsets::YearEndCarryForward(module).carryForward(QStringLiteral("2025")))
            state.SkipWithError("carry-forward failed");
        seconds = timer.nsecsElapsed() / 1e9;
    }
    // Both counts are taken through the module's connection after the loop, outside the measured
    // time. They show how many lines the run produced, next to the number of stock rows it was
    // given.
    const int lines =
        module.MainConnection.scalar(QStringLiteral("select count(*) from QCKCD_MX")).toInt();
    const int items =
        module.MainConnection.scalar(QStringLiteral("select count(*) from QCWLD_MX")).toInt();
    std::printf(
        "carry-forward of %d stock rows (%d opening stock lines, %d partner lines): "
        "%.2f s (backup included)\n",
        goods * warehouses, lines, items, seconds);
    // The report gets the stock lines and the seconds; the count of partner lines appears only in
    // the printed text.
    state.counters["stock_lines"] = lines;
    state.counters["seconds"] = seconds;
}

// One pass only: the account set is filled once ahead of the loop, so a second pass would start
// from what the first had left behind.
BENCHMARK(CarryForwardAMillionStockRows)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
