/*
 * Runs data::Dataset against real scratch databases, one pass per available database kind, and
 * checks what ends up in the table as well as what the dataset reports. Rows are read by open,
 * changed by edit, append or remove, and settled by post; in batch mode a post only marks the row
 * as pending. Pending rows reach the table through applyUpdates inside a Transaction, and
 * commitUpdates has to follow the transaction's commit, because it makes the dataset forget what
 * was pending. Further tests put a second connection, thread or bare driver connection beside the
 * dataset to show conflicts and altered tables. A last test outside the parameterized suite covers
 * a SQLite file altered from elsewhere.
 */
#include "platform/data/Dataset.h"
#include "platform/db/Database.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>
#include <latch>
#include <thread>

using data::Dataset;
using data::FieldKind;
using db::DatabaseKind;
using db::Transaction;

namespace {

// Document lines keyed by ID + XH, as the document tables are.
class DatasetDatabaseTest : public ::testing::TestWithParam<DatabaseKind> {
protected:
    // Lays down three lines of document D1 that the expected values below are worked out from.
    // XH=3 has a null RQ and a null BZ for the null cases, its SL of 1.5 is the only fraction in
    // that column, and ZP is T on XH=2 alone.
    void SetUp() override
    {
        scratch = std::make_unique<testsupport::ScratchDatabase>(GetParam());
        const db::Dialect& d = database().dialect();
        // HJ exists in the table but insertRow leaves it out, so it stays null unless a statement
        // writes it; the test of added fields counts on that. SL, DJ and HJ share one numeric type
        // with four decimals, which later shows as scale 4 and in the rounding of prices.
        database().exec(QStringLiteral("create table MX(ID %1 not null, XH %2 not null, SPMC %3,"
                                       " SL %4, DJ %4, HJ %4, RQ %5, ZP %6, BZ %3,"
                                       " primary key(ID, XH))")
                            .arg(d.textType(16), d.integerType(), d.textType(50),
                                 d.numericType(18, 4), d.dateTimeType(), d.textType(1)));
        insertRow("D1", 1, "红楼梦", 1, 20.5, "2026-03-14 09:30:00", "F", "甲");
        insertRow("D1", 2, "Water Margin", 2, 15, "2026-03-14 23:59:59", "T", "乙");
        insertRow("D1", 3, "西游记", 1.5, 12.25, {}, "F", {});
    }

    // Binds every value as a parameter, so an empty QVariant, written {} by the callers, arrives
    // as null. The text arguments are decoded as UTF-8 because the names are Chinese.
    void insertRow(const char* id, int xh, const char* name, double sl, double dj,
                   const QVariant& rq, const char* zp, const QVariant& bz)
    {
        database().exec(QStringLiteral("insert into MX(ID,XH,SPMC,SL,DJ,RQ,ZP,BZ)"
                                       " values(?,?,?,?,?,?,?,?)"),
                        {QString::fromUtf8(id), xh, QString::fromUtf8(name), sl, dj, rq,
                         QString::fromUtf8(zp), bz});
    }

    db::Database& database() { return scratch->database(); }

    // The lines as the database holds them: "XH:SPMC:SL:BZ" in key order.
    QStringList stored()
    {
        QSqlQuery q = database().exec(
            QStringLiteral("select XH, SPMC, SL, BZ from MX where ID='D1' order by XH"));
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1:%2:%3:%4")
                        .arg(q.value(0).toInt())
                        .arg(q.value(1).toString())
                        .arg(q.value(2).toDouble())
                        .arg(q.value(3).toString());
        return rows;
    }

    // Gives a dataset that is already open on the first line, XH=1, which is why several tests
    // call edit without locating a row. The key columns named here are what a changed row is found
    // by in MX when it is written.
    std::unique_ptr<Dataset> openLines(Dataset::UpdateMode mode)
    {
        auto lines = std::make_unique<Dataset>(database());
        lines->setSql(QStringLiteral("select * from MX where ID=? order by XH"), {"D1"});
        lines->setUpdateTable(QStringLiteral("MX"), {QStringLiteral("ID"), QStringLiteral("XH")});
        lines->setUpdateMode(mode);
        lines->open();
        return lines;
    }

    // Line D1/1 read by another program on its own connection, in batch mode.
    static std::unique_ptr<Dataset> openFirstLine(db::Database& connection)
    {
        auto line = std::make_unique<Dataset>(connection);
        line->setSql(QStringLiteral("select * from MX where ID=? and XH=?"), {"D1", 1});
        line->setUpdateTable(QStringLiteral("MX"), {QStringLiteral("ID"), QStringLiteral("XH")});
        line->setUpdateMode(Dataset::UpdateMode::Batch);
        line->open();
        return line;
    }
    // Writes the pending changes in a transaction of their own.
    static void save(Dataset& rows)
    {
        Transaction transaction(*rows.database());
        rows.applyUpdates();
        transaction.commit();
        rows.commitUpdates();
    }

