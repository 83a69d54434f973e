/*
 * Checks the path from an Excel workbook into a register: open the file, map worksheet columns to
 * fields, import the rows into the dataset, and let the register's own save write them. The
 * mapping is a dataset of its own, stored in GG_IMPORT under a key such as ZL_SP, and saved
 * separately from the imported rows. The workbooks are made once and shared by the tests, while
 * each test builds its own import objects. Expected prompts are queued in the order they appear,
 * before the call that raises them. The last two tests run the same rules through the windows.
 */
#include "masterdata/GoodsRegister.h"
#include "masterdata/MasterDataWindows.h"
#include "masterdata/PartnerRegister.h"
#include "masterdata/TFormImportData.h"
#include "masterdata/TFormZL_SP.h"

#include "FuzzSupport.h"
#include "RegisterFixture.h"
#include "platform/ui/QtDialogRunner.h"
#include "platform/ui/grid/DataGrid.h"
#include "support/Spreadsheets.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using masterdata::ExcelImport;
using masterdata::GoodsRegister;
using masterdata::ImportColumn;
using masterdata::PartnerRegister;

namespace {

// "SHEET1" holds the rows; "Goods" has no sheet Sheet1. The fifth header is empty.
const testsupport::OfficeWorkbooks& workbooks()
{
    // A function-local static, so the workbooks are made on first use and then reused for the rest
    // of the run. Tests may read these files but must not change them.
    static const testsupport::OfficeWorkbooks made(
        {{"SHEET1", "商品编码,商品名称,定价,货号,,ISBN\n"
                    "0012,红楼梦,59.8,123,x,7-02-000220-X\n"
                    "0013,围城,39,B-456,,\n"},
         {"Goods", "商品编码,商品名称\n0012,红楼梦\n"}},
        {1});
    return made;
}

// Pairs a field with its grid caption. The order gives the row numbers XH, from 1 for BM to 5 for
// SX04. The captions equal the worksheet headers, yet no column is chosen automatically: the
// mapping starts with BL empty.
const QList<ImportColumn> goodsColumns{{"BM", "商品编码"}, {"MC", "商品名称"}, {"PRICE", "定价"},
                                       {"SX01", "货号"}, {"SX04", "ISBN"}};

class Import : public mdtest::RegisterTest {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp before the base setup runs, so without LibreOffice no test
        // body is entered and module must not be used.
        if (testsupport::officeProgram().isEmpty())
            GTEST_SKIP() << "LibreOffice is not installed";
        ASSERT_TRUE(workbooks().failure().isEmpty()) << workbooks().failure().toStdString();
        RegisterTest::SetUp();
        // Category 02 has to exist before the goods tests select it; imported goods take it as
        // their LB.
        exec("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('02','文具','*',0,'T')");
    }
    static QString book(const char* name) { return workbooks().path(QString::fromUtf8(name)); }
    // Maps worksheet columns to fields by the fields' mapping rows.
    static void map(ExcelImport& import, const QList<std::pair<QString, QString>>& fieldColumns)
    {
        data::Dataset& mapping = import.mapping();
        for (const auto& [field, column] : fieldColumns) {
            // A failed assertion here leaves only this helper, not the calling test, which goes on
            // with the mapping half set.
            ASSERT_TRUE(mapping.locate("ZD", {field})) << field.toStdString();
            mapping.edit();
            mapping.field("BL").setAsString(column);
            mapping.post();
        }
    }
    // Gives each mapping row as XH:ZD:ZDMC:BL:XZ, so "1:BM:商品编码::F" is a row with no worksheet
    // column and not selected. It walks the dataset with moveTo and leaves the cursor on the last
    // row, so locate again before editing.
    QStringList mappingRows(data::Dataset& mapping)
    {
        QStringList rows;
        for (int row = 0; row < mapping.recordCount(); ++row) {
            mapping.moveTo(row);
            rows << QStringList{mapping.field("XH").asString(), mapping.field("ZD").asString(),
                                mapping.field("ZDMC").asString(), mapping.field("BL").asString(),
                                mapping.field("XZ").asString()}
                        .join(u':');
        }
        return rows;
    }
    // Reads by row number through valueAt instead of calling moveTo, so it can be used on a
    // register's rows between other steps. An empty dataset gives an empty list.
    QStringList column(data::Dataset& rows, const char* field)
    {
        QStringList values;
        for (int row = 0; row < rows.recordCount(); ++row)
            values << rows.valueAt(row, rows.field(field).index()).toString();
        return values;
    }
    // Queues the answer Yes to the import question. Call it before importRows and before queuing
    // the result message, since the question comes first.
    void expectImport()
    {
        prompter().expectMessage("您确信要导入数据吗?", ui::Yes, "提示");
    }
};

