/*
 * Tests the clearing of an account set: which tables are offered, what is asked or refused before
 * data go, and that a failure leaves the tables as they were. A parameterised test runs once for
 * each database kind that availableKinds() reports. It typically loads a DataClearing, ticks rows
 * in its tables(), queues the messages it expects on a prompter and then calls clear(), so the
 * queue has to be filled before the call. Results are judged by the return value and by rows
 * counted in the database itself. The last test drives the window without the shared fixture.
 */
#include "accountsets/AccountSetCreation.h"
#include "accountsets/BackupRules.h"
#include "accountsets/CatalogFixture.h"
#include "accountsets/DataClearing.h"
#include "accountsets/SeedList.h"
#include "accountsets/TFormZT_Clear.h"
#include "datamodule/TFormDM.h"
#include "support/AccountSetFixture.h"
#include "support/ActingPrompter.h"
#include "support/ScriptedUi.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

using accountsets::DataClearing;

namespace {

// Title expected on the activation refusal and on the success messages; the other expectations
// leave the title out.
const QString caption = QStringLiteral("提示：");


// The real catalog, a right for the clearing and a few rows of base data.
class ClearingTest : public catalogtest::CatalogAccountSet {
protected:
    // Seeding in the constructor puts the rows in place before a test body builds its
    // DataClearing.
    ClearingTest()
    {
        // The name 数据清理 is the one the rights test finds in brackets in its refusal message.
        exec("insert into GG_QX(BM,MC,ZJF) values('99','数据清理','SJQL')");
        // One row per table keeps the later counts plain: 1 means untouched, 0 means cleared.
        exec("insert into BM_JSFS(BM,MC) values('01','现金')");
        exec("insert into BM_CK(BM,MC) values('01','门市')");
        exec("insert into BM_WLDW(BM,MC) values('001','新华书店')");
    }

    // The table name is pasted into the statement because a name cannot be a bound parameter;
    // callers pass literals only.
    int count(const char* table)
    {
        return module->MainConnection
            .scalar(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table)))
            .toInt();
    }
    // Changes the rows in place, so it is called after load(). A name that is not in the list
    // ticks nothing and reports nothing.
    void tick(DataClearing& clearing, const QString& table)
    {
        for (auto& row : clearing.tables())
            if (row.tableName == table)
                row.ticked = true;
    }

    // A bare QObject is enough for the window argument of clear() and deleteUnusedGoods(), as the
    // messages go to the prompter.
    QObject window;
};

// Activation is known from two places, the session and QYBJ in GG_XTBL, and either alone must be
// enough to refuse.
TEST_P(ClearingTest, AnActivatedAccountSetIsRefusedBeforeAnythingElse)
{
    // An operator without the right: the activation refusal must come first, alone.
    module->session().OperatorLoginName = QStringLiteral("liming");
    // The first case has the session active while the table says F, the second the reverse, so a
    // check that reads only one source fails one of them.
    const struct {
        bool session;
        const char* stored;
    } cases[] = {{true, "F"}, {false, "T"}};
    for (const auto& row : cases) {
        module->session().AccountingPeriod.activated = row.session;
        exec("update GG_XTBL set QYBJ=?", {QString::fromLatin1(row.stored)});
        test::ScriptedUi ui;
        ui.prompter().expectMessage(QStringLiteral("该帐套已启用，不能再执行数据清理操作！"),
                                    ui::Ok, caption);
        DataClearing clearing(*module);
        clearing.load();
        // Group 1 is ticked so that the refusal cannot come from an empty selection.
        clearing.setGroupTicked("1", true);
        EXPECT_FALSE(clearing.clear(&window));
        EXPECT_EQ(count("BM_JSFS"), 1);
    }
}

TEST_P(ClearingTest, ListsNoSystemTablesAndTicksByGroup)
{
    DataClearing clearing(*module);
    clearing.load();
    ASSERT_FALSE(clearing.tables().empty());
    QStringList names;
    for (const auto& row : clearing.tables()) {
        EXPECT_NE(row.type, "5") << row.tableName.toStdString();
        EXPECT_FALSE(row.ticked);
        names << row.tableName;
    }
    // Checked by name as well as by type, so a wrong type in the catalog would still be noticed
    // here.
    EXPECT_FALSE(names.contains("GG_XTBL"));
    EXPECT_FALSE(names.contains("GG_TB_ZB"));
    EXPECT_TRUE(names.contains("BM_SP"));

    // XSD_MX is ticked singly to show that a group touches only its own type. The tick survives
    // ticking group 1 and goes when group 2 is unticked, which leaves type 1 alone.
    tick(clearing, "XSD_MX");
    clearing.setGroupTicked("1", true);
    for (const auto& row : clearing.tables())
        EXPECT_EQ(row.ticked, row.type == "1" || row.tableName == "XSD_MX");
    clearing.setGroupTicked("2", false);
    for (const auto& row : clearing.tables())
        EXPECT_EQ(row.ticked, row.type == "1");
}

