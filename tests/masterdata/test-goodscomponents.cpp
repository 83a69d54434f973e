/*
 * Checks the two component lists a goods item can have, the bundle rows in SP_KB and the split
 * rows in SP_SPLIT, first as definitions and then through their windows. The database tests share
 * a fixture that fills BM_SP; they edit rows in memory, call save and read the tables back with
 * SQL. Answers to messages and dialogs are queued beforehand, so an expectation has to stand ahead
 * of the action that raises it. The share arithmetic is tested apart, on plain lists without a
 * database.
 */
#include "masterdata/MasterDataWindows.h"
#include "masterdata/TFormSPSplit.h"
#include "masterdata/TFormZL_SP.h"
#include "masterdata/TFormZL_InputKbxs.h"

#include "RegisterFixture.h"
#include "platform/ui/QtDialogRunner.h"
#include "platform/ui/grid/DataGrid.h"

#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using masterdata::BundleDefinition;
using masterdata::SplitDefinition;

namespace {

// Shares are whole hundredths of a percent, so 10000 is the full 100 and a CBBL of 33.33 is 3333.
// Whole numbers let the sum be compared exactly.
struct ShareCase {
    const char* name;
    QList<qint64> given;
    QList<qint64> completed;
    qint64 total;
};

class SplitShares : public ::testing::TestWithParam<ShareCase> {};

TEST_P(SplitShares, EmptySharesTakeTheAverageAndTheLastOneTheRest)
{
    // A copy, because completeSplitShares fills the list in place; its return value is the total
    // after filling.
    QList<qint64> shares = GetParam().given;
    EXPECT_EQ(masterdata::completeSplitShares(shares), GetParam().total);
    EXPECT_EQ(shares, GetParam().completed);
}

// The average is 10000 divided by the count of all rows, filled or not, and rounded.
// HalfThenEmpty: 10000/3 gives 3333 to the first empty row, and the last one gets 10000-5000-3333
// = 1667. SixEmpty rounds 1666.67 up to 1667; five of them make 8335, which leaves 1665.
// FullThenEmpty has nothing left to hand out, so its zero stays, and TooMuch is reported as 12000
// without being cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitShares,
    ::testing::Values(ShareCase{"ThreeEmpty", {0, 0, 0}, {3333, 3333, 3334}, 10000},
                      ShareCase{"HalfThenEmpty", {5000, 0, 0}, {5000, 3333, 1667}, 10000},
                      ShareCase{"TooMuch", {6000, 6000}, {6000, 6000}, 12000},
                      ShareCase{"FullThenEmpty", {10000, 0}, {10000, 0}, 10000},
                      ShareCase{"CentsAddUp", {3168, 4617, 1858, 357}, {3168, 4617, 1858, 357},
                                10000},
                      ShareCase{"SixEmpty", {0, 0, 0, 0, 0, 0},
                                {1667, 1667, 1667, 1667, 1667, 1665}, 10000},
                      ShareCase{"None", {}, {}, 0}),
    [](const ::testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

// Works on P1 as the goods being defined, with A1, B1 and C1 as usable components and D1 as the
// one whose QY_FLAG is F. The helpers return table contents as short strings, so one comparison
// covers row count, order and values.
class GoodsComponents : public mdtest::RegisterTest {
protected:
    void SetUp() override
    {
        RegisterTest::SetUp();
        addGoods("P1", "礼盒", "套", "T");
        addGoods("A1", "钢笔", "支", "T");
        addGoods("B1", "墨水", "瓶", "T");
        addGoods("C1", "笔记本", "本", "T");
        addGoods("D1", "旧台历", "本", "F");
    }
    void addGoods(const QString& code, const QString& name, const QString& unit,
                  const QString& inUse)
    {
        // The short spelling JP is the first letter of the code in lower case plus x: P1 gets px,
        // A1 gets ax. Thus "px" finds P1 alone, while "x" matches all five goods. KB_FLAG starts
        // as F.
        exec("insert into BM_SP(BM,MC,JLDW,LB,JP,QY_FLAG,KB_FLAG) values(?,?,?,'01',?,?,'F')",
             {code, name, unit, code.left(1).toLower() + QStringLiteral("x"), inUse});
    }
    // Three results matter: F while no bundle was ever saved, T after saving one with rows, and an
    // empty text after saving an emptied one.
    QString kbFlag() { return text("select KB_FLAG from BM_SP where BM='P1'"); }
    // The rows of a query as "a:b:c", numbers without trailing zeros.
    QStringList rowsOf(const QString& sql)
    {
        QStringList rows;
        QSqlQuery query = accountSet().exec(sql);
        while (query.next()) {
            QStringList cells;
            for (int i = 0; i < query.record().count(); ++i) {
                bool number = false;
                // Text that reads as a number is reformatted too, so a code such as 01 would come
                // back as 1; the codes used here start with a letter and stay as they are.
                // QString::number keeps six significant digits, enough for 33.34 or 100.
                const double value = query.value(i).toDouble(&number);
                cells << (number ? QString::number(value) : query.value(i).toString());
            }
            rows << cells.join(u':');
        }
        return rows;
    }
    QStringList bundleRows()
    {
        return rowsOf("select XH,KBBM,KBSL from SP_KB where SPBM='P1' order by XH");
    }
    QStringList splitRows()
    {
        // Sorted by component code, so the expected lists do not depend on the order in which the
        // rows were typed.
        return rowsOf("select SPLIT_SPBM,SPLIT_NUM,CBBL from SP_SPLIT where SPBM='P1' "
                      "order by SPLIT_SPBM");
    }
    // A new row with a typed component code.
    template <class Definition>
    void typeRow(Definition& definition, const char* codeField, const QString& code)
    {
        // The new row is left in editing, not posted. Tests that care about this state post or
        // cancel it themselves; the others leave it to the next append or to save.
        definition.rows().append();
        definition.rows().field(codeField).setText(code);
    }
};

TEST_P(GoodsComponents, BundleSaveDropsEmptyRowsRenumbersAndFlagsTheGoods)
{
    exec("insert into SP_KB(SPBM,XH,KBBM,KBMC,KBSL) values('P1',1,'A1','钢笔',1)");
    exec("insert into SP_KB(SPBM,XH,KBBM,KBMC,KBSL) values('P1',2,'B1','墨水',2)");
    BundleDefinition bundle(*module, "P1", "礼盒", "套");
    EXPECT_EQ(bundle.captionSuffix(), " - 品名：礼盒");
    EXPECT_EQ(bundle.notice(), " 提示：捆绑销售是指每销售[1]套[礼盒]的同时附带销售上表所列商品。");
    ASSERT_EQ(bundle.rows().recordCount(), 2);

    // A row put between the two saved ones and an empty row at the end.
    bundle.rows().first();
    // The new row goes in front of the current one, here the first, so C1 ends up ahead of A1.
    bundle.rows().insert();
    // A provisional number, one past the two loaded rows. The numbers now run 3, 1, 2 in row
    // order, and save turns them into 1, 2, 3.
    EXPECT_EQ(bundle.rows().field("XH").asInt(), 3);
    bundle.rows().field("KBBM").setText("C1");
    EXPECT_EQ(bundle.rows().field("KBMC").asString(), "笔记本");
    EXPECT_EQ(bundle.rows().field("JLDW").asString(), "本");
    bundle.rows().post();
    // This row has no component code, which is what makes save drop it instead of refusing the
    // list.
    bundle.rows().append();
    bundle.rows().post();

    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(bundle.save());
    // The quantity 1 of C1 was never typed; it came with the new row, while B1 keeps its saved 2.
    EXPECT_EQ(bundleRows(), (QStringList{"1:C1:1", "2:A1:1", "3:B1:2"}));
    EXPECT_EQ(kbFlag(), "T");
    EXPECT_FALSE(bundle.rows().hasChanges());
    EXPECT_TRUE(bundle.mayClose());  // nothing asked

    prompter().expectMessage("您确信要删除捆绑销售设置吗?", ui::Yes, "提示");
    // Only the rows in memory are emptied here. That is why mayClose asks next, and why the table
    // and the flag change only with the second save.
    ASSERT_TRUE(bundle.removeAll());
    prompter().expectMessage("数据没有保存，您确信要退出吗", ui::No, "提示");
    EXPECT_FALSE(bundle.mayClose());
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(bundle.save());
    EXPECT_TRUE(bundleRows().isEmpty());
    EXPECT_EQ(kbFlag(), "");
}

TEST_P(GoodsComponents, DeletingTheBundleAsksAndKeepsTheRowsOnNo)
{
    exec("insert into SP_KB(SPBM,XH,KBBM,KBMC,KBSL) values('P1',1,'A1','钢笔',1)");
    BundleDefinition bundle(*module, "P1", "礼盒", "套");
    prompter().expectMessage("您确信要删除捆绑销售设置吗?", ui::No, "提示");
    EXPECT_FALSE(bundle.removeAll());
    EXPECT_EQ(bundle.rows().recordCount(), 1);
}

TEST_P(GoodsComponents, ComponentsComeFromThePickerAndTheMatchList)
{
    BundleDefinition bundle(*module, "P1", "礼盒", "套");
    bundle.rows().append();
    ui->dialogs().expect("TFormChoiceSP", ui::Accepted, {{"codes", QStringList{"D1"}}});
    // The picker hands back a list of codes under "codes"; the chosen goods land in the row
    // appended above, with quantity 1.
    ASSERT_TRUE(bundle.chooseComponent());  // goods not in use may be bundled
    EXPECT_EQ(bundle.rows().field("KBBM").asString(), "D1");
    EXPECT_EQ(bundle.rows().field("KBSL").asDouble(), 1);
    const auto& call = ui->dialogs().calls().back();
    EXPECT_EQ(call.arguments.value("options").toStringList(), (QStringList{"", "0"}));

    // "x" is in every short spelling: the match list; a cancelled choice changes nothing.
    ui->dialogs().expect("TFormShowSP", ui::Rejected);
    EXPECT_FALSE(bundle.enterComponent("x", false));
    EXPECT_EQ(bundle.rows().field("KBBM").asString(), "D1");
    // Unlike the picker, the match list answers with a single code under "BM".
    ui->dialogs().expect("TFormShowSP", [](const QVariantMap&) {
        ui::DialogResult result;
        result.code = ui::Accepted;
        result.values.insert("BM", "B1");
        return result;
    });
    EXPECT_TRUE(bundle.enterComponent("x", false));
    EXPECT_EQ(bundle.rows().field("KBBM").asString(), "B1");

    prompter().expectMessage("无符合条件的商品！", ui::Ok, "提示：");
    // Typing into the field runs the same lookup. A code that finds nothing is told and the field
    // falls back to its former value, B1.
    bundle.rows().field("KBBM").setText("ZZ");
    EXPECT_EQ(bundle.rows().field("KBBM").asString(), "B1");
}

TEST_P(GoodsComponents, EmptySharesAreFilledOnSave)
{
    SplitDefinition split(*module, "P1");
    EXPECT_EQ(split.captionSuffix(), " － 品名：礼盒 单位：套");
    // None of the three rows gets a CBBL, so save has to fill them: 100/3 is 33.33 twice, and the
    // last row takes 33.34 to reach 100.
    for (const char* code : {"A1", "B1", "C1"})
        typeRow(split, "SPLIT_SPBM", code);
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(split.save());
    EXPECT_EQ(splitRows(), (QStringList{"A1:1:33.33", "B1:1:33.33", "C1:1:33.34"}));
    // Typing left the cursor on the third row; after the save it stands on the first.
    EXPECT_EQ(split.rows().recNo(), 1);
}

TEST_P(GoodsComponents, AGivenShareLeavesTheRestToTheEmptyOnes)
{
    SplitDefinition split(*module, "P1");
    for (const char* code : {"A1", "B1", "C1"})
        typeRow(split, "SPLIT_SPBM", code);
    // The cursor is still on C1 after typing, so it has to move to A1 and open that row before its
    // share can be set. The average stays 33.33 for B1, and C1 gets 100-50-33.33 = 16.67.
    split.rows().first();
    split.rows().edit();
    split.rows().field("CBBL").setText("50");
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(split.save());
    EXPECT_EQ(splitRows(), (QStringList{"A1:1:50", "B1:1:33.33", "C1:1:16.67"}));
}

TEST_P(GoodsComponents, SharesOverAHundredAreRefused)
{
    exec("insert into SP_SPLIT(SPBM,SPLIT_SPBM,SPMC,SPLIT_NUM,CBBL) values('P1','C1','笔记本',1,100)");
    SplitDefinition split(*module, "P1");
    split.rows().first();
    // Removing the stored row gives save something it would have to delete. C1 still being in the
    // table afterwards shows that the refusal comes before the first write; the typed shares add
    // up to 120.
    split.rows().remove();
    for (const char* code : {"A1", "B1"}) {
        typeRow(split, "SPLIT_SPBM", code);
        split.rows().field("CBBL").setText("60");
    }
    prompter().expectMessage("[分摊成本比例]的合计不等于100！", ui::Ok, "提示：");
    EXPECT_FALSE(split.save());
    EXPECT_EQ(splitRows(), QStringList{"C1:1:100"});  // nothing written
}

TEST_P(GoodsComponents, SplitRowsNeedACodeAndAQuantity)
{
    SplitDefinition split(*module, "P1");
    typeRow(split, "SPLIT_SPBM", "A1");
    // A quantity without a code. The refused save leaves the cursor on this second row, and the
    // remove further down relies on it.
    split.rows().append();
    split.rows().field("SPLIT_NUM").setText("2");
    prompter().expectMessage("当前行的[商品编码]还没有填写呢！", ui::Ok, "提示：");
    EXPECT_FALSE(split.save());
    EXPECT_EQ(split.rows().recNo(), 2);

    split.rows().remove();
    split.rows().first();
    split.rows().edit();
    // A quantity of 0 counts as not filled in, just like an empty one.
    split.rows().field("SPLIT_NUM").setText("0");
    prompter().expectMessage("当前行的[数量]还没有填写呢！", ui::Ok, "提示：");
    EXPECT_FALSE(split.save());
    EXPECT_TRUE(splitRows().isEmpty());
}

TEST_P(GoodsComponents, NeitherABundleNorASplitTakesItsOwnGoods)
{
    BundleDefinition bundle(*module, "P1", "礼盒", "套");
    SplitDefinition split(*module, "P1");
    // Runs four cases: typed and chosen, each for the bundle and the split. Both lists are the
    // same dataset type, so a pointer and a field name are enough to tell them apart.
    for (const bool chosen : {false, true}) {
        for (auto [rows, field] : {std::pair{&bundle.rows(), "KBBM"},
                                   std::pair{&split.rows(), "SPLIT_SPBM"}}) {
            SCOPED_TRACE(std::string(field) + (chosen ? " chosen" : " typed"));
            rows->append();
            // A valid component comes first, so that the refusal can be seen to restore A1 and not
            // merely to leave an empty field.
            rows->field(field).setText("A1");
            prompter().expectMessage("不能选择当前商品本身！", ui::Ok, "提示：");
            if (chosen) {
                ui->dialogs().expect("TFormChoiceSP", ui::Accepted, {{"codes", QStringList{"P1"}}});
                EXPECT_FALSE(rows == &bundle.rows() ? bundle.chooseComponent()
                                                    : split.chooseComponent());
            } else {
                // The spelling is resolved to P1 before it is refused, so the check applies to the
                // goods found and not just to the text typed.
                rows->field(field).setText("px");  // its short spelling
            }
            EXPECT_EQ(rows->field(field).asString(), "A1");
            // Drops the half-finished row; otherwise the next append for this dataset would start
            // from an open row.
            rows->cancel();
        }
    }
}

TEST_P(GoodsComponents, OnlyGoodsInUseAreSplitComponents)
{
    SplitDefinition split(*module, "P1");
    int missed = 0;
    // Called when a typed code ends without goods; one bad entry must report once.
    split.setOnMissedEntry([&missed] { ++missed; });
    split.rows().append();
    prompter().expectMessage("无符合条件的商品！", ui::Ok, "提示：");
    split.rows().field("SPLIT_SPBM").setText("D1");
    EXPECT_EQ(missed, 1);
    EXPECT_EQ(split.rows().field("SPLIT_SPBM").asString(), "");
    // The picker accepting D1 is not enough: the definition looks at QY_FLAG again and refuses it,
    // whereas a bundle takes the same goods.
    ui->dialogs().expect("TFormChoiceSP", ui::Accepted, {{"codes", QStringList{"D1"}}});
    prompter().expectMessage("无符合条件的商品！", ui::Ok, "提示：");
    EXPECT_FALSE(split.chooseComponent());
}

TEST_P(GoodsComponents, AnEmptySplitRemovesEveryComponent)
{
    exec("insert into SP_SPLIT(SPBM,SPLIT_SPBM,SPMC,SPLIT_NUM,CBBL) values('P1','C1','笔记本',1,100)");
    SplitDefinition split(*module, "P1");
    // With no rows left the shares add up to 0, yet save goes through: the rule that they make 100
    // does not hold for an empty split.
    split.rows().remove();
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(split.save());
    EXPECT_TRUE(splitRows().isEmpty());
}

TEST_P(GoodsComponents, ClosingTheSplitAsksOnlyWhileARowIsEdited)
{
    SplitDefinition split(*module, "P1");
    typeRow(split, "SPLIT_SPBM", "A1");
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::No, "提示");
    EXPECT_FALSE(split.mayClose());
    // Posting is enough to close without a question, although nothing was saved. The bundle
    // differs: there, changes not yet saved are asked about.
    split.rows().post();
    EXPECT_TRUE(split.mayClose());
}

TEST_P(GoodsComponents, TheFlagIsWrittenWithTheRowsOrNothingIs)
{
    exec("insert into SP_KB(SPBM,XH,KBBM,KBMC,KBSL) values('P1',1,'A1','钢笔',1)");
    BundleDefinition bundle(*module, "P1", "礼盒", "套");
    typeRow(bundle, "KBBM", "B1");
    // The flag cannot be written: the rows already rewritten are rolled back with it.
    exec("alter table BM_SP drop column KB_FLAG");
    prompter().expectMessageContaining("保存失败！原因：", ui::Ok, "提示：");
    EXPECT_FALSE(bundle.save());
    EXPECT_EQ(bundleRows(), QStringList{"1:A1:1"});
    // The edits stay pending after a failed save, so they are not lost with the rollback.
    EXPECT_TRUE(bundle.rows().hasChanges());
}

TEST_P(GoodsComponents, NoListIsKeptForGoodsAnotherProgramDeleted)
{
    BundleDefinition bundle(*module, "P1", "礼盒", "套");
    SplitDefinition split(*module, "P1");
    // The components are typed while P1 still exists, so the lookups succeed and only save can
    // notice that the goods are gone.
    typeRow(bundle, "KBBM", "A1");
    typeRow(split, "SPLIT_SPBM", "A1");
    exec("delete from BM_SP where BM='P1'");
    // The two definitions are separate types, so each save is wrapped in a function. The rows are
    // held by reference and belong to the definitions above, which outlive the table.
    const struct {
        const char* name;
        std::function<bool()> save;
        data::Dataset& rows;
        const char* table;
    } cases[] = {
        {"bundle", [&bundle] { return bundle.save(); }, bundle.rows(), "SP_KB"},
        {"split", [&split] { return split.save(); }, split.rows(), "SP_SPLIT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter().expectMessage(
            "保存失败！原因：商品[P1]还没有保存或已被其他用户删除，不能保存！", ui::Ok, "提示：");
        EXPECT_FALSE(c.save());
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(c.table)), 0);
        EXPECT_TRUE(c.rows.hasChanges());
    }
}