TEST_P(Import, TheFirstOpeningOffersEveryVisibleColumnUnselectedAndOnlySaveWritesIt)
{
    data::Dataset target;
    ExcelImport first(module->MainConnection, "ZL_SP", target, goodsColumns);
    EXPECT_EQ(mappingRows(first.mapping()),
              (QStringList{"1:BM:商品编码::F", "2:MC:商品名称::F", "3:PRICE:定价::F",
                           "4:SX01:货号::F", "5:SX04:ISBN::F"}));
    // With no file open the choice list holds just this placeholder entry.
    EXPECT_EQ(first.sourceColumns(), QStringList{"空"});
    EXPECT_EQ(count("select count(*) from GG_IMPORT"), 0);

    ASSERT_TRUE(first.openFile(book("SHEET1.xlsx")));
    // The fifth header is blank in the sheet, so that column is named after its position, F5, and
    // can still be mapped.
    EXPECT_EQ(first.sourceColumns(),
              (QStringList{"商品编码", "商品名称", "定价", "货号", "F5", "ISBN"}));
    // Choosing a column selects the row, clearing it unselects it.
    map(first, {{"BM", "商品编码"}, {"MC", "商品名称"}, {"PRICE", "F5"}});
    map(first, {{"PRICE", ""}});
    EXPECT_EQ(mappingRows(first.mapping()),
              (QStringList{"1:BM:商品编码:商品编码:T", "2:MC:商品名称:商品名称:T",
                           "3:PRICE:定价::F", "4:SX01:货号::F", "5:SX04:ISBN::F"}));
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    EXPECT_TRUE(first.saveMapping());
    // Just BM and MC carry T, but the unselected rows are stored too: the reopened mapping below
    // has five.
    EXPECT_EQ(count("select count(*) from GG_IMPORT where BBName='ZL_SP' and XZ='T'"), 2);

    // The saved rows come back for the key whatever the grid shows now; another key has its own.
    ExcelImport again(module->MainConnection, "ZL_SP", target, {{"JP", "简拼"}});
    EXPECT_EQ(again.mapping().recordCount(), 5);
    // Selecting everything also marks the rows that have no worksheet column; the import leaves
    // those out later.
    again.selectAll(true);
    EXPECT_EQ(column(again.mapping(), "XZ"), (QStringList{"T", "T", "T", "T", "T"}));
    again.selectAll(false);
    EXPECT_EQ(column(again.mapping(), "XZ"), (QStringList{"F", "F", "F", "F", "F"}));
    // Nothing is stored under WLDW, so this mapping is built from the columns passed in,
    // unaffected by the rows saved for ZL_SP.
    ExcelImport other(module->MainConnection, "WLDW", target, {{"BM", "编码"}});
    EXPECT_EQ(mappingRows(other.mapping()), QStringList{"1:BM:编码::F"});

    // Cleared rows are gone once saved; the next opening offers the grid's columns again.
    again.clearMapping();
    EXPECT_EQ(again.mapping().recordCount(), 0);
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    EXPECT_TRUE(again.saveMapping());
    EXPECT_EQ(count("select count(*) from GG_IMPORT"), 0);
    ExcelImport fresh(module->MainConnection, "ZL_SP", target, {{"JP", "简拼"}});
    EXPECT_EQ(mappingRows(fresh.mapping()), QStringList{"1:JP:简拼::F"});
}

