#include "QueryHelpersFixture.h"
#include "datamodule/Paging.h"
#include "datamodule/QueryHelpers.h"
#include "platform/data/Dataset.h"
#include "datamodule/ShortSpelling.h"
#include "platform/db/RowCount.h"
#include "platform/db/TextSearch.h"

#include <QSqlQuery>

#include <functional>
#include <tuple>

namespace {

const QStringList goodsColumns{"BM", "TM", "MC", "JP", "SX01", "SX02", "SX03", "HWBH"};

// A few thousand goods as a bookshop holds them: Chinese titles in numbered volumes, Latin titles
// in mixed case, barcodes, short spellings, and names holding the wildcards themselves.
class TextSearch : public dmtest::QueryHelpersTest {
protected:
    void SetUp() override
    {
        QueryHelpersTest::SetUp();
        ASSERT_TRUE(db::hasTextIndex(database(), QStringLiteral("BM_SP")));
        const QStringList words{"红楼梦",   "西游记",  "Harry Potter",     "论语",     "The HOBBIT",
                                "满100%减", "折扣5_0", "O'Brien \"选集\"", "本草纲目", "Ärger"};
        testsupport::insertRows(
            database(), QStringLiteral("BM_SP"),
            {"BM", "TM", "MC", "JP", "SX01", "HWBH", "LB", "QY_FLAG"}, 3000, [&words](int i) {
                const QString name = words[i % words.size()] + QStringLiteral("第%1册").arg(i);
                return QVariantList{QStringLiteral("%1").arg(i, 6, 10, QChar(u'0')),
                                    i % 7 == 0
                                        ? QVariant()
                                        : QStringLiteral("69%1").arg(i * 37, 11, 10, QChar(u'0')),
                                    name, dm::GetPinyinInitials(name),
                                    i % 3 == 0 ? QStringLiteral("人民文学") : QString(),
                                    QStringLiteral("A%1").arg(i % 50),
                                    // A few goods without a category or not in use.
                                    i % 29 == 0   ? QVariant(QString())
                                    : i % 31 == 0 ? QVariant()
                                                  : QVariant(QStringLiteral("01")),
                                    i % 11 == 0   ? QVariant(QStringLiteral("F"))
                                    : i % 13 == 0 ? QVariant(QStringLiteral("t"))
                                    : i % 17 == 0 ? QVariant()
                                                  : QVariant(QStringLiteral("T"))};
            });
        // Characters beyond the first plane, the two the trigram tokenizer folds into ASCII
        // letters (the Kelvin sign into "k", the long s into "s"), and one that lowers into two.
        testsupport::insertRows(database(), QStringLiteral("BM_SP"), {"BM", "MC", "JP", "TM"},
                                {{"X1", "😀a😀Ab", "😀", "a😀"},
                                 {"X2", "电阻300\u212A", "DZ300\u212A", "Kelvin"},
                                 {"X3", "Ma\u017Fs", "MSS", "ſs"},
                                 // Lowered, the dotted capital I is two characters.
                                 {"X4", "史\u0130记12\u01303", "S\u0130J", "12\u01303"}});
        // Characters outside the BMP: one character each, two UTF-16 units.
        testsupport::insertRows(database(), QStringLiteral("BM_SP"), {"BM", "MC", "SX01"},
                                {{"U1", "😀a😀Ab", "x😀"}, {"U2", "书😀", QVariant()}});
        // PostgreSQL counts a pair through its index by the statistics; autovacuum would take
        // them at a moment of its own. Without it the rows written over and deleted stay in the
        // table and its indexes, as in an account set not vacuumed yet.
        if (GetParam() == db::DatabaseKind::PostgreSQL) {
            exec(QStringLiteral("alter table BM_SP set (autovacuum_enabled=false)"));
            exec(QStringLiteral("analyze BM_SP"));
        }
    }

    QStringList codes(const db::TextCondition& condition)
    {
        return codes(condition.text, condition.params);
    }
    QStringList codes(const QString& condition, const QVariantList& params)
    {
        QSqlQuery query = database().exec(QStringLiteral("select BM from BM_SP where ") +
                                              condition + QStringLiteral(" order by BM"),
                                          params);
        QStringList found;
        while (query.next())
            found << query.value(0).toString();
        return found;
    }

