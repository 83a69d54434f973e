/*
 * Checks how a stock move changes the quantity, amount and unit cost of a goods in a warehouse,
 * and that a refused move changes nothing. PostStockLine works inside a transaction in two ways:
 * it writes the row at once, or it collects the result in the rows returned by LockStockRows,
 * which WriteStockRows then stores. The collected way needs the order lock, post, write, commit. A
 * table of cases fixes the arithmetic of single moves, and the last test shows that both ways
 * leave the same table.
 */
#include "documents/StockPosting.h"

#include "DocumentFixture.h"

#include <optional>

namespace {

using documents::StockMove;

// Leaves the cost rule and the other columns at the defaults of StockMove; callers that need
// others set them afterwards.
StockMove moveOf(const char* goods, double quantity, double amount)
{
    StockMove move;
    move.warehouse = "01";
    move.goods = goods;
    move.quantity = quantity;
    move.amount = amount;
    return move;
}

using documents::StockCostRule;

struct PostingCase {
    const char* name;
    std::optional<std::array<double, 3>> before;  // KCSL, KCJE, CBJJ; none: no row
    double quantity;
    double amount;
    StockCostRule rule;
    bool allowNegative;
    std::array<double, 3> after;  // checked when `refusal` is empty
    bool costNull;                // CBJJ stays null
    const char* refusal;
};

// Quantity and amount are added to the row, and the average is their quotient to two decimals: 100
// + 65 over 15 gives 11, and 10 over 3 gives 3.33. At quantity zero there is nothing to divide by,
// so the last cost stays even with 0.01 of amount left. A missing row counts as zero stock; moving
// 2 out of it, where allowed, leaves the cost null. Keep changes the amount to 85 but holds the
// cost at 10, where an average would give 8.5.
const PostingCase postingCases[] = {
    {"SaleAtLineCost", std::array{10.0, 100.0, 10.0}, -4, -40, StockCostRule::Average, false,
     {6, 60, 10}, false, ""},
    {"ReturnOfThatSale", std::array{6.0, 60.0, 10.0}, 4, 40, StockCostRule::Average, false,
     {10, 100, 10}, false, ""},
    {"ReceiptMovesAverage", std::array{10.0, 100.0, 10.0}, 5, 65, StockCostRule::Average, false,
     {15, 165, 11}, false, ""},
    {"AverageRoundsHalfAwayFromZero", std::array{0.0, 0.0, 0.0}, 3, 10, StockCostRule::Average,
     false, {3, 10, 3.33}, false, ""},
    {"ToZeroKeepsLastCost", std::array{4.0, 40.01, 10.0}, -4, -40, StockCostRule::Average, false,
     {0, 0.01, 10}, false, ""},
    {"ShortStockRefused", std::array{3.0, 30.0, 10.0}, -5, -50, StockCostRule::Average, false,
     {}, false, "审核通过后，当前行商品的库存数量(3)将为负数！"},
    {"FractionBeforeInMessage", std::array{2.5, 25.0, 10.0}, -3, -30, StockCostRule::Average,
     false, {}, false, "审核通过后，当前行商品的库存数量(2.5)将为负数！"},
    {"NegativeAllowedKeepsCost", std::array{3.0, 30.0, 10.0}, -5, -50, StockCostRule::Average,
     true, {-2, -20, 10}, false, ""},
    {"MissingRowCreatedInto", std::nullopt, 4, 48, StockCostRule::Average, false, {4, 48, 12},
     false, ""},
    {"MissingRowOutAllowed", std::nullopt, -2, -20, StockCostRule::Average, true, {-2, -20, 0},
     true, ""},
    {"MissingRowOutRefused", std::nullopt, -2, -20, StockCostRule::Average, false, {}, false,
     "审核通过后，当前行商品的库存数量(0)将为负数！"},
    {"KeepRuleMovesOnlyAmount", std::array{10.0, 100.0, 10.0}, 0, -15, StockCostRule::Keep,
     false, {10, 85, 10}, false, ""},
};

class StockPosting : public doctest::DocumentTest {};

TEST_P(StockPosting, FollowsTheRuleForEveryCase)
{
    for (const PostingCase& c : postingCases) {
        SCOPED_TRACE(c.name);
        exec("delete from KC_KCDTB");
        if (c.before)
            setStock("G1", (*c.before)[0], (*c.before)[1], (*c.before)[2]);
        StockMove move;
        move.warehouse = "01";
        move.goods = "G1";
        move.quantity = c.quantity;
        move.amount = c.amount;
        move.costRule = c.rule;
        const doctest::StockRow before = stock("G1");
        try {
            db::Transaction transaction(database());
            // The returned rows are not passed on, so PostStockLine writes to the table itself.
            documents::LockStockRows(database(), {move});
            documents::PostStockLine(database(), move, "审核通过", c.allowNegative, 2);
            transaction.commit();
            // Reached only when nothing was refused, so a case that expects a refusal fails here.
            EXPECT_STREQ(c.refusal, "");
        } catch (const db::Refusal& refusal) {
            EXPECT_EQ(refusal.text(), QString::fromUtf8(c.refusal));
        }
        const doctest::StockRow after = stock("G1");
        // The refusal left the block before the commit, so the row must read as it did before, or
        // still be absent.
        if (*c.refusal) {
            EXPECT_EQ(after.exists, before.exists);
            EXPECT_DOUBLE_EQ(after.quantity, before.quantity);
            EXPECT_DOUBLE_EQ(after.amount, before.amount);
            continue;
        }
        ASSERT_TRUE(after.exists);
        EXPECT_DOUBLE_EQ(after.quantity, c.after[0]);
        // 40.01 - 40 is not exactly 0.01 in binary floating point, hence the tolerance.
        EXPECT_NEAR(after.amount, c.after[1], 1e-9);
        EXPECT_EQ(after.cost.isNull(), c.costNull);
        if (!c.costNull) {
            EXPECT_DOUBLE_EQ(after.cost.toDouble(), c.after[2]);
        }
    }
}

TEST_P(StockPosting, GivenCostSubjectAndOtherColumns)
{
    setStock("G1", 1, 10, 10);
    StockMove move = moveOf("G1", -2, -20);
    // Takes the place of the default wording for the current line's goods in the refusal text.
    move.subject = "拆零商品";
    db::Transaction transaction(database());
    try {
        documents::PostStockLine(database(), move, "取消审核", false, 2);
        ADD_FAILURE() << "no refusal";
    } catch (const db::Refusal& refusal) {
        EXPECT_EQ(refusal.text(), "取消审核后，拆零商品的库存数量(1)将为负数！");
    }
    // Posted in the same transaction as the refused move, which must therefore leave it usable.
    move = moveOf("G1", 4, 30);
    // The average would be 40 / 5 = 8, so a stored cost of 7.5 shows that the given one was taken.
    move.costRule = StockCostRule::Given;
    move.cost = 7.5;
    move.otherColumns = {{"DWBM", "S1"}, {"DWMC", "供货商"}, {"KCSL", 999}};
    documents::PostStockLine(database(), move, "审核通过", false, 2);
    transaction.commit();
    EXPECT_DOUBLE_EQ(stock("G1").quantity, 5);  // KCSL among the other columns is not taken
    EXPECT_DOUBLE_EQ(stock("G1").cost.toDouble(), 7.5);
    EXPECT_EQ(stored("select DWMC from KC_KCDTB where SPBM='G1'").toString(), "供货商");
}

TEST_P(StockPosting, TwoPostingsOfOneGoodsSeeEachOther)
{
    setStock("G1", 5, 50, 10);
    db::Transaction transaction(database());
    const StockMove move = moveOf("G1", -3, -30);
    documents::PostStockLine(database(), move, "审核通过", false, 2);
    try {
        // The first posting left 2 of the 5, not yet committed; this one would end at -1, and its
        // message must name 2, not 5.
        documents::PostStockLine(database(), move, "审核通过", false, 2);
        ADD_FAILURE() << "no refusal";
    } catch (const db::Refusal& refusal) {
        EXPECT_EQ(refusal.text(), "审核通过后，当前行商品的库存数量(2)将为负数！");
    }
}

// Every stock row as stored, in key order.
QStringList stockTable(db::Database& database)
{
    QSqlQuery q = database.exec(
        "select CKBM,SPBM,KCSL,KCJE,CBJJ,DWMC from KC_KCDTB order by CKBM,SPBM");
    QStringList rows;
    while (q.next()) {
        QStringList row{q.value(0).toString(), q.value(1).toString()};
        // A null cost is spelled out so that it differs from 0, and six decimals absorb tiny
        // floating-point differences.
        for (int i = 2; i < 5; ++i)
            row << (q.value(i).isNull() ? QStringLiteral("null")
                                        : QString::number(q.value(i).toDouble(), 'f', 6));
        row << q.value(5).toString();
        rows << row.join(u'|');
    }
    return rows;
}

TEST_P(StockPosting, RowsWrittenTogetherEndAsRowsWrittenOneByOne)
{
    // Over 50 rows of one warehouse and a second warehouse; codes typed in another letter
    // case; a goods posted twice, one with other columns; missing rows; an untouched row.
    for (int i = 0; i < 70; ++i)
        if (i % 7 != 3)
            setStock(QStringLiteral("G%1").arg(i, 3, 10, QChar(u'0')), 10 + i, 10.0 * (10 + i),
                     10);
    exec("insert into KC_KCDTB(CKBM,SPBM,KCSL,KCJE,CBJJ) values('02','G001',5,50,10)");
    std::vector<StockMove> moves;
    for (int i = 0; i < 66; ++i) {
        // Lower case is used only where a row exists: g001 must find G001, while G031, which has
        // no row, keeps its capital.
        const QString code = QStringLiteral("%1%2").arg(i % 5 == 1 && i % 7 != 3 ? u'g' : u'G').arg(
            i, 3, 10, QChar(u'0'));
        // Leaves at 7.50 a piece against a cost of 10, so averages really move: G002 goes from 12
        // and 120 to 9 and 97.50, about 10.83.
        StockMove move = moveOf("", -(i % 4 + 1), -7.5 * (i % 4 + 1));
        move.goods = code;
        move.costRule = i % 9 == 0 ? StockCostRule::Keep : StockCostRule::Average;
        moves.push_back(move);
    }
    StockMove twice = moveOf("G012", 3, 40);
    twice.otherColumns = {{"DWMC", "供货商"}};
    moves.push_back(twice);
    // With the move from the loop, G012 now has three moves in two spellings, which must all land
    // on one row.
    moves.push_back(moveOf("g012", -1, -12));
    StockMove other = moveOf("G001", -2, -21);
    other.warehouse = "02";
    moves.push_back(other);
    moves.push_back(moveOf("G080", 2, 25));

    const QStringList before = stockTable(database());
    QStringList oneByOne;
    {
        db::Transaction transaction(database());
        // Negative stock is allowed because goods without a row, such as G003, are moved out too.
        for (auto it = moves.rbegin(); it != moves.rend(); ++it)
            documents::PostStockLine(database(), *it, "审核通过", true, 2);
        // Read before the block ends; the transaction is then dropped without a commit, so the
        // second pass starts from the same table.
        oneByOne = stockTable(database());
    }
    ASSERT_EQ(stockTable(database()), before);

    db::Transaction transaction(database());
    documents::LockedStockRows rows = documents::LockStockRows(database(), moves);
    // The same order as in the first pass, since rounded averages can depend on it, but the
    // reverse of the order given to LockStockRows.
    for (auto it = moves.rbegin(); it != moves.rend(); ++it)
        documents::PostStockLine(database(), *it, "审核通过", true, 2, rows);
    documents::WriteStockRows(database(), rows);
    transaction.commit();
    EXPECT_EQ(rows.unwrittenCount(), 0);
    EXPECT_EQ(stockTable(database()), oneByOne);
    // Without this, two passes that both did nothing would also agree.
    EXPECT_NE(oneByOne, before);
}

INSTANTIATE_TEST_SUITE_P(Engines, StockPosting,
                         ::testing::ValuesIn(testsupport::availableKinds()), dmtest::engineName);

}  // namespace
