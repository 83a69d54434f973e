#include "admin/ColumnSettings.h"
#include "admin/TFormSetDisplayStyle.h"

#include "AdminFixture.h"
#include "platform/data/Dataset.h"
#include "platform/ui/grid/DataGrid.h"

#include <QSpinBox>
#include <QTableWidget>

#include <functional>

using admin::ColumnSettings;

namespace {

// A grid as the settings see it: BM, MC, JHJ (a cost column), LSJ and a tagged column.
class FakeGrid : public admin::ColumnTarget {
public:
    struct Column {
        QString field, title;
        int width = 80;
        bool visible = true;
        int tag = 0;
    };
    std::vector<Column> columns{{"BM", "编码"},
                                {"MC", "名称", 200},
                                {"JHJ", "进价"},
                                {"LSJ", "零售价"},
                                {"XZ", "选择", 30, true, 1}};
    int frozen = 1;

    int columnCount() const override { return int(columns.size()); }
    QString fieldName(int c) const override { return columns[std::size_t(c)].field; }
    QString title(int c) const override { return columns[std::size_t(c)].title; }
    int width(int c) const override { return columns[std::size_t(c)].width; }
    bool isVisible(int c) const override { return columns[std::size_t(c)].visible; }
    int tag(int c) const override { return columns[std::size_t(c)].tag; }
    int frozenColumns() const override { return frozen; }
    void setTitle(int c, const QString& t) override { columns[std::size_t(c)].title = t; }
    void setWidth(int c, int w) override { columns[std::size_t(c)].width = w; }
    void setVisible(int c, bool v) override { columns[std::size_t(c)].visible = v; }
    void setFrozenColumns(int count) override { frozen = count; }
};

// A real grid of two columns, 编码 and 名称, over one row.
struct RealGrid {
    RealGrid()
    {
        rows.addField("BM", data::FieldKind::Text, 10);
        rows.addField("MC", data::FieldKind::Text, 40);
        rows.createDataset();
        rows.appendRecord({"001", "红楼梦"});
        grid.setDataset(&rows);
        ui::GridColumn code, name;
        code.fieldName = "BM";
        code.title = "编码";
        name.fieldName = "MC";
        name.title = "名称";
        grid.setColumns({code, name});
    }
    data::Dataset rows;
    ui::DataGrid grid;
};

class Columns : public admintest::AdminTest {
protected:
    QObject owner;
    FakeGrid grid;
};

TEST_P(Columns, RowsComeFromTheGridUntilSavedThenFromTheTable)
{
    ColumnSettings settings(*module, grid, "ZL_SP");
    settings.open();
    ASSERT_EQ(settings.rows().size(), 4u);  // the tagged column stays out
    EXPECT_EQ(settings.rows()[1].DisplayName_Old, "名称");
    EXPECT_EQ(settings.rows()[1].DisplayWidth, 200);
    EXPECT_EQ(settings.LS, 1);
    EXPECT_EQ(text("select count(*) from GG_TB_GS"), "0");  // nothing written yet

    settings.rows()[1].DisplayName_New = "书名";
    settings.rows()[3].DisplayWidth = 120;
    ASSERT_TRUE(settings.setAllowDisplay(3, false));
    settings.LS = 2;
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(settings.save(&owner));
    EXPECT_EQ(text("select count(*) from GG_TB_GS where CZYBM='000' and BBName='ZL_SP'"), "4");
    EXPECT_EQ(text("select AllowDisplay from GG_TB_GS where XH=3"), "F");
    EXPECT_EQ(text("select DisplayName_New from GG_TB_GS where XH=1"), "书名");
    EXPECT_EQ(text("select LS from GG_TB_LS where BBName='ZL_SP'"), "2");

    ASSERT_TRUE(settings.FormCloseQuery());
    settings.FormClose();
    EXPECT_EQ(grid.columns[1].title, "书名");
    EXPECT_FALSE(grid.columns[3].visible);
    EXPECT_EQ(grid.columns[3].width, 120);
    EXPECT_EQ(grid.frozen, 2);
    EXPECT_TRUE(grid.columns[4].visible);  // the tagged column keeps its own settings

    ColumnSettings again(*module, grid, "ZL_SP");
    again.open();
    ASSERT_EQ(again.rows().size(), 4u);
    EXPECT_EQ(again.rows()[1].DisplayName_New, "书名");
    EXPECT_FALSE(again.rows()[3].AllowDisplay);
    EXPECT_EQ(again.LS, 2);

    ASSERT_TRUE(again.clear(&owner));
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(again.save(&owner));
    EXPECT_EQ(text("select count(*) from GG_TB_GS"), "0");
}

// Rows saved before the grid had all its columns: the settings list the new column too, built
// from the grid, in column order; a row of a column the grid no longer has is dropped.
TEST_P(Columns, ColumnsWithoutASavedRowComeFromTheGrid)
{
    exec("insert into GG_TB_GS(CZYBM,BBName,XH,DisplayName_Old,DisplayWidth,AllowDisplay) "
         "values('000','ZL_SP',1,'名称',150,'F'),('000','ZL_SP',3,'零售价',70,'T'),"
         "('000','ZL_SP',9,'旧栏',70,'T')");
    grid.columns.push_back({"HYJ", "会员价", 60, false});
    ColumnSettings settings(*module, grid, "ZL_SP");
    settings.open();
    std::vector<int> positions;
    for (const ColumnSettings::Row& row : settings.rows())
        positions.push_back(row.XH);
    EXPECT_EQ(positions, (std::vector<int>{0, 1, 2, 3, 5}));
    EXPECT_FALSE(settings.rows()[1].AllowDisplay);
    EXPECT_EQ(settings.rows()[4].DisplayName_Old, "会员价");
    EXPECT_FALSE(settings.rows()[4].AllowDisplay);
}

// A grid showing fewer columns than it has at other times (a picker before its kind is chosen
// has none) saves its own rows and leaves those of the other columns; clearing removes all.
TEST_P(Columns, ASaveLeavesTheRowsOfColumnsTheGridDoesNotHaveNow)
{
    ColumnSettings whole(*module, grid, "ZL_SP");
    whole.open();
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(whole.save(&owner));
    for (std::size_t count : {std::size_t(2), std::size_t(0)}) {
        SCOPED_TRACE(count);
        FakeGrid fewer = grid;
        fewer.columns.resize(count);
        ColumnSettings settings(*module, fewer, "ZL_SP");
        settings.open();
        ASSERT_EQ(settings.rows().size(), count);
        if (count > 0) {
            ASSERT_TRUE(settings.setWidth(1, "150"));
        }
        prompter().expectMessage("保存成功！", ui::Ok, "提示：");
        ASSERT_TRUE(settings.save(&owner));
        EXPECT_EQ(text("select count(*) from GG_TB_GS"), "4");
        EXPECT_EQ(text("select DisplayWidth from GG_TB_GS where XH=1"), count ? "150" : "200");
        EXPECT_EQ(text("select DisplayWidth from GG_TB_GS where XH=3"), "80");

        ASSERT_TRUE(settings.clear(&owner));
        prompter().expectMessage("保存成功！", ui::Ok, "提示：");
        ASSERT_TRUE(settings.save(&owner));
        EXPECT_EQ(text("select count(*) from GG_TB_GS"), "0");
        whole.open();
        prompter().expectMessage("保存成功！", ui::Ok, "提示：");
        ASSERT_TRUE(whole.save(&owner));
    }
}

// Two programs of one operator change the layout of one grid: a save keeps what the other saved
// meanwhile wherever it changed nothing itself, and its rows then show what was written.
TEST_P(Columns, ASaveKeepsWhatAnotherProgramSavedMeanwhile)
{
    FakeGrid otherGrid = grid;
    ColumnSettings first(*module, grid, "ZL_SP");
    ColumnSettings second(*module, otherGrid, "ZL_SP");
    first.open();
    second.open();
    ASSERT_TRUE(first.setWidth(1, "150"));
    ASSERT_TRUE(first.setCaption(0, "书号"));
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(first.save(&owner));

    ASSERT_TRUE(second.setAllowDisplay(3, false));
    ASSERT_TRUE(second.setCaption(0, "条码"));  // the same field: the later save wins
    second.LS = 2;
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(second.save(&owner));
    EXPECT_EQ(second.rows()[1].DisplayWidth, 150);

    ASSERT_TRUE(first.setCaption(1, "书名"));
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(first.save(&owner));
    EXPECT_EQ(text("select DisplayWidth from GG_TB_GS where XH=1"), "150");
    EXPECT_EQ(text("select DisplayName_New from GG_TB_GS where XH=1"), "书名");
    EXPECT_EQ(text("select DisplayName_New from GG_TB_GS where XH=0"), "条码");
    EXPECT_EQ(text("select AllowDisplay from GG_TB_GS where XH=3"), "F");
    EXPECT_EQ(text("select LS from GG_TB_LS where BBName='ZL_SP'"), "2");
    EXPECT_EQ(text("select count(*) from GG_TB_GS"), "4");
}

TEST_P(Columns, TooFewShownColumnsKeepTheWindowOpen)
{
    ColumnSettings settings(*module, grid, "ZL_SP");
    settings.open();
    for (std::size_t i = 1; i < settings.rows().size(); ++i)
        settings.setAllowDisplay(i, false);
    prompter().expectMessage("显示列不能少于2！", ui::Ok, "提示：");
    EXPECT_FALSE(settings.FormCloseQuery());
    settings.setAllowDisplay(1, true);
    EXPECT_TRUE(settings.FormCloseQuery());
}

TEST_P(Columns, CostColumnsStayAsTheyAreWhileCostsAreHidden)
{
    module->session().CostHidden = true;
    ColumnSettings settings(*module, grid, "ZL_SP", "[LSJ]");
    settings.open();
    EXPECT_FALSE(settings.setAllowDisplay(2, false));  // JHJ
    EXPECT_FALSE(settings.setAllowDisplay(3, false));  // LSJ, listed by the caller
    EXPECT_TRUE(settings.rows()[2].AllowDisplay);
    EXPECT_TRUE(settings.setAllowDisplay(1, false));
}

// A layout saved while the operator saw costs shows none of them once costs are hidden, and
// they do not count as shown columns; the margin rate is a cost column too.
TEST_P(Columns, CostColumnsSavedAsShownStayHiddenOnceCostsAreHidden)
{
    grid.columns[3] = {"XSMLL", "毛利率"};
    ColumnSettings before(*module, grid, "ZL_SP");
    before.open();
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(before.save(&owner));

    module->session().CostHidden = true;
    grid.columns[2].visible = grid.columns[3].visible = false;  // as the layout leaves them
    ColumnSettings settings(*module, grid, "ZL_SP");
    settings.open();
    EXPECT_FALSE(settings.setAllowDisplay(3, true));
    ASSERT_TRUE(settings.setAllowDisplay(1, false));
    prompter().expectMessage("显示列不能少于2！", ui::Ok, "提示：");
    EXPECT_FALSE(settings.FormCloseQuery());
    ASSERT_TRUE(settings.setAllowDisplay(1, true));
    ASSERT_TRUE(settings.FormCloseQuery());
    settings.FormClose();
    EXPECT_TRUE(grid.columns[1].visible);
    EXPECT_FALSE(grid.columns[2].visible);
    EXPECT_FALSE(grid.columns[3].visible);
}

TEST_P(Columns, SavingNeedsTheLayoutRight)
{
    exec("insert into GG_QX(BM,MC,ZJF) values('91','表栏设置','SetupBL')");
    loginAs("clerk", "001");
    ColumnSettings settings(*module, grid, "ZL_SP");
    settings.open();
    settings.setAllowDisplay(1, false);
    prompter().expectMessageContaining("对不起，您没有[表栏设置]！");
    EXPECT_FALSE(settings.save(&owner));
    prompter().expectMessageContaining("对不起，您没有[表栏设置]！");
    EXPECT_FALSE(settings.clear(&owner));
    EXPECT_EQ(settings.rows().size(), 4u);
    ASSERT_TRUE(settings.FormCloseQuery());
    settings.FormClose();  // without the right the grid keeps its widths and visibility
    EXPECT_TRUE(grid.columns[1].visible);
}

TEST_P(Columns, TheWindowAppliesItsRowsToARealGrid)
{
    RealGrid real;
    data::Dataset& rows = real.rows;
    ui::DataGrid& grid = real.grid;
    admin::TFormSetDisplayStyle window(*module, {}, "ZL_SP", grid);
    QTableWidget* table = window.rowsGrid();
    ASSERT_EQ(table->rowCount(), 2);
    table->item(1, 2)->setText("书名");
    table->item(0, 4)->setCheckState(Qt::Unchecked);
    window.frozenEdit()->setValue(0);
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::Yes, "提示");
    window.done(QDialog::Rejected);
    EXPECT_EQ(grid.column(1).title, "书名");
    EXPECT_FALSE(grid.isColumnVisible(0));
    EXPECT_FALSE(rows.field("BM").isVisible());
}

