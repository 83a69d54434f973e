#include "accountsets/AccountSetCreation.h"
#include "platform/db/TextSearch.h"
#include "platform/prompts/ScriptedPrompter.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSqlQuery>

using namespace accountsets;

namespace {

const QString catalogFolder = QStringLiteral(STOREKEEP_SOURCE_DIR "/data/catalog");

class SearchIndexes : public ::testing::TestWithParam<db::DatabaseKind> {
protected:
    void SetUp() override
    {
        catalog = TableCatalog::loadFolder(catalogFolder);
        target = std::make_unique<testsupport::ScratchDatabase>(GetParam());
        previous = ui::Prompter::install(&prompter);
    }
    void TearDown() override { ui::Prompter::install(previous); }

    db::Database& database() { return target->database(); }

    // The percentages a login's AddLaterIndexes shows.
    QList<int> percentsOfALogin()
    {
        QList<int> percents;
        AddLaterIndexes(database(),
                        [&percents](const QString&, int percent) { percents << percent; });
        return percents;
    }

    // An outdated goods index holding `backlog` rows is built at the next login, with progress up
    // to 100 % and no message.
    void expectBuiltAtLogin(qint64 backlog)
    {
        ASSERT_FALSE(db::hasTextIndex(database(), QStringLiteral("BM_SP")));
        EXPECT_EQ(db::textIndexBacklog(database()), backlog);
        const QList<int> percents = percentsOfALogin();
        ASSERT_FALSE(percents.isEmpty());
        EXPECT_EQ(percents.last(), 100);
        EXPECT_TRUE(prompter.shown().empty());
        ASSERT_TRUE(db::hasTextIndex(database(), QStringLiteral("BM_SP")));
    }

    // The engine's plan of a statement, one line per step.
    QString plan(const QString& sql)
    {
        const bool sqlite = GetParam() == db::DatabaseKind::SQLite;
        QSqlQuery query = database().exec(
            (sqlite ? QStringLiteral("explain query plan ") : QStringLiteral("explain ")) + sql);
        QStringList lines;
        while (query.next())
            lines << query.value(sqlite ? 3 : 0).toString();
        return lines.join(QLatin1Char('\n'));
    }
    // A filter as the registers write it, with the pattern in the text: plans cannot be bound.
    QString filter(const QString& column, const QString& pattern)
    {
        return database().dialect().containsMatch(column).replace(
            QLatin1Char('?'), QLatin1Char('\'') + pattern + QLatin1Char('\''));
    }

