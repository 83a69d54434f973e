/*
 * Checks what the registers do when another writer touches their tables between a proposal and its
 * save, or when the saving process dies. The parameterised tests play the other program either
 * with plain SQL or with child processes. A child is this same executable, started with a filter
 * on one of the two plain tests, which read their home folder and connection settings from an
 * environment variable and are skipped without it. Children report through standard output, and
 * the parent then counts rows in the database.
 */
#include "masterdata/EmployeeRegister.h"
#include "masterdata/GoodsRegister.h"
#include "masterdata/TreeRegister.h"

#include "RegisterFixture.h"
#include "support/ActingPrompter.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <optional>

namespace {

using masterdata::GoodsRegister;

// A program on the account set: its own data module and connection (one per process).
class Program {
public:
    // No login runs here, so the operator and the work date are filled in by hand once the
    // connection is open.
    Program(const QString& home, const db::ConnectionSettings& settings) : module(home)
    {
        module.MainConnection.open(settings);
        auto& s = module.session();
        s.OperatorLoginName = QStringLiteral("admin");
        s.OperatorCode = QStringLiteral("000");
        s.WorkDate = QDate(2026, 3, 15);
    }
    dm::TFormDM module;
};

class GeneratedCodes : public mdtest::RegisterTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the insert needs its account set. The category code
        // also begins the proposed goods codes: "02" gives 020001.
        RegisterTest::SetUp();
        exec("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('02','文具','*',0,'T')");
    }
};

TEST_P(GeneratedCodes, AProposedCodeSavedElsewhereFirstGivesWayToTheNextFreeOne)
{
    GoodsRegister here(*module);
    ASSERT_TRUE(here.selectCategory("02", "02.文具"));
    ASSERT_TRUE(here.addRow());
    here.goods().field("MC").setText("铅笔");
    // The first row is not saved yet, but the second proposal already counts it and becomes
    // 020002.
    ASSERT_TRUE(here.addRow());
    here.goods().field("MC").setText("钢笔");
    EXPECT_EQ(here.goods().field("BM").asString(), "020002");
    // Another program saves the same two codes first, on its own connection.
    exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values('020001','橡皮','02','T')");
    exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values('020002','尺子','02','T')");

    // Both proposals are taken by now, so they move past 020002 in row order: 020001 becomes
    // 020003 and 020002 becomes 020004. One box lists both changes.
    prompter()
        .expectMessage("编码已被其他用户使用，新编码：[020001]改为[020003]，[020002]改为[020004]")
        .expectMessage("保存成功！");
    ASSERT_TRUE(here.save());
    EXPECT_EQ(here.goods().field("BM").asString(), "020004");
    EXPECT_EQ(text("select MC from BM_SP where BM='020001'"), "橡皮");
    EXPECT_EQ(text("select MC from BM_SP where BM='020003'"), "铅笔");
    EXPECT_EQ(text("select MC from BM_SP where BM='020004'"), "钢笔");
}

TEST_P(GeneratedCodes, ATypedCodeSavedElsewhereFirstIsRefused)
{
    GoodsRegister here(*module);
    ASSERT_TRUE(here.selectCategory("02", "02.文具"));
    ASSERT_TRUE(here.addRow());
    here.goods().field("BM").setText("020500");
    here.goods().field("MC").setText("铅笔");
    exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values('020500','橡皮','02','T')");

    // Told after the rollback: other writers of the goods need not wait for the box.
    bool heldAtTheBox = true;
    // The flag starts as true, so the test also fails if the box never comes up and the lambda
    // never runs.
    test::ActingPrompter prompter(QStringLiteral("该编码已存在!"), [&] {
        heldAtTheBox = module->MainConnection.inTransaction();
    });
    prompter.expectMessage(QStringLiteral("该编码已存在!"), ui::Ok, QStringLiteral("提示："));
    EXPECT_FALSE(here.save());
    EXPECT_TRUE(prompter.remaining().isEmpty());
    EXPECT_FALSE(heldAtTheBox);
    // A refused save keeps the row pending with the typed code, where it can still be corrected.
    // The one row in the table is the other program's.
    EXPECT_TRUE(here.goods().hasChanges());
    EXPECT_EQ(here.goods().field("BM").asString(), "020500");
    EXPECT_EQ(count("select count(*) from BM_SP"), 1);
}

TEST_P(GeneratedCodes, TreeRegistersGiveTheirProposedCodesAgainToo)
{
    masterdata::TreeRegister here(module->MainConnection,
                                  masterdata::TreeRegister::Kind::Warehouses);
    here.open();  // gives the empty table its "01"
    ASSERT_TRUE(here.addRow());
    EXPECT_EQ(here.rows().field("BM").asString(), "02");
    exec("insert into BM_CK(BM,MC,FL,CC,QY_FLAG) values('02','分店','*',0,'T')");
    prompter()
        .expectMessage("编码已被其他用户使用，新编码：[02]改为[03]")
        .expectMessage("保存成功！");
    ASSERT_TRUE(here.save());
    // The three rows are "01" from open(), the other writer's "02" and the renewed "03".
    EXPECT_EQ(count("select count(*) from BM_CK"), 3);
}