TEST_P(GoodsComponents, NoComponentIsKeptThatAnotherProgramRenamed)
{
    BundleDefinition bundle(*module, "P1", "礼盒", "套");
    SplitDefinition split(*module, "P1");
    typeRow(bundle, "KBBM", "A1");
    typeRow(bundle, "KBBM", "B1");
    // Typed in the opposite order to the bundle: the vanished A1 is the first row there and the
    // last one here, so the check has to cover the whole list.
    typeRow(split, "SPLIT_SPBM", "B1");
    typeRow(split, "SPLIT_SPBM", "A1");
    // Nothing used the code yet, so the goods register could give it another.
    exec("update BM_SP set BM='A9' where BM='A1'");
    const struct {
        const char* name;
        std::function<bool()> save;
        data::Dataset& rows;
        const char* table;
    } cases[] = {
        {"bundle", [&bundle] { return bundle.save(); }, bundle.rows(), "SP_KB"},
        {"split", [&split] { return split.save(); }, split.rows(), "SP_SPLIT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter().expectMessage(
            "保存失败！原因：商品[A1]已不存在，可能已被其他用户删除，请重新选择商品！", ui::Ok,
            "提示：");
        EXPECT_FALSE(c.save());
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(c.table)), 0);
        EXPECT_TRUE(c.rows.hasChanges());
    }
    // The refused bundle left the flag as the fixture wrote it.
    EXPECT_EQ(kbFlag(), "F");
}

