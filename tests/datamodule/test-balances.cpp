/*
 * Checks how posting a slip moves a partner's balances, card, points and level in BM_WLDW, through
 * an open dataset and, for the balances, through a single SQL statement as well. The usual path is
 * post(): inside one transaction UpdatePartnerBalance() reads the row again and moves a balance,
 * UpdateMemberTotals() adds the member figures and applyUpdates() writes the row. Tests then read
 * the table itself through stored() and compare. The main suite runs once per available engine,
 * and a second one has several terminals post on one PostgreSQL row at the same time.
 */
#include "datamodule/Balances.h"
#include "datamodule/TFormDM.h"

#include "QueryHelpersFixture.h"
#include "platform/data/Dataset.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The columns compared one by one after a posting. ZJXFRQ is kept apart because a reversal does
// not restore it.
const QStringList memberColumns = {"YINSYE", "YINFYE",  "YUSYE",   "YUFYE",  "WLYE",
                                   "LJXF",   "LJJF",    "DXJF",    "SYJF",   "HYJB",
                                   "SYZK",   "CARD_CZ", "CARD_XF", "CARD_YE"};

// An account set from the real catalog with member levels 01 (100 to 500 points, 95%),
// 02 (from 500, 88%) and 03 (300 to 600, 90%, overlapping both), the data module on it and
// the work date 2026-12-21.
class Balances : public dmtest::QueryHelpersTest {
protected:
    void SetUp() override
    {
        // The base makes the account set and the module, which session() and exec() below rely on.
        QueryHelpersTest::SetUp();
        session().WorkDate = QDate(2026, 12, 21);
        // The upper bound 0 of level 02 stands for no limit: 550 points still fall into it.
        for (const auto& [code, lower, upper, discount] :
             {std::tuple{"01", 100, 500, 95}, {"02", 500, 0, 88}, {"03", 300, 600, 90}})
            exec("insert into BM_HYJB(BM,MC,SX,XX,ZK) values(?,?,?,?,?)",
                 {code, QStringLiteral("级别") + code, lower, upper, discount});
    }

    // A member with a receivable, stored value on the card and points in level 01.
    void addMember(const QString& code, int type = 2)
    {
        // The figures agree with each other, so a recalculated column can be told from a stale
        // one: WLYE is YINSYE - YUSYE - YINFYE + YUFYE = 10.1 - 30 - 0 + 0 = -19.9, SYJF is 150 -
        // 20 = 130 and CARD_YE is 100.3 - 70.3 = 30, the same as YUSYE. With type 3 the row counts
        // as an ordinary customer, although it holds the same figures.
        exec(
            "insert into BM_WLDW(BM,MC,DWLX,YINSYE,YINFYE,YUSYE,YUFYE,WLYE,LJXF,LJJF,DXJF,SYJF,"
            "HYJB,SYZK,CARD_CZ,CARD_XF,CARD_YE,ZJXFRQ) "
            "values(?,?,?,10.1,0,30,0,-19.9,0.1,150,20,130,'01',95,100.3,70.3,30,?)",
            {code, QStringLiteral("张三"), type, QStringLiteral("2026-11-30 00:00:00")});
    }
    // The stored row as name -> value.
    QVariantMap stored(const QString& code)
    {
        // Asks the table and not the dataset, so edits that were never written do not show.
        QSqlQuery q = database().exec("select * from BM_WLDW where BM=?", {code});
        EXPECT_TRUE(q.next());
        QVariantMap row;
        for (const QString& column : memberColumns)
            row[column] = q.value(column);
        row["ZJXFRQ"] = db::toDateTime(q.value("ZJXFRQ")).date();
        return row;
    }
    static double value(const QVariantMap& row, const char* column)
    {
        // A null reads as 0 here. Where the difference matters, isNull() has to be asked as well.
        return row.value(QLatin1String(column)).toDouble();
    }