// The settings of a connection as one text for a child process, and back.
QString settingsText(const db::ConnectionSettings& s)
{
    // Fields are told apart by position alone, so their order must match settingsFrom(). U+001F
    // separates them because the callers join this whole text to other parts with U+001E.
    return QStringList{QString::number(int(s.kind)),
                       s.file,
                       s.host,
                       QString::number(s.port),
                       s.database,
                       s.user,
                       s.password}
        .join(u'\x1f');
}

db::ConnectionSettings settingsFrom(const QString& text)
{
    // QStringList::value() gives an empty string for a part that is not there, so a short text
    // leaves empty fields and zeros instead of failing.
    const QStringList parts = text.split(u'\x1f');
    db::ConnectionSettings s;
    s.kind = db::DatabaseKind(parts.value(0).toInt());
    s.file = parts.value(1);
    s.host = parts.value(2);
    s.port = parts.value(3).toInt();
    s.database = parts.value(4);
    s.user = parts.value(5);
    s.password = parts.value(6);
    return s;
}

constexpr const char* writerVariable = "STOREKEEP_TEST_GOODS_WRITER";
constexpr int goodsPerProgram = 100;
const QString renewalMessage = QStringLiteral("编码已被其他用户使用，新编码：");

// Run as a child process by TwoProgramsAddingGoodsSaveEveryItem: adds goods to category "02"
// one by one, saving each, and prints how many were saved and every other box it was shown.
TEST(GoodsWriterProgram, AddsAndSavesGoodsOneByOne)
{
    const QString request = qEnvironmentVariable(writerVariable);
    if (request.isEmpty())
        GTEST_SKIP() << "only run as a child of TwoProgramsAddingGoodsSaveEveryItem";
    // Part 0 is the home folder, part 1 the settings, part 2 the prefix of the goods names. The
    // U+001F inside the settings survives this split.
    const QStringList parts = request.split(u'\x1e');
    Program program(parts.value(0), settingsFrom(parts.value(1)));
    ui::ScriptedPrompter boxes;
    boxes.setThrowing(false);  // every box is answered with its default and listed below
    ui::Prompter* previous = ui::Prompter::install(&boxes);
    int saved = 0;
    {
        GoodsRegister goods(program.module);
        goods.selectCategory(QStringLiteral("02"), QStringLiteral("02.文具"));
        for (int i = 0; i < goodsPerProgram; ++i) {
            goods.addRow();
            goods.goods().field("MC").setText(parts.value(2) + QString::number(i));
            // A refused save is only left uncounted here. The parent ignores the exit code and
            // looks for exactly "saved=100", so one refusal fails the test there.
            if (goods.save())
                ++saved;
        }
    }
    // Must come before boxes goes out of scope, or the installed pointer would dangle.
    ui::Prompter::install(previous);
    std::printf("saved=%d\n", saved);
    for (const QString& text : boxes.shownTexts())
        if (text != u"保存成功！" && !text.startsWith(renewalMessage))
            std::printf("box=%s\n", qPrintable(text));
    std::fflush(stdout);
}

TEST_P(GeneratedCodes, TwoProgramsAddingGoodsSaveEveryItem)
{
    // Both processes are started before either is waited for, so that their saves can overlap.
    // They sit behind unique_ptr because a QProcess can be neither copied nor moved.
    std::vector<std::unique_ptr<QProcess>> programs;
    for (const char* name : {"甲", "乙"}) {
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(writerVariable,
                           QStringList{fixture->home(), settingsText(accountSet().settings()),
                                       QString::fromUtf8(name)}
                               .join(u'\x1e'));
        program->setProcessEnvironment(environment);
        program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Without the filter the child would run the whole suite, this test included, and start
        // children of its own.
        program->start(QCoreApplication::applicationFilePath(),
                       {"--gtest_filter=GoodsWriterProgram.AddsAndSavesGoodsOneByOne"});
        ASSERT_TRUE(program->waitForStarted());
        programs.push_back(std::move(program));
    }
    for (auto& program : programs) {
        ASSERT_TRUE(program->waitForFinished(180000));
        const QString output = QString::fromUtf8(program->readAllStandardOutput());
        EXPECT_TRUE(output.contains(QStringLiteral("saved=%1\n").arg(goodsPerProgram)))
            << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("box="))) << output.toStdString();
    }
    // 200 rows show that no item was lost, and 200 distinct codes that none was given twice.
    EXPECT_EQ(count("select count(*) from BM_SP where LB='02'"), 2 * goodsPerProgram);
    EXPECT_EQ(count("select count(distinct BM) from BM_SP"), 2 * goodsPerProgram);
}

constexpr const char* editorVariable = "STOREKEEP_TEST_EMPLOYEE_EDITOR";
constexpr int employeeCount = 200;