    QStringList keys(const db::TextCondition& condition, const QString& limit = {})
    {
        QSqlQuery query = database().exec(condition.keys + limit, condition.keysParams);
        QStringList found;
        while (query.next())
            found << query.value(0).toString();
        return found;
    }

    qint64 count(const QString& sql) { return database().scalar(sql).toLongLong(); }

    // SQLite: the key map gives every code of the goods an ID, in the codes' order.
    void expectCodesInOrder(const char* when)
    {
        if (GetParam() != db::DatabaseKind::SQLite)
            return;
        EXPECT_EQ(count("select count(*) from (select ID, lag(ID) over (order by K) P from "
                        "BM_SP_TEXTKEY) where ID<=P"),
                  0)
            << when;
        EXPECT_EQ(count("select count(*) from BM_SP_TEXTKEY"), count("select count(*) from BM_SP"))
            << when;
        EXPECT_EQ(count("select count(*) from BM_SP b where not exists (select 1 from "
                        "BM_SP_TEXTKEY k where k.K=b.BM)"),
                  0)
            << when;
        EXPECT_EQ(count("select count(*) from BM_SP_TEXTPLACE"), 0) << when;
    }

    // SQLite, after the waiting rows were taken in: the index the writes kept holds exactly the
    // words of one built afresh over the same rows, and counts them alike: no word of a value
    // written over, deleted or moved stays behind, none of a value written is missing.
    void expectIndexAsBuiltAfresh()
    {
        ASSERT_TRUE(db::buildTextIndexes(database()));
        EXPECT_EQ(count("select count(*) from BM_SP_TEXTPENDING"), 0);
        const auto keepWords = [this](const char* into) {
            for (const char* index : {"BM_SP_SHORTGRAM", "BM_SP_TRIGRAM"}) {
                exec(QStringLiteral("create virtual table temp.WORDS using fts5vocab(main, %1, "
                                    "instance)")
                         .arg(QLatin1String(index)));
                exec(QStringLiteral("create temporary table if not exists %1(K, TERM, COL, "
                                    "OFFSET)")
                         .arg(QLatin1String(into)));
                exec(QStringLiteral("insert into %1 select k.K,w.term,w.col,w.offset from "
                                    "temp.WORDS w left join BM_SP_TEXTKEY k on k.ID=w.doc")
                         .arg(QLatin1String(into)));
                exec(QStringLiteral("drop table temp.WORDS"));
            }
            // The rows each pair word is in, as counted.
            exec(QStringLiteral("insert into %1 select W,N,null,null from BM_SP_PAIRCOUNT")
                     .arg(QLatin1String(into)));
        };
        exec(QStringLiteral("drop table if exists temp.KEPT"));
        exec(QStringLiteral("drop table if exists temp.BUILT"));
        keepWords("KEPT");
        db::dropTextIndexes(database());
        ASSERT_TRUE(db::buildTextIndexes(database()));
        keepWords("BUILT");
        EXPECT_GT(count("select count(*) from BUILT"), 100000);
        for (const char* one :
             {"KEPT except select * from BUILT", "BUILT except select * from KEPT"})
            EXPECT_EQ(count(QStringLiteral("select count(*) from (select * from %1)")
                                .arg(QLatin1String(one))),
                      0)
                << one;
    }

    qint64 waitingRows()
    {
        return GetParam() == db::DatabaseKind::SQLite
                   ? count("select count(*) from BM_SP_TEXTPENDING")
                   : 0;
    }

    // As expectSameRowsNow; on SQLite, while rows wait for the index, first within a transaction,
    // where they stay waiting and are read beside the index, then outside, where the first filter
    // that may be counted takes them in.
    int expectSameRows(const char* when)
    {
        if (waitingRows() > 0) {
            db::Transaction reading(database());
            const std::string waiting = std::string(when) + ", rows waiting";
            expectSameRowsNow(waiting.c_str());
            expectSamePages(waiting.c_str());
            EXPECT_GT(waitingRows(), 0) << when;
            reading.rollback();
            const int indexed = expectSameRowsNow(when);
            EXPECT_EQ(waitingRows(), 0) << when;
            return indexed;
        }
        return expectSameRowsNow(when);
    }

