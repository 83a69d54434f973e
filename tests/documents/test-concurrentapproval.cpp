/*
 * Approves many stored slips from several threads at once and checks that the outcome equals
 * approving them one by one. The fixture writes the slips straight into the tables and counts in
 * m_posted what each goods code must lose. Worker threads, each with its own connection and
 * document object, then load and approve their own slips while competing for the same stock and
 * customer rows. Once the workers are joined, messages, stock, balances and approval flags are
 * compared with totals worked out by plain arithmetic.
 */
#include "DocumentFixture.h"

#include <atomic>
#include <thread>

namespace {

constexpr int goodsCount = 5;
constexpr int linesPerSlip = 3;
// Differs from the 30 in ZJE, so the balance checks pass only if approval adds WJS, not the slip
// total, to the customer.
constexpr double unsettledPerSlip = 7;

class ConcurrentApproval : public doctest::DocumentTest {
protected:
    // Slips "P<thread>-<n>": three lines of overlapping goods, in rising order on even slips
    // and falling order on odd ones, so that two approvals meet on the same rows in both orders.
    void addSlips(int threads, int perThread)
    {
        std::vector<QVariantList> heads;
        std::vector<QVariantList> lines;
        for (int t = 0; t < threads; ++t) {
            for (int n = 0; n < perThread; ++n) {
                const QString number = QStringLiteral("P%1-%2").arg(t).arg(n);
                const int slip = t * perThread + n;
                heads.push_back({number, "2026-12-21 10:00:00", "01", slip % 2 ? "C1" : "C2",
                                 "001", "01", 0, "管理员", "F", 30, 30, 0, 0, unsettledPerSlip,
                                 0});
                for (int k = 0; k < linesPerSlip; ++k) {
                    // Slip 0 lists G0, G1, G2 and slip 1 lists G3, G2, G1, as k = 0 gives offset 2
                    // on an odd slip. The modulo wraps slip 4 round to G4, G0, G1.
                    const int offset = slip % 2 ? linesPerSlip - 1 - k : k;
                    const QString goods = QStringLiteral("G%1").arg((slip + offset) % goodsCount);
                    lines.push_back({number, k + 1, goods, goods, 1, 10, 10, 10, "F"});
                    ++m_posted[goods];
                }
            }
        }
        insertRows("XSD_ZB",
                   {"ID", "RQ", "CKBM", "DWBM", "JBRBM", "JSFSBM", "JSFSLX", "ZDR", "SH", "ZJE",
                    "YJS", "XJS", "EJS", "WJS", "SKQX"},
                   heads);
        insertRows("XSD_MX", {"ID", "XH", "SPBM", "SPMC", "SL", "DJ", "JE", "XSCB", "ZP"}, lines);
    }

    void approveConcurrently(int threads, int perThread)
    {
        exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG,YINSYE,YINFYE,YUSYE,YUFYE,WLYE) "
             "values('C2','批发客户',3,'T',0,0,0,0,0)");
        for (int g = 0; g < goodsCount; ++g)
            setStock(QStringLiteral("G%1").arg(g), 100000, 1000000, 10);
        addSlips(threads, perThread);

        doctest::CountingPrompter counting;
        // The workers share this one prompter, so it goes in before the first thread starts and is
        // replaced only after the last join.
        ui::Prompter* previous = ui::Prompter::install(&counting);
        std::atomic<int> approved{0};
        std::vector<std::thread> workers;
        const db::ConnectionSettings settings = database().settings();
        for (int t = 0; t < threads; ++t) {
            // The loop changes t while threads run, so it is captured by value; the other captures
            // outlive the joins below. The connection is opened in here because Qt allows an SQL
            // connection to be used only in the thread that created it.
            workers.emplace_back([&, t] {
                db::Database connection(testsupport::nextConnectionName("approval"));
                connection.open(settings);
                documents::SalesSlipDocument slip(*module);
                slip.useConnection(connection);
                for (int n = 0; n < perThread; ++n) {
                    if (slip.load(QStringLiteral("P%1-%2").arg(t).arg(n)) ==
                            documents::LoadResult::Loaded &&
                        slip.approve())
                        ++approved;
                }
                slip.close();
            });
        }
        for (std::thread& worker : workers)
            worker.join();
        ui::Prompter::install(previous);

        const int total = threads * perThread;
        EXPECT_EQ(approved.load(), total);
        const QStringList texts = counting.texts();
        EXPECT_EQ(texts.count("审核通过成功！"), total);
        // Together with the count above this rules out any refusal or error text: the total is
        // already used up by successes.
        EXPECT_EQ(texts.size(), total) << texts.filter("失败").mid(0, 3).join('|').toStdString();

        // The sequential result: every line took 1 at cost 10 out of its goods' row.
        for (auto it = m_posted.cbegin(); it != m_posted.cend(); ++it) {
            // With 100 slips, 300 lines fall evenly on five goods, 60 each, so a row ends at 99940
            // pieces worth 999400, still at cost 10.
            const doctest::StockRow row = stock(it.key());
            EXPECT_DOUBLE_EQ(row.quantity, 100000 - it.value()) << it.key().toStdString();
            EXPECT_DOUBLE_EQ(row.amount, 1000000 - 10.0 * it.value()) << it.key().toStdString();
            EXPECT_DOUBLE_EQ(row.cost.toDouble(), 10) << it.key().toStdString();
        }
        const double receivable =
            stored("select sum(YINSYE) from BM_WLDW where BM in ('C1','C2')").toDouble();
        EXPECT_DOUBLE_EQ(receivable, unsettledPerSlip * total);
        // C1 owns the odd slips: 50 of 100, which makes 350 of the 700 owed by both customers.
        EXPECT_DOUBLE_EQ(stored("select YINSYE from BM_WLDW where BM='C1'").toDouble(),
                         unsettledPerSlip * (total / 2));
        EXPECT_EQ(stored("select count(*) from XSD_ZB where SH='T'").toInt(), total);
    }

    QHash<QString, int> m_posted;
};

TEST_P(ConcurrentApproval, FourTerminalsEndAsOneAfterTheOther)
{
    // PostgreSQL is the multi-terminal engine and takes the full load; SQLite, whose write
    // transactions take turns on the file, a lighter one.
    if (GetParam() == db::DatabaseKind::PostgreSQL)
        approveConcurrently(4, 250);
    else
        approveConcurrently(4, 25);
}

INSTANTIATE_TEST_SUITE_P(Engines, ConcurrentApproval,
                         ::testing::ValuesIn(testsupport::availableKinds()), dmtest::engineName);

}  // namespace