    // Opens the partner's row for editing. In batch mode the changes wait in the dataset until
    // applyUpdates() writes them, with BM as the key that finds the row.
    std::unique_ptr<data::Dataset> partnerQuery(const QString& code)
    {
        auto partner = std::make_unique<data::Dataset>(database());
        partner->setSql("select * from BM_WLDW where BM=?", {code});
        partner->setUpdateTable("BM_WLDW", {"BM"});
        partner->setUpdateMode(data::Dataset::UpdateMode::Batch);
        partner->open();
        return partner;
    }
    // Makes a slip that exists only in memory. The record's values follow the order of the
    // addField() calls, so due becomes YJS, points BCJF, settlementKind JSFSLX and paid XJS. In
    // these tests kind 2 takes the paid amount from the card, while kind 1 is cash and leaves the
    // card alone.
    static std::unique_ptr<data::Dataset> head(double due, double points, int settlementKind,
                                               double paid)
    {
        auto head = std::make_unique<data::Dataset>();
        head->addField("YJS", data::FieldKind::Float);
        head->addField("BCJF", data::FieldKind::Float);
        head->addField("JSFSLX", data::FieldKind::Integer);
        head->addField("XJS", data::FieldKind::Float);
        head->createDataset();
        head->appendRecord({due, points, settlementKind, paid});
        return head;
    }
    // Approving (mode 1 or 2) or un-approving (mode 0) a slip that is partly on account.
    void post(data::Dataset& partner, data::Dataset& document, int mode, double onAccount)
    {
        // The order matters. UpdatePartnerBalance() comes first because it reads the row afresh,
        // and UpdateMemberTotals() builds on that. The write belongs inside the transaction, and
        // commitUpdates() waits until the commit has succeeded, so the dataset does not take
        // changes as final that the database has not kept.
        db::Transaction transaction(database());
        // Modes 1 and 2 add the amount on account, mode 0 takes it off again.
        dm::UpdatePartnerBalance(partner, "YINSYE", mode != 0, false, onAccount);
        dm::UpdateMemberTotals(*module, partner, document, mode);
        partner.applyUpdates();
        transaction.commit();
        partner.commitUpdates();
    }
};

TEST_P(Balances, PostingAndReversalCancelExactly)
{
    addMember("HY001");
    const QVariantMap before = stored("HY001");
    auto partner = partnerQuery("HY001");
    auto slip = head(0.2, 400.7, 2, 20.1);  // 0.1 + 0.2 - 0.2 is not 0.1 in doubles

    // 0.3 on account lifts YINSYE to 10.4. The 20.1 paid from the card lowers YUSYE and CARD_YE
    // from 30 to 9.9 and raises CARD_XF from 70.3 to 90.4, so WLYE becomes 10.4 - 9.9 = 0.5. The
    // 400.7 points bring LJJF to 550.7 and SYJF to 530.7, and the level moves from 01 to 02.
    post(*partner, *slip, 1, 0.3);
    const QVariantMap posted = stored("HY001");
    EXPECT_DOUBLE_EQ(value(posted, "YINSYE"), 10.4);
    EXPECT_DOUBLE_EQ(value(posted, "YUSYE"), 9.9);
    EXPECT_DOUBLE_EQ(value(posted, "WLYE"), 0.5);
    EXPECT_DOUBLE_EQ(value(posted, "LJXF"), 0.3);
    EXPECT_DOUBLE_EQ(value(posted, "LJJF"), 550.7);
    EXPECT_DOUBLE_EQ(value(posted, "SYJF"), 530.7);
    EXPECT_EQ(posted["HYJB"].toString(), "02");
    EXPECT_DOUBLE_EQ(value(posted, "SYZK"), 88);
    EXPECT_DOUBLE_EQ(value(posted, "CARD_XF"), 90.4);
    EXPECT_DOUBLE_EQ(value(posted, "CARD_YE"), 9.9);
    EXPECT_DOUBLE_EQ(value(posted, "CARD_CZ"), 100.3);
    EXPECT_EQ(posted["ZJXFRQ"].toDate(), QDate(2026, 12, 21));

    post(*partner, *slip, 0, 0.3);
    QVariantMap reversed = stored("HY001");
    EXPECT_EQ(reversed.take("ZJXFRQ").toDate(), QDate(2026, 12, 21));  // not restored
    QVariantMap expected = before;
    expected.remove("ZJXFRQ");
    // Compared as text, which is stricter than EXPECT_DOUBLE_EQ: a remainder such as
    // 0.10000000000000003 in place of 0.1 would fail. The level has to return to 01 too.
    for (const QString& column : memberColumns)
        EXPECT_EQ(reversed[column].toString(), expected[column].toString()) << column.toStdString();
}