    // Every typed text through the index and through the plain test, for one column, a few and
    // all, taken as a pattern and literally; where the index counts the rows itself, its count
    // is the plain test's, and where it reads the codes in their order, they are the plain
    // test's, also a page of them. Answers how many went through an index.
    int expectSameRowsNow(const char* when)
    {
        expectCodesInOrder(when);
        const QStringList texts{
            "红",
            "楼梦",
            "红楼梦",
            "红楼梦第12册",
            "h",
            "HA",
            "pOt",
            "harry pott",
            "6",
            "69",
            "690",
            "6900001234",
            "%",
            "_",
            "100%",
            "5_0",
            "%减第",
            "a_r",
            "'",
            "\"选集\"",
            "o'b",
            "ä",
            "Ä",
            "ärger",
            QString(QChar(0)) + "红",
            "楼" + QString(QChar(0)) + "梦",
            QString(10000, QChar(u'红')),
            "人民",
            "A1",
            "a4",
            "😀",
            "😀a",
            "a😀a",
            "300k",
            "300K",
            "00\u212A",
            "elvin",
            "ass",
            "MSS",
            "史_记",
            "史__记",
            "史%记",
            "2_3",
            "12",
            "si",
            "s__j",
            "dz3",
            "Ma",
        };
        const QList<QStringList> columnSets{{"MC"}, {"JP"}, {"TM"}, {"MC", "JP"}, goodsColumns};
        int indexed = 0;
        int counted = 0;
        int longerFew = 0;
        for (const QString& text : texts)
            for (const QStringList& columns : columnSets)
                for (const bool literal : {false, true}) {
                    const db::TextCondition fast = db::containsAny(
                        database(), QStringLiteral("BM_SP"), {}, columns, text, literal);
                    const db::TextCondition plain =
                        db::plainContainsAny(database().dialect(), {}, columns, text, literal);
                    indexed += fast.text != plain.text;
                    // PostgreSQL: a longer text with a rare pair is known to be rare.
                    longerFew += fast.rows == db::TextRows::Few && text.size() >= 3 &&
                                 !text.contains(u'%') && !text.contains(u'_');
                    const QStringList expected = codes(plain);
                    EXPECT_EQ(codes(fast), expected)
                        << when << " text " << qPrintable(text.left(20)) << " columns "
                        << qPrintable(columns.join(',')) << " literal " << literal;
                    if (!fast.keys.isEmpty()) {
                        EXPECT_EQ(keys(fast), expected)
                            << when << " codes of " << qPrintable(text.left(20)) << " columns "
                            << qPrintable(columns.join(',')) << " literal " << literal;
                        EXPECT_EQ(keys(fast, database().dialect().limit(5, 2)), expected.mid(2, 5))
                            << when << " a page of " << qPrintable(text.left(20));
                    }
                    if (!fast.count.isEmpty()) {
                        ++counted;
                        EXPECT_EQ(database().scalar(fast.count, fast.countParams).toInt(),
                                  expected.size())
                            << when << " count of " << qPrintable(text.left(20)) << " columns "
                            << qPrintable(columns.join(',')) << " literal " << literal;
                    }
                }
        EXPECT_GT(counted, 100) << when;
        if (GetParam() == db::DatabaseKind::PostgreSQL) {
            EXPECT_GT(longerFew, 5) << when;
        }
        return indexed;
    }