// Three calls on one DataClearing: refused for the missing right, declined at the question, then
// carried out. The ticks must outlast the first two calls, since nothing is ticked again before
// the third.
TEST_P(ClearingTest, ClearsTheTickedTablesAfterTheRightAndTheQuestion)
{
    DataClearing clearing(*module);
    clearing.load();
    tick(clearing, "BM_JSFS");
    tick(clearing, "BM_CK");
    {
        // No question is queued here, so asking before the right is checked would meet an
        // unexpected message.
        module->session().OperatorLoginName = QStringLiteral("liming");
        test::ScriptedUi ui;
        ui.prompter().expectMessage(
            QStringLiteral("对不起，您没有[数据清理]！\r\r请在[系统维护->权限设置->其它]中设置！"));
        EXPECT_FALSE(clearing.clear(&window));
    }
    module->session().OperatorLoginName = QStringLiteral("admin");
    {
        // The inner scopes end one ScriptedUi before the next is created, so the steps share no
        // queued messages.
        test::ScriptedUi ui;
        ui.prompter().expectMessage(QStringLiteral("您确信要清理吗?"), ui::No);
        EXPECT_FALSE(clearing.clear(&window));
        EXPECT_EQ(count("BM_JSFS"), 1);
    }
    test::ScriptedUi ui;
    ui.prompter().expectMessage(QStringLiteral("您确信要清理吗?"), ui::Yes);
    ui.prompter().expectMessage(QStringLiteral("帐套数据清理成功！"), ui::Ok, caption);
    QList<int> progress;
    // Progress is reported for each listed table, not just for the ticked ones: two are ticked,
    // yet the callback fires tables().size() times, starting at 1.
    EXPECT_TRUE(clearing.clear(&window, [&](int row) { progress << row; }));
    EXPECT_EQ(progress.size(), static_cast<qsizetype>(clearing.tables().size()));
    EXPECT_EQ(progress.first(), 1);
    EXPECT_EQ(count("BM_JSFS"), 0);
    EXPECT_EQ(count("BM_CK"), 0);
    // BM_WLDW was not ticked and keeps its row.
    EXPECT_EQ(count("BM_WLDW"), 1);
    // The data as they were are kept in an automatic backup taken first.
    const QDir backups(accountsets::BackupRules(*module).defaultFolder());
    // The wildcard covers the part of the name that varies. Exactly one match also shows that the
    // refused and the declined call made no backup.
    const QStringList kept = backups.entryList({QStringLiteral("测试帐套(清理前*).bak")});
    ASSERT_EQ(kept.size(), 1);
    // Finding a file is not enough; it must also pass the check for the engine under test.
    EXPECT_NO_THROW(accountsets::checkBackupFile(GetParam(), backups.filePath(kept.first())));
}

// The activation state has to be read again after the answer: it allowed the clearing when clear()
// began and forbids it once Yes comes back.
TEST_P(ClearingTest, AnActivationByAnotherProgramDuringTheQuestionStopsTheClearing)
{
    DataClearing clearing(*module);
    clearing.load();
    tick(clearing, "BM_JSFS");
    const QString question = QStringLiteral("您确信要清理吗?");
    // The lambda acts while the question is shown, so the update falls between the first check and
    // the deletion.
    test::ActingPrompter prompter(question, [&] {
        fixture.accountSet().exec(QStringLiteral("update GG_XTBL set QYBJ='T'"));
    });
    prompter.expectMessage(question, ui::Yes);
    prompter.expectMessage(QStringLiteral("该帐套已启用，不能再执行数据清理操作！"), ui::Ok,
                           caption);
    EXPECT_FALSE(clearing.clear(&window));
    // An empty queue proves that the question was really asked before the refusal came.
    EXPECT_TRUE(prompter.remaining().isEmpty());
    EXPECT_EQ(count("BM_JSFS"), 1);
}