TEST_P(Balances, StoredValueBelowZero)
{
    const QString refusal = QStringLiteral("张三(HY001)的卡中没有足够的金额支付！");
    struct {
        int mode;
        bool refused;
        // The card holds 30 and the slip pays 50: mode 2 stores 30 - 50 = -20, mode 0 gives back
        // 30 + 50 = 80, and the refused mode 1 leaves 30.
        double cardLeft;
    } cases[] = {
        {1, true, 30},    // approving refuses; nothing is written
        {2, false, -20},  // the head-office merge stores the debt
        {0, false, 80},   // un-approving only gives back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Modes 2 and 0 change the row, so each case starts from a new one.
        exec("delete from BM_WLDW");
        addMember("HY001");
        auto partner = partnerQuery("HY001");
        auto slip = head(50, 0, 2, 50);
        // The steps of post() are written out here because a refusal has to be caught between them
        // and answered with a rollback.
        db::Transaction transaction(database());
        // The amount 0 moves no balance but still reads the row.
        dm::UpdatePartnerBalance(*partner, "YINSYE", c.mode != 0, false, 0);
        try {
            dm::UpdateMemberTotals(*module, *partner, *slip, c.mode);
            EXPECT_FALSE(c.refused);
            partner->applyUpdates();
            transaction.commit();
        } catch (const db::Refusal& e) {
            EXPECT_TRUE(c.refused);
            EXPECT_EQ(e.text(), refusal);
            transaction.rollback();
            // A refusal must also leave the dataset as it was, out of edit mode and with the old
            // LJXF, or a later applyUpdates() could write half a posting.
            EXPECT_FALSE(partner->isEditing());
            EXPECT_DOUBLE_EQ(partner->field("LJXF").asDouble(), 0.1);
        }
        EXPECT_DOUBLE_EQ(value(stored("HY001"), "CARD_YE"), c.cardLeft);
        // LJXF moves by the 50 due: 0.1 + 50 = 50.1 when posted, 0.1 - 50 = -49.9 when reversed,
        // and 0.1 after a refusal.
        EXPECT_DOUBLE_EQ(value(stored("HY001"), "LJXF"), c.refused ? 0.1 : c.mode ? 50.1 : -49.9);
    }
}

TEST_P(Balances, LevelFollowsThePoints)
{
    struct {
        double points;  // earned on top of 150
        const char* level;
        double discount;
    } cases[] = {
        {100, "01", 95},    // 250
        {200, "03", 90},    // 350: in 01 and 03, the higher lower bound wins
        {400, "02", 88},    // 550: in 02 and 03
        {-100, "00", 100},  // 50: below every level, the old one stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        exec("delete from BM_WLDW");
        addMember("HY001");
        // 00 is not among the levels of the set-up, so a level that was left alone can be told
        // from one that was chosen.
        exec("update BM_WLDW set HYJB='00',SYZK=100");
        auto partner = partnerQuery("HY001");
        auto slip = head(10, c.points, 1, 10);  // paid in cash: the card is not touched
        post(*partner, *slip, 1, 0);
        const QVariantMap row = stored("HY001");
        EXPECT_EQ(row["HYJB"].toString(), QString::fromUtf8(c.level));
        EXPECT_DOUBLE_EQ(value(row, "SYZK"), c.discount);
        EXPECT_DOUBLE_EQ(value(row, "CARD_YE"), 30);
        EXPECT_DOUBLE_EQ(value(row, "YUSYE"), 30);
    }
}

TEST_P(Balances, OrdinaryCustomerHasOnlyBalances)
{
    addMember("KH001", 3);
    auto partner = partnerQuery("KH001");
    // For a member this slip would move the card, the totals and the points. Here only the 30 on
    // account counts: YINSYE becomes 10.1 + 30 = 40.1 and WLYE -19.9 + 30 = 10.1.
    auto slip = head(80, 80, 2, 50);
    post(*partner, *slip, 1, 30);
    const QVariantMap row = stored("KH001");
    EXPECT_DOUBLE_EQ(value(row, "YINSYE"), 40.1);
    EXPECT_DOUBLE_EQ(value(row, "WLYE"), 10.1);
    EXPECT_DOUBLE_EQ(value(row, "LJXF"), 0.1);
    EXPECT_DOUBLE_EQ(value(row, "LJJF"), 150);
    EXPECT_DOUBLE_EQ(value(row, "CARD_YE"), 30);
    EXPECT_EQ(row["ZJXFRQ"].toDate(), QDate(2026, 11, 30));
}