    // The codes of each page of a paged list whose condition is the typed text and a condition of
    // other columns, through the text index's keys and by the plain test, and its counts; where
    // the other condition tells the rows failing it, also counted as the text's rows less those.
    void expectSamePages(const char* when)
    {
        const QStringList texts{"红", "楼梦", "红楼梦", "69", "HA", "a_r", "%", "书😀"};
        // Another condition: its parts, joined by "and".
        using Other = QList<dm::SqlCondition>;
        const auto failing = [](const char* text, const QString& failing) {
            dm::SqlCondition condition{QString::fromUtf8(text), {}};
            if (!failing.isEmpty())
                condition.failing = {{failing}};
            return condition;
        };
        // One place of HWBH: the places below and above it, and none, fail it; with the test that
        // few goods are there, or (`most`) the places above it, where many are.
        const auto place = [](bool counted, bool most = false) {
            dm::SqlCondition condition{most ? QStringLiteral("HWBH>?") : QStringLiteral("HWBH=?"),
                                       {QStringLiteral("A1")}};
            if (most)
                condition.failing = {{QStringLiteral("HWBH<=?"), {QStringLiteral("A1")}}};
            else
                condition.failing = {{QStringLiteral("HWBH<?"), {QStringLiteral("A1")}},
                                     {QStringLiteral("HWBH>?"), {QStringLiteral("A1")}}};
            condition.failing.append({QStringLiteral("HWBH is null")});
            if (counted)
                condition.fewMeeting = {
                    QStringLiteral("(select count(*) from BM_SP where %1)*2<=(select count(*) "
                                   "from BM_SP)")
                        .arg(condition.text),
                    condition.params};
            return condition;
        };
        const dm::SqlCondition inUse =
            failing("QY_FLAG in ('T','t')", QStringLiteral("not coalesce(QY_FLAG in ('T','t'),0)"));
        const QList<Other> others{
            {},
            // Failing for most rows, and for a few; once without the form of its failing rows.
            {failing("HWBH like 'A1%'", QStringLiteral("not coalesce(HWBH like 'A1%',0)"))},
            {failing("HWBH like 'A1%'", {})},
            {failing("SX01 is null", QStringLiteral("SX01 is not null"))},
            {failing("1=0", QStringLiteral("1=1"))},
            // The goods lists' goods in use, with null and empty categories and flags about.
            {failing("LB<>'' and QY_FLAG in ('T','t')", dm::UnlistedGoods(GetParam()))},
            // Failing in parts apart; counted by the plain test when few meet it, as the text's
            // rows less those failing it when most do; and with a second condition's parts.
            {place(false)},
            {place(true)},
            {place(true, true)},
            {place(true, true), inUse},
            {inUse, place(false)},
        };
        const QList<QStringList> columnSets{{"TM"}, goodsColumns};
        int keyed = 0;
        int subtracted = 0;
        for (const QString& text : texts)
            for (const QStringList& columns : columnSets)
                for (const Other& other : others)
                    for (const bool literal : {false, true}) {
                        const db::TextCondition fast = db::containsAny(
                            database(), QStringLiteral("BM_SP"), {}, columns, text, literal);
                        const db::TextCondition plain =
                            db::plainContainsAny(database().dialect(), {}, columns, text, literal);
                        // The other condition before the text, and (taken literally) after it.
                        const auto joined = [&](const dm::SqlCondition& text) {
                            dm::SqlCondition condition;
                            for (const dm::SqlCondition& part : other)
                                if (!literal)
                                    dm::AndCondition(condition, part);
                            dm::AndCondition(condition, text);
                            for (const dm::SqlCondition& part : other)
                                if (literal)
                                    dm::AndCondition(condition, part);
                            return condition;
                        };
                        dm::SqlCondition textPart{fast.text, fast.params, fast.keys,
                                                  fast.keysParams};
                        if (!fast.keys.isEmpty()) {
                            textPart.keysCount = fast.count;
                            textPart.keysCountParams = fast.countParams;
                            textPart.keysTest = fast.text;
                            textPart.keysTestParams = fast.params;
                        }
                        const dm::SqlCondition indexed = joined(textPart);
                        const dm::SqlCondition scanned = joined({plain.text, plain.params});
                        keyed += !indexed.keys.isEmpty();
                        subtracted +=
                            !indexed.keysCount.isEmpty() && !indexed.besideKeysFailing.isEmpty();
                        for (const int page : {1, 3}) {
                            const auto open = [&](const dm::SqlCondition& condition) {
                                data::Dataset rows(database());
                                int total = -1;
                                int pages = -1;
                                // The first page's count left for later, the third's at once.
                                std::function<qint64()> later;
                                if (page == 1) {
                                    // Any write: no count is remembered.
                                    exec(
                                        QStringLiteral("create temporary table if not exists "
                                                       "WRITTEN(N integer)"));
                                    exec(QStringLiteral("insert into WRITTEN values(1)"));
                                }
                                dm::OpenPagedQuery(rows, QStringLiteral("BM_SP"),
                                                   QStringLiteral("BM"), total, pages, page, 7,
                                                   condition, QStringLiteral("BM,MC"),
                                                   page == 1 ? &later : nullptr);
                                if (later) {
                                    total = int(later());
                                    pages = (total + 6) / 7;
                                }
                                QStringList found;
                                for (rows.first(); !rows.eof(); rows.next())
                                    found << rows.field("BM").asString();
                                return std::tuple(found, total, pages);
                            };
                            EXPECT_EQ(open(indexed), open(scanned))
                                << when << " text " << qPrintable(text) << " columns "
                                << qPrintable(columns.join(',')) << " and "
                                << qPrintable(indexed.besideKeys) << " failing "
                                << indexed.besideKeysFailing.size() << " literal " << literal
                                << " page " << page;
                        }
                    }
        if (GetParam() == db::DatabaseKind::SQLite) {
            EXPECT_GT(keyed, 100) << when;
            EXPECT_GT(subtracted, 40) << when;
        }
    }