TEST_P(GoodsComponents, TheGoodsRegisterOpensBothDefinitionsForItsCurrentItem)
{
    ui::QtDialogRunner runner;
    masterdata::registerMasterDataWindows({}, &runner);
    EXPECT_TRUE(runner.isRegistered("TFormZL_InputKbxs"));
    EXPECT_TRUE(runner.isRegistered("TFormSPSplit"));

    masterdata::TFormZL_SP window(*module);
    window.show();
    data::Dataset& goods = window.rules().goods();
    // Both buttons act on the current row of the register, so it has to stand on P1 before they
    // are pressed.
    ASSERT_TRUE(goods.locate("BM", {"P1"}));
    ui->dialogs().expect("TFormSPSplit", [](const QVariantMap& arguments) {
        EXPECT_EQ(arguments.value("goods").toString(), "P1");
        return ui::DialogResult{};
    });
    window.trigger("拆零[&C]");
    // The bundle window receives the register's dataset as a QObject pointer and takes name and
    // unit from its current row. It is therefore built inside the handler, while the register
    // still stands on P1.
    ui->dialogs().expect("TFormZL_InputKbxs", [this](const QVariantMap& arguments) {
        EXPECT_EQ(arguments.value("goods").toString(), "P1");
        // The factory the program registers makes the window on the positioned goods.
        auto* rows = qobject_cast<data::Dataset*>(arguments.value("dataset").value<QObject*>());
        EXPECT_NE(rows, nullptr);
        if (rows) {
            masterdata::TFormZL_InputKbxs bundle(*module, *rows);
            EXPECT_EQ(bundle.windowTitle(), "捆绑销售设置 - 品名：礼盒");
        }
        return ui::DialogResult{};
    });
    window.findChild<QPushButton*>("BitBtn1")->click();
    goods.cancelUpdates();
}