TEST_P(Balances, ZeroAmountStillReadsTheRowAgain)
{
    addMember("HY001");
    auto partner = partnerQuery("HY001");
    // Written past the open dataset, which goes on holding 10.1 until it reads again.
    exec("update BM_WLDW set YINSYE=99 where BM='HY001'");  // another terminal's posting

    dm::UpdatePartnerBalance(*partner, "YINSYE", true, true, 0);
    EXPECT_DOUBLE_EQ(partner->field("YINSYE").asDouble(), 10.1);  // kept open: not read
    dm::UpdatePartnerBalance(*partner, "YINSYE", true, false, 0);
    EXPECT_DOUBLE_EQ(partner->field("YINSYE").asDouble(), 99);
    // With nothing to move, reading again must not leave an edit or a pending change behind.
    EXPECT_FALSE(partner->isEditing());
    EXPECT_EQ(partner->pendingCount(), 0);

    // The row is kept, so the 99 just read stays the basis. Taking 1.5 from an empty YUFYE gives
    // -1.5, and WLYE is worked out anew as 99 - 30 - 0 - 1.5 = 67.5.
    dm::UpdatePartnerBalance(*partner, "YUFYE", false, true, 1.5);
    EXPECT_DOUBLE_EQ(partner->field("YUFYE").asDouble(), -1.5);
    EXPECT_DOUBLE_EQ(partner->field("WLYE").asDouble(), 99 - 30 - 0 - 1.5);
}

TEST_P(Balances, BalanceMovedByOneStatementEndsAsTheMoveOnTheReadRow)
{
    // The order of the values in each case's before list; the set-up loop below pairs the two by
    // index.
    const QStringList balances = {"YINSYE", "YUSYE", "YINFYE", "YUFYE", "WLYE"};
    const QVariant null;
    struct {
        const char* field;
        bool add;
        double amount;
        QVariantList before;  // YINSYE, YUSYE, YINFYE, YUFYE, WLYE
    } cases[] = {
        {"YINSYE", true, 0.3, {10.1, 30, 0, 0, -19.9}},  // 10.1 + 0.3 is not 10.4 in doubles
        {"YINSYE", false, 0.2, {0.1, 0, 0, 0, 0.1}},
        {"YINFYE", true, 12.3456, {5, 1.5, 2.25, 0.75, 2}},
        {"YUSYE", false, 0.0001, {0, 0, 0, 0, 0}},
        {"YUFYE", true, 10000000000.0001, {1, 2, 3, 4, 0}},
        {"YINSYE", true, -7.5, {1, 0, 0, 0, 1}},
        {"YINFYE", false, 3, {null, null, null, null, null}},  // an empty balance counts as 0
        {"YINSYE", true, 0, {null, 1, 2, 3, 7}},  // nothing moves: WLYE is not worked out again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.amount));
        exec("delete from BM_WLDW");
        // Two equal rows: ROW is moved through the dataset, SQL by the single statement. Both must
        // end the same.
        addMember("ROW", 3);
        addMember("SQL", 3);
        for (int i = 0; i < balances.size(); ++i)
            exec(QStringLiteral("update BM_WLDW set %1=?").arg(balances[i]), {c.before[i]});

        db::Transaction transaction(database());
        auto partner = partnerQuery("ROW");
        dm::UpdatePartnerBalance(*partner, c.field, c.add, false, c.amount);
        partner->applyUpdates();
        // The last argument names the columns that the statement answers, and their order is the
        // order of value(0) to value(2) below.
        const dm::PartnerBalanceStatement update =
            dm::PartnerBalanceUpdate("SQL", c.field, c.add, c.amount, {"BM", "YINSYE", "WLYE"});
        db::Statement statement = database().statement(update.sql, "posting");
        QSqlQuery& answered = statement.read(update.params);
        ASSERT_TRUE(answered.next());
        EXPECT_EQ(answered.value(0).toString(), "SQL");
        // Copied out before the next call of next(), which moves the query past its only row.
        const double answeredBalance = answered.value(1).toDouble();
        const double answeredNet = answered.value(2).toDouble();
        EXPECT_FALSE(answered.next());
        transaction.commit();

        const QVariantMap read = stored("ROW");
        const QVariantMap moved = stored("SQL");
        for (const QString& column : memberColumns) {
            EXPECT_EQ(moved[column].isNull(), read[column].isNull()) << column.toStdString();
            EXPECT_EQ(moved[column].toDouble(), read[column].toDouble()) << column.toStdString();
        }
        EXPECT_EQ(answeredBalance, read["YINSYE"].toDouble());
        EXPECT_EQ(answeredNet, read["WLYE"].toDouble());
    }

    // A missing partner answers no row and moves nothing; a field that is no balance is refused.
    db::Transaction transaction(database());
    const dm::PartnerBalanceStatement missing =
        dm::PartnerBalanceUpdate("NONE", "YINSYE", true, 5, {"BM"});
    db::Statement statement = database().statement(missing.sql, "posting");
    EXPECT_FALSE(statement.read(missing.params).next());
    // LJXF is a real column but not one of the four balances, and the second name merely begins
    // with a valid one, so the whole name has to match. Both throw while the statement is being
    // built, before a connection is involved.
    EXPECT_THROW(dm::PartnerBalanceUpdate("ROW", "LJXF", true, 5, {"BM"}), db::Error);
    EXPECT_THROW(dm::PartnerBalanceUpdate("ROW", "YINSYE;drop table BM_WLDW", true, 5, {"BM"}),
                 db::Error);
}