    // Inserts, updates of the searched columns and of the key, deletes, and a rolled-back
    // transaction, each followed by the same rows through the index and by the plain test.
    void expectSameRowsThroughWrites()
    {
        testsupport::insertRows(
            database(), QStringLiteral("BM_SP"), {"BM", "TM", "MC", "JP"},
            {{"N1", "6999", "新红楼梦", "XHLM"}, {"N2", QVariant(), "hArRy", "HR"}});
        exec(QStringLiteral(
            "update BM_SP set MC='楼外楼', JP=null where BM in ('000010','000020')"));
        exec(QStringLiteral("update BM_SP set MC='楼中楼' where BM='000010'"));  // once more
        exec(QStringLiteral("update BM_SP set BM='Z'||BM where BM like '0001%'"));
        exec(QStringLiteral("delete from BM_SP where BM like '0002%' or BM='N2'"));
        // Without the characters folded into ASCII, a text holding "k" or "s" is counted in the
        // index.
        exec(QStringLiteral("delete from BM_SP where BM in ('X2','X3')"));
        if (GetParam() == db::DatabaseKind::SQLite) {
            EXPECT_GT(waitingRows(), 100);
        }
        expectSameRows("after writes");
        expectSamePages("after writes");

        // A rolled-back transaction leaves the index as it was.
        {
            db::Transaction transaction(database());
            exec(QStringLiteral("delete from BM_SP where BM like '0003%'"));
            exec(QStringLiteral("update BM_SP set MC='红楼梦' where BM like '0004%'"));
            testsupport::insertRows(database(), QStringLiteral("BM_SP"), {"BM", "MC"},
                                    {{"R1", "红楼梦"}});
            // The transaction's own writes are found and counted within it.
            expectSameRowsNow("within a transaction");
            expectSamePages("within a transaction");
            transaction.rollback();
        }
        expectSameRows("after a rollback");
        expectSamePages("after a rollback");
    }
};

TEST_P(TextSearch, FindsTheRowsOfThePlainTestInTheirOrder)
{
    EXPECT_GT(expectSameRows("as made"), 100);
    expectSamePages("as made");
    expectSameRowsThroughWrites();
    // The rows written since are taken into the index (as at a login) and found the same.
    ASSERT_TRUE(db::buildTextIndexes(database()));
    expectSameRows("taken in");
    if (GetParam() == db::DatabaseKind::SQLite) {
        expectIndexAsBuiltAfresh();
    } else {
        // Vacuumed: the rows written over are gone and the pages marked all visible.
        exec(QStringLiteral("vacuum analyze BM_SP"));
        expectSameRows("vacuumed");
    }
}

// SQLite: codes written anywhere keep the key map in the codes' order, so that the index read in
// its own order gives the codes in order: between others, at either end, renamed, crowded into
// one gap until it is used up (the codes around it are spread again) on either side, in a
// transaction rolled back, and with every gap used up.
TEST_P(TextSearch, CodesWrittenAnywhereKeepTheIndexInCodeOrder)
{
    if (GetParam() != db::DatabaseKind::SQLite)
        GTEST_SKIP() << "the key map is SQLite's";
    const auto crowd = [this](const char* first, const char* order) {
        const char* moved = "select count(*) from BM_SP_TEXTPENDING where INDEXED=1";
        const qint64 before = count(moved);
        exec(QStringLiteral("with recursive n(i) as (select 0 union all select i+1 from n where "
                            "i<69) insert into BM_SP(BM,TM,MC,JP) select '%1'||printf('%03d',%2),"
                            "'69'||i,'红楼梦补第'||i||'册','HLMB' from n order by i")
                 .arg(QLatin1String(first), QLatin1String(order)));
        // The codes around the used-up gap moved: their index rows wait under their old IDs.
        EXPECT_GT(count(moved), before) << first;
    };
    const auto map = [this] {
        QSqlQuery query =
            database().exec(QStringLiteral("select ID||' '||K from BM_SP_TEXTKEY order by ID"));
        QStringList rows;
        while (query.next())
            rows << query.value(0).toString();
        return rows;
    };
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"codes between others",
         [&] {
             testsupport::insertRows(database(), QStringLiteral("BM_SP"), {"BM", "MC", "JP"},
                                     {{"000010A", "红楼梦外传", "HLMWZ"},
                                      {"0000105", "西游记补", "XYJB"},
                                      {"000010a1", "Harry", "H"}});
         }},
        {"codes before the first and after the last",
         [&] {
             testsupport::insertRows(database(), QStringLiteral("BM_SP"), {"BM", "MC"},
                                     {{"-1", "红楼梦前传"}, {"~9", "红楼梦后传"}, {"!", "论语"}});
         }},
        {"renamed codes",
         [&] {
             exec(QStringLiteral("update BM_SP set BM='002999A' where BM='000500'"));
             exec(QStringLiteral("update BM_SP set BM='!B', MC='红楼梦' where BM='002000'"));
             exec(QStringLiteral("update BM_SP set BM='000776Z' where BM='000777'"));
         }},
        {"a gap used up from below", [&] { crowd("001000", "i"); }},
        {"a gap used up from above", [&] { crowd("001500", "999-i"); }},
        {"crowding rolled back",
         [&] {
             // The codes around the gap as the index holds them, so that they move.
             ASSERT_TRUE(db::buildTextIndexes(database()));
             const QStringList before = map();
             {
                 db::Transaction transaction(database());
                 crowd("001000", "i+100");
                 exec(QStringLiteral("update BM_SP set BM='0010000005' where BM='000300'"));
                 transaction.rollback();
             }
             EXPECT_EQ(map(), before);
             EXPECT_EQ(count("select count(*) from BM_SP_TEXTPENDING"), 0);
         }},
        {"every gap used up",
         [&] {
             // IDs one apart, the index rows moved with them (as the catch-up moves them).
             ASSERT_TRUE(db::buildTextIndexes(database()));
             for (const char* index : {"BM_SP_TRIGRAM", "BM_SP_SHORTGRAM"})
                 exec(QStringLiteral("insert into %1(%1) values('delete-all')")
                          .arg(QLatin1String(index)));
             exec(QStringLiteral("delete from BM_SP_PAIRCOUNT"));
             exec(QStringLiteral("update BM_SP_TEXTKEY set ID=-ID"));
             exec(
                 QStringLiteral("update BM_SP_TEXTKEY set ID=x.R from (select K,row_number() "
                                "over (order by K) R from BM_SP_TEXTKEY) x where "
                                "x.K=BM_SP_TEXTKEY.K"));
             exec(
                 QStringLiteral("insert into BM_SP_TEXTPENDING(ID,INDEXED) select ID,0 from "
                                "BM_SP_TEXTKEY"));
             ASSERT_TRUE(db::buildTextIndexes(database()));
             ASSERT_EQ(count("select max(ID) from BM_SP_TEXTKEY"),
                       count("select count(*) from BM_SP_TEXTKEY"));
             testsupport::insertRows(database(), QStringLiteral("BM_SP"), {"BM", "MC"},
                                     {{"0012345", "红楼梦新"}});
             exec(QStringLiteral("update BM_SP set BM='0012346' where BM='000100'"));
         }},
    };
    for (const auto& [name, write] : steps) {
        write();
        expectSameRows(name);
    }
    expectIndexAsBuiltAfresh();
}