// Run as a child process by AProgramKilledWhileSavingLeavesTheRegisterAsItWas: gives every
// employee a new phone number, says "saving" and saves them all in one batch.
TEST(EmployeeEditorProgram, EditsEveryEmployeeAndSaves)
{
    const QString request = qEnvironmentVariable(editorVariable);
    if (request.isEmpty())
        GTEST_SKIP() << "only run as a child of AProgramKilledWhileSavingLeavesTheRegisterAsItWas";
    const QStringList parts = request.split(u'\x1e');
    Program program(parts.value(0), settingsFrom(parts.value(1)));
    ui::ScriptedPrompter boxes;
    boxes.setThrowing(false);
    ui::Prompter* previous = ui::Prompter::install(&boxes);
    {
        masterdata::EmployeeRegister employees(program.module);
        employees.open();
        data::Dataset& rows = employees.employees();
        for (int row = 0; row < rows.recordCount(); ++row) {
            rows.moveTo(row);
            rows.edit();
            rows.field("DH").setAsString(QStringLiteral("88886666"));
            rows.post();
        }
        // The parent waits for this word. Output to a pipe is buffered, so without the flush it
        // could stay unseen until the save is over.
        std::printf("saving\n");
        std::fflush(stdout);
        employees.save();
    }
    ui::Prompter::install(previous);
}

TEST_P(GeneratedCodes, AProgramKilledWhileSavingLeavesTheRegisterAsItWas)
{
    {
        // Committed before the child starts, since its own connection could not see the rows
        // otherwise. For i = 7 the row is "007", "员工7", "yg7".
        db::Transaction transaction(accountSet());
        for (int i = 1; i <= employeeCount; ++i)
            exec("insert into BM_YG(BM,MC,DLMC,DH,QY_FLAG) values(?,?,?,'1234','T')",
                 {QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')),
                  QStringLiteral("员工%1").arg(i), QStringLiteral("yg%1").arg(i)});
        transaction.commit();
    }
    // PostgreSQL: the last employee is held by another program, so the save waits there with
    // every other row written in its transaction when it is killed. SQLite holds no single row:
    // the program is killed wherever its save has come to.
    db::Database holder(testsupport::nextConnectionName("holder"));
    holder.open(accountSet().settings());
    std::optional<db::Transaction> holding;
    if (GetParam() == db::DatabaseKind::PostgreSQL) {
        // The row lock lasts as long as this transaction. Employee 200 has the last code, and the
        // child's update of it has to wait.
        holding.emplace(holder);
        holder.exec(QStringLiteral("select 1 from BM_YG where BM=? for update"),
                    {QStringLiteral("%1").arg(employeeCount)});
    }
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(editorVariable,
                       QStringList{fixture->home(), settingsText(accountSet().settings())}.join(
                           u'\x1e'));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(),
                  {"--gtest_filter=EmployeeEditorProgram.EditsEveryEmployeeAndSaves"});
    ASSERT_TRUE(program.waitForStarted());
    // The test framework prints lines of its own to the same stream, so reading goes on until the
    // word appears.
    while (!program.readAllStandardOutput().contains("saving"))
        ASSERT_TRUE(program.waitForReadyRead(60000));
    if (holding) {
        const QString waiting = QStringLiteral(
            "select count(*) from pg_stat_activity where wait_event_type='Lock' and "
            "datname=current_database()");
        for (int i = 0; i < 600 && holder.scalar(waiting).toInt() == 0; ++i)
            QThread::msleep(50);
        ASSERT_EQ(holder.scalar(waiting).toInt(), 1);
    }
    // A kill gives the child no chance to roll back, so undoing its work is left to the database.
    // The lock is released only after the child has ended; released earlier, the waiting save
    // could go on and commit.
    program.kill();
    ASSERT_TRUE(program.waitForFinished(60000));
    holding.reset();

    // On PostgreSQL the save was still waiting, so no row may have changed. On SQLite it may have
    // finished or not: 0 or 200 are both right, 57 would be half a batch.
    const int edited = count("select count(*) from BM_YG where DH='88886666'");
    if (GetParam() == db::DatabaseKind::PostgreSQL)
        EXPECT_EQ(edited, 0);
    else
        EXPECT_TRUE(edited == 0 || edited == employeeCount) << edited;
    EXPECT_EQ(count("select count(*) from BM_YG"), employeeCount);
    // The register opens whole and saves again.
    masterdata::EmployeeRegister employees(*module);
    employees.open();
    EXPECT_EQ(employees.employees().recordCount(), employeeCount);
    ASSERT_TRUE(employees.employees().locate("BM", {QStringLiteral("007")}));
    employees.employees().edit();
    employees.employees().field("DH").setAsString(QStringLiteral("5555"));
    prompter().expectMessage("保存成功！");
    EXPECT_TRUE(employees.save());
    EXPECT_EQ(text("select DH from BM_YG where BM='007'"), "5555");
}

// Covers the TEST_P cases, which read their engine from GetParam(). The two child programs are
// plain tests and take theirs from the settings passed to them.
MASTERDATA_ON_BOTH_ENGINES(GeneratedCodes);

}  // namespace