TEST_P(ClearingTest, AFailingTableLeavesEveryTableAsItWas)
{
    // BM_JSFS comes after BM_CK in the list; its deletion fails.
    if (GetParam() == db::DatabaseKind::SQLite) {
        // The two dialects need different set-ups: SQLite raises inside the trigger, the other
        // branch through a plpgsql function.
        exec(
            "create trigger NO_DELETE before delete on BM_JSFS begin "
            "select raise(abort,'locked'); end");
    } else {
        exec(
            "create function no_delete() returns trigger language plpgsql as "
            "$$ begin raise exception 'locked'; end $$");
        exec(
            "create trigger no_delete before delete on BM_JSFS for each row "
            "execute function no_delete()");
    }
    DataClearing clearing(*module);
    clearing.load();
    tick(clearing, "BM_CK");
    tick(clearing, "BM_JSFS");
    test::ScriptedUi ui;
    ui.prompter().expectMessage(QStringLiteral("您确信要清理吗?"), ui::Yes);
    // Only the fixed start is matched, since the reason after it comes from the engine.
    ui.prompter().expectMessageContaining(QStringLiteral("帐套数据清理失败！原因："));
    EXPECT_FALSE(clearing.clear(&window));
    // This count is the telling one: 1 means the deletion of BM_CK was undone, while BM_JSFS would
    // keep its row in any case.
    EXPECT_EQ(count("BM_CK"), 1);
    EXPECT_EQ(count("BM_JSFS"), 1);
}

TEST_P(ClearingTest, ACatalogNameThatIsNoTableNameIsRefused)
{
    // The bad name is bound as a value, so it is stored whole, semicolon included. IsType 1 puts
    // it into the group ticked below.
    exec("insert into GG_TB_ZB(ID,TableName,IsType,DisplayName) values('9999',?,'1','坏表')",
         {QStringLiteral("BM_CK;delete from BM_WLDW")});
    DataClearing clearing(*module);
    clearing.load();
    clearing.setGroupTicked("1", true);
    test::ScriptedUi ui;
    ui.prompter().expectMessage(QStringLiteral("您确信要清理吗?"), ui::Yes);
    ui.prompter().expectMessage(
        QStringLiteral("帐套数据清理失败！原因：表名[BM_CK;delete from BM_WLDW]无效"));
    EXPECT_FALSE(clearing.clear(&window));
    // BM_CK is checked because the bad name begins with it, BM_WLDW because the rest of the name
    // would empty it.
    EXPECT_EQ(count("BM_CK"), 1);
    EXPECT_EQ(count("BM_WLDW"), 1);
}

