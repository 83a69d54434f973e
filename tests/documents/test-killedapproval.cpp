/*
 * Kills a process at random moments while it approves and un-approves sales slips, then checks in
 * the database that each slip is posted in full or not at all. The test program plays both parts:
 * the fixture stores goods and slips and starts a child that runs only ApprovalChild, which learns
 * its database from an environment variable. The two processes meet only in that database, so the
 * parent sees what the child committed. Expected stock and receivable are computed from the slips
 * stored as approved, so the check holds wherever a kill lands.
 */
#include "DocumentFixture.h"

#include "support/ChildProcess.h"
#include "support/TestDatabases.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>

namespace {

constexpr char childRequest[] = "STOREKEEP_APPROVAL_CHILD";
constexpr int slipCount = 12;
constexpr int goodsCount = 3;
// Far above the 24 of each goods that twelve approved slips sell (1, 2 and 3 four times over), so
// no approval runs short of stock.
constexpr double startQuantity = 1000;
constexpr double unitCost = 10;

QString slipNumber(int slip)
{
    return QStringLiteral("K%1").arg(slip, 2, 10, QLatin1Char('0'));
}

// Run as a child process: "<engine>|<SQLite file or PostgreSQL database>" turns every slip
// K00..K11 over once, approving the unapproved ones and un-approving the approved ones.
TEST(ApprovalChild, RunsTheRequestOfItsParent)
{
    // An unset variable reads as an empty string, which splits into one element, so an ordinary
    // run of the test program skips below.
    const QStringList request = qEnvironmentVariable(childRequest).split(QLatin1Char('|'));
    if (request.size() != 2)
        GTEST_SKIP() << "only run as the child of the killed-approval tests";
    db::ConnectionSettings settings;
    if (request.at(0) == QLatin1String("postgresql")) {
        settings = *testsupport::postgresServer();
        settings.database = request.at(1);
    } else {
        settings = db::ConnectionSettings::sqliteFile(request.at(1));
    }
    QTemporaryDir home;
    dm::TFormDM module(home.path());
    module.MainConnection.open(settings);
    doctest::logInAsAdministrator(module.session());
    doctest::CountingPrompter answers;
    ui::Prompter* previous = ui::Prompter::install(&answers);
    documents::SalesSlipDocument slip(module);
    for (int n = 0; n < slipCount; ++n) {
        ASSERT_EQ(slip.load(slipNumber(n)), documents::LoadResult::Loaded);
        // The direction comes from the slip as loaded, so a child can start from whatever mix a
        // killed one left: with K00 to K04 approved, it un-approves those five and approves the
        // other seven.
        EXPECT_TRUE(slip.isApproved() ? slip.unapprove() : slip.approve())
            << answers.texts().join('|').toStdString();
    }
    slip.close();
    ui::Prompter::install(previous);
}

class KilledApproval : public doctest::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested before the database is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        for (int g = 1; g <= goodsCount; ++g)
            setStock(QStringLiteral("G%1").arg(g), startQuantity, startQuantity * unitCost,
                     unitCost);
        // Slip n sells 1 + (n + k) % 3 of goods G(k+1), 12.00 each, all of it on account.
        for (int n = 0; n < slipCount; ++n) {
            std::vector<doctest::SlipLine> lines;
            for (int k = 0; k < goodsCount; ++k) {
                // K01 sells 2 of G1, 3 of G2 and 1 of G3, which is 72.00.
                const double quantity = 1 + (n + k) % 3;
                lines.push_back(
                    {QStringLiteral("G%1").arg(k + 1), quantity, 12, quantity * unitCost});
            }
            saveSlip(slipNumber(n), lines);
        }
        const db::ConnectionSettings settings = database().settings();
        request = GetParam() == db::DatabaseKind::PostgreSQL
                      ? QStringLiteral("postgresql|") + settings.database
                      : QStringLiteral("sqlite|") + settings.file;
    }

    QProcess* startChild(QObject* owner)
    {
        return testsupport::startTestChild(
            childRequest, request, QStringLiteral("ApprovalChild.RunsTheRequestOfItsParent"),
            owner);
    }

    // Stock, stock value and the receivable are those of exactly the slips stored approved:
    // each one fully posted, the others not at all.
    void expectPostingsFollowTheApprovedSlips()
    {
        QHash<QString, double> sold;
        double receivable = 0;
        QSqlQuery approved = database().exec(
            "select M.SPBM,M.SL from XSD_MX M,XSD_ZB Z where M.ID=Z.ID and Z.SH='T'");
        while (approved.next())
            sold[approved.value(0).toString()] += approved.value(1).toDouble();
        QSqlQuery heads = database().exec("select ID,SH,SHR,WJS from XSD_ZB order by ID");
        int slips = 0;
        while (heads.next()) {
            ++slips;
            const bool isApproved = heads.value(1).toString() == QLatin1String("T");
            if (isApproved)
                receivable += heads.value(3).toDouble();
            // Expected of un-approved slips too: the first check comes after a whole run that
            // approved them all.
            EXPECT_EQ(heads.value(2).toString(), QStringLiteral("管理员"))
                << heads.value(0).toString().toStdString();
        }
        EXPECT_EQ(slips, slipCount);
        for (int g = 1; g <= goodsCount; ++g) {
            const QString goods = QStringLiteral("G%1").arg(g);
            const doctest::StockRow row = stock(goods);
            // value() gives 0 for goods without an approved line, whose stock must then still be
            // 1000.
            EXPECT_DOUBLE_EQ(row.quantity, startQuantity - sold.value(goods)) << qPrintable(goods);
            EXPECT_DOUBLE_EQ(row.amount, (startQuantity - sold.value(goods)) * unitCost)
                << qPrintable(goods);
            EXPECT_DOUBLE_EQ(row.cost.toDouble(), unitCost) << qPrintable(goods);
        }
        EXPECT_DOUBLE_EQ(stored("select YINSYE from BM_WLDW where BM='C1'").toDouble(), receivable);
    }

    QString request;
};

TEST_P(KilledApproval, StockCostAndBalancesAreFullyPostedOrUntouched)
{
    // A whole run first: how long it takes, so that the kills fall all over one.
    QObject owner;
    QElapsedTimer timer;
    timer.start();
    QProcess* first = startChild(&owner);
    ASSERT_TRUE(first->waitForFinished(60000));
    ASSERT_EQ(first->exitCode(), 0);
    const int whole = int(timer.elapsed());
    EXPECT_EQ(stored("select count(*) from XSD_ZB where SH='T'").toInt(), slipCount);
    ASSERT_NO_FATAL_FAILURE(expectPostingsFollowTheApprovedSlips());

    const int interrupted = testsupport::killAtRandomMoments(
        12, whole, [&] { return startChild(&owner); },
        [&] { ASSERT_NO_FATAL_FAILURE(expectPostingsFollowTheApprovedSlips()); });
    // An ASSERT inside the lambda leaves only the lambda, so the test has to stop itself here.
    if (HasFatalFailure())
        return;
    // Guards against a run in which nearly all the children finished before their kill and so
    // proved little.
    EXPECT_GT(interrupted, 3);
    // A child that is not killed turns everything over once more from where the kills left it.
    QProcess* last = startChild(&owner);
    ASSERT_TRUE(last->waitForFinished(60000));
    EXPECT_EQ(last->exitCode(), 0);
    expectPostingsFollowTheApprovedSlips();
}

INSTANTIATE_TEST_SUITE_P(Engines, KilledApproval,
                         ::testing::ValuesIn(testsupport::availableKinds()), dmtest::engineName);

}  // namespace
