#include "QueryHelpersFixture.h"
#include "datamodule/ShortSpelling.h"
#include "platform/db/TextSearch.h"

#include <QSqlQuery>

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
        const QStringList words{"红楼梦", "西游记", "Harry Potter", "论语", "The HOBBIT",
                                "满100%减", "折扣5_0", "O'Brien \"选集\"", "本草纲目", "Ärger"};
        testsupport::insertRows(
            database(), QStringLiteral("BM_SP"), {"BM", "TM", "MC", "JP", "SX01", "HWBH", "LB"},
            3000, [&words](int i) {
                const QString name = words[i % words.size()] + QStringLiteral("第%1册").arg(i);
                return QVariantList{QStringLiteral("%1").arg(i, 6, 10, QChar(u'0')),
                                    i % 7 == 0 ? QVariant() : QStringLiteral("69%1").arg(i * 37, 11, 10, QChar(u'0')),
                                    name,
                                    dm::GetPinyinInitials(name),
                                    i % 3 == 0 ? QStringLiteral("人民文学") : QString(),
                                    QStringLiteral("A%1").arg(i % 50),
                                    QStringLiteral("01")};
            });
    }

    QStringList codes(const db::TextCondition& condition)
    {
        QSqlQuery query = database().exec(
            QStringLiteral("select BM from BM_SP where ") + condition.text +
                QStringLiteral(" order by BM"),
            condition.params);
        QStringList found;
        while (query.next())
            found << query.value(0).toString();
        return found;
    }

    // Every typed text through the index and through the plain test, for one column, a few and
    // all, taken as a pattern and literally. Answers how many went through an index.
    int expectSameRows(const char* when)
    {
        const QStringList texts{
            "红", "楼梦", "红楼梦", "红楼梦第12册", "h", "HA", "pOt", "harry pott", "6", "69",
            "690", "6900001234", "%", "_", "100%", "5_0", "%减第", "a_r", "'", "\"选集\"", "o'b",
            "ä", "Ä", "ärger", QString(QChar(0)) + "红", "楼" + QString(QChar(0)) + "梦",
            QString(10000, QChar(u'红')), "人民", "A1", "a4",
        };
        const QList<QStringList> columnSets{{"MC"}, {"JP"}, {"TM"}, {"MC", "JP"}, goodsColumns};
        int indexed = 0;
        for (const QString& text : texts)
            for (const QStringList& columns : columnSets)
                for (const bool literal : {false, true}) {
                    const db::TextCondition fast = db::containsAny(
                        database(), QStringLiteral("BM_SP"), {}, columns, text, literal);
                    const db::TextCondition plain = db::plainContainsAny(
                        database().dialect(), {}, columns, text, literal);
                    indexed += fast.text != plain.text;
                    EXPECT_EQ(codes(fast), codes(plain))
                        << when << " text " << qPrintable(text.left(20)) << " columns "
                        << qPrintable(columns.join(',')) << " literal " << literal;
                }
        return indexed;
    }
};

TEST_P(TextSearch, FindsTheRowsOfThePlainTestInTheirOrder)
{
    EXPECT_GT(expectSameRows("as made"), 100);

    // Inserts, updates of the searched columns and of the key, deletes.
    testsupport::insertRows(database(), QStringLiteral("BM_SP"), {"BM", "TM", "MC", "JP"},
                            {{"N1", "6999", "新红楼梦", "XHLM"}, {"N2", QVariant(), "hArRy", "HR"}});
    exec(QStringLiteral("update BM_SP set MC='楼外楼', JP=null where BM in ('000010','000020')"));
    exec(QStringLiteral("update BM_SP set BM='Z'||BM where BM like '0001%'"));
    exec(QStringLiteral("delete from BM_SP where BM like '0002%' or BM='N2'"));
    expectSameRows("after writes");

    // A rolled-back transaction leaves the index as it was.
    {
        db::Transaction transaction(database());
        exec(QStringLiteral("delete from BM_SP where BM like '0003%'"));
        exec(QStringLiteral("update BM_SP set MC='红楼梦' where BM like '0004%'"));
        testsupport::insertRows(database(), QStringLiteral("BM_SP"), {"BM", "MC"},
                                {{"R1", "红楼梦"}});
        transaction.rollback();
    }
    expectSameRows("after a rollback");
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

INSTANTIATE_TEST_SUITE_P(Engines, TextSearch, ::testing::ValuesIn(testsupport::availableKinds()),
                         dmtest::engineName);

}  // namespace