TEST_P(Import, AMappingChangedButNotSavedIsNotDroppedUnasked)
{
    data::Dataset target;
    const QString question = "数据还没有保存，您确信要退出吗？";
    // Three ways to change a mapping: editing a row, changing the selection flags, and removing
    // the rows.
    const struct {
        const char* name;
        std::function<void(ExcelImport&)> change;
    } cases[] = {
        {"a column chosen", [](ExcelImport& import) { map(import, {{"MC", "商品名称"}}); }},
        {"全选", [](ExcelImport& import) { import.selectAll(true); }},
        {"清空定义", [](ExcelImport& import) { import.clearMapping(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows first offered for the key are no change of the user's: no question.
        ExcelImport import(module->MainConnection, "ZL_SP", target, goodsColumns);
        ASSERT_TRUE(import.openFile(book("SHEET1.xlsx")));
        EXPECT_TRUE(import.mayClose());
        c.change(import);
        prompter().expectMessage(question, ui::No, "提示");
        // Answering No must keep both the window and the change, which is why the same question
        // can be asked again straight away.
        EXPECT_FALSE(import.mayClose());
        prompter().expectMessage(question, ui::Yes, "提示");
        EXPECT_TRUE(import.mayClose());
        // Yes gives the change up; it must not save it on the way out.
        EXPECT_EQ(count("select count(*) from GG_IMPORT"), 0);
        // Once saved, nothing is left to lose.
        prompter().expectMessage("保存成功！", ui::Ok, "提示：");
        ASSERT_TRUE(import.saveMapping());
        EXPECT_TRUE(import.mayClose());
        // Rows left in the table would be loaded by the next case in place of the offered ones,
        // and its count of 0 would fail.
        exec("delete from GG_IMPORT");
    }
}

TEST_P(Import, AMappingSavedByAnotherUserMeanwhileIsNotOverwritten)
{
    data::Dataset target;
    ExcelImport mine(module->MainConnection, "ZL_SP", target, goodsColumns);
    // Arrives after mine was opened on an empty table. Both now hold a row 1 for BM under the same
    // key, so the five pending rows collide with this one.
    exec("insert into GG_IMPORT(BBName,XH,ZD,ZDMC,XZ) values('ZL_SP',1,'BM','商品编码','T')");
    prompter().expectMessageContaining("保存失败！原因：", ui::Ok, "提示：");
    EXPECT_FALSE(mine.saveMapping());
    // The count stays at the other user's single row: the failed save left none of its own five
    // behind.
    EXPECT_EQ(count("select count(*) from GG_IMPORT"), 1);
}

TEST_P(Import, EveryRowOfEitherFormatLandsInTheGoodsRegisterAndOnlyItsSaveWrites)
{
    for (const char* format : {"xls", "xlsx"}) {
        SCOPED_TRACE(format);
        // The first format ends with 0012 and 0013 saved; they would be repeated codes for the
        // second.
        exec("delete from BM_SP");
        GoodsRegister goods(*module);
        ASSERT_TRUE(goods.selectCategory("02", "02.文具"));
        // Import mode is on while rows are added and off again before the register is checked and
        // saved. The category must be selected first, as the rows get their LB from it.
        goods.setImportMode(true);
        ExcelImport import(module->MainConnection, "ZL_SP", goods.goods(),
                           goodsColumns);
        ASSERT_TRUE(import.openFile(book("SHEET1.") + QLatin1String(format)));
        // The worksheet's column names in another letter case still match.
        map(import, {{"BM", "商品编码"}, {"MC", "商品名称"}, {"PRICE", "定价"}, {"SX01", "货号"},
                     {"SX04", "isbn"}});
        expectImport();
        prompter().expectMessage("导入成功！", ui::Ok, "提示：");
        EXPECT_TRUE(import.importRows());
        goods.setImportMode(false);

        data::Dataset& rows = goods.goods();
        EXPECT_EQ(column(rows, "BM"), (QStringList{"0012", "0013"}));
        EXPECT_EQ(column(rows, "MC"), (QStringList{"红楼梦", "围城"}));
        EXPECT_EQ(column(rows, "PRICE"), (QStringList{"59.8", "39"}));
        // A number into a text field reads as it is written.
        EXPECT_EQ(column(rows, "SX01"), (QStringList{"123", "B-456"}));
        EXPECT_EQ(column(rows, "SX04"), (QStringList{"7-02-000220-X", ""}));
        // The register's import rules gave each row its category and the in-use flag.
        EXPECT_EQ(column(rows, "LB"), (QStringList{"02", "02"}));
        EXPECT_EQ(column(rows, "QY_FLAG"), (QStringList{"T", "T"}));
        // A successful import has only filled the dataset; the table is still empty until the
        // register's save below.
        EXPECT_EQ(count("select count(*) from BM_SP"), 0);

        prompter().expectMessage("保存成功！", ui::Ok, "提示：");
        EXPECT_TRUE(goods.save());
        EXPECT_EQ(count("select count(*) from BM_SP where LB='02'"), 2);
        EXPECT_EQ(text("select SX01 from BM_SP where BM='0012'"), "123");
    }
}

TEST_P(Import, EachRefusalIsToldAndImportsNothing)
{
    QTemporaryDir folder;
    // A workbook that opens as a valid sheet but has no rows at all, not even headers.
    const QString empty = folder.filePath("empty.xlsx");
    {
        QFile file(empty);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(fuzz::workbookWithSheet("<worksheet><sheetData/></worksheet>"));
    }
    const QString goodsBook = book("Goods.xls");
    // In these cases asked tells whether the import question appears before the refusal. It does
    // not when no file was chosen or the file could not be opened. An empty message means the
    // import ends silently, as after the answer No.
    const struct {
        const char* name;
        QString file;  // empty: no file chosen
        QList<std::pair<QString, QString>> mapping;
        bool asked;
        ui::Button answer;
        QString message;
    } cases[] = {
        {"NoFile", {}, {}, false, ui::No, "请先选择[数据源文件]！"},
        {"AnsweredNo", book("SHEET1.xls"), {{"BM", "商品编码"}}, true, ui::No, {}},
        {"ColumnNotInTheSheet", book("SHEET1.xls"), {{"BM", "商品编码"}, {"MC", "进价"}}, true,
         ui::Yes, "当前行的[数据源文件表栏]在[数据源文件]中不存在！"},
        {"NothingMapped", book("SHEET1.xls"), {}, true, ui::Yes,
         "请先设置[数据源文件表栏]，然后再导入！"},
        {"MissingFile", folder.filePath("gone.xls"), {}, false, ui::No, "[数据源文件]不存在！"},
        {"NoSheet1", goodsBook, {}, false, ui::No,
         "打开数据源文件失败！\r\r失败原因：Excel文件" + goodsBook +
             "中没有名为[Sheet1]的工作表\r\r解决方法：请先关闭[" + goodsBook +
             "]，然后再尝试导入!"},
        {"EmptySheet", empty, {}, false, ui::No, "[数据源文件]无数据！"},
    };
    // A new target for each case, so the record count at the end speaks for that case alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data::Dataset target;
        target.addField("BM", data::FieldKind::Text, 20);
        target.addField("MC", data::FieldKind::Text, 40);
        target.createDataset();
        ExcelImport import(module->MainConnection, "ZL_SP", target, goodsColumns);
        import.selectAll(true);  // selected rows without a column are left out
        if (!c.file.isEmpty()) {
            // Of the files named in the table only SHEET1.xls can be opened. The others are
            // refused by openFile itself, so their message is queued before that call and the case
            // stops there.
            const bool opens = c.file.endsWith(QLatin1String("SHEET1.xls"));
            if (!opens)
                prompter().expectMessage(c.message, ui::Ok, "提示：");
            EXPECT_EQ(import.openFile(c.file), opens);
            EXPECT_EQ(import.hasWorksheet(), opens);
            if (!opens)
                continue;
        }
        // In NothingMapped the list is empty: five rows are selected, none has a column, and so
        // nothing remains to import. In ColumnNotInTheSheet the name 进价 is not among the headers.
        map(import, c.mapping);
        if (c.asked)
            prompter().expectMessage("您确信要导入数据吗?", c.answer, "提示");
        if (!c.message.isEmpty())
            prompter().expectMessage(c.message, ui::Ok, "提示：");
        EXPECT_FALSE(import.importRows());
        EXPECT_EQ(target.recordCount(), 0);
        ui->verify();
    }
}

TEST_P(Import, AValueTheFieldRefusesStopsTheImportAndKeepsTheRowsBefore)
{
    PartnerRegister partners(*module);
    ASSERT_TRUE(partners.selectType(PartnerRegister::Supplier));
    partners.setImportMode(true);
    const QList<ImportColumn> columns{{"BM", "编码"}, {"MC", "名称"}, {"XYTS", "信用天数"}};
    // The goods sheet serves for partners as well, because the mapping decides which column feeds
    // which field. 货号 is put into the credit days to get one good value, 123, and one bad one.
    ExcelImport import(module->MainConnection, "WLDW", partners.partners(), columns);
    ASSERT_TRUE(import.openFile(book("SHEET1.xlsx")));
    map(import, {{"BM", "商品编码"}, {"MC", "商品名称"}, {"XYTS", "货号"}});  // B-456 is no number
    expectImport();
    prompter().expectMessageContaining("导入失败！原因：", ui::Ok, "提示：");
    EXPECT_FALSE(import.importRows());
    data::Dataset& rows = partners.partners();
    // Row 0012 was finished before the error and stays. Row 0013 had already begun when B-456 was
    // refused, and it is discarded whole, so no half-filled row is left in edit.
    ASSERT_EQ(rows.recordCount(), 1);
    EXPECT_EQ(column(rows, "BM"), QStringList{"0012"});
    EXPECT_EQ(column(rows, "XYTS"), QStringList{"123"});
    // The kept row also has the values the register adds during import: type 1 for the selected
    // supplier type, and the in-use flag.
    EXPECT_EQ(column(rows, "DWLX"), QStringList{"1"});
    EXPECT_EQ(column(rows, "QY_FLAG"), QStringList{"T"});
    EXPECT_FALSE(rows.isEditing());

    // A field the dataset does not have stops before any row.
    data::Dataset& mapping = import.mapping();
    ASSERT_TRUE(mapping.locate("ZD", {"XYTS"}));
    mapping.edit();
    // Points the third rule at a field the partners do not have. BM and MC are still valid, so a
    // check made row by row would have added a row before failing; the count below must stay at 1.
    mapping.field("ZD").setAsString("NOSUCH");
    mapping.post();
    expectImport();
    prompter().expectMessageContaining("NOSUCH", ui::Ok, "提示：");
    EXPECT_FALSE(import.importRows());
    EXPECT_EQ(rows.recordCount(), 1);
    partners.setImportMode(false);
    // The kept row was never saved; it is dropped so that the test ends without pending changes.
    rows.cancelUpdates();
}

TEST_P(Import, RepeatedCodesAreToldOnSaveAndNothingIsWritten)
{
    // The stored half of the clash: the file below brings 0013 again.
    exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values('0013','围城','02','T')");
    QTemporaryDir folder;
    const QString file = folder.filePath("repeated.xlsx");
    {
        QByteArray rows;
        const char* codes[] = {"0099", "0099", "0013"};
        for (int row = 0; row < 4; ++row) {
            const QByteArray r = QByteArray::number(row + 1);
            // Cells hold indexes into the shared strings: 0 is the header, 1 is 书, and the codes
            // start at 2. Sheet row 2 therefore points at string 2, the first 0099, and row 4 at
            // string 4, 0013. Column B uses string 1 in every row.
            const QByteArray code = row == 0 ? "0" : QByteArray::number(row + 1);
            rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"s\"><v>" + code +
                    "</v></c><c r=\"B" + r + "\" t=\"s\"><v>1</v></c></row>";
        }
        // The order of these strings must match the indexes written above.
        QByteArray strings = "<sst><si><t>商品编码</t></si><si><t>书</t></si>";
        for (const char* code : codes)
            strings += QByteArray("<si><t>") + code + "</t></si>";
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(fuzz::workbookWithSheet("<worksheet><sheetData>" + rows +
                                              "</sheetData></worksheet>",
                                          strings + "</sst>"));
    }
    GoodsRegister goods(*module);
    ASSERT_TRUE(goods.selectCategory("02", "02.文具"));
    goods.setImportMode(true);
    ExcelImport import(module->MainConnection, "ZL_SP", goods.goods(), goodsColumns);
    ASSERT_TRUE(import.openFile(file));
    map(import, {{"BM", "商品编码"}});
    expectImport();
    prompter().expectMessage("导入成功！", ui::Ok, "提示：");
    // The import itself accepts repeated codes; they are refused when the register saves.
    EXPECT_TRUE(import.importRows());
    goods.setImportMode(false);
    // A code twice in the file and one already in the table: the save writes none of them.
    prompter().expectMessage("该编码已存在!", ui::Ok, "提示：");
    EXPECT_FALSE(goods.save());
    EXPECT_EQ(count("select count(*) from BM_SP"), 1);
    // The refused rows stay pending, so the user can correct the codes instead of importing again.
    EXPECT_TRUE(goods.goods().hasChanges());
}

TEST_P(Import, TheWindowShowsTheRulesAndTheWorksheetsColumns)
{
    data::Dataset target;
    target.addField("BM", data::FieldKind::Text, 20);
    target.addField("MC", data::FieldKind::Text, 40);
    target.addField("JP", data::FieldKind::Text, 20);
    target.createDataset();
    ui::DataGrid grid;
    grid.setDataset(&target);
    grid.setColumns({ui::columnOf("BM", "编码"), ui::columnOf("JP", "简拼"),
                     ui::columnOf("MC", "名称")});
    // Index 1 is JP. Hidden columns are not offered and leave no gap in the numbering, so MC,
    // third in the grid, becomes rule 2.
    grid.setColumnVisible(1, false);
    masterdata::TFormImportData window(module->MainConnection, "WLDW", grid);
    window.show();
    EXPECT_EQ(window.windowTitle(), "导入外部数据");
    EXPECT_EQ(window.findChild<QLabel*>("rules")->text(), ExcelImport::workbookRules());
    // Only the visible columns, in order.
    EXPECT_EQ(mappingRows(window.rules().mapping()), (QStringList{"1:BM:编码::F", "2:MC:名称::F"}));
    ui::DataGrid& mapping = window.mappingGrid();
    // Grid column 2 edits BL, the worksheet column, and column 3 shows the selection flag as a
    // check box. Until a file is opened the list has only the placeholder.
    EXPECT_EQ(mapping.column(2).title, "数据源文件表栏");
    EXPECT_EQ(mapping.column(2).pickList, QStringList{"空"});
    EXPECT_TRUE(mapping.column(3).checkBox);

    // Finds a button by its exact caption, accelerator mark included, so a caption changed in the
    // window has to be changed here too.
    auto button = [&](const char* caption) {
        for (QPushButton* b : window.findChildren<QPushButton*>()) {
            if (b->text() == QString::fromUtf8(caption))
                return b;
        }
        ADD_FAILURE() << caption;
        // Both returns must have the same type for the lambda's return type to be deduced; a bare
        // nullptr would not compile.
        return static_cast<QPushButton*>(nullptr);
    };
    // The file choice is queued first because the click opens the dialog and loads the workbook
    // before it returns.
    prompter().expectOpenFile(book("SHEET1.xls"));
    button("浏览...")->click();
    EXPECT_EQ(prompter().shown().back().initial, "Excel files (*.xls;*.xlsx)|*.xls;*.xlsx");
    EXPECT_EQ(window.fileBox().text(), book("SHEET1.xls"));
    EXPECT_EQ(mapping.column(2).pickList,
              (QStringList{"商品编码", "商品名称", "定价", "货号", "F5", "ISBN"}));
    button("全选")->click();
    EXPECT_EQ(column(window.rules().mapping(), "XZ"), (QStringList{"T", "T"}));
    button("全撤")->click();
    EXPECT_EQ(column(window.rules().mapping(), "XZ"), (QStringList{"F", "F"}));
    // Sets the rule for MC through the grid's model, as an editor would. 全撤 has just cleared both
    // flags, so choosing the column is what selects this row again.
    EXPECT_TRUE(mapping.model()->setData(mapping.model()->index(1, 2), "商品名称", Qt::EditRole));
    // An editor still open on another row keeps the mapping as chosen.
    mapping.setCurrentIndex(mapping.model()->index(0, 2));
    mapping.edit(mapping.model()->index(0, 2));
    expectImport();
    prompter().expectMessage("导入成功！", ui::Ok, "提示：");
    button("导入[&I]")->click();
    EXPECT_EQ(column(target, "MC"), (QStringList{"红楼梦", "围城"}));
    // The mapping chosen was not saved: Esc asks, and No keeps the window with it.
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::No, "提示");
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(column(window.rules().mapping(), "BL"), (QStringList{"", "商品名称"}));
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::Yes, "提示");
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    // Closing the window also lets go of the worksheet.
    EXPECT_FALSE(window.rules().hasWorksheet());
}