TEST_P(GoodsComponents, TheSplitWindowTakesTypedCodesAndCtrlEnter)
{
    masterdata::TFormSPSplit window(*module, "P1");
    window.show();
    EXPECT_EQ(window.windowTitle(), "商品拆零定义 － 品名：礼盒 单位：套");
    EXPECT_EQ(window.findChild<QLabel*>("note")->text(),
              "提示：当[分摊成本比例]为空或0时,系统自动取平均数补填");
    ui::DataGrid& grid = window.grid();
    data::Dataset& rows = window.rules().rows();
    rows.append();
    const int code = grid.columnOfField("SPLIT_SPBM");
    // A negative column would give an invalid model index, and the edit below would fail for the
    // wrong reason.
    ASSERT_GE(code, 0);
    // Setting the model with the edit role is how a cell editor hands over its text, so this
    // stands for typing B1 into the grid; name and quantity follow from the lookup.
    EXPECT_TRUE(grid.model()->setData(grid.model()->index(0, code), "B1", Qt::EditRole));
    EXPECT_EQ(rows.field("SPMC").asString(), "墨水");
    EXPECT_EQ(rows.field("SPLIT_NUM").asDouble(), 1);

    ui->dialogs().expect("TFormChoiceSP", ui::Accepted, {{"codes", QStringList{"C1"}}});
    // Ctrl+Enter opens the picker for the current row, where C1 replaces the typed B1.
    QTest::keyClick(&grid, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(rows.field("SPLIT_SPBM").asString(), "C1");

    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::No, "提示");
    // The row is still being edited, so Escape has to ask first; the answer No keeps the window
    // open.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
}

// Runs each GoodsComponents test once per database engine. SplitShares has its own instantiation
// above, since it needs no database.
MASTERDATA_ON_BOTH_ENGINES(GoodsComponents);

}  // namespace