// Closing with edits not saved asks first: No keeps the window and the grid as they are; after
// a save it closes without asking, and an operator who may not save layouts is never asked.
TEST_P(Columns, ClosingWithEditsNotSavedAsksFirst)
{
    const struct {
        std::function<void(admin::TFormSetDisplayStyle&)> edit;
        QString title;
        int frozen;
    } cases[] = {
        {[](admin::TFormSetDisplayStyle& w) { w.rowsGrid()->item(1, 2)->setText("书名"); }, "书名",
         0},
        {[](admin::TFormSetDisplayStyle& w) { w.frozenEdit()->setValue(1); }, "名称", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frozen);
        RealGrid real;
        admin::TFormSetDisplayStyle window(*module, {}, "ZL_SP", real.grid);
        c.edit(window);
        prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::No, "提示");
        window.done(QDialog::Rejected);
        EXPECT_EQ(real.grid.column(1).title, "名称");
        EXPECT_EQ(real.grid.frozenColumns(), 0);
        prompter().expectMessage("保存成功！", ui::Ok, "提示：");
        window.tbSaveClick();
        window.done(QDialog::Rejected);
        EXPECT_EQ(real.grid.column(1).title, c.title);
        EXPECT_EQ(real.grid.frozenColumns(), c.frozen);
        exec("delete from GG_TB_GS");
        exec("delete from GG_TB_LS");
    }

    exec("insert into GG_QX(BM,MC,ZJF) values('91','表栏设置','SetupBL')");
    loginAs("clerk", "001");
    RealGrid real;
    admin::TFormSetDisplayStyle window(*module, {}, "ZL_SP", real.grid);
    cases[0].edit(window);
    window.done(QDialog::Rejected);
    EXPECT_EQ(real.grid.column(1).title, "书名");
}