    TableCatalog catalog;
    std::unique_ptr<testsupport::ScratchDatabase> target;
    ui::ScriptedPrompter prompter;
    ui::Prompter* previous = nullptr;
};

struct FilterCase {
    const char* table;
    const char* condition;  // the register's fixed part
    const char* column;
};

// The pass that finds a filtered page's keys reads the search index: on SQLite the whole
// condition from it in code order (the partners of a kind from the index of the kinds, which
// holds them in code order too), on PostgreSQL the matching rows through the trigram index.
// Planned over analysed tables of a shop's kind, not over empty ones, so that the other indexes
// of the tables (the paging index among them) compete as they would, for a text long enough to
// have trigrams.
TEST_P(SearchIndexes, RegisterFiltersAreServedByTheSearchIndex)
{
    ASSERT_TRUE(CreateTable(database(), catalog, 0));
    const int rows = 3000;
    testsupport::insertRows(
        database(), QStringLiteral("BM_SP"),
        {"BM", "TM", "MC", "JP", "LB", "SX03", "HWBH", "QY_FLAG"}, rows, [](int i) {
            const QString code = QStringLiteral("01%1").arg(i, 6, 10, QChar(u'0'));
            return QVariantList{code,
                                QStringLiteral("69") + code,
                                QStringLiteral("图书%1").arg(i),
                                QStringLiteral("TS%1").arg(i),
                                QStringLiteral("01"),
                                QStringLiteral("出版社%1").arg(i % 40),
                                QStringLiteral("A%1").arg(i % 90),
                                i % 10 == 0 ? "F" : "T"};
        });
    testsupport::insertRows(
        database(), QStringLiteral("BM_WLDW"), {"BM", "MC", "SJ", "DWLX"}, rows, [](int i) {
            return QVariantList{QStringLiteral("1%1").arg(i, 4, 10, QChar(u'0')),
                                QStringLiteral("客户%1").arg(i),
                                QStringLiteral("139%1").arg(i, 8, 10, QChar(u'0')), i % 3 + 1};
        });
    const bool sqlite = GetParam() == db::DatabaseKind::SQLite;
    database().exec(sqlite ? QStringLiteral("analyze") : QStringLiteral("vacuum analyze"));
    if (!sqlite)
        database().exec(QStringLiteral("set enable_seqscan = off"));
    const FilterCase cases[] = {
        {"BM_SP", "QY_FLAG='T'", "BM"},   {"BM_SP", "QY_FLAG='T'", "TM"},
        {"BM_SP", "QY_FLAG='T'", "MC"},   {"BM_SP", "QY_FLAG='T'", "JP"},
        {"BM_SP", "QY_FLAG='F'", "SX03"}, {"BM_SP", "QY_FLAG='F'", "HWBH"},
        {"BM_WLDW", "DWLX=1", "MC"},      {"BM_WLDW", "DWLX=1", "SJ"},
    };
    for (const FilterCase& c : cases) {
        const QString table = QString::fromLatin1(c.table);
        const QString where = QStringLiteral(" where %1 and (%2)")
                                  .arg(QLatin1String(c.condition),
                                       filter(QString::fromLatin1(c.column), "%新华书店%"));
        const QString steps =
            sqlite ? plan("select BM from " + table + where + " order by BM limit 100")
                   : plan("select count(*) from " + table + where);
        const QString index = sqlite && table == QLatin1String("BM_WLDW")
                                  ? QStringLiteral("INDEX_BM_WLDW_KIND")
                                  : QStringLiteral("INDEX_%1_SEARCH").arg(table);
        EXPECT_TRUE(steps.contains(sqlite ? "COVERING INDEX " + index : index.toLower()))
            << c.table << " " << c.column << "\n"
            << qPrintable(steps);
        EXPECT_FALSE(steps.contains(QStringLiteral("TEMP B-TREE")))
            << c.table << " " << c.column << "\n"
            << qPrintable(steps);
    }
}

TEST_P(SearchIndexes, CreatingThemTwiceKeepsTheFirst)
{
    ASSERT_TRUE(CreateTable(database(), catalog, 0));
    database().exec(QStringLiteral("insert into BM_SP(BM,MC) values('01','围城')"));
    CreateSearchIndexes(database());
    EXPECT_EQ(database()
                  .scalar("select BM from BM_SP where " + filter(QStringLiteral("MC"), "%围%"))
                  .toString(),
              QStringLiteral("01"));
}

// An account set made before the later indexes and table options gets them at login, twice
// without harm, and the in-use check's look-up of a goods code in the stock rows reads its index.
TEST_P(SearchIndexes, AnOlderAccountSetGetsTheLaterIndexes)
{
    ASSERT_TRUE(CreateTable(database(), catalog, 0));
    const bool sqlite = GetParam() == db::DatabaseKind::SQLite;
    const QStringList optioned{QStringLiteral("BM_SP"), QStringLiteral("KC_KCDTB")};
    const auto workers = [this](const QString& table) {
        return database()
            .scalar(QStringLiteral("select array_to_string(reloptions,',') from pg_class where "
                                   "oid=?::regclass"),
                    {table})
            .toString();
    };
    if (!sqlite) {
        for (const QString& table : optioned) {
            EXPECT_EQ(workers(table), QStringLiteral("parallel_workers=4")) << qPrintable(table);
            database().exec(QStringLiteral("alter table %1 reset (parallel_workers)").arg(table));
        }
    }
    const QRegularExpression name(QStringLiteral("^create index (\\w+) on"));
    QStringList names;
    for (const QString& sql : laterIndexStatements() + pagingIndexStatements(GetParam())) {
        names << name.match(sql).captured(1);
        database().exec(QStringLiteral("drop index ") + names.last());
    }
    AddLaterIndexes(database());
    AddLaterIndexes(database());
    if (!sqlite) {
        for (const QString& table : optioned)
            EXPECT_EQ(workers(table), QStringLiteral("parallel_workers=4")) << qPrintable(table);
    }
    for (const QString& index : names)
        EXPECT_EQ(database()
                      .scalar(sqlite ? QStringLiteral("select count(*) from sqlite_master where "
                                                      "type='index' and name=?")
                                     : QStringLiteral("select count(*) from pg_indexes where "
                                                      "indexname=lower(?)"),
                              {index})
                      .toInt(),
                  1)
            << qPrintable(index);
    if (!sqlite)
        database().exec(QStringLiteral("set enable_seqscan = off"));
    const QString steps = plan(QStringLiteral("select 1 from KC_KCDTB where SPBM='02000001'"));
    EXPECT_TRUE(steps.contains(sqlite ? QStringLiteral("INDEX_KC_KCDTB_SPBM")
                                      : QStringLiteral("index_kc_kcdtb_spbm")))
        << qPrintable(steps);
}

// An account set made before the text index gets it at its next login, with progress up to
// 100 %, and its filters then go through it; a second login builds nothing.
TEST_P(SearchIndexes, AnOlderAccountSetGetsItsTextIndexAtLogin)
{
    ASSERT_TRUE(CreateTable(database(), catalog, 0));
    ASSERT_TRUE(db::hasTextIndex(database(), QStringLiteral("BM_SP")));
    db::dropTextIndexes(database());
    ASSERT_FALSE(db::hasTextIndex(database(), QStringLiteral("BM_SP")));
    database().exec(QStringLiteral("insert into BM_SP(BM,MC) values('01','围城'),('02','城南旧事')"));
    EXPECT_EQ(db::textIndexBacklog(database()), 2);
    const QList<int> percents = percentsOfALogin();
    ASSERT_FALSE(percents.isEmpty());
    EXPECT_EQ(percents.last(), 100);
    EXPECT_TRUE(db::hasTextIndex(database(), QStringLiteral("BM_SP")));
    EXPECT_TRUE(db::hasTextIndex(database(), QStringLiteral("BM_WLDW")));
    const db::TextCondition match = db::containsAny(
        database(), QStringLiteral("BM_SP"), {}, {QStringLiteral("MC")}, QStringLiteral("城"), true);
    EXPECT_EQ(database().scalar("select count(*) from BM_SP where " + match.text, match.params).toInt(),
              2);
    EXPECT_TRUE(percentsOfALogin().isEmpty());
    EXPECT_TRUE(prompter.shown().empty());
}

// The objects an account set indexed by the first version of the text index holds: no version
// recorded, on SQLite a pairs table of one column per searched column (left empty here, so that
// a filter through it would miss rows) and its positions table, on PostgreSQL the function that
// made the grams one value at a time.
void makeFirstVersionIndex(db::Database& database)
{
    db::dropTextIndexes(database);
    const db::TextIndexedTable& goods = db::textIndexedTables().first();
    const QString columns = goods.columns.join(QLatin1Char(','));
    QStringList statements;
    if (database.kind() == db::DatabaseKind::SQLite) {
        statements = {
            "create table BM_SP_TEXTKEY(ID integer primary key, K text not null unique)",
            "insert into BM_SP_TEXTKEY(K) select BM from BM_SP order by BM",
            "create virtual table BM_SP_TRIGRAM using fts5(" + columns +
                ", content='', tokenize='trigram')",
            "insert into BM_SP_TRIGRAM(rowid," + columns + ") select k.ID," + columns +
                " from BM_SP_TEXTKEY k join BM_SP on BM=k.K",
            "create virtual table BM_SP_SHORTGRAM using fts5(" + columns +
                ", content='', tokenize='unicode61 remove_diacritics 0')",
            "create table TEXT_INDEX_POSITIONS(N integer primary key)",
            "create trigger BM_SP_TEXT_AI after insert on BM_SP begin "
            "insert into BM_SP_TEXTKEY(K) values(new.BM); end",
            "create trigger BM_SP_TEXT_AD after delete on BM_SP begin "
            "delete from BM_SP_TEXTKEY where K=old.BM; end",
            "create trigger BM_SP_TEXT_AU after update of BM on BM_SP begin "
            "update BM_SP_TEXTKEY set K=new.BM where K=old.BM; end",
        };
    } else {
        QStringList grams;
        for (qsizetype i = 0; i < goods.columns.size(); ++i)
            grams << QStringLiteral("text_index_grams('%1', %2::text)").arg(i + 1).arg(goods.columns[i]);
        statements = {
            "create or replace function text_index_grams(tag text, value text) returns text[] "
            "language sql immutable strict parallel safe as $$ select array(select distinct tag || "
            "substr(lower(value), i, n) from generate_series(1, char_length(value)) i, "
            "(values (1), (2)) g(n)) $$",
            "create index INDEX_BM_SP_GRAMS on BM_SP using gin ((" + grams.join(" || ") + "))",
        };
    }
    for (const QString& sql : statements)
        database.exec(sql);
    db::forgetTextIndexes(database);
}

// An account set indexed by the first version gets the index built again at its next login,
// once, with progress; the filters then go through it and find the rows of the plain test, also
// rows written afterwards.
TEST_P(SearchIndexes, AnIndexOfTheFirstVersionIsBuiltAgainOnceAtLogin)
{
    ASSERT_TRUE(CreateTable(database(), catalog, 0));
    database().exec(QStringLiteral("insert into BM_SP(BM,MC,JP) values('01','围城','WC'),"
                                   "('02','城南旧事','CNJS'),('03','边城','BC'),('04','Ab','AB')"));
    makeFirstVersionIndex(database());
    expectBuiltAtLogin(4);
    ASSERT_TRUE(db::hasTextIndex(database(), QStringLiteral("BM_WLDW")));
    const bool sqlite = GetParam() == db::DatabaseKind::SQLite;
    if (sqlite) {
        EXPECT_FALSE(database().hasTable(QStringLiteral("TEXT_INDEX_POSITIONS")));
    } else {
        EXPECT_FALSE(database()
                         .scalar(QStringLiteral("select prosrc from pg_proc where "
                                                "proname='text_index_grams'"))
                         .toString()
                         .contains(QStringLiteral("generate_series")));
    }

    const auto expectSameRows = [this](const char* when) {
        const std::pair<const char*, QStringList> cases[] = {
            {"城", {"MC"}}, {"南旧", {"MC"}}, {"c", {"JP"}}, {"b", {"MC", "JP"}}, {"wc", {"JP"}},
            {"AB", {"MC"}}, {"围城", {"MC", "JP"}},
        };
        for (const auto& [text, columns] : cases) {
            const db::TextCondition fast = db::containsAny(
                database(), QStringLiteral("BM_SP"), {}, columns, QString::fromUtf8(text), true);
            const db::TextCondition plain = db::plainContainsAny(
                database().dialect(), {}, columns, QString::fromUtf8(text), true);
            EXPECT_NE(fast.text, plain.text) << when << " " << text;
            const auto codes = [this](const db::TextCondition& condition) {
                QSqlQuery query = database().exec(
                    "select BM from BM_SP where " + condition.text + " order by BM",
                    condition.params);
                QStringList found;
                while (query.next())
                    found << query.value(0).toString();
                return found;
            };
            const QStringList expected = codes(plain);
            EXPECT_FALSE(expected.isEmpty()) << when << " " << text;
            EXPECT_EQ(codes(fast), expected) << when << " " << text;
        }
    };
    expectSameRows("rebuilt");
    database().exec(QStringLiteral("insert into BM_SP(BM,MC,JP) values('05','城堡','CB')"));
    database().exec(QStringLiteral("update BM_SP set MC='南旧城Ab', JP='NJC' where BM='04'"));
    expectSameRows("written after");

    EXPECT_TRUE(percentsOfALogin().isEmpty());
}

// PostgreSQL: an account set whose pairs index came without its count (the version before it)
// gets the count made once at its next login, the index kept; a short text is then counted
// through it as the plain test counts, also rows written afterwards.
TEST_P(SearchIndexes, APairsIndexWithoutItsCountIsCompletedOnceAtLogin)
{
    if (GetParam() != db::DatabaseKind::PostgreSQL)
        GTEST_SKIP() << "the count beside the pairs index is PostgreSQL's";
    ASSERT_TRUE(CreateTable(database(), catalog, 0));
    database().exec(QStringLiteral("insert into BM_SP(BM,MC,JP) values('01','围城','WC'),"
                                   "('02','城南旧事','CNJS'),('03','边城','BC')"));
    const auto indexOid = [this] {
        return database()
            .scalar(QStringLiteral("select 'INDEX_BM_SP_GRAMS'::regclass::oid"))
            .toLongLong();
    };
    const qint64 before = indexOid();
    database().exec(QStringLiteral("drop function BM_SP_TEXTCOUNT(text[])"));
    database().exec(QStringLiteral("drop function text_index_serial()"));
    database().exec(QStringLiteral("comment on index INDEX_BM_SP_GRAMS is '2'"));
    db::forgetTextIndexes(database());
    expectBuiltAtLogin(3);
    EXPECT_EQ(indexOid(), before) << "the index is kept";
    const auto expectCounts = [this](const char* when) {
        for (const char* text : {"城", "南旧", "c", "wc", "无"}) {
            const QStringList columns{QStringLiteral("MC"), QStringLiteral("JP")};
            const db::TextCondition fast = db::containsAny(
                database(), QStringLiteral("BM_SP"), {}, columns, QString::fromUtf8(text), true);
            const db::TextCondition plain = db::plainContainsAny(
                database().dialect(), {}, columns, QString::fromUtf8(text), true);
            ASSERT_FALSE(fast.count.isEmpty()) << when << " " << text;
            EXPECT_EQ(database().scalar(fast.count, fast.countParams).toLongLong(),
                      database()
                          .scalar("select count(*) from BM_SP where " + plain.text, plain.params)
                          .toLongLong())
                << when << " " << text;
        }
    };
    expectCounts("completed");
    database().exec(QStringLiteral("insert into BM_SP(BM,MC,JP) values('05','城堡','CB')"));
    database().exec(QStringLiteral("update BM_SP set MC='南旧城' where BM='03'"));
    expectCounts("written after");
    EXPECT_TRUE(percentsOfALogin().isEmpty());
}

// PostgreSQL: an account set whose key-order index holds only the searched columns (the version
// before the listed ones) gets it made again once at its next login; a text walked in key order
// within a list's own conditions then reads that index alone.
TEST_P(SearchIndexes, AnOlderKeyOrderIndexTakesTheListedColumnsOnceAtLogin)
{
    if (GetParam() != db::DatabaseKind::PostgreSQL)
        GTEST_SKIP() << "the key-order index is PostgreSQL's";
    ASSERT_TRUE(CreateTable(database(), catalog, 0));
    database().exec(QStringLiteral("insert into BM_SP(BM,MC,JP,LB,QY_FLAG) values"
                                   "('01','围城','WC','01','T'),('02','边城','BC','01','F')"));
    database().exec(QStringLiteral("insert into BM_WLDW(BM,MC,JP,DWLX,QY_FLAG) values"
                                   "('W1','城南书店','CNSD',1,'T')"));
    for (const db::TextIndexedTable& t : db::textIndexedTables()) {
        QStringList searched = t.columns;
        searched.removeAll(t.key);
        database().exec(QStringLiteral("drop index INDEX_%1_TEXTWALK").arg(t.table));
        database().exec(QStringLiteral("create index INDEX_%1_TEXTWALK on %1(%2) include (%3)")
                            .arg(t.table, t.key, searched.join(QLatin1Char(','))));
        database().exec(QStringLiteral("comment on index INDEX_%1_GRAMS is '4'").arg(t.table));
    }
    db::forgetTextIndexes(database());
    expectBuiltAtLogin(3);
    database().exec(QStringLiteral("set enable_seqscan=off"));
    database().exec(QStringLiteral("set enable_bitmapscan=off"));
    for (const auto& [table, listed] : {std::pair{"BM_SP", "LB<>'' and QY_FLAG='T'"},
                                        std::pair{"BM_WLDW", "DWLX=1 and QY_FLAG='T'"}}) {
        const QString sql =
            QStringLiteral("select BM from %1 where %2 and %3 order by BM limit 50")
                .arg(QLatin1String(table), QLatin1String(listed), filter("MC", "%城%"));
        const QString steps = plan(sql);
        EXPECT_TRUE(steps.contains(QStringLiteral("Index Only Scan using index_%1_textwalk")
                                       .arg(QString::fromLatin1(table).toLower())))
            << table << "\n" << qPrintable(steps);
    }
    database().exec(QStringLiteral("reset enable_seqscan"));
    database().exec(QStringLiteral("reset enable_bitmapscan"));
    EXPECT_TRUE(percentsOfALogin().isEmpty());
}

// SQLite: an account set whose key map numbers the codes in the order they came (the version
// before the codes' order) gets the index built again at its next login, once; then the index
// read in its own order gives the codes in order.
TEST_P(SearchIndexes, AKeyMapOutOfCodeOrderIsBuiltAgainOnceAtLogin)
{
    if (GetParam() != db::DatabaseKind::SQLite)
        GTEST_SKIP() << "the key map is SQLite's";
    ASSERT_TRUE(CreateTable(database(), catalog, 0));
    database().exec(
        QStringLiteral("insert into BM_SP(BM,MC,JP) values('03','边城','BC'),"
                       "('01','围城','WC'),('02','城南旧事','CNJS')"));
    database().exec(QStringLiteral("update BM_SP_TEXTKEY set ID=-ID"));
    database().exec(QStringLiteral("update TEXT_INDEX_VERSION set VERSION=2"));
    db::forgetTextIndexes(database());
    expectBuiltAtLogin(3);
    database().exec(QStringLiteral("insert into BM_SP(BM,MC,JP) values('00','城堡','CB')"));
    const auto ordered = [this](const QString& sql, const QVariantList& params) {
        QSqlQuery query = database().exec(sql, params);
        QStringList found;
        while (query.next())
            found << query.value(0).toString();
        return found;
    };
    const QStringList all{"00", "01", "02", "03"};
    EXPECT_EQ(ordered(QStringLiteral("select K from BM_SP_TEXTKEY order by ID"), {}), all);
    const db::TextCondition match =
        db::containsAny(database(), QStringLiteral("BM_SP"), {}, {QStringLiteral("MC")},
                        QStringLiteral("城"), true);
    ASSERT_FALSE(match.keys.isEmpty());
    EXPECT_EQ(ordered(match.keys, match.keysParams), all);
    EXPECT_TRUE(percentsOfALogin().isEmpty());
}

// A text index that cannot be built (a table of its name is in the way) is told, and the
// filters read the table and still find their rows.
TEST_P(SearchIndexes, AFailedTextIndexLeavesTheFiltersOnTheTable)
{
    ASSERT_TRUE(CreateTable(database(), catalog, 0));
    db::dropTextIndexes(database());
    database().exec(QStringLiteral("create table BM_SP_TRIGRAM(A integer)"));
    database().exec(QStringLiteral("create index INDEX_BM_SP_GRAMS on BM_SP_TRIGRAM(A)"));
    database().exec(QStringLiteral("insert into BM_SP(BM,MC) values('01','围城')"));
    prompter.expectMessageContaining(QStringLiteral("建立查询索引失败！原因："));
    AddLaterIndexes(database());
    EXPECT_TRUE(prompter.remaining().empty());
    EXPECT_FALSE(db::hasTextIndex(database(), QStringLiteral("BM_SP")));
    const db::TextCondition match = db::containsAny(
        database(), QStringLiteral("BM_SP"), {}, {QStringLiteral("MC")}, QStringLiteral("围城"), true);
    EXPECT_EQ(database().scalar("select BM from BM_SP where " + match.text, match.params).toString(),
              QStringLiteral("01"));
}

// PostgreSQL: a trigram index an older program made over the lowered texts, which the filters no
// longer read, is made again over the texts at the next login, once, with its progress shown.
TEST_P(SearchIndexes, ATrigramIndexOverTheLoweredTextsIsMadeAgainOnceAtLogin)
{
    if (GetParam() != db::DatabaseKind::PostgreSQL)
        GTEST_SKIP() << "the trigram index is PostgreSQL's";
    ASSERT_TRUE(CreateTable(database(), catalog, 0));
    database().exec(QStringLiteral("insert into BM_SP(BM,MC,TM) values('01','围城','6901')"));
    database().exec(QStringLiteral("drop index INDEX_BM_SP_SEARCH"));
    database().exec(
        QStringLiteral("create index INDEX_BM_SP_SEARCH on BM_SP using gin "
                       "(lower(BM::text) gin_trgm_ops,lower(MC::text) gin_trgm_ops)"));
    const auto definition = [this] {
        return database()
            .scalar(QStringLiteral("select indexdef from pg_indexes where "
                                   "indexname='index_bm_sp_search'"))
            .toString();
    };
    EXPECT_EQ(percentsOfALogin(), QList<int>{0});
    EXPECT_FALSE(definition().contains(QStringLiteral("lower(")));
    EXPECT_TRUE(definition().contains(QStringLiteral("(sx04)::text")));
    EXPECT_TRUE(percentsOfALogin().isEmpty());
    EXPECT_EQ(database()
                  .scalar("select BM from BM_SP where " + filter(QStringLiteral("MC"), "%城%"))
                  .toString(),
              QStringLiteral("01"));
}

// PostgreSQL: the case-blind test the filters write ("ilike" over the text, which the trigram
// index serves) finds the rows of the lowered text matched by the lowered pattern, also where
// lowering a character gives another length or an ASCII letter, and with the literal escape.
TEST(PostgresSearchIndexes, TheCaseBlindTestIsTheLoweredTest)
{
    if (!testsupport::postgresServer())
        GTEST_SKIP() << "no PostgreSQL server";
    testsupport::ScratchDatabase target(db::DatabaseKind::PostgreSQL);
    db::Database& database = target.database();
    database.exec(QStringLiteral("create extension if not exists citext"));
    database.exec(QStringLiteral("create table T(ID integer, V citext)"));
    const QStringList values{
        "\u0130stanbul", "300\u212A", "Stra\u00dfe", "STRASSE", "\u03a3\u03c3\u03c2",
        "\uff21\uff42",  "\u01c5",    "Ma_x%",       "a\\b",    "红楼梦HLM",
        "ärger",         "ÄRGER"};
    for (int i = 0; i < values.size(); ++i)
        database.exec(QStringLiteral("insert into T values(?,?)"), {i, values[i]});
    const db::Dialect& dialect = database.dialect();
    const auto ids = [&](const QString& test, const QString& pattern) {
        QStringList found;
        QSqlQuery q = database.exec(
            QStringLiteral("select ID from T where %1 order by ID").arg(test), {pattern});
        while (q.next())
            found << q.value(0).toString();
        return found.join(QLatin1Char(','));
    };
    const QStringList typed{"i",      "I",      "k",      "K",      "\u0130", "ss", "\u00df",
                            "\u03c3", "\u03a3", "\uff41", "\u01c6", "_",      "x%", "\\",
                            "hl",     "红楼",   "Ä",      "ä",      "%r_e%"};
    for (const QString& text : typed) {
        const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
        EXPECT_EQ(ids(dialect.containsMatch(QStringLiteral("V")), pattern),
                  ids(QStringLiteral("lower(V::text) like lower(?) escape ''"), pattern))
            << qPrintable(text);
        const QString literal = db::Dialect::literalContainsPattern(text);
        EXPECT_EQ(ids(dialect.literalContainsMatch(QStringLiteral("V")), literal),
                  ids(QStringLiteral("lower(V::text) like lower(?) escape '\\'"), literal))
            << qPrintable(text);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SearchIndexes, ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

// Where pg_trgm cannot be made (here a function of its own name is in the way) the account set
// is still made, without the trigram indexes, and the filters still find their rows.
TEST(PostgresSearchIndexes, WithoutTheTrigramExtensionTheAccountSetIsStillMade)
{
    if (!testsupport::postgresServer())
        GTEST_SKIP() << "no PostgreSQL server";
    testsupport::ScratchDatabase target(db::DatabaseKind::PostgreSQL);
    db::Database& database = target.database();
    database.exec(
        QStringLiteral("create function similarity(text, text) returns real "
                       "language sql as 'select 0::real'"));
    ui::ScriptedPrompter prompter;
    ui::Prompter* previous = ui::Prompter::install(&prompter);
    const bool made = CreateTable(database, TableCatalog::loadFolder(catalogFolder), 0);
    ui::Prompter::install(previous);
    ASSERT_TRUE(made);
    EXPECT_TRUE(prompter.shown().empty());
    EXPECT_EQ(database
                  .scalar(QStringLiteral("select count(*) from pg_indexes where "
                                         "indexname like 'index_%_search'"))
                  .toInt(),
              0);
    database.exec(QStringLiteral("insert into BM_SP(BM,MC,TM) values('01','Tom''s 书店','690')"));
    EXPECT_EQ(database
                  .scalar("select BM from BM_SP where " +
                              database.dialect().containsMatch(QStringLiteral("MC")),
                          {QStringLiteral("%S 书%")})
                  .toString(),
              QStringLiteral("01"));
}

}  // namespace