// The index built over rows already there (an older account set at login) holds the words the
// triggers hold: rows it took in are found, updated and deleted alike.
TEST_P(TextSearch, AnIndexBuiltOverTheRowsIsTheIndexTheWritesKeep)
{
    db::dropTextIndexes(database());
    exec(QStringLiteral("insert into BM_SP(BM,MC,JP) values('E1','😀a😀Ab','AB'),('E2','x','')"));
    ASSERT_TRUE(db::buildTextIndexes(database()));
    ASSERT_TRUE(db::hasTextIndex(database(), QStringLiteral("BM_SP")));
    if (GetParam() == db::DatabaseKind::PostgreSQL)
        exec(QStringLiteral("analyze BM_SP"));
    EXPECT_GT(expectSameRows("built"), 100);
    if (GetParam() == db::DatabaseKind::SQLite) {
        // A row's words as the build made them and as the triggers make them for a copy: the
        // triggers take out exactly what the build put in.
        exec(
            QStringLiteral("insert into BM_SP(BM,TM,MC,JP,SX01,HWBH) "
                           "select 'C'||BM,TM,MC,JP,SX01,HWBH from BM_SP"));
        ASSERT_TRUE(db::buildTextIndexes(database()));  // takes the copies in
        // The pairs table holds the columns' words in one column, the code's tagged "g".
        const std::pair<const char*, const char*> indexes[] = {
            {"BM_SP_SHORTGRAM", "w.term not like 'g%'"}, {"BM_SP_TRIGRAM", "w.col<>'BM'"}};
        for (const auto& [index, notTheCode] : indexes) {
            exec(QStringLiteral("create virtual table temp.WORDS using fts5vocab(main, %1, "
                                "instance)")
                     .arg(QLatin1String(index)));
            const auto words = [this, notTheCode](const char* keys, const char* key) {
                return QStringLiteral(
                           "select %1,w.term,w.col,w.offset from temp.WORDS w join "
                           "BM_SP_TEXTKEY k on k.ID=w.doc where %3 and k.K %2")
                    .arg(QLatin1String(key), QLatin1String(keys), QLatin1String(notTheCode));
            };
            const QString built = words("not like 'C%'", "k.K");
            const QString copied = words("like 'C%'", "substr(k.K,2)");
            EXPECT_GT(database().scalar("select count(*) from (" + built + ")").toInt(), 30000)
                << index;
            for (const auto& [one, other] : {std::pair{built, copied}, std::pair{copied, built}})
                EXPECT_EQ(database()
                              .scalar("select count(*) from (" + one + " except " + other + ")")
                              .toInt(),
                          0)
                    << index;
            exec(QStringLiteral("drop table temp.WORDS"));
        }
        exec(QStringLiteral("delete from BM_SP where BM like 'C%'"));
    }
    exec(QStringLiteral("update BM_SP set MC='换' where BM in ('E1','E2')"));
    expectSameRowsThroughWrites();
}