// A hidden column keeps its width in the settings: shown again it is as wide as before, and
// the width it saves is that one, never the 0 of a hidden header section.
TEST_P(Columns, AHiddenColumnShownAgainKeepsItsWidth)
{
    RealGrid real;
    real.grid.setColumnWidth(0, 90);
    real.grid.setColumnVisible(0, false);
    admin::TFormSetDisplayStyle window(*module, {}, "ZL_SP", real.grid);
    QTableWidget* table = window.rowsGrid();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 3)->text(), "90");
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    window.tbSaveClick();
    EXPECT_EQ(text("select DisplayWidth from GG_TB_GS where XH=0"), "90");

    table->item(0, 4)->setCheckState(Qt::Checked);
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::Yes, "提示");
    window.done(QDialog::Rejected);
    EXPECT_TRUE(real.grid.isColumnVisible(0));
    EXPECT_EQ(real.grid.columnWidth(0), 90);

    // A width given to a column that stays hidden is the one it shows with later.
    real.grid.setColumnVisible(0, false);
    admin::TFormSetDisplayStyle again(*module, {}, "ZL_SP", real.grid);
    again.rowsGrid()->item(0, 3)->setText("130");
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    again.tbSaveClick();
    again.done(QDialog::Rejected);
    EXPECT_FALSE(real.grid.isColumnVisible(0));
    admin::TFormSetDisplayStyle third(*module, {}, "ZL_SP", real.grid);
    EXPECT_EQ(third.rowsGrid()->item(0, 3)->text(), "130");
    real.grid.setColumnVisible(0, true);
    EXPECT_EQ(real.grid.columnWidth(0), 130);
}

