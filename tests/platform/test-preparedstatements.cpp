// The prepared statements a connection keeps between uses of the same text.

#include "platform/db/Database.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

using db::Database;
using db::DatabaseKind;
using db::Transaction;

namespace {

const QString updateName = QStringLiteral("update T set MC=? where ID=?");
const QString readName = QStringLiteral("select MC from T where ID=?");
const QString insertRow = QStringLiteral("insert into T(ID,MC) values(?,?)");

class PreparedStatementTest : public ::testing::TestWithParam<DatabaseKind> {
protected:
    void SetUp() override
    {
        scratch = std::make_unique<testsupport::ScratchDatabase>(GetParam());
        const db::Dialect& d = database().dialect();
        database().exec(QStringLiteral("create table T(ID %1 not null, MC %2, primary key(ID))")
                            .arg(d.textType(20), d.textType(50)));
        database().exec(QStringLiteral("insert into T(ID,MC) values('1','甲'),('2','乙')"));
    }
    Database& database() { return scratch->database(); }
    QString name(const QString& id)
    {
        return database().scalar(readName, {id}).toString();
    }
    // The statements the server holds prepared for this connection (-1 on SQLite, which
    // holds none of its own).
    int serverPrepared(Database& connection)
    {
        if (connection.kind() != DatabaseKind::PostgreSQL)
            return -1;
        return connection.scalar(QStringLiteral("select count(*) from pg_prepared_statements"))
            .toInt();
    }

    std::unique_ptr<testsupport::ScratchDatabase> scratch;
};

TEST_P(PreparedStatementTest, OneTextIsPreparedOnceAndTheKeptNumberIsBounded)
{
    for (int i = 0; i < 20; ++i) {
        database().execute(updateName, {QStringLiteral("名%1").arg(i), "1"});
        EXPECT_EQ(name("1"), QStringLiteral("名%1").arg(i));
    }
    EXPECT_EQ(database().keptStatementCount(), 2);
    if (GetParam() == DatabaseKind::PostgreSQL) {
        EXPECT_EQ(serverPrepared(database()), 2);
    }

    // Many texts: the oldest give way, and what the server holds goes with them.
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(database().scalar(QStringLiteral("select count(*) from T where ID<>?"),
                                    {QString::number(i)})
                      .toInt() +
                      database().scalar(QStringLiteral("select %1 from T where ID=?").arg(i),
                                        {"1"})
                          .toInt(),
                  i + 2 - (i == 1 || i == 2 ? 1 : 0));
    EXPECT_LE(database().keptStatementCount(), 64);
    if (GetParam() == DatabaseKind::PostgreSQL) {
        EXPECT_EQ(serverPrepared(database()), database().keptStatementCount());
    }
}

// A statement is handed to one holder at a time: a second use of the same text while a
// Statement of it is held runs on its own and both give their own results.
TEST_P(PreparedStatementTest, TwoHoldersOfOneTextAtOnceEachRunTheirOwn)
{
    db::Statement held = database().statement(updateName, QStringLiteral("保存"));
    EXPECT_EQ(held.execute({"甲1", "1"}), 1);
    EXPECT_EQ(database().execute(updateName, {"乙1", "2"}), 1);
    {
        db::Statement second = database().statement(updateName, QStringLiteral("保存"));
        EXPECT_EQ(second.execute({"乙2", "2"}), 1);
        EXPECT_EQ(held.execute({"甲2", "1"}), 1);
    }
    EXPECT_EQ(held.execute({"甲3", "1"}), 1);
    EXPECT_EQ(name("1"), QStringLiteral("甲3"));
    EXPECT_EQ(name("2"), QStringLiteral("乙2"));

    // A read held open while the same text is read again.
    db::Statement reading = database().statement(readName, QStringLiteral("读取"));
    QSqlQuery& first = reading.read({"1"});
    ASSERT_TRUE(first.next());
    EXPECT_EQ(first.value(0).toString(), QStringLiteral("甲3"));
    EXPECT_EQ(name("2"), QStringLiteral("乙2"));
    EXPECT_EQ(reading.read({"2"}).next(), true);
    if (GetParam() == DatabaseKind::SQLite) {
        // Rows of one text read inside the reading of another (PostgreSQL's driver drops the
        // rows not read yet at the next statement, kept or not).
        QSqlQuery outer = database().exec(QStringLiteral("select ID from T order by ID"));
        QStringList seen;
        while (outer.next())
            seen << outer.value(0).toString() + name(outer.value(0).toString());
        EXPECT_EQ(seen, (QStringList{"1甲3", "2乙2"}));
    }
    // A scalar of several rows leaves nothing behind for the next statement.
    EXPECT_EQ(database().scalar(QStringLiteral("select ID from T where ID>? order by ID"), {"0"})
                  .toString(),
              QStringLiteral("1"));
    EXPECT_EQ(name("2"), QStringLiteral("乙2"));
}

// A failed execution leaves the kept statement usable, in and outside a transaction, and a
// rolled-back transaction neither loses nor leaks the statements it prepared.
TEST_P(PreparedStatementTest, FailuresAndRollbacksLeaveTheStatementsUsable)
{
    const struct {
        const char* name;
        bool inTransaction;
        bool commit;
    } cases[] = {
        {"alone", false, false},
        {"in a committed transaction", true, true},
        {"in a rolled-back transaction", true, false},
    };
    int next = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QString::number(++next);
        {
            std::optional<Transaction> transaction;
            if (c.inTransaction)
                transaction.emplace(database());
            database().execute(insertRow, {id, "丙"});
            EXPECT_THROW(database().execute(insertRow, {id, "重复"}), db::Error);
            if (transaction) {
                // PostgreSQL refuses every further statement of the failed transaction.
                if (c.commit && GetParam() == DatabaseKind::SQLite)
                    transaction->commit();
                else
                    transaction->rollback();
            }
        }
        const bool kept = !c.inTransaction || (c.commit && GetParam() == DatabaseKind::SQLite);
        EXPECT_EQ(name(id), kept ? QStringLiteral("丙") : QString());
        database().execute(insertRow, {id + "b", "丁"});
        EXPECT_EQ(name(id + "b"), QStringLiteral("丁"));
    }
    {
        Transaction transaction(database());
        database().execute(QStringLiteral("update T set MC=? where ID>=?"), {"戊", "1"});
        EXPECT_EQ(name("1"), QStringLiteral("戊"));
    }
    EXPECT_EQ(name("1"), QStringLiteral("甲"));
    database().execute(QStringLiteral("update T set MC=? where ID>=?"), {"己", "2"});
    EXPECT_EQ(name("2"), QStringLiteral("己"));
    if (GetParam() == DatabaseKind::PostgreSQL) {
        EXPECT_EQ(serverPrepared(database()), database().keptStatementCount());
    }
}

