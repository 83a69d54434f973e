#include "masterdata/PagedQuery.h"
#include "platform/data/Dataset.h"
#include "platform/db/TextSearch.h"
#include "support/AccountSetFixture.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <tuple>
#include <utility>

namespace {

constexpr int GoodsCount = 250;

QString code(int n)
{
    return QStringLiteral("G%1").arg(n, 5, 10, QLatin1Char('0'));
}

// Goods G00001..G00250 in a shuffled order, so that no page comes out right by insertion order.
// Every third is a "红楼梦" in category "01"; the others are in "02".
class PagedQuery : public ::testing::TestWithParam<db::DatabaseKind> {
protected:
    void SetUp() override
    {
        fixture = std::make_unique<testsupport::AccountSetFixture>(GetParam());
        testsupport::insertRows(
            database(), QStringLiteral("BM_SP"), {"BM", "MC", "LB"}, GoodsCount, [](int i) {
                const int n = (i * 101) % GoodsCount + 1;
                const bool novel = n % 3 == 0;
                return QVariantList{
                    code(n),
                    novel ? QStringLiteral("红楼梦%1").arg(n) : QStringLiteral("笔记本%1").arg(n),
                    novel ? "01" : "02"};
            });
    }
    db::Database& database() { return fixture->accountSet(); }