// Rows that could not be read are neither saved nor applied: the failure is told, 保存 writes
// nothing and closing leaves the grid as it was.
TEST_P(Columns, AWindowWhoseRowsCouldNotBeReadChangesNothing)
{
    RealGrid real;
    real.grid.setFrozenColumns(1);
    ColumnSettings before(*module, grid, "ZL_SP");
    before.open();
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(before.save(&owner));

    exec("alter table GG_TB_GS rename to GG_TB_GS_AWAY");
    prompter().expectMessageContaining("读取表栏设置");
    admin::TFormSetDisplayStyle window(*module, {}, "ZL_SP", real.grid);
    exec("alter table GG_TB_GS_AWAY rename to GG_TB_GS");
    EXPECT_EQ(window.rowsGrid()->rowCount(), 0);
    window.tbSaveClick();
    window.tbDeleteClick();
    window.done(QDialog::Rejected);
    EXPECT_EQ(real.grid.frozenColumns(), 1);
    EXPECT_EQ(text("select count(*) from GG_TB_GS"), "4");
}

// A caption too long to store or a width that is no width is told as it is typed and the cell
// goes back to what it held; what fits is taken and saves.
TEST_P(Columns, RefusedCaptionsAndWidthsAreToldAndUndone)
{
    RealGrid real;
    real.grid.setColumnWidth(1, 150);
    admin::TFormSetDisplayStyle window(*module, {}, "ZL_SP", real.grid);
    QTableWidget* table = window.rowsGrid();
    ASSERT_EQ(table->rowCount(), 2);
    for (int c = 0; c < table->columnCount(); ++c)  // two-level titles, never "a|b" as typed
        EXPECT_FALSE(table->horizontalHeaderItem(c)->text().contains(u'|')) << c;
    const QString longest = QString(ColumnSettings::CaptionWidth - 1, u'书') + QStringLiteral("𠀀");
    const struct {
        int column;
        QString typed;
        const char* told;  // empty when taken
        QString shown;
    } cases[] = {
        {2, longest + u'名', "[栏名-自定义]不能超过100个字符！", ""},
        {2, "  " + longest + "  ", "", longest},
        {2, QString(10000, u'x'), "[栏名-自定义]不能超过100个字符！", longest},
        {3, "abc", "[栏宽]必须是0到2000之间的整数！", "150"},
        {3, "-5", "[栏宽]必须是0到2000之间的整数！", "150"},
        {3, "2001", "[栏宽]必须是0到2000之间的整数！", "150"},
        {3, "120", "", "120"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.left(20).toStdString());
        if (*c.told)
            prompter().expectMessage(QString::fromUtf8(c.told), ui::Ok, "提示：");
        table->item(1, c.column)->setText(c.typed);
        EXPECT_EQ(table->item(1, c.column)->text().trimmed(), c.shown);
    }
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    window.tbSaveClick();
    EXPECT_EQ(text("select DisplayName_New from GG_TB_GS where XH=1"), longest);
    EXPECT_EQ(text("select DisplayWidth from GG_TB_GS where XH=1"), "120");
}

ADMIN_ON_BOTH_ENGINES(Columns);

}  // namespace