// A second connection writing the goods keeps the index in step as well: the triggers and the
// index belong to the database, not to the program.
TEST_P(TextSearch, AnotherConnectionsWritesAreFound)
{
    db::Database other(QStringLiteral("text-search-other"));
    other.open(database().settings());
    other.exec(QStringLiteral("insert into BM_SP(BM,MC) values('W1','独一无二的书')"));
    other.exec(QStringLiteral("update BM_SP set MC='独二' where BM='000001'"));
    other.close();
    const std::pair<QString, QStringList> cases[] = {
        {QStringLiteral("独一无二"), {"W1"}},
        {QStringLiteral("独二"), {"000001"}},
        {QStringLiteral("独"), {"000001", "W1"}},
    };
    for (const auto& [text, expected] : cases) {
        const db::TextCondition fast = db::containsAny(database(), QStringLiteral("BM_SP"), {},
                                                       {QStringLiteral("MC")}, text, true);
        // PostgreSQL's trigram index serves the plain test of three characters itself.
        if (GetParam() == db::DatabaseKind::SQLite || text.size() < 3) {
            EXPECT_NE(fast.text, db::plainContainsAny(database().dialect(), {},
                                                      {QStringLiteral("MC")}, text, true)
                                     .text);
        }
        EXPECT_EQ(codes(fast), expected) << qPrintable(text);
    }
}