TEST_P(Import, TheGoodsRegistersImportButtonReachesTheRegisteredWindow)
{
    // This runner only shows that the window gets registered. The goods window below opens its
    // dialog through the fixture's dialogs, where the handler takes its place.
    ui::QtDialogRunner runner;
    masterdata::registerMasterDataWindows({}, &runner);
    EXPECT_TRUE(runner.isRegistered("TFormImportData"));

    masterdata::TFormZL_SP window(*module);
    window.show();
    ASSERT_TRUE(window.rules().selectCategory("02", "02.文具"));
    // The handler runs while the import button is being triggered and does what a user would do in
    // the window. It must be set before the trigger, and the arguments are checked inside it.
    ui->dialogs().expect("TFormImportData", [this](const QVariantMap& arguments) {
        EXPECT_EQ(arguments.value("key").toString(), "ZL_SP");
        // The grid travels as a QObject pointer in the argument map; the cast gives null if
        // something else was passed, which is why its use is guarded.
        auto* grid = qobject_cast<ui::DataGrid*>(arguments.value("grid").value<QObject*>());
        EXPECT_NE(grid, nullptr);
        if (grid) {
            masterdata::TFormImportData import(module->MainConnection, "ZL_SP", *grid);
            ExcelImport& rules = import.rules();
            EXPECT_GT(rules.mapping().recordCount(), 5);
            EXPECT_TRUE(rules.openFile(book("SHEET1.xlsx")));
            map(rules, {{"BM", "商品编码"}, {"MC", "商品名称"}, {"SX04", "ISBN"}});
            expectImport();
            prompter().expectMessage("导入成功！", ui::Ok, "提示：");
            EXPECT_TRUE(rules.importRows());
        }
        return ui::DialogResult{};
    });
    window.trigger("导入[&I]");
    data::Dataset& goods = window.rules().goods();
    // The first ISBN gives its barcode so: 7-02-000220-X loses its check character and gains the
    // prefix 978, making 978702000220. Weighted 1 and 3 in turn the digits sum to 73, so the check
    // digit is 7 and the result 9787020002207. The second book has no ISBN and keeps an empty
    // barcode.
    EXPECT_EQ(column(goods, "BM"), (QStringList{"0012", "0013"}));
    // Once the window closed the register paired the imported ISBN with a barcode.
    EXPECT_EQ(column(goods, "TM"), (QStringList{"9787020002207", ""}));
    EXPECT_EQ(column(goods, "LB"), (QStringList{"02", "02"}));
    goods.cancelUpdates();
}

MASTERDATA_ON_BOTH_ENGINES(Import);

}  // namespace