    // Owns the scratch database and its main connection. Datasets made in a test body are locals,
    // so they are gone before this member is destroyed.
    std::unique_ptr<testsupport::ScratchDatabase> scratch;
};

TEST_P(DatasetDatabaseTest, FieldsAreFoundByAnyLetterCaseAndTypedFromTheQuery)
{
    Dataset lines(database());
    lines.setSql(QStringLiteral("select ID, XH, SPMC, SL, RQ, ZP, SL*3 as TRIPLE from MX"
                                " where ID=? order by XH"),
                 {"D1"});
    lines.open();
    ASSERT_EQ(lines.recordCount(), 3);

    // PostgreSQL answers "spmc"; the statement's spelling wins.
    EXPECT_EQ(lines.fieldNames(), (QStringList{"ID", "XH", "SPMC", "SL", "RQ", "ZP", "TRIPLE"}));
    // Compares addresses, not values: both spellings have to lead to the same Field object.
    EXPECT_EQ(&lines.field(QStringLiteral("spmc")), &lines.field(QStringLiteral("SPMC")));
    EXPECT_THROW(lines.field(QStringLiteral("NOPE")), data::DatasetError);

    EXPECT_EQ(lines.field("ID").kind(), FieldKind::Text);
    EXPECT_EQ(lines.field("XH").kind(), FieldKind::Integer);
    EXPECT_EQ(lines.field("SL").kind(), FieldKind::Float);
    EXPECT_EQ(lines.field("RQ").kind(), FieldKind::DateTime);
    // The 4 comes from the numeric(18, 4) declaration of the column.
    EXPECT_EQ(lines.field("SL").scale(), 4);

    // A whole number in a numeric column still reads as a double.
    EXPECT_EQ(lines.field("SL").value().typeId(), QMetaType::Double);
    EXPECT_EQ(lines.field("RQ").asDateTime(), QDateTime(QDate(2026, 3, 14), QTime(9, 30)));
    // ZP holds the letters F and T in a one-character text column; asBool maps them to false here
    // and to true on the next line.
    EXPECT_FALSE(lines.field("ZP").asBool());
    lines.next();
    EXPECT_TRUE(lines.field("ZP").asBool());
    EXPECT_EQ(lines.field("SPMC").asString(), QStringLiteral("Water Margin"));
    lines.next();
    EXPECT_TRUE(lines.field("RQ").isNull());
    // An expression column whose first value is whole keeps its fractions further down.
    EXPECT_EQ(lines.field("TRIPLE").kind(), FieldKind::Float);
    // The third line has SL 1.5, so SL*3 is 4.5, while the first line gives 1*3 = 3. Had the type
    // been settled from the first value as an integer, the half would be lost here.
    EXPECT_DOUBLE_EQ(lines.field("TRIPLE").asDouble(), 4.5);
    lines.first();
    EXPECT_DOUBLE_EQ(lines.field("TRIPLE").asDouble(), 3.0);

    Dataset all(database());
    // With a star there is no spelling in the statement to copy, and the table name is in lower
    // case as well, yet the field still has to be called SPMC as in the create statement.
    all.setSql(QStringLiteral("select * from mx"));
    all.open();
    EXPECT_EQ(all.field(QStringLiteral("SPMC")).name(), QStringLiteral("SPMC"));
}

// Queues one change of each sort before anything is written: a plain edit, an edit of the key, a
// delete and an insert. All four have to count as pending, and all four have to land in one
// applyUpdates.
TEST_P(DatasetDatabaseTest, BatchChangesAreWrittenTogetherAndOnlyTheChangedColumns)
{
    auto lines = openLines(Dataset::UpdateMode::Batch);
    ASSERT_TRUE(lines->locate(QStringLiteral("XH"), {1}));
    lines->edit();
    lines->field("SL").setValue(5);
    lines->post();
    ASSERT_TRUE(lines->locate(QStringLiteral("XH"), {3}));
    lines->edit();
    lines->field("XH").setValue(30);  // a changed key is found by its old value
    lines->post();
    ASSERT_TRUE(lines->locate(QStringLiteral("XH"), {2}));
    lines->remove();
    lines->append();
    lines->field("ID").setValue("D1");
    lines->field("XH").setValue(4);
    lines->field("SPMC").setValue("三国演义");
    lines->field("SL").setValue(1);
    lines->field("RQ").setAsDateTime(QDateTime(QDate(2026, 3, 15), QTime(8, 0)));
    lines->post();
    EXPECT_EQ(lines->pendingCount(), 4);
    // stored() reads on the same connection the dataset uses, so even an uncommitted write would
    // be visible here.
    EXPECT_EQ(stored().size(), 3) << "nothing is written before applyUpdates";

    // Another terminal changes a column this dataset did not touch.
    auto other = scratch->connectAgain(QStringLiteral("other"));
    // BZ of XH=1 changes after the dataset has read it. The dataset only touched SL in that line,
    // so its update has to leave BZ alone; writing the whole row back would restore the old 甲.
    other->exec(QStringLiteral("update MX set BZ='另一台' where ID='D1' and XH=1"));

    {
        Transaction t(database());
        lines->applyUpdates();
        t.commit();
    }
    lines->commitUpdates();
    EXPECT_EQ(lines->pendingCount(), 0);
    EXPECT_EQ(stored(), (QStringList{"1:红楼梦:5:另一台", "4:三国演义:1:", "30:西游记:1.5:"}));
    EXPECT_EQ(db::toDateTime(database().scalar(QStringLiteral("select RQ from MX where XH=4"))),
              QDateTime(QDate(2026, 3, 15), QTime(8, 0)));

    // Committed rows are plain again: a second apply writes nothing.
    Transaction t(database());
    EXPECT_NO_THROW(lines->applyUpdates());
}

// The batch mixes an edit, a delete and two inserts, and only the second insert is bad. Whatever
// the others may already have done in the transaction has to disappear with it, and none of the
// four may lose its pending state.
TEST_P(DatasetDatabaseTest, FailedApplyWritesNothingAndKeepsEveryChangePending)
{
    auto lines = openLines(Dataset::UpdateMode::Batch);
    const QStringList before = stored();
    lines->edit();
    lines->field("SL").setValue(9);
    lines->post();
    // The last line is XH=3, so the delete concerns that one; XH=2 stays untouched for the
    // duplicate key below.
    lines->last();
    lines->remove();
    lines->append();
    lines->field("ID").setValue("D1");
    lines->field("XH").setValue(5);
    lines->post();
    lines->append();
    lines->field("ID").setValue("D1");
    lines->field("XH").setValue(2);  // the key of an unchanged line
    lines->post();
    ASSERT_EQ(lines->pendingCount(), 4);

    try {
        // The transaction is declared inside the try block, so its destructor has already run when
        // the handler starts. That is why inTransaction is false and the table is back to its
        // former rows below.
        Transaction t(database());
        lines->applyUpdates();
        t.commit();
        FAIL() << "duplicate key accepted";
    } catch (const db::Error& e) {
        EXPECT_FALSE(e.text().isEmpty());
    }
    EXPECT_FALSE(database().inTransaction());
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(lines->pendingCount(), 4);

    // The user fixes the line and saves again.
    lines->last();
    ASSERT_EQ(lines->field("XH").asInt(), 2);
    // Editing a row that was never written keeps it an insert. If it turned into a plain
    // modification, saving would look for a row that isn't in the table.
    ASSERT_EQ(lines->rowStatus(), Dataset::RowStatus::Inserted);
    lines->edit();
    lines->field("XH").setValue(6);
    lines->post();
    {
        Transaction t(database());
        lines->applyUpdates();
        t.commit();
    }
    lines->commitUpdates();
    EXPECT_EQ(stored(), (QStringList{"1:红楼梦:9:甲", "2:Water Margin:2:乙", "5::0:", "6::0:"}));
}

TEST_P(DatasetDatabaseTest, ImmediateModeWritesEachPostAndRefusalsChangeNothing)
{
    auto lines = openLines(Dataset::UpdateMode::Immediate);
    lines->edit();
    lines->field("BZ").setValue("改");
    lines->post();
    EXPECT_EQ(stored().at(0), QStringLiteral("1:红楼梦:1:改"));
    EXPECT_EQ(lines->pendingCount(), 0);

    // A refusal before posting keeps the edit open and the database as it was.
    lines->setBeforePost([](Dataset& d) {
        if (d.field("SL").asDouble() < 0)
            throw db::Refusal(QStringLiteral("数量不能为负"));
    });
    lines->edit();
    lines->field("SL").setValue(-1);
    EXPECT_THROW(lines->post(), db::Refusal);
    EXPECT_EQ(lines->state(), Dataset::State::Edit);
    lines->cancel();
    EXPECT_DOUBLE_EQ(lines->field("SL").asDouble(), 1.0);

    // The database refuses a duplicate key: the new row stays in insert state, unwritten.
    lines->append();
    lines->field("ID").setValue("D1");
    lines->field("XH").setValue(3);
    EXPECT_THROW(lines->post(), db::Error);
    EXPECT_EQ(lines->state(), Dataset::State::Insert);
    // The failed post left the new row open for input, so correcting the key and posting again is
    // enough; no second append is needed.
    lines->field("XH").setValue(7);
    lines->post();

    lines->setBeforeDelete([](Dataset&) { throw db::Refusal(QStringLiteral("不能删除")); });
    EXPECT_THROW(lines->remove(), db::Refusal);
    // An empty function takes the hook away. Without this the remove below would be refused as
    // well.
    lines->setBeforeDelete({});
    ASSERT_TRUE(lines->locate(QStringLiteral("XH"), {2}));
    lines->remove();
    EXPECT_EQ(stored(), (QStringList{"1:红楼梦:1:改", "3:西游记:1.5:", "7::0:"}));
    // Three lines were read, one was added and one removed. The refused attempts must not have
    // changed the count either way.
    EXPECT_EQ(lines->recordCount(), 3);
}

// The query mixes plain columns, an expression (NOTE) and a field added in code (HJ). Only the
// first sort may appear in a written statement, even though HJ is also the name of a real column.
TEST_P(DatasetDatabaseTest, AddedFieldsAreCalculatedAndNeverWritten)
{
    Dataset lines(database());
    lines.setSql(QStringLiteral("select ID, XH, SL, DJ, 'x' as NOTE from MX order by ID, XH"));
    lines.setUpdateTable(QStringLiteral("MX"), {QStringLiteral("ID"), QStringLiteral("XH")});
    lines.setUpdateMode(Dataset::UpdateMode::Batch);
    // HJ is also a column of the table; as an added field it must stay out of every statement.
    data::Field& total = lines.addField(QStringLiteral("HJ"), FieldKind::Float, 0, 2);
    lines.setOnCalcFields([&total](Dataset& d) {
        total.setValue(d.field("SL").asDouble() * d.field("DJ").asDouble());
    });
    lines.open();
    // Five columns from the query, NOTE among them, plus the added HJ.
    ASSERT_EQ(lines.fieldCount(), 6);
    EXPECT_TRUE(total.isAdded());
    // SL 1 times DJ 20.5 for the first line, calculated by the hook during open without an edit.
    EXPECT_DOUBLE_EQ(total.asDouble(), 20.5);

    lines.edit();
    total.setValue(1);  // a lookup value a window fills in
    lines.post();
    EXPECT_EQ(lines.pendingCount(), 0) << "a change of added fields alone is no pending change";

    lines.edit();
    lines.field("SL").setValue(2);
    lines.post();
    EXPECT_DOUBLE_EQ(total.asDouble(), 41.0) << "recalculated after posting";
    lines.append();
    lines.field("ID").setValue("D2");
    lines.field("XH").setValue(1);
    // An insert that named NOTE would fail, since MX has no such column. The value may sit in the
    // row but has to be left out of the statement.
    lines.field("NOTE").setValue("not a column of MX");
    lines.post();
    {
        Transaction t(database());
        lines.applyUpdates();
        t.commit();
    }
    lines.commitUpdates();
    // insertRow never fills HJ, so a single value here would mean that the added field had been
    // written.
    EXPECT_EQ(
        database().scalar(QStringLiteral("select count(*) from MX where HJ is not null")).toInt(),
        0);
    EXPECT_EQ(
        database().scalar(QStringLiteral("select SL from MX where XH=1 and ID='D1'")).toDouble(),
        2.0);
    EXPECT_EQ(database().scalar(QStringLiteral("select count(*) from MX where ID='D2'")).toInt(),
              1);

    // Fields and their hooks survive reopening.
    lines.open();
    EXPECT_EQ(&lines.field("HJ"), &total);
    // The query sorts by ID and XH, so reopening lands on D1/1 again: the saved SL of 2 times 20.5
    // gives 41.
    EXPECT_DOUBLE_EQ(total.asDouble(), 41.0);
}

// Each case breaks the update target in another way: a name with a second statement attached, a
// table that doesn't exist, no key columns, and a key that isn't a column. The post itself
// succeeds in batch mode; the error comes from applyUpdates, and the change stays pending.
TEST_P(DatasetDatabaseTest, UpdateTableAndKeysAreCheckedBeforeAnyStatement)
{
    const struct {
        const char* table;
        QStringList keys;
    } cases[] = {
        {"MX; drop table MX", {"ID", "XH"}},
        {"NOT_THERE", {"ID", "XH"}},
        {"MX", {}},
        {"MX", {"ID", "NOPE"}},
    };
    for (const auto& c : cases) {
        auto lines = openLines(Dataset::UpdateMode::Batch);
        lines->setUpdateTable(QString::fromLatin1(c.table), c.keys);
        lines->edit();
        lines->field("SL").setValue(8);
        lines->post();
        Transaction t(database());
        EXPECT_THROW(lines->applyUpdates(), db::Error) << c.table;
        EXPECT_EQ(lines->pendingCount(), 1);
    }
    EXPECT_TRUE(database().hasTable(QStringLiteral("MX")));
    EXPECT_EQ(stored().at(0), QStringLiteral("1:红楼梦:1:甲"));
}

TEST_P(DatasetDatabaseTest, ExecAndRequery)
{
    Dataset statement(database());
    statement.setSql(QStringLiteral("update MX set BZ=? where SL>=?"), {"多", 1.5});
    // exec returns the number of rows changed: SL is 1, 2 and 1.5, so two of them reach 1.5.
    EXPECT_EQ(statement.exec(), 2);

    auto lines = openLines(Dataset::UpdateMode::Immediate);
    ASSERT_TRUE(lines->locate(QStringLiteral("XH"), {3}));
    database().exec(QStringLiteral("delete from MX where XH=1"));
    // The dataset stood on the third of three rows. With XH=1 deleted there are only two, and the
    // current row still has to be XH=3, now showing the BZ written above.
    lines->requery();
    EXPECT_EQ(lines->recordCount(), 2);
    EXPECT_EQ(lines->field("XH").asInt(), 3);
    EXPECT_EQ(lines->field("BZ").asString(), QStringLiteral("多"));
}

// Computed columns (a sum, a subquery, a case) sort by their values, also when the first row
// holds null and the driver gave the column no type.
TEST_P(DatasetDatabaseTest, SortingAComputedColumnComparesItsValues)
{
    insertRow("D2", 1, "水浒传", 3, 9, {}, "F", {});
    insertRow("D2", 2, "三国演义", 10, 9, {}, "F", {});
    const struct {
        const char* column;
        const char* sort;
        QStringList expected;
    } cases[] = {
        {"(select sum(SL) from MX B where B.SPMC=A.SPMC and B.ID='D2')", "T",
         {"红楼梦", "Water Margin", "西游记", "水浒传", "三国演义"}},
        {"(select sum(SL) from MX B where B.SPMC=A.SPMC and B.ID='D2')", "T desc",
         {"三国演义", "水浒传", "红楼梦", "Water Margin", "西游记"}},
        {"case when ID='D1' then null else SL end", "T desc",
         {"三国演义", "水浒传", "红楼梦", "Water Margin", "西游记"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sort);
        Dataset rows(database());
        rows.setSql(QStringLiteral("select SPMC, %1 as T from MX A order by ID, XH")
                        .arg(QString::fromLatin1(c.column)));
        rows.setSort(QString::fromLatin1(c.sort));
        rows.open();
        QStringList names;
        for (rows.first(); !rows.eof(); rows.next())
            names << rows.field("SPMC").asString();
        EXPECT_EQ(names, c.expected);
        // The kind of T has to be numeric although the first rows gave nothing but null to judge
        // by.
        EXPECT_TRUE(rows.field("T").isNumeric());
    }
}

// A conflict depends on the columns this dataset changed: if the stored value of one of them is no
// longer the one read, saving is refused. A change by someone else in an untouched column goes
// through, as the second case shows.
TEST_P(DatasetDatabaseTest, RowsAnotherUserChangedOrDeletedAreConflictsAndStayPending)
{
    const struct {
        const char* name;
        const char* other;  // what another terminal did after this dataset read the rows
        int line;           // the line this dataset then changes
        std::function<void(Dataset&)> mine;
        bool conflict;
    } cases[] = {
        {"same column changed", "update MX set SL=9 where XH=1", 1,
         [](Dataset& d) { d.field("SL").setValue(5); }, true},
        {"another column changed", "update MX set BZ='另一台' where XH=1", 1,
         [](Dataset& d) { d.field("SL").setValue(5); }, false},
        {"a value set where this one read null", "update MX set BZ='另一台' where XH=3", 3,
         [](Dataset& d) { d.field("BZ").setValue("改"); }, true},
        {"a value cleared", "update MX set SPMC=null where XH=1", 1,
         [](Dataset& d) { d.field("SPMC").setValue("石头记"); }, true},
        {"a date changed", "update MX set RQ='2026-03-15 09:30:00' where XH=1", 1,
         [](Dataset& d) {
             d.field("RQ").setAsDateTime({QDate(2026, 4, 1), QTime(8, 0)});
         },
         true},
        {"the row deleted", "delete from MX where XH=1", 1,
         [](Dataset& d) { d.field("SPMC").setValue("石头记"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same two lines, because the one before has altered or deleted
        // them and may have saved its own change as well.
        database().exec(QStringLiteral("delete from MX"));
        insertRow("D1", 1, "红楼梦", 1, 20.5, "2026-03-14 09:30:00", "F", "甲");
        insertRow("D1", 3, "西游记", 1.5, 12.25, {}, "F", {});
        auto lines = openLines(Dataset::UpdateMode::Batch);
        ASSERT_TRUE(lines->locate(QStringLiteral("XH"), {c.line}));
        // Taken before the change, so the handler can check that conflictBookmark points to the
        // very row that was refused.
        const Dataset::Bookmark mine = lines->bookmark();
        auto other = scratch->connectAgain(testsupport::nextConnectionName("other"));
        other->exec(QString::fromUtf8(c.other));
        // Read after the other terminal's statement, so it is the state that a refused save has to
        // leave as it is.
        const QStringList theirs = stored();
        lines->edit();
        c.mine(*lines);
        lines->post();
        // On a conflict the transaction is left by the exception and ends without a commit before
        // the handler looks at the table. The expectation inside the block is reached only if the
        // save succeeded.
        try {
            Transaction t(database());
            lines->applyUpdates();
            t.commit();
            lines->commitUpdates();
            EXPECT_FALSE(c.conflict) << "saved over the other terminal's change";
        } catch (const data::RowConflict& e) {
            EXPECT_TRUE(c.conflict) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QStringLiteral("已被其他用户修改或删除")));
            EXPECT_EQ(lines->pendingCount(), 1);
            EXPECT_EQ(lines->conflictBookmark(), mine);
            EXPECT_EQ(stored(), theirs);
        }
    }
}

TEST_P(DatasetDatabaseTest, DeletingARowAnotherUserChangedIsAConflict)
{
    auto lines = openLines(Dataset::UpdateMode::Batch);
    ASSERT_TRUE(lines->locate(QStringLiteral("XH"), {2}));
    lines->remove();
    auto other = scratch->connectAgain(QStringLiteral("other"));
    // DJ is not a key and the delete didn't touch it, yet the delete is refused. Removing a row
    // takes all its data along, so a change in another column than the key matters here, unlike
    // for an edit.
    other->exec(QStringLiteral("update MX set DJ=16 where XH=2"));
    {
        Transaction t(database());
        EXPECT_THROW(lines->applyUpdates(), data::RowConflict);
    }
    EXPECT_EQ(lines->pendingCount(), 1);
    EXPECT_EQ(stored().size(), 3);

    // cancelUpdates gives up the pending delete, and requery then fetches the new DJ of 16. With
    // the 15 read at first the row would still not match, and the second delete would meet the
    // same conflict.
    lines->cancelUpdates();
    lines->requery();
    ASSERT_TRUE(lines->locate(QStringLiteral("XH"), {2}));
    lines->remove();
    Transaction t(database());
    EXPECT_NO_THROW(lines->applyUpdates());
    t.commit();
    lines->commitUpdates();
    EXPECT_EQ(stored().size(), 2);
}

TEST_P(DatasetDatabaseTest, RowsSavedOnceAreFoundAgainByTheirValues)
{
    // The engine rounds 12.34567 to the column's four decimals; the dataset keeps what was typed.
    auto lines = openLines(Dataset::UpdateMode::Immediate);
    ASSERT_TRUE(lines->locate(QStringLiteral("XH"), {3}));
    // Each pass has to find the row by what the pass before left in the dataset. After the first
    // that is 12.34567, whereas four decimals make it 12.3457, so an exact comparison would report
    // a conflict nobody caused. 1e-5 is the extreme case, as nothing of it survives four decimals.
    for (const double price : {12.34567, 0.1, 1e-5, 99999.99995, 7.0}) {
        SCOPED_TRACE(price);
        lines->edit();
        lines->field("DJ").setValue(price);
        lines->field("RQ").setAsDateTime(QDateTime(QDate(2026, 3, 14), QTime(9, 30, 1)));
        // The price is part of the text, so BZ differs on each pass as well, and its old value is
        // compared together with DJ and RQ.
        lines->field("BZ").setValue(QStringLiteral("改%1").arg(price));
        EXPECT_NO_THROW(lines->post());
    }
    EXPECT_DOUBLE_EQ(database().scalar(QStringLiteral("select DJ from MX where XH=3")).toDouble(),
                     7.0);
    // A date stored in another text form (SQLite keeps what it is given) is still the same date.
    database().exec(QStringLiteral("update MX set RQ='2026-03-14 09:30:01.000' where XH=3"));
    lines->requery();
    lines->edit();
    // RQ has to be changed for its old value to be compared at all. That value was read from the
    // text with .000 at the end.
    lines->field("RQ").setAsDateTime(QDateTime(QDate(2026, 3, 15), QTime(8, 0)));
    EXPECT_NO_THROW(lines->post());
}

// Each thread stands for a terminal with a connection of its own, opened inside the thread, since
// Qt allows a connection to be used only by the thread that created it. Both change DJ of the same
// line from the same starting value.
TEST_P(DatasetDatabaseTest, TwoTerminalsSavingOneRowGiveOneSuccessAndOneConflict)
{
    const db::ConnectionSettings settings = scratch->settings();
    // Neither thread goes on until both have read the line. Without it one terminal could save
    // before the other reads, and both saves would rightly succeed.
    std::latch bothRead(2);
    // Each thread writes only the element of its own index, and the main thread reads the arrays
    // after the joins, so no lock is needed.
    QString outcome[2];
    int pending[2] = {-1, -1};
    std::vector<std::thread> terminals;
    for (int t = 0; t < 2; ++t) {
        terminals.emplace_back([&, t] {
            db::Database connection(testsupport::nextConnectionName("terminal"));
            connection.open(settings);
            auto line = openFirstLine(connection);
            bothRead.arrive_and_wait();
            line->edit();
            // The two values differ, 30 and 31, so the price found in the table at the end tells
            // whose save went through.
            line->field("DJ").setValue(30 + t);
            line->post();
            try {
                save(*line);
                outcome[t] = QStringLiteral("保存成功！");
            } catch (const db::Error& e) {
                outcome[t] = e.text();
            }
            pending[t] = line->pendingCount();
        });
    }
    for (auto& terminal : terminals)
        terminal.join();

    // Either thread may win. If neither or both had succeeded, one of the two outcome checks that
    // follow would fail.
    const int winner = outcome[0] == QStringLiteral("保存成功！") ? 0 : 1;
    const int loser = 1 - winner;
    EXPECT_EQ(outcome[winner], QStringLiteral("保存成功！"));
    EXPECT_EQ(outcome[loser],
              QStringLiteral("记录[D1,1]已被其他用户修改或删除，请重新读取后再修改！"));
    EXPECT_EQ(pending[winner], 0);
    EXPECT_EQ(pending[loser], 1);
    EXPECT_DOUBLE_EQ(database().scalar(QStringLiteral("select DJ from MX where XH=1")).toDouble(),
                     30 + winner);
}

// Each program reads, adds one and writes, and relies on the conflict check instead of a lock. If
// both read 1 and one saves 2, the other's 2 is refused; it reads again, finds 2 and saves 3.
TEST_P(DatasetDatabaseTest, TwoProgramsAddingToOneFieldLoseNoUpdate)
{
    constexpr int additions = 300;
    const db::ConnectionSettings settings = scratch->settings();
    QStringList failures[2];
    std::vector<std::thread> programs;
    for (int p = 0; p < 2; ++p) {
        programs.emplace_back([&, p] {
            try {
                db::Database connection(testsupport::nextConnectionName("program"));
                connection.open(settings);
                auto line = openFirstLine(connection);
                // The counter moves on only after a successful save, so a refused addition is
                // repeated and each program ends with exactly 300.
                for (int done = 0; done < additions;) {
                    line->edit();
                    line->field("SL").setValue(line->field("SL").asDouble() + 1);
                    line->post();
                    try {
                        save(*line);
                        ++done;
                    } catch (const data::RowConflict&) {
                        line->requery();  // read again and add once more
                    }
                }
            } catch (const db::Error& e) {
                failures[p] << e.text();
            }
        });
    }
    for (auto& program : programs)
        program.join();
    // Checked before the sum, because a program that stopped early makes the total short for a
    // reason that has nothing to do with lost updates.
    ASSERT_TRUE(failures[0].isEmpty() && failures[1].isEmpty())
        << (failures[0] + failures[1]).join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(database().scalar(QStringLiteral("select SL from MX where XH=1")).toDouble(),
                     1 + 2 * additions);
}

// The limits are tested twice: in the dataset, which refuses at post with a message for the user,
// and in the table, whose own checks meet statements that don't pass through a dataset.
TEST_P(DatasetDatabaseTest, TextLongerThanItsColumnOrHoldingNulIsRefusedAtPost)
{
    const db::Dialect& d = database().dialect();
    database().exec(QStringLiteral("create table SP(BM %1 %2 not null, MC %3 %4, BZ %5,"
                                   " primary key(BM))")
                        .arg(d.textType(6), d.textWidthCheck("BM", 6), d.textType(4),
                             d.textWidthCheck("MC", 4), d.longTextType()));
    database().exec(QStringLiteral("insert into SP(BM,MC) values('01','书')"));
    Dataset goods(database());
    goods.setSql(QStringLiteral("select * from SP order by BM"));
    goods.setUpdateTable(QStringLiteral("SP"), {QStringLiteral("BM")});
    // No update mode has been set, and post writes to the table at once, which is why the values
    // can be read back right after it.
    goods.open();
    goods.field("MC").setDisplayLabel(QStringLiteral("商品名称"));
    // The entry boxes take their limits from the fields.
    EXPECT_EQ(goods.field("BM").width(), 6);
    EXPECT_EQ(goods.field("MC").width(), 4);

    // Three characters, fewer than the four MC allows, so the refusal can only be due to the NUL
    // and not to the length.
    const QString nul = QStringLiteral("红") + QChar(u'\0') + QStringLiteral("楼");
    const struct {
        const char* field;
        QString value;
        const char* refusal;  // nullptr: saved
    } cases[] = {
        {"MC", QStringLiteral("红楼梦传"), nullptr},
        {"MC", QStringLiteral("𠀀𠀁𠀂𠀃"), nullptr},  // four characters outside the basic plane
        {"MC", QStringLiteral("红楼梦传奇"), "[商品名称]不能超过4个字符！"},
        {"MC", QString(10000, u'书'), "[商品名称]不能超过4个字符！"},
        {"MC", nul, "[商品名称]中含有空字符(NUL)，不能保存！"},
        {"BZ", QString(10000, u'书'), nullptr},
        {"BZ", nul, "[BZ]中含有空字符(NUL)，不能保存！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.left(8).toStdString());
        goods.edit();
        goods.field(c.field).setValue(c.value);
        if (!c.refusal) {
            EXPECT_NO_THROW(goods.post());
            EXPECT_EQ(database()
                          .scalar(QStringLiteral("select %1 from SP where BM='01'").arg(c.field))
                          .toString(),
                      c.value);
            continue;
        }
        try {
            goods.post();
            ADD_FAILURE() << "posted";
        } catch (const db::Refusal& e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.refusal));
        }
        EXPECT_EQ(goods.state(), Dataset::State::Edit);
        // A refused post leaves the row in edit state with the bad value in it. Cancelling puts
        // the old value back, so the next case starts clean.
        goods.cancel();
    }
    // A new row is checked the same way.
    goods.append();
    // Seven characters for a column of six, this time in the key of a row that isn't in the table
    // yet.
    goods.field("BM").setValue("0000001");
    EXPECT_THROW(goods.post(), db::Refusal);
    goods.cancel();

    // Another client meets the column's own limit.
    EXPECT_THROW(database().exec(QStringLiteral("insert into SP(BM,MC) values('02','红楼梦传奇')")),
                 db::Error);
    EXPECT_NO_THROW(
        database().exec(QStringLiteral("insert into SP(BM,MC) values('03','𠀀𠀁𠀂𠀃')")));
}

// A column added on one connection, committed or taken back by a rollback, as every connection
// of the program reads and writes the table afterwards: one that knew the table before must not
// keep its old columns, nor the changing one keep a column its rollback took away.
TEST_P(DatasetDatabaseTest, ColumnsAddedOnAnyConnectionAreSeenByEveryConnection)
{
    auto other = scratch->connectAgain(testsupport::nextConnectionName("other"));
    db::Database* connections[] = {&database(), other.get()};
    const db::Dialect& d = database().dialect();
    // Builds a new dataset on each call, so the fields it shows come from what the connection
    // knows of the table at that moment.
    const auto firstLine = [](db::Database& connection) {
        auto line = std::make_unique<Dataset>(connection);
        line->setSql(QStringLiteral("select * from MX where ID='D1' and XH=1"));
        line->setUpdateTable(QStringLiteral("MX"), {QStringLiteral("ID"), QStringLiteral("XH")});
        line->open();
        return line;
    };
    const struct {
        int changer;
        bool committed;
        const char* column;
        QString type;
        FieldKind kind;
    } cases[] = {
        {0, true, "JHRQ", d.dateTimeType(), FieldKind::DateTime},
        {1, true, "GG", d.textType(4) + QLatin1Char(' ') + d.textWidthCheck("GG", 4),
         FieldKind::Text},
        {0, false, "TM", d.dateTimeType(), FieldKind::DateTime},
        {1, false, "CD", d.textType(4), FieldKind::Text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        // More than a precondition: opening the table here makes both connections learn its
        // columns before the change, so an outdated list would show up afterwards.
        for (db::Database* connection : connections)
            ASSERT_FALSE(firstLine(*connection)->findField(QLatin1String(c.column)));
        db::Database& changer = *connections[c.changer];
        {
            Transaction transaction(changer);
            ASSERT_TRUE(changer.tryExec(
                QStringLiteral("alter table MX add %1 %2 null").arg(QLatin1String(c.column), c.type)));
            EXPECT_TRUE(firstLine(changer)->findField(QLatin1String(c.column)));
            if (c.committed)
                transaction.commit();
        }
        for (int n = 0; n < 2; ++n) {
            SCOPED_TRACE(n);
            db::Database& connection = *connections[n];
            auto line = firstLine(connection);
            data::Field* added = line->findField(QLatin1String(c.column));
            if (!c.committed) {
                EXPECT_FALSE(added);
                // Asks the connection's own column list as well, since a field missing from the
                // dataset doesn't prove that the list has been brought up to date.
                EXPECT_FALSE(connection.columns(QStringLiteral("MX"))
                                 .contains(QLatin1String(c.column), Qt::CaseInsensitive));
                continue;
            }
            ASSERT_TRUE(added);
            EXPECT_EQ(added->kind(), c.kind);
            // The value depends on n, giving 1 May and 2 May or 规格0 and 规格1, so the second pass
            // can't succeed by finding what the first one wrote.
            const QVariant value = c.kind == FieldKind::DateTime
                                       ? QVariant(QDateTime(QDate(2026, 5, n + 1), QTime(8, 30)))
                                       : QVariant(QStringLiteral("规格%1").arg(n));
            line->edit();
            added->setValue(value);
            line->post();
            // Read back on the other connection.
            const QVariant stored = connections[1 - n]->scalar(
                QStringLiteral("select %1 from MX where ID='D1' and XH=1").arg(QLatin1String(c.column)));
            if (c.kind == FieldKind::DateTime)
                EXPECT_EQ(db::toDateTime(stored), value.toDateTime());
            else
                EXPECT_EQ(stored.toString(), value.toString());
            if (c.kind == FieldKind::Text) {
                line->edit();
                // Five characters against a width of 4: each connection has to know the new
                // column's limit too, not just its name and kind.
                added->setValue(QStringLiteral("五个字符啊"));
                EXPECT_THROW(line->post(), db::Refusal);
                line->cancel();
            }
        }
    }
}

// One row taken again as stored gets exactly what a re-read gives it, and no edit event runs.
TEST_P(DatasetDatabaseTest, ARefreshedRowHoldsWhatARereadWouldRead)
{
    const QString sql = QStringLiteral("select * from MX where ID='D1' order by XH");
    Dataset lines(database());
    lines.setSql(sql);
    lines.setUpdateTable(QStringLiteral("MX"), {QStringLiteral("ID"), QStringLiteral("XH")});
    lines.setUpdateMode(Dataset::UpdateMode::Batch);
    data::Field& total = lines.addField(QStringLiteral("TOTAL"), FieldKind::Float, 0, 2);
    lines.setOnCalcFields([&total](Dataset& d) {
        total.setValue(d.field("SL").asDouble() * d.field("DJ").asDouble());
    });
    // Counts the calls of all four edit hooks together. It has to stay at zero while rows are
    // refreshed, since a refresh is no edit by the user.
    int events = 0;
    const auto count = [&events](Dataset&) { ++events; };
    lines.setBeforeEdit(count);
    lines.setBeforePost(count);
    lines.setAfterPost(count);
    lines.setOnNewRecord(count);
    lines.open();
    lines.moveTo(1);
    database().exec(QStringLiteral("update MX set SPMC=?,SL=?,RQ=?,BZ=null where XH in (1,2)"),
                    {"水浒传", 3, "2026-04-01 08:00:00"});

    // Reads one line directly from the table as a plain QSqlRecord, with the columns and their
    // order chosen by the caller.
    const auto rowOf = [this](const QString& columns, int xh) {
        QSqlQuery row = database().exec(
            QStringLiteral("select %1 from MX where ID='D1' and XH=?").arg(columns), {xh});
        EXPECT_TRUE(row.next());
        return row.record();
    };
    // All nine columns of MX in another order than the table's, so values assigned by position
    // would end up in the wrong fields.
    const QString every = QStringLiteral("BZ,ID,XH,SPMC,SL,DJ,HJ,RQ,ZP");
    ASSERT_TRUE(lines.refreshCurrentRow(rowOf(every, 2)));
    EXPECT_EQ(events, 0);
    EXPECT_EQ(lines.currentRow(), 1);
    EXPECT_EQ(lines.pendingCount(), 0);
    // The stored SL of 3 times DJ 15: the calculation ran again although no edit event did.
    EXPECT_DOUBLE_EQ(total.asDouble(), 45.0);
    Dataset reread(database());
    reread.setSql(sql);
    reread.open();
    reread.moveTo(1);
    // Walks the fields of the fresh dataset and looks them up by name, because the refreshed one
    // also has TOTAL. The value types are compared as well, as a raw driver value could be equal
    // and still have another type.
    for (int i = 0; i < reread.fieldCount(); ++i) {
        const QVariant expected = reread.fieldAt(i).value();
        const QVariant refreshed = lines.field(reread.fieldAt(i).name()).value();
        EXPECT_EQ(refreshed, expected) << reread.fieldAt(i).name().toStdString();
        EXPECT_EQ(refreshed.typeId(), expected.typeId()) << reread.fieldAt(i).name().toStdString();
    }
    lines.moveTo(0);
    EXPECT_EQ(lines.field("SPMC").asString(), QStringLiteral("红楼梦")) << "other rows stay as read";

    // Some fields only, in another order than the dataset's: those take the stored values, the
    // others keep theirs (RQ changed in the table too).
    lines.moveTo(1);
    database().exec(QStringLiteral("update MX set SPMC=?,SL=?,RQ=? where XH=2"),
                    {"西游记", 4, "2026-05-01 09:00:00"});
    ASSERT_TRUE(lines.refreshCurrentFields(rowOf(QStringLiteral("SL,SPMC"), 2)));
    EXPECT_EQ(events, 0);
    EXPECT_EQ(lines.pendingCount(), 0);
    EXPECT_FALSE(lines.hasChanges());
    EXPECT_DOUBLE_EQ(total.asDouble(), 60.0) << "calculated again";
    reread.requery();
    reread.moveTo(1);
    for (const char* name : {"SPMC", "SL"}) {
        EXPECT_EQ(lines.field(name).value(), reread.field(name).value()) << name;
        EXPECT_EQ(lines.field(name).value().typeId(), reread.field(name).value().typeId()) << name;
    }
    // The table already holds 1 May. SL and SPMC alone were passed in, so RQ keeps the date from
    // the earlier refresh.
    EXPECT_EQ(lines.field("RQ").asDateTime(), QDateTime(QDate(2026, 4, 1), QTime(8, 0)));

    // Refused, changing nothing: a row that lacks a column or has one more, fields that are
    // no data fields or one named twice, pending changes.
    EXPECT_FALSE(lines.refreshCurrentRow(rowOf(QStringLiteral("ID,XH,SPMC,SL,DJ,HJ,RQ,ZP"), 1)));
    EXPECT_FALSE(lines.refreshCurrentRow(rowOf(every + QStringLiteral(",SL as SL2"), 1)));
    // In turn: SL2 is no field of the dataset, TOTAL is an added field and not read from the
    // table, and SL is named twice. One bad column refuses the whole call, including the valid SL
    // beside it.
    for (const char* columns : {"SL,SL as SL2", "SL,1 as TOTAL", "SL,SL"})
        EXPECT_FALSE(lines.refreshCurrentFields(rowOf(QLatin1String(columns), 1))) << columns;
    EXPECT_EQ(lines.field("SPMC").asString(), QStringLiteral("西游记"));
    // A batch post leaves DJ pending. From here both refreshes have to be refused, or stored
    // values would overwrite what the user hasn't saved yet.
    lines.edit();
    lines.field("DJ").setValue(9);
    lines.post();
    EXPECT_FALSE(lines.refreshCurrentRow(rowOf(every, 1)));
    EXPECT_FALSE(lines.refreshCurrentFields(rowOf(QStringLiteral("SPMC"), 1)));
    EXPECT_EQ(lines.field("SPMC").asString(), QStringLiteral("西游记"));
    EXPECT_DOUBLE_EQ(lines.field("DJ").asDouble(), 9.0);
}

// Repeats the whole suite for each kind that availableKinds returns, with the kind's name as the
// suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Engines, DatasetDatabaseTest,
                         ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

}  // namespace

// Another program altering the file: its schema version tells this one to read the table again.
TEST(SQLiteDataset, AColumnAddedByAnotherProgramIsSeen)
{
    testsupport::ScratchDatabase scratch(DatabaseKind::SQLite);
    db::Database& database = scratch.database();
    database.exec(QStringLiteral("create table GOODS(BM varchar(6) not null primary key)"));
    database.exec(QStringLiteral("insert into GOODS(BM) values('01')"));
    Dataset before(database);
    before.setSql(QStringLiteral("select * from GOODS"));
    before.setUpdateTable(QStringLiteral("GOODS"), {QStringLiteral("BM")});
    // Opening the table now lets this connection learn that BM is its only column, which is the
    // knowledge that has to be replaced later on.
    before.open();
    {
        // A bare connection of its own, beside this program's connections.
        const QString name = testsupport::nextConnectionName("program");
        {
            QSqlDatabase program = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            program.setDatabaseName(scratch.settings().file);
            ASSERT_TRUE(program.open());
            QSqlQuery alter(program);
            ASSERT_TRUE(alter.exec(QStringLiteral("alter table GOODS add RKRQ datetime null")));
            program.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    // The driver cannot take a statement whose columns change between its preparation and its
    // first step: one whose columns stay lets the connection learn the new schema first.
    EXPECT_EQ(database.scalar(QStringLiteral("select count(*) from GOODS")).toInt(), 1);
    Dataset after(database);
    after.setSql(QStringLiteral("select * from GOODS"));
    after.setUpdateTable(QStringLiteral("GOODS"), {QStringLiteral("BM")});
    after.open();
    ASSERT_TRUE(after.findField(QStringLiteral("RKRQ")));
    // The kind has to follow from the declared type of the column, since the only row holds null
    // in it.
    EXPECT_EQ(after.field(QStringLiteral("RKRQ")).kind(), FieldKind::DateTime);
    after.edit();
    after.field(QStringLiteral("RKRQ")).setValue(QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
    after.post();
    // Reads the value back from the table after an ordinary post, so the new column is shown to be
    // writable and not merely visible.
    EXPECT_EQ(db::toDateTime(database.scalar(QStringLiteral("select RKRQ from GOODS"))),
              QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
}