// A typed code or short spelling (component, gift and supplier entry) finds the code itself or
// the short spellings holding the text, as the plain pattern does.
TEST_P(TextSearch, TypedCodeLookupsFindTheCodeOrTheShortSpelling)
{
    for (const QString text : {"000123", "HLM", "hlm", "H", "LM", "%", "", "_L", "D1"}) {
        const dm::SqlCondition lookup =
            dm::CodeOrTextCondition(database(), QStringLiteral("BM_SP"), text);
        const QStringList expected = codes(
            QStringLiteral("BM=? or ") + database().dialect().containsMatch(QStringLiteral("JP")),
            {text, QStringLiteral("%") + text + QStringLiteral("%")});
        EXPECT_EQ(codes(lookup.text, lookup.params), expected) << qPrintable(text);
        EXPECT_FALSE(expected.isEmpty()) << qPrintable(text);
    }
}

// A remembered count never outlives a write: this connection's, committed, pending or rolled
// back, and another connection's once it commits.
TEST_P(TextSearch, RememberedCountsFollowEveryWrite)
{
    const db::TextCondition novels = db::containsAny(database(), QStringLiteral("BM_SP"), {},
                                                     {QStringLiteral("MC")}, "红楼梦", false);
    const QString sql = QStringLiteral("select count(*) from BM_SP where ") + novels.text;
    db::Database other(QStringLiteral("text-search-counts"));
    other.open(database().settings());
    std::unique_ptr<db::Transaction> open;
    std::unique_ptr<db::Transaction> otherOpen;
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"nothing written", [] {}},
        {"an insert", [&] { exec("insert into BM_SP(BM,MC) values('C1','红楼梦新编')"); }},
        {"an update", [&] { exec("update BM_SP set MC='无' where BM='000000'"); }},
        {"a delete", [&] { exec("delete from BM_SP where BM='000010'"); }},
        {"a rolled-back delete",
         [&] {
             db::Transaction transaction(database());
             exec("delete from BM_SP where BM='000020'");
             transaction.rollback();
         }},
        {"a pending insert",
         [&] {
             open = std::make_unique<db::Transaction>(database());
             exec("insert into BM_SP(BM,MC) values('C2','红楼梦续')");
         }},
        {"the pending insert committed", [&] { open->commit(); }},
        {"a pending delete",
         [&] {
             open = std::make_unique<db::Transaction>(database());
             exec("delete from BM_SP where BM='000040'");
         }},
        {"the pending delete rolled back", [&] { open->rollback(); }},
        {"another connection's delete",
         [&] { other.exec(QStringLiteral("delete from BM_SP where BM='000030'")); }},
        {"another connection's insert, not committed",
         [&] {
             otherOpen = std::make_unique<db::Transaction>(other);
             other.exec(QStringLiteral("insert into BM_SP(BM,MC) values('C3','红楼梦')"));
         }},
        {"another connection's insert committed", [&] { otherOpen->commit(); }},
    };
    for (const auto& [name, write] : steps) {
        write();
        const qint64 truth = database().scalar(sql, novels.params).toLongLong();
        EXPECT_EQ(db::countRows(database(), sql, novels.params, "统计记录数"), truth) << name;
        // Counted again without a write: the remembered count, where one is kept.
        const std::optional<qint64> remembered =
            db::rememberedCount(database(), sql, novels.params);
        if (remembered) {
            EXPECT_EQ(*remembered, truth) << name;
        }
        // PostgreSQL keeps a count only while no other transaction runs on the server; SQLite
        // none taken within a transaction, whose writes may still be rolled back.
        if (GetParam() == db::DatabaseKind::SQLite && !database().inTransaction()) {
            EXPECT_TRUE(remembered.has_value()) << name;
        }
    }
    EXPECT_EQ(db::countRows(database(), sql, novels.params, "统计记录数"), 300 + 1 + 1 + 1 - 3)
        << "the goods named so at the end";
}

INSTANTIATE_TEST_SUITE_P(Engines, TextSearch, ::testing::ValuesIn(testsupport::availableKinds()),
                         dmtest::engineName);

}  // namespace