// A kept statement never answers from a table that is no longer there: a table made again with
// other columns, by this connection, another one, or inside a transaction rolled back.
TEST_P(PreparedStatementTest, AChangedTableIsReadAsItIsNow)
{
    auto other = scratch->connectAgain(testsupport::nextConnectionName("other"));
    const db::Dialect& d = database().dialect();
    const QString remade = QStringLiteral("create table T(ID %1 not null, MC %2, primary key(ID))")
                               .arg(d.textType(20), d.numericType(18, 2));
    const struct {
        const char* name;
        Database* changer;
        bool rolledBack;
    } cases[] = {
        {"this connection", &database(), false},
        {"another connection", other.get(), false},
        {"a rolled-back change", other.get(), true},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        EXPECT_EQ(database().execute(updateName, {QString::number(round), "1"}), 1);
        EXPECT_EQ(name("1"), QString::number(round));
        {
            Transaction change(*c.changer);
            c.changer->exec(QStringLiteral("drop table T"));
            c.changer->exec(remade);
            c.changer->execute(insertRow, {"1", 100 + round});
            if (!c.rolledBack)
                change.commit();
        }
        if (c.rolledBack) {
            // The table of the round before stays, numbers in its name column.
            EXPECT_EQ(name("1").toDouble(), double(round));
            EXPECT_EQ(database().execute(updateName, {7.5, "1"}), 1);
            EXPECT_DOUBLE_EQ(database().scalar(readName, {"1"}).toDouble(), 7.5);
            continue;
        }
        EXPECT_DOUBLE_EQ(database().scalar(readName, {"1"}).toDouble(), 100.0 + round);
        EXPECT_EQ(database().execute(updateName, {200 + round, "1"}), 1);
        EXPECT_DOUBLE_EQ(database().scalar(readName, {"1"}).toDouble(), 200.0 + round);
        EXPECT_EQ(database().exec(QStringLiteral("select * from T")).record().count(), 2);
    }
}

// A table another program changes: the kept statements still run, and a statement reading
// every column sees the new one.
TEST_P(PreparedStatementTest, ATableChangedByAnotherProgramIsReadAsItIsNow)
{
    EXPECT_EQ(database().execute(updateName, {"甲", "1"}), 1);
    EXPECT_EQ(name("1"), QStringLiteral("甲"));
    EXPECT_EQ(database().scalar(QStringLiteral("select * from T where ID=?"), {"1"}).toString(),
              QStringLiteral("1"));
    ASSERT_TRUE(testsupport::runAsAnotherProgram(
        scratch->settings(), {QStringLiteral("alter table T add BZ varchar(20) null"),
                              QStringLiteral("update T set BZ='备注'")}));
    EXPECT_EQ(database().scalar(QStringLiteral("select count(*) from T where ID>=?"), {"1"}).toInt(),
              2);
    EXPECT_EQ(database().execute(updateName, {"庚", "1"}), 1);
    EXPECT_EQ(name("1"), QStringLiteral("庚"));
    QSqlQuery all = database().exec(QStringLiteral("select * from T where ID=?"), {"1"});
    ASSERT_TRUE(all.next());
    EXPECT_EQ(all.record().count(), 3);
    EXPECT_EQ(all.value(2).toString(), QStringLiteral("备注"));
}

// Closing or reopening the connection drops what it kept; the statements run again after.
TEST_P(PreparedStatementTest, AReopenedConnectionPreparesAgain)
{
    EXPECT_EQ(name("1"), QStringLiteral("甲"));
    const db::ConnectionSettings settings = database().settings();
    database().close();
    EXPECT_EQ(database().keptStatementCount(), 0);
    EXPECT_THROW(database().scalar(readName, {"1"}), db::Error);
    database().open(settings);
    EXPECT_EQ(name("2"), QStringLiteral("乙"));
    EXPECT_EQ(database().execute(updateName, {"辛", "2"}), 1);
    EXPECT_EQ(name("2"), QStringLiteral("辛"));
    EXPECT_EQ(database().keptStatementCount(), 2);
    if (GetParam() == DatabaseKind::PostgreSQL) {
        EXPECT_EQ(serverPrepared(database()), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, PreparedStatementTest,
                         ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

}  // namespace