// The engines are asked for at run time, so the number of runs depends on the machine.
INSTANTIATE_TEST_SUITE_P(Engines, Balances, ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

class BalancesOnPostgres : public Balances {
protected:
    void SetUp() override
    {
        // Checked before the base set-up, which would otherwise try to make an account set on a
        // server that is not there. GTEST_SKIP returns from here and the test body is not run.
        if (!testsupport::postgresServer())
            GTEST_SKIP() << "STOREKEEP_TEST_PG is not set";
        Balances::SetUp();
    }
};

TEST_P(BalancesOnPostgres, TerminalsPostingOnOneMemberLoseNothing)
{
    addMember("HY001");
    constexpr int terminals = 4;
    constexpr int postings = 50;
    // The settings and the work date are copied before the threads start, so that no worker
    // touches the fixture's connection or session.
    const db::ConnectionSettings settings = database().settings();
    const QDate workDate = module->session().WorkDate;
    std::vector<std::thread> workers;
    std::atomic<int> failures = 0;
    for (int t = 0; t < terminals; ++t) {
        workers.emplace_back([&, t] {
            try {
                // A Qt database connection belongs to the thread that made it, so each worker
                // opens its own under a name of its own.
                db::Database connection(QStringLiteral("balances_terminal_%1").arg(t));
                connection.open(settings);
                data::Dataset partner(connection);
                // The dataset is not opened here; UpdatePartnerBalance() reads the row at each
                // posting.
                partner.setSql("select * from BM_WLDW where BM=?", {QStringLiteral("HY001")});
                partner.setUpdateTable("BM_WLDW", {"BM"});
                partner.setUpdateMode(data::Dataset::UpdateMode::Batch);
                // Each posting brings 1 due and 2 points. Nothing is paid, so the card stays out
                // of it.
                auto slip = head(1, 2, 0, 0);
                for (int i = 0; i < postings; ++i) {
                    db::Transaction transaction(connection);
                    // Has to read the row inside this transaction. A row kept from the previous
                    // round would write over what the other terminals have added since.
                    dm::UpdatePartnerBalance(partner, "YINSYE", true, false, 1);
                    // This form takes the work date itself in place of the module, which the
                    // threads would otherwise share.
                    dm::UpdateMemberTotals(partner, *slip, 1, workDate);
                    partner.applyUpdates();
                    transaction.commit();
                    partner.commitUpdates();
                }
            } catch (const db::Error&) {
                // An exception that left the thread function would end the whole process, so it is
                // counted here and checked after the join.
                ++failures;
            }
        });
    }
    // All threads are joined before the first ASSERT, because a failing one returns at once and
    // destroying a running std::thread ends the process.
    for (auto& worker : workers)
        worker.join();
    ASSERT_EQ(failures, 0);
    const QVariantMap row = stored("HY001");
    // 4 terminals with 50 postings make 200, so YINSYE ends at 210.1, WLYE at 180.1 and LJJF, with
    // 2 points each, at 550. One lost posting would leave them short.
    EXPECT_DOUBLE_EQ(value(row, "YINSYE"), 10.1 + terminals * postings);
    EXPECT_DOUBLE_EQ(value(row, "WLYE"), -19.9 + terminals * postings);
    EXPECT_DOUBLE_EQ(value(row, "LJXF"), 0.1 + terminals * postings);
    EXPECT_DOUBLE_EQ(value(row, "LJJF"), 150 + 2 * terminals * postings);
}

INSTANTIATE_TEST_SUITE_P(Engines, BalancesOnPostgres,
                         ::testing::Values(db::DatabaseKind::PostgreSQL),
                         [](const auto& info) { return testsupport::kindName(info.param); });

}  // namespace