// Goods go only when QY_FLAG is F and nothing that counts as use refers to them. Of the seven
// items 0001 and 0004 qualify, hence the expected 2.
TEST_P(ClearingTest, DeletesOnlyGoodsSwitchedOffAndNeverUsed)
{
    const struct {
        const char* code;
        const char* inUse;
        const char* usedIn;  // a table holding a row of the goods, or empty
        bool deleted;
    } goods[] = {
        {"0001", "F", "", true},          {"0002", "F", "XSD_MX", false},
        {"0003", "F", "KC_KCDTB", false}, {"0004", "F", "CLD_ZB", true},  // a head table is no use
        {"0005", "T", "", false},
        // A component of a bundle or a split is in use, whatever the documents say.
        {"0006", "F", "SP_KB", false},    {"0007", "F", "SP_SPLIT", false},
    };
    // Each item gets its own SP_PRICE and SP_TMDY rows, so the check below can tell whether they
    // go or stay together with the BM_SP row.
    for (const auto& row : goods) {
        const QString code = QString::fromLatin1(row.code);
        exec("insert into BM_SP(BM,MC,QY_FLAG) values(?,'书',?)",
             {code, QString::fromLatin1(row.inUse)});
        exec("insert into SP_PRICE(SPBM) values(?)", {code});
        // XH is the code as a number, 0003 giving 3, which keeps the rows under the shared ID
        // apart.
        exec("insert into SP_TMDY(ID,XH,SPBM) values('01',?,?)", {code.toInt(), code});
        const QString table = QString::fromLatin1(row.usedIn);
        // An empty name matches no branch, so 0001 and 0005 get no further row here.
        if (table == "XSD_MX")
            exec("insert into XSD_MX(ID,XH,SPBM) values('XS001',1,?)", {code});
        else if (table == "KC_KCDTB")
            exec("insert into KC_KCDTB(CKBM,SPBM) values('01',?)", {code});
        else if (table == "CLD_ZB")
            exec("insert into CLD_ZB(ID,SPBM) values('CL001',?)", {code});
        else if (table == "SP_KB")
            exec("insert into SP_KB(SPBM,XH,KBBM) values('0005',1,?)", {code});
        else if (table == "SP_SPLIT")
            exec("insert into SP_SPLIT(SPBM,SPLIT_SPBM) values('0005',?)", {code});
    }
    // The rows of a goods item deleted go with it, its own bundle and split among them.
    exec("insert into SP_YPDM(SPTM,SPBM) values('6900000000001','0001')");
    // Here 0001 is the owner and 0005 the component, the reverse of 0006 and 0007 above. Owning a
    // bundle or split does not stop a deletion; being part of one does.
    exec("insert into SP_KB(SPBM,XH,KBBM) values('0001',1,'0005')");
    exec("insert into SP_SPLIT(SPBM,SPLIT_SPBM) values('0001','0005')");
    // load() is not called: deleting goods works without the table list.
    DataClearing clearing(*module);
    test::ScriptedUi ui;
    ui.prompter().expectMessage(QStringLiteral("您确信要删除吗?"), ui::Yes);
    ui.prompter().expectMessage(QStringLiteral("删除成功！"), ui::Ok, caption);
    int deleted = 0;
    EXPECT_TRUE(clearing.deleteUnusedGoods(&window, &deleted));
    EXPECT_EQ(deleted, 2);
    for (const auto& row : goods) {
        const QString code = QString::fromLatin1(row.code);
        for (const char* table : {"BM_SP", "SP_PRICE", "SP_TMDY"}) {
            const QString column = QString::fromLatin1(table) == "BM_SP" ? "BM" : "SPBM";
            const int rows = module->MainConnection
                                 .scalar(QStringLiteral("select count(*) from %1 where %2=?")
                                             .arg(QString::fromLatin1(table), column),
                                         {code})
                                 .toInt();
            EXPECT_EQ(rows, row.deleted ? 0 : 1) << row.code << " " << table;
        }
    }
    for (const char* table : {"SP_YPDM", "SP_KB", "SP_SPLIT"})
        EXPECT_EQ(module->MainConnection
                      .scalar(QStringLiteral("select count(*) from %1 where SPBM='0001'")
                                  .arg(QString::fromLatin1(table)))
                      .toInt(),
                  0)
            << table;
    // Two rows were in each table. The one left belongs to 0005, so only the rows owned by 0001
    // went.
    EXPECT_EQ(count("SP_KB"), 1);
    EXPECT_EQ(count("SP_SPLIT"), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ClearingTest, ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

TEST(ClearingWindow, GroupBoxesTickTheirRowsAndWarnAboutBaseData)
{
    testsupport::AccountSetFixture fixture;
    const auto catalog =
        accountsets::TableCatalog::loadFolder(QStringLiteral(STOREKEEP_SOURCE_DIR "/data/catalog"));
    QTemporaryDir noSeeds;
    accountsets::writeSeedList(noSeeds.path(), {});
    // The account set is filled before the module opens it and the window is built, because the
    // grid is expected to have rows straight after construction.
    accountsets::InputData(fixture.accountSet(), catalog, noSeeds.path(), false);
    dm::TFormDM module(fixture.home());
    module.MainConnection.open(fixture.accountSet().settings());
    test::ScriptedUi ui;
    accountsets::TFormZT_Clear window(module, nullptr);
    ASSERT_GT(window.grid()->rowCount(), 0);
    // Column 0 holds the table name, column 2 the check state. A table that is not listed adds a
    // failure, so its false cannot pass for an unticked row.
    const auto ticked = [&](const QString& table) {
        for (int row = 0; row < window.grid()->rowCount(); ++row)
            if (window.grid()->item(row, 0)->text() == table)
                return window.grid()->item(row, 2)->checkState() == Qt::Checked;
        ADD_FAILURE() << table.toStdString();
        return false;
    };
    // Queued once although the box is clicked twice: the warning belongs to ticking, not to
    // unticking.
    ui.prompter().expectMessage(
        QStringLiteral("建议非特殊情况不要选择[基础数据]项,否则会大大增加您建帐的工作量！"));
    window.groupBox("1")->click();
    EXPECT_TRUE(ticked("BM_SP"));
    EXPECT_FALSE(ticked("XSD_MX"));
    window.groupBox("1")->click();
    EXPECT_FALSE(ticked("BM_SP"));
}

}  // namespace