    std::unique_ptr<testsupport::AccountSetFixture> fixture;
};

struct PageCase {
    const char* name;
    int filter;  // 0 none, 1 the name holds "红楼", 2 the same and category "01", 3 no match
    int pageSize;
    int page;
    int total;
    int pages;
    int shown = 0;  // the page that comes out, when not the one asked for
};

TEST_P(PagedQuery, PagesFollowTheKeyOrderAndCountTheWholeCondition)
{
    const QString novels = database().dialect().containsMatch(QStringLiteral("MC"));
    const QString conditions[] = {
        {}, novels, QStringLiteral("LB like ? and (%1)").arg(novels), novels};
    const QVariantList params[] = {{}, {"%红楼%"}, {"01%", "%红楼%"}, {"%红楼%5%6%7%"}};
    const PageCase cases[] = {
        {"first of all", 0, 100, 1, 250, 3},
        {"last of all", 0, 100, 3, 250, 3},
        // Past the last page (rows were deleted): the last page.
        {"past the end", 0, 100, 4, 250, 3, 3},
        {"far past the end", 2, 40, 9, 83, 3, 3},
        {"filtered, one page", 1, 100, 1, 83, 1},
        {"filtered, exactly one page", 1, 83, 1, 83, 1},
        {"filtered, middle", 1, 40, 2, 83, 3},
        {"filtered, last", 2, 40, 3, 83, 3},
        {"no match", 3, 100, 1, 0, 0},
        {"no match past the end", 3, 100, 2, 0, 0, 1},
        {"not paged", 1, 0, 1, 83, 1},
        // The largest size typed into the page-size box: one page, not an overflow.
        {"largest page size", 0, std::numeric_limits<int>::max(), 1, 250, 1},
        {"largest page size, filtered", 1, std::numeric_limits<int>::max(), 1, 83, 1},
    };
    for (const PageCase& c : cases) {
        QStringList matching;
        for (int n = 1; n <= GoodsCount; ++n)
            if (c.filter == 0 || (c.filter != 3 && n % 3 == 0))
                matching << code(n);
        const int shown = c.shown > 0 ? c.shown : c.page;
        const int skipped = c.pageSize * (shown - 1);
        const QStringList expected = c.pageSize > 0 ? matching.mid(skipped, c.pageSize) : matching;

        data::Dataset rows(database());
        masterdata::PageState state;
        state.pageSize = c.pageSize;
        state.page = c.page;
        masterdata::openPage(rows, QStringLiteral("BM_SP"), QStringLiteral("BM"),
                             conditions[c.filter], params[c.filter], state);
        QStringList codes;
        for (int row = 0; row < rows.recordCount(); ++row)
            codes << rows.valueAt(row, rows.field("BM").index()).toString();
        EXPECT_EQ(codes, expected) << c.name;
        EXPECT_EQ(state.total, c.total) << c.name;
        EXPECT_EQ(state.pages, c.pages) << c.name;
        EXPECT_EQ(state.page, shown) << c.name;
        // Whole rows, not just their keys.
        if (!codes.isEmpty()) {
            EXPECT_FALSE(rows.valueAt(0, rows.field("MC").index()).toString().isEmpty()) << c.name;
        }
    }
}

// A list that shows its rows first leaves the count of a full page for later; a page that is not
// full needs no count, and the count found later is that of the whole condition.
TEST_P(PagedQuery, ACountLeftForLaterIsFinishedWithTheWholeCondition)
{
    const QString novels = database().dialect().containsMatch(QStringLiteral("MC"));
    struct LaterCase {
        const char* name;
        bool filtered;
        int pageSize;
        int page;
        bool left;  // the count is left for later
        int total;
        int pages;
    };
    const LaterCase cases[] = {
        {"full first page", false, 100, 1, true, 250, 3},
        {"full middle page", true, 40, 2, true, 83, 3},
        {"last page, not full", true, 40, 3, false, 83, 3},
        {"one page, not full", true, 100, 1, false, 83, 1},
    };
    for (const LaterCase& c : cases) {
        for (const bool again : {false, true}) {
            data::Dataset rows(database());
            masterdata::PageState state;
            state.pageSize = c.pageSize;
            state.page = c.page;
            state.countLater = true;
            masterdata::openPage(rows, QStringLiteral("BM_SP"), QStringLiteral("BM"),
                                 c.filtered ? novels : QString(),
                                 c.filtered ? QVariantList{"%红楼%"} : QVariantList{}, state);
            EXPECT_EQ(rows.recordCount(), qMin(c.pageSize, c.total - c.pageSize * (c.page - 1)))
                << c.name;
            // Once counted, the same condition is known until something is written (on
            // PostgreSQL only while no other transaction runs on the server, so not asserted).
            if (!again || GetParam() == db::DatabaseKind::SQLite) {
                EXPECT_EQ(bool(state.pendingCount), c.left && !again) << c.name << " " << again;
            }
            if (state.pendingCount) {
                EXPECT_EQ(state.pages, c.page + 1) << c.name;
                EXPECT_EQ(masterdata::pagerText(state),
                          QStringLiteral("第%1页 共…页 记录总数：…").arg(c.page))
                    << c.name;
            }
            const bool pending = bool(state.pendingCount);
            EXPECT_EQ(masterdata::finishCount(state), pending) << c.name;
            EXPECT_EQ(state.total, c.total) << c.name;
            EXPECT_EQ(state.pages, c.pages) << c.name;
            EXPECT_FALSE(masterdata::finishCount(state)) << c.name;
        }
    }
}

// The pages of a condition whose rows an index finds few of (sorted as found), of one that may
// hold for many rows (the first keys tried first) and of one that may be either (then a bounded
// read through the index) are those of the plain key order: keys of mixed letter case, rows past
// the first keys tried, exactly as many rows as that read takes and one more, after inserts,
// updates and deletes (the rows written over left in the table, not vacuumed), and within a
// transaction and after it is rolled back.
TEST_P(PagedQuery, FewAndManyRowsComeInTheKeyOrderOfThePlainPage)
{
    if (GetParam() == db::DatabaseKind::PostgreSQL)
        database().exec(QStringLiteral("alter table BM_SP set (autovacuum_enabled=false)"));
    // Past the first keys tried: codes after every G code, a few holding "珍本".
    testsupport::insertRows(database(), QStringLiteral("BM_SP"), {"BM", "MC", "LB"}, 700,
                            [](int i) {
                                return QVariantList{
                                    QStringLiteral("%1%2")
                                        .arg(i % 2 ? "Z" : "z")
                                        .arg(i, 4, 10, QLatin1Char('0')),
                                    QStringLiteral("笔记本%1").arg(i) +
                                        (i % 50 == 7 ? QStringLiteral("珍本") : QString()),
                                    "03"};
                            });
    // Keys whose collation order is not their byte order (punctuation, spaces, letter case,
    // letters beside digits, letters beyond ASCII), among the rows past the first keys.
    const char* const sorted[] = {"Z-07", "Z_07", "Z 07", "Z.07", "Z~07", "Z07x", "ZÄ07", "Zä08",
                                  "Zé07", "Ze08", "Z中07", "ZA9",  "Z9",   "ZZ-1", "Zz_2", "z(3"};
    for (const char* key : sorted)
        database().exec(QStringLiteral("insert into BM_SP(BM,MC,LB) values(?,?,'03')"),
                        {QString::fromUtf8(key), QStringLiteral("珍本笔记本")});
    // Further past them: as many rows holding "限量" as a page reads through the index at most,
    // and one more holding "限".
    testsupport::insertRows(database(), QStringLiteral("BM_SP"), {"BM", "MC", "LB"},
                            db::TextPageProbedRows + 1, [](int i) {
                                return QVariantList{
                                    QStringLiteral("%1%2")
                                        .arg(i % 3 ? "ZZ" : "zz")
                                        .arg(i, 5, 10, QLatin1Char('0')),
                                    i == 1000 ? QStringLiteral("限%1").arg(i)
                                              : QStringLiteral("限量%1").arg(i),
                                    "04"};
                            });
    const QString names = database().dialect().containsMatch(QStringLiteral("MC"));
    struct Condition {
        const char* name;
        QString sql;
        QVariantList params;
    };
    const Condition conditions[] = {
        {"common", names, {"%笔记本%"}},
        {"common in a category", QStringLiteral("LB like ? and (%1)").arg(names), {"01%", "%红楼%"}},
        {"past the first keys", names, {"%珍本%"}},
        {"none", names, {"%无此书%"}},
        {"as many as read at most", names, {"%限量%"}},
        {"one more", names, {"%限%"}},
    };
    const auto pageOf = [this](const Condition& c, int pageSize, int page,
                               const masterdata::KeysQuery& keys) {
        data::Dataset rows(database());
        masterdata::PageState state;
        state.pageSize = pageSize;
        state.page = page;
        masterdata::openPage(rows, QStringLiteral("BM_SP"), QStringLiteral("BM"), c.sql,
                             c.params, state, {}, keys);
        QStringList codes;
        for (int row = 0; row < rows.recordCount(); ++row)
            codes << rows.valueAt(row, rows.field("BM").index()).toString();
        // Whole rows, not just their keys.
        if (!codes.isEmpty()) {
            EXPECT_FALSE(rows.valueAt(0, rows.field("MC").index()).toString().isEmpty());
        }
        return std::tuple(codes, state.total, state.pages, state.page);
    };
    const auto expectSamePages = [&](const char* when) {
        for (const Condition& c : conditions)
            for (const auto& [pageSize, page] : {std::pair{7, 1}, {7, 3}, {100, 1}, {40, 2}}) {
                const auto plain = pageOf(c, pageSize, page, {});
                for (const db::TextRows rows :
                     {db::TextRows::Few, db::TextRows::Many, db::TextRows::FewOrMany}) {
                    masterdata::KeysQuery keys;
                    keys.rows = rows;
                    EXPECT_EQ(pageOf(c, pageSize, page, keys), plain)
                        << when << ": " << c.name << " rows " << int(rows) << " page " << page
                        << " of " << pageSize;
                }
            }
    };
    expectSamePages("as made");
    if (GetParam() == db::DatabaseKind::PostgreSQL) {
        // Longer texts with a rare pair are read as few rows, as the pairs index tells.
        database().exec(QStringLiteral("analyze BM_SP"));
        db::forgetTextIndexes(database());
        for (const char* text : {"7珍本", "珍本笔记", "限量1"}) {
            const db::TextCondition match = db::containsAny(
                database(), QStringLiteral("BM_SP"), {}, {"MC"}, QString::fromUtf8(text), false);
            EXPECT_EQ(match.rows, db::TextRows::Few) << text;
            masterdata::KeysQuery keys;
            keys.rows = match.rows;
            const Condition c{text, match.text, match.params};
            for (const auto& [pageSize, page] : {std::pair{7, 1}, {7, 3}, {100, 1}})
                EXPECT_EQ(pageOf(c, pageSize, page, keys), pageOf(c, pageSize, page, {}))
                    << text << " page " << page << " of " << pageSize;
        }
    }
    database().exec(QStringLiteral("insert into BM_SP(BM,MC,LB) values('g00003a','笔记本甲','01'),"
                                   "('A1','红楼梦珍本','01'),('z0008b','珍本笔记本','03')"));
    database().exec(QStringLiteral("update BM_SP set MC='珍本' where BM in ('G00010','Z0011')"));
    database().exec(QStringLiteral("update BM_SP set BM='a'||BM where BM like 'G0002%'"));
    // Below the bound of the read through the index, and a key moved.
    database().exec(QStringLiteral("update BM_SP set MC='旧版' where BM='ZZ00001'"));
    database().exec(QStringLiteral("update BM_SP set BM='y'||BM where BM='ZZ00002'"));
    database().exec(QStringLiteral("delete from BM_SP where BM like 'G0003%' or BM='z0056'"));
    expectSamePages("after writes");
    {
        db::Transaction transaction(database());
        database().exec(QStringLiteral("delete from BM_SP where BM like 'G0004%'"));
        database().exec(QStringLiteral("update BM_SP set MC='红楼梦珍本' where BM like 'z01%'"));
        database().exec(QStringLiteral("insert into BM_SP(BM,MC,LB) values('b9','珍本','01'),"
                                       "('zz9','限量','04'),('ZZ99','限量','04')"));
        expectSamePages("within a transaction");
        transaction.rollback();
    }
    expectSamePages("after a rollback");
}

INSTANTIATE_TEST_SUITE_P(Engines, PagedQuery, ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

}  // namespace
