/*
 * Checks reading one page of a table in key order with its row total and page count, the state of
 * the paging buttons, and the page size kept in an ini file. The database tests fill a goods table
 * out of order, open a page into a dataset and compare its codes and figures. The figures are
 * normally final when the call returns; a caller may pass a function slot instead, which a full
 * page fills with a count to run later. The button and page size tests work without a database.
 */
#include "datamodule/Paging.h"

#include "QueryHelpersFixture.h"
#include "platform/data/Dataset.h"
#include "platform/ini/IniFile.h"

#include <QTemporaryDir>

#include <functional>
#include <limits>
#include <stdexcept>

namespace {

using dmtest::QueryHelpersTest;

class PagingTest : public QueryHelpersTest {
protected:
    // Goods "G00001".. with every third in category "A", inserted in a shuffled order so that
    // the pages cannot come out right by insertion order.
    void addGoods(int count)
    {
        std::vector<QVariantList> rows;
        for (int i = 1; i <= count; ++i) {
            // 7919 is prime, so each n from 1 to count comes up once as long as count is not a
            // multiple of 7919. With 300 goods, i = 1 gives 7919 % 300 + 1 = 120 and i = 2 gives
            // 239.
            const int n = int((qint64(i) * 7919) % count) + 1;
            // Five digits with leading zeros make the text order of the codes the same as their
            // number order, which the expected pages rely on.
            rows.push_back({QStringLiteral("G%1").arg(n, 5, 10, QLatin1Char('0')),
                            QStringLiteral("商品%1").arg(n),
                            n % 3 == 0 ? QStringLiteral("A") : QStringLiteral("B")});
        }
        insertRows(QStringLiteral("BM_SP"), {"BM", "MC", "LB"}, rows);
    }
    QStringList codes(data::Dataset& query)
    {
        QStringList result;
        // Reading moves the dataset's current row, which ends up on the last one.
        for (int row = 0; row < query.recordCount(); ++row) {
            query.moveTo(row);
            result << query.field(QStringLiteral("BM")).asString();
        }
        return result;
    }
    static QStringList expectedCodes(int first, int last, int step = 1)
    {
        QStringList result;
        for (int n = first; n <= last; n += step)
            result << QStringLiteral("G%1").arg(n, 5, 10, QLatin1Char('0'));
        return result;
    }
};

TEST_P(PagingTest, PageThreeOfTenThousandGoodsIsRowsHundredAndOneToHundredFifty)
{
    addGoods(10000);
    data::Dataset query(database());
    int total = -1;
    int pages = -1;
    dm::OpenPagedQuery(query, QStringLiteral("BM_SP"), QStringLiteral("BM"), total, pages, 3, 50,
                       {}, QStringLiteral("BM,MC"));
    // Page 3 begins after (3 - 1) * 50 = 100 rows. The -1 set beforehand shows that both figures
    // were really written.
    EXPECT_EQ(codes(query), expectedCodes(101, 150));
    EXPECT_EQ(total, 10000);
    EXPECT_EQ(pages, 200);

    dm::OpenPagedQuery(query, QStringLiteral("BM_SP"), QStringLiteral("BM"), total, pages, 200, 50,
                       {}, QStringLiteral("*"));
    EXPECT_EQ(codes(query), expectedCodes(9951, 10000));

    // The largest page size is one page of every row, not an overflow.
    dm::OpenPagedQuery(query, QStringLiteral("BM_SP"), QStringLiteral("BM"), total, pages, 1,
                       std::numeric_limits<int>::max(), {}, QStringLiteral("BM"));
    // Rounding up with (total + size - 1) / size in 32-bit arithmetic would overflow here: 10000 +
    // 2147483646 is beyond the largest int.
    EXPECT_EQ(query.recordCount(), 10000);
    EXPECT_EQ(total, 10000);
    EXPECT_EQ(pages, 1);
}

TEST_P(PagingTest, ConditionLimitsThePageAndThePagesBefore)
{
    addGoods(300);
    data::Dataset query(database());
    int total = 0;
    int pages = 0;
    // Category A is every third goods item; page 2 of 10 is the 11th to 20th of them.
    dm::OpenPagedQuery(query, QStringLiteral("BM_SP"), QStringLiteral("BM"), total, pages, 2, 10,
                       {QStringLiteral("LB=?"), {QStringLiteral("A")}}, QStringLiteral("BM,LB"));
    // Items 11 to 20 of the category are goods 11 * 3 = 33 to 20 * 3 = 60. The total of 300 / 3 =
    // 100 shows that the condition reaches the count as well as the rows.
    EXPECT_EQ(codes(query), expectedCodes(33, 60, 3));
    EXPECT_EQ(total, 100);
    EXPECT_EQ(pages, 10);
}

// A count left for later: only a full page leaves it, with this page and one more as the figures
// meanwhile; the total it gives is that of the whole condition, never of the page's statement.
TEST_P(PagingTest, AFullPageLeavesItsCountForLaterWhenAsked)
{
    addGoods(300);
    struct LaterCase {
        const char* name;
        bool categoryA;
        int page;
        int rows;
        bool left;
        int total;
        int pages;
    };
    // At 40 rows a page, 300 goods make 8 pages and the 100 of category A make 3. Page 3 of
    // category A holds 20 rows, so its total follows without a count: 2 * 40 + 20 = 100. Page 4
    // has no rows and reports 0 for both figures.
    const LaterCase cases[] = {
        {"full first page", false, 1, 40, true, 300, 8},
        {"full page 2 of category A", true, 2, 40, true, 100, 3},
        {"last page, not full", true, 3, 20, false, 100, 3},
        {"past the last page", true, 4, 0, false, 0, 0},
    };
    for (const LaterCase& c : cases) {
        data::Dataset query(database());
        int total = -1;
        int pages = -1;
        // Filled beforehand, so the cases that leave no count also prove that the call empties the
        // slot.
        std::function<qint64()> later = [] { return qint64(-1); };
        const dm::SqlCondition condition =
            c.categoryA ? dm::SqlCondition{QStringLiteral("LB=?"), {QStringLiteral("A")}}
                        : dm::SqlCondition{};
        dm::OpenPagedQuery(query, QStringLiteral("BM_SP"), QStringLiteral("BM"), total, pages,
                           c.page, 40, condition, QStringLiteral("BM"), &later);
        EXPECT_EQ(query.recordCount(), c.rows) << c.name;
        // Ends the test on a mismatch, because the figures checked below depend on whether a count
        // was left.
        ASSERT_EQ(bool(later), c.left) << c.name;
        if (later) {
            EXPECT_EQ(total, 40 * c.page) << c.name;
            EXPECT_EQ(pages, c.page + 1) << c.name;
            total = int(later());
            // Rounds up to whole pages: (300 + 39) / 40 = 8 and (100 + 39) / 40 = 3.
            pages = (total + 39) / 40;
        }
        EXPECT_EQ(total, c.total) << c.name;
        EXPECT_EQ(pages, c.pages) << c.name;
    }
}

TEST_P(PagingTest, EmptyPagesAndNoPaging)
{
    addGoods(120);
    data::Dataset query(database());
    int total = 7;
    int pages = 7;
    dm::OpenPagedQuery(query, QStringLiteral("BM_SP"), QStringLiteral("BM"), total, pages, 4, 50,
                       {}, QStringLiteral("BM"));
    // 120 goods fill three pages of 50, so page 4 lies past the end. The figures then are 0 and 0,
    // not 120 and 3, so they do not tell how many rows the table has.
    EXPECT_TRUE(query.isEmpty());
    EXPECT_EQ(total, 0);
    EXPECT_EQ(pages, 0);

    // Page size 0 reads every row and leaves the figures alone.
    total = 7;
    pages = 7;
    dm::OpenPagedQuery(query, QStringLiteral("BM_SP"), QStringLiteral("BM"), total, pages, 3, 0, {},
                       QStringLiteral("BM"));
    EXPECT_EQ(query.recordCount(), 120);
    EXPECT_EQ(total, 7);
    EXPECT_EQ(pages, 7);
}

TEST_P(PagingTest, NamesThatAreNotPlainNamesOfTheAccountSetAreRefused)
{
    data::Dataset query(database());
    int total = 0;
    int pages = 0;
    // Table, key and column names cannot be bound as parameters and end up in the SQL text, so
    // they are checked as names first. A second statement, a sort direction or a subquery in their
    // place has to throw.
    const auto open = [&](const QString& table, const QString& key, const QString& columns) {
        dm::OpenPagedQuery(query, table, key, total, pages, 1, 10, {}, columns);
    };
    EXPECT_THROW(open(QStringLiteral("NO_SUCH"), QStringLiteral("BM"), QStringLiteral("*")),
                 std::invalid_argument);
    EXPECT_THROW(
        open(QStringLiteral("BM_SP;drop table BM_SP"), QStringLiteral("BM"), QStringLiteral("*")),
        std::invalid_argument);
    EXPECT_THROW(open(QStringLiteral("BM_SP"), QStringLiteral("BM desc"), QStringLiteral("*")),
                 std::invalid_argument);
    EXPECT_THROW(open(QStringLiteral("BM_SP"), QStringLiteral("BM"),
                      QStringLiteral("BM,(select MM from BM_YG)")),
                 std::invalid_argument);
    // Letter case does not matter, and a column may carry its table's name, even in front of a
    // star.
    EXPECT_NO_THROW(
        open(QStringLiteral("bm_sp"), QStringLiteral("BM"), QStringLiteral("BM_SP.*, BM_SP.MC")));
}

INSTANTIATE_TEST_SUITE_P(Engines, PagingTest, ::testing::ValuesIn(testsupport::availableKinds()),
                         dmtest::engineName);

// First and prior are on when the page is above 1, next and last when it is below the page count,
// so page 2 of 3 has all four. Without paging the buttons stay off even on page 2 of 10, and the
// label is hidden. No rows still show a label, page 1 of 0.
struct PagerCase {
    const char* name;
    bool show;
    int total, pages, page;
    bool first, prior, next, last;
    const char16_t* label;  // null: hidden
};

class PagerTest : public ::testing::TestWithParam<PagerCase> {};

TEST_P(PagerTest, ButtonsFollowThePage)
{
    const PagerCase& c = GetParam();
    const dm::PagerState state = dm::UpdatePager(c.total, c.pages, c.page, c.show);
    EXPECT_EQ(state.firstEnabled, c.first);
    EXPECT_EQ(state.priorEnabled, c.prior);
    EXPECT_EQ(state.nextEnabled, c.next);
    EXPECT_EQ(state.lastEnabled, c.last);
    EXPECT_EQ(state.labelVisible, c.label != nullptr);
    EXPECT_EQ(state.labelText, c.label ? QString::fromUtf16(c.label) : QString());
}

// The name of a case becomes part of the test's name, so it must be unique and consist of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Pages, PagerTest,
                         ::testing::Values(PagerCase{"NoPaging", false, 500, 10, 2, false, false,
                                                     false, false, nullptr},
                                           PagerCase{"OnePage", true, 30, 1, 1, false, false, false,
                                                     false, u"第1页 共1页 记录总数：30"},
                                           PagerCase{"NoRows", true, 0, 0, 1, false, false, false,
                                                     false, u"第1页 共0页 记录总数：0"},
                                           PagerCase{"FirstPage", true, 120, 3, 1, false, false,
                                                     true, true, u"第1页 共3页 记录总数：120"},
                                           PagerCase{"MiddlePage", true, 120, 3, 2, true, true,
                                                     true, true, u"第2页 共3页 记录总数：120"},
                                           PagerCase{"LastPage", true, 120, 3, 3, true, true, false,
                                                     false, u"第3页 共3页 记录总数：120"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageSizeTest, ForcedPagingTurnsNoPagingIntoTheForcedSizeAndCutsLargerSizes)
{
    dm::Session session;
    // The array counts from 0 and the last argument of the calls below from 1, so their 2 picks
    // this entry.
    session.PageSizes[1] = 50;
    struct Case {
        bool forced;
        int stored, expected;
    };
    // When paging is forced, 0 (no paging) becomes 50 and 200 is cut to 50, while the smaller 20
    // is kept. Without force the stored size is returned as it is, 0 included.
    const Case cases[] = {
        {true, 0, 50}, {true, 200, 50}, {true, 20, 20}, {false, 0, 0}, {false, 200, 200}};
    for (const Case& c : cases) {
        session.ForcePaging = c.forced;
        EXPECT_EQ(dm::ForcedPageSize(c.stored, session, 2), c.expected)
            << c.forced << " " << c.stored;
    }

    QTemporaryDir home;
    // Declared after the temporary directory, so it is destroyed before the directory is removed.
    ini::IniFile ini(home.filePath(QStringLiteral("Default.ini")));
    session.ForcePaging = true;
    // Nothing has been written for this section yet, so forced paging supplies its 50; the 20
    // written next lies below that limit and is read back unchanged.
    EXPECT_EQ(dm::ReadPageSize(ini, QStringLiteral("FormChoiceSP"), session, 2), 50);
    dm::WritePageSize(ini, QStringLiteral("FormChoiceSP"), 20);
    EXPECT_EQ(dm::ReadPageSize(ini, QStringLiteral("FormChoiceSP"), session, 2), 20);
    // Reads the entry directly, with -1 for a missing one, to pin down the section and key under
    // which the size is kept.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("FormChoiceSP"), QStringLiteral("PageSize"), -1), 20);
}

}  // namespace
