/*
 * Tests the label list, where goods lines with a count become printed barcode labels, from the
 * barcode arithmetic up to a sheet that is printed and scanned again. Most tests work on a
 * LabelList directly; the later ones open the window around it and use keys, toolbar and closing.
 * Lines live in a dataset until they are saved to SP_TMDY under the operator's code, and both
 * saving and printing write them there. Typing a code looks up goods and stock, which needs a
 * warehouse first and overwrites the count, so tests set the warehouse, then the code, then the
 * count.
 */
#include "datamodule/PrintFormats.h"
#include "masterdata/LabelList.h"
#include "masterdata/TFormPrintTM.h"

#include "RegisterFixture.h"

#include "platform/ui/grid/DataGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QTest>
#include <QToolBar>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using masterdata::LabelList;

namespace {

// The in-store code is "20", ten characters of the goods code and a check digit, thirteen in all.
// A code with anything but digits is used unchanged, without prefix or check digit.
TEST(LabelBarcodes, InStoreCodesAreTwentyTheBodyAndTheCheckDigit)
{
    // For 123456 the body is 1234560000, which gives 201234560000 before the check digit 3 is
    // added.
    const struct {
        const char* code;
        const char* barcode;
    } cases[] = {
        {"123456", "2012345600003"},          // padded on the right to 10 characters
        {"00010203040506", "2000010203048"},  // cut to its first 10 characters
        {"A001", "A001"},                     // not made of digits: the code itself
        {"12 45", "12 45"},
        {"0000000000", "2000000000008"},
        {"9999999999", "2099999999998"},
        {"", "2000000000008"},  // an empty code is padded like a short one
    };
    for (const auto& row : cases)
        EXPECT_EQ(LabelList::inStoreBarcode(row.code), row.barcode) << row.code;
    // The digits at odd places add up to 2+1+3+5 = 11, those at even places to 0+2+4+6 = 12 and
    // count three times: 11 + 36 = 47, and 3 is missing to 50.
    EXPECT_EQ(masterdata::TFormPrintTM::GetYZM("201234560000"), "3");
    EXPECT_EQ(masterdata::TFormPrintTM::GetYZM("000000000000"), "0");  // 10 is written 0
    // Anything other than exactly twelve digits gives an empty text, so a finished barcode of
    // thirteen is refused as well.
    EXPECT_EQ(masterdata::TFormPrintTM::GetYZM("20123456000"), "");    // 11 characters
    EXPECT_EQ(masterdata::TFormPrintTM::GetYZM("2012345600003"), "");  // 13 characters
    EXPECT_EQ(masterdata::TFormPrintTM::GetYZM("20123456000x"), "");
}

// Four goods, chosen so that each stands for another case: 010001 and 020001 have barcodes from
// outside, 010002 has none, and 010003 has one starting with "20". Categories 0101 and 0102 lie
// below 01, while 02 stands apart.
class Labels : public mdtest::RegisterTest {
protected:
    void SetUp() override
    {
        RegisterTest::SetUp();
        exec("insert into BM_CK(BM,MC,QY_FLAG) values('01','门市','T')");
        addGoods("010001", "红楼梦", "0101", "9787020002207", 59.7, 50);
        addGoods("010002", "水浒传", "0101", "", 45, 40);
        addGoods("010003", "西游记", "0102", "2000000000015", 48, 42);
        addGoods("020001", "铅笔", "02", "6901234567892", 2, 1.5);
        // Both short names start with SH, so typing "SH" finds two goods and has to ask which is
        // meant.
        exec("update BM_SP set JP='SHZ' where BM='010002'");
        exec("update BM_SP set JP='SHJ' where BM='010003'");
        // The quantities test the rounding: 7.6 becomes 8, while 0.2 and -3 become 1 for a typed
        // line but 0 and -3 when taken from stock.
        addStock("010001", 7.6);
        addStock("010002", 0.2);
        addStock("010003", -3);
        addStock("020001", 12);
        labels = std::make_unique<LabelList>(*module);
        labels->open();
    }
    // An empty barcode is stored as NULL and not as an empty text. The last two numbers are PRICE
    // and LSJ, which the label shows as "定价" and "零售价".
    void addGoods(const QString& code, const QString& name, const QString& category,
                  const QString& barcode, double price, double retail)
    {
        exec("insert into BM_SP(BM,MC,LB,TM,JP,PRICE,LSJ,JLDW,QY_FLAG) values(?,?,?,?,?,?,?,?,'T')",
             {code, name, category, barcode.isEmpty() ? QVariant() : QVariant(barcode), QString(),
              price, retail, QStringLiteral("本")});
    }
    // Stock goes to warehouse 01, the one the tests choose.
    void addStock(const QString& goods, double quantity)
    {
        exec("insert into KC_KCDTB(CKBM,SPBM,KCSL) values('01',?,?)", {goods, quantity});
    }
    // Refers to the dataset inside the list, so it must not be used after the list has been
    // replaced.
    data::Dataset& lines() { return labels->lines(); }
    // Reads by row number and leaves the current line where it is. Values come back as text, so a
    // count of 8 is compared with "8".
    QStringList column(const char* name)
    {
        QStringList values;
        for (int row = 0; row < lines().recordCount(); ++row)
            values << lines().valueAt(row, lines().field(name).index()).toString();
        return values;
    }
    QStringList stored(const QString& owner)
    {
        QStringList values;
        QSqlQuery query =
            accountSet().exec("select XH,SPBM,SL from SP_TMDY where ID=? order by XH", {owner});
        while (query.next())
            values << QStringLiteral("%1:%2:%3")
                          .arg(query.value(0).toInt())
                          .arg(query.value(1).toString())
                          .arg(query.value(2).toInt());
        return values;
    }
    // setText enters the code as typed text and so starts the lookup. A line still being edited is
    // used again, otherwise one is appended; the line stays open until the caller posts it.
    void typeCode(const QString& text)
    {
        if (!lines().isEditing())
            lines().append();
        lines().field("SPBM").setText(text);
    }

    // Created in SetUp after the goods and stock are in place; operator "000" owns its lines until
    // a test changes the session.
    std::unique_ptr<LabelList> labels;
};

TEST_P(Labels, ATypedCodeOrBarcodeFillsTheLineWithTheStockAsCount)
{
    // Without a warehouse the code is refused and nothing is filled in. The line remains open, so
    // the next typeCode uses it again, and the number checked below is still 1.
    prompter().expectMessage("请先填写[仓库]！", ui::Ok, "提示：");
    typeCode("010001");
    EXPECT_EQ(lines().field("SPMC").asString(), "");

    labels->setWarehouse("01");
    typeCode("9787020002207");  // found by its barcode
    EXPECT_EQ(lines().field("SPBM").asString(), "010001");
    EXPECT_EQ(lines().field("SPMC").asString(), "红楼梦");
    EXPECT_EQ(lines().field("JLDW").asString(), "本");
    EXPECT_DOUBLE_EQ(lines().field("PRICE").asDouble(), 59.7);
    EXPECT_EQ(lines().field("SL").asInt(), 8);  // 7.6 in stock
    EXPECT_EQ(lines().field("XH").asInt(), 1);
    lines().post();

    typeCode("010002");  // 0.2 in stock: at least one label
    EXPECT_EQ(lines().field("SL").asInt(), 1);
    EXPECT_EQ(lines().field("XH").asInt(), 2);

    // A code that finds nothing is typed into the open second line, which must fall back to the
    // goods it had.
    prompter().expectMessage("无符合条件的商品！", ui::Ok, "提示：");
    typeCode("nothing");
    EXPECT_EQ(lines().field("SPBM").asString(), "010002");  // the line keeps its values

    ui->dialogs().expect("TFormShowSP", ui::Rejected);  // several matches, the list cancelled
    lines().field("SPBM").setText("SH");
    EXPECT_EQ(lines().field("SPBM").asString(), "010002");
}

// The picker can return several goods. The first replaces the goods of the current line and the
// rest go directly behind it, so 020001, 010001 becomes 010002, 010003, 010001.
TEST_P(Labels, ThePickerFillsTheCurrentLineAndAddsTheOthersAfterIt)
{
    labels->setWarehouse("01");
    typeCode("020001");
    lines().post();
    typeCode("010001");
    lines().post();
    lines().first();
    ui->dialogs().expect("TFormChoiceSP", [](const QVariantMap& arguments) {
        EXPECT_EQ(arguments.value("options").toStringList(), (QStringList{"", "1"}));
        return ui::DialogResult{ui::Accepted, {{"codes", QStringList{"010002", "010003"}}}};
    });
    ASSERT_TRUE(labels->chooseGoods());
    EXPECT_EQ(column("SPBM"), (QStringList{"010002", "010003", "010001"}));

    // Cancelling returns false and must leave all three lines as they are.
    ui->dialogs().expect("TFormChoiceSP", ui::Rejected);
    EXPECT_FALSE(labels->chooseGoods());
    EXPECT_EQ(lines().recordCount(), 3);
}

// The barcode belongs to the goods and not to the list: it is in BM_SP as soon as it is typed,
// with neither post nor save in between.
TEST_P(Labels, ATypedBarcodeIsWrittenIntoTheGoodsAtOnce)
{
    labels->setWarehouse("01");
    typeCode("010002");
    lines().field("SPTM").setText("2000000000022");
    EXPECT_EQ(text("select TM from BM_SP where BM='010002'"), "2000000000022");
    EXPECT_EQ(lines().field("SPTM").asString(), "2000000000022");
}

TEST_P(Labels, SavingRenumbersAMiddleInsertAndKeepsEachOperatorsOwnList)
{
    // A line of another operator in the same table, which the saves of operator 000 must not
    // touch.
    exec("insert into SP_TMDY(ID,XH,SPBM,SL) values('001',1,'020001',5)");
    labels->setWarehouse("01");
    for (const char* code : {"010001", "010002", "010003"}) {
        typeCode(code);
        lines().post();
    }
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(labels->save());
    // 010002 and 010003 have 0.2 and -3 in stock, and a typed line gets at least one label.
    EXPECT_EQ(stored("000"), (QStringList{"1:010001:8", "2:010002:1", "3:010003:1"}));

    // Positions count from 0, so this is the second line. After the insert the order is 010001,
    // 020001, 010002, 010003, with the numbers 1, 4, 2, 3.
    lines().moveTo(1);
    lines().insert();  // numbered 4 while it waits, before line 2
    lines().field("SPBM").setText("020001");
    lines().post();
    // Position 3 is now 010003. Saving then numbers the three remaining lines by their place in
    // the list, so the 4 becomes 2.
    lines().moveTo(3);
    lines().remove();
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(labels->save());
    EXPECT_EQ(stored("000"), (QStringList{"1:010001:8", "2:020001:12", "3:010002:1"}));
    EXPECT_EQ(column("XH"), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(stored("001"), QStringList{"1:020001:5"});

    // The code is changed before the second list opens, because opening loads the lines of the
    // current operator.
    module->session().OperatorCode = "001";  // another operator sees only his own list
    LabelList other(*module);
    other.open();
    EXPECT_EQ(other.lines().recordCount(), 1);
    EXPECT_EQ(other.lines().field("SPBM").asString(), "020001");

    // Refusing keeps the lines; agreeing deletes them from the table at once, for this operator
    // and not for operator 000.
    prompter().expectMessage("您确信要删除全部商品吗?", ui::No, "提示：");
    EXPECT_FALSE(other.deleteAll());
    prompter()
        .expectMessage("您确信要删除全部商品吗?", ui::Yes, "提示：")
        .expectMessage("删除成功！", ui::Ok, "提示：");
    ASSERT_TRUE(other.deleteAll());
    EXPECT_TRUE(stored("001").isEmpty());
    EXPECT_EQ(stored("000").size(), 3);
}

TEST_P(Labels, AFailedSaveRollsBackAndSaysWhy)
{
    labels->setWarehouse("01");
    typeCode("010001");
    lines().post();
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(labels->save());
    typeCode("010002");
    lines().post();
    // Without its table the save cannot succeed, whichever engine is used.
    exec("drop table SP_TMDY");
    // The reason after this beginning depends on the failure, so the fixed part alone is compared.
    prompter().expectMessageContaining("保存失败！原因：", ui::Ok, "提示：");
    EXPECT_FALSE(labels->save());
    EXPECT_EQ(lines().recordCount(), 2);  // the lines stay in the window
}

TEST_P(Labels, StockExtractionHonoursTheTickBoxAndTheCategory)
{
    prompter().expectMessage("请先填写[仓库]！", ui::Ok, "提示：");
    // -1 means that the extraction could not start, unlike the 0 returned further down when it ran
    // and found nothing.
    EXPECT_EQ(labels->extractFromStock(), -1);

    labels->setWarehouse("01");
    // The tick box is on from the start, so 010001 and 020001 with their outside barcodes are left
    // out.
    EXPECT_EQ(labels->extractFromStock(), 2);  // no barcode or one starting with "20"
    EXPECT_EQ(column("SPBM"), (QStringList{"010002", "010003"}));
    EXPECT_EQ(column("SL"), (QStringList{"0", "-3"}));  // sums of zero or below are kept

    // The list is emptied so that the next extraction can be compared on its own.
    lines().emptyDataset();
    labels->setOnlyInStoreBarcodes(false);
    // The category also covers those below it: 01 takes in 0101 and 0102 but not 02, which leaves
    // three goods.
    labels->setCategory("01");
    EXPECT_EQ(labels->extractFromStock(), 3);
    EXPECT_EQ(column("SPBM"), (QStringList{"010001", "010002", "010003"}));
    EXPECT_EQ(column("SL"), (QStringList{"8", "0", "-3"}));

    // Nothing found is told, and the lines stay.
    labels->setCategory("09");
    prompter().expectMessage("无符合条件的商品！", ui::Ok, "提示：");
    EXPECT_EQ(labels->extractFromStock(), 0);
    EXPECT_EQ(lines().recordCount(), 3);
}

TEST_P(Labels, ReceiptExtractionTakesTheTickedLinesWithTheirQuantities)
{
    // Two of the three receipt lines are ticked. No warehouse is set, since the quantities come
    // from the receipt and not from stock; 2.5 becomes 3 labels.
    exec("insert into RKD_MX(ID,XH,SPBM,SL,FLAG) values('RK001',1,'020001',24,'T')");
    exec("insert into RKD_MX(ID,XH,SPBM,SL,FLAG) values('RK001',2,'010001',3,'F')");
    exec("insert into RKD_MX(ID,XH,SPBM,SL,FLAG) values('RK001',3,'010003',2.5,'T')");
    EXPECT_EQ(labels->extractFromReceipt("RK001"), 2);
    EXPECT_EQ(column("SPBM"), (QStringList{"020001", "010003"}));
    EXPECT_EQ(column("SL"), (QStringList{"24", "3"}));

    prompter().expectMessage("无符合条件的商品！", ui::Ok, "提示：");
    EXPECT_EQ(labels->extractFromReceipt("RK002"), 0);
}

TEST_P(Labels, GenerationGivesEveryLineItsInStoreBarcodeAndSavesTheList)
{
    // A code with a letter in it, to see that generation takes it as the barcode unchanged.
    exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values('A001','橡皮','02','T')");
    labels->setWarehouse("01");
    for (const char* code : {"010001", "A001"}) {
        typeCode(code);
        lines().post();
    }
    // The question explains the rules before anything is changed. After No the outside barcode of
    // 010001 must still be there.
    prompter().expectMessageContaining("条码生成规则：\r\r    1.", ui::No, "提示：");
    EXPECT_FALSE(labels->generateBarcodes());
    EXPECT_EQ(text("select TM from BM_SP where BM='010001'"), "9787020002207");

    prompter().expectMessageContaining("您确信要依据该规则生成条码吗?", ui::Yes, "提示：");
    ASSERT_TRUE(labels->generateBarcodes());  // saved without a message
    // For 010001 the body is 0100010000: the sum is 2 + 3 × (1 + 1) = 8, so the check digit is 2.
    // The barcode the goods had before is replaced, in the lines as well as in BM_SP.
    EXPECT_EQ(column("SPTM"), (QStringList{"2001000100002", "A001"}));
    EXPECT_EQ(text("select TM from BM_SP where BM='010001'"), "2001000100002");
    EXPECT_EQ(text("select TM from BM_SP where BM='A001'"), "A001");
    EXPECT_EQ(stored("000").size(), 2);
}

TEST_P(Labels, EachLinePrintsItsNumberOfLabels)
{
    labels->setWarehouse("01");
    // A count of 0 in the middle shows that such a line is skipped without ending the run.
    for (const auto& [code, count] :
         {std::pair{"010001", "3"}, std::pair{"010002", "0"}, std::pair{"020001", "1"}}) {
        typeCode(code);
        lines().field("SL").setText(count);
        lines().post();
    }
    data::Dataset copies;
    // fillLabels writes one row per label in the order of the lines, here 3 + 0 + 1 = 4 rows.
    ASSERT_TRUE(labels->fillLabels(copies));
    QStringList printed;
    for (copies.first(); !copies.eof(); copies.next())
        printed << copies.field("SPBM").asString();
    EXPECT_EQ(printed, (QStringList{"010001", "010001", "010001", "020001"}));

    // The current line is still 020001 with a count of 1, which must survive a text that is not a
    // number.
    prompter().expectMessage("[打印数量]的值[3x]不是合法的数字！", ui::Ok, "提示");
    lines().field("SL").setText("3x");
    EXPECT_EQ(lines().field("SL").asInt(), 1);
}

TEST_P(Labels, LabelCountsStayWithinWhatOnePrintCanHold)
{
    labels->setWarehouse("01");
    typeCode("010001");
    // The rows build on each other: a refused entry leaves the count of the row before, hence -2
    // three times. 100000 itself is allowed, and the two largest values would not fit a 32-bit
    // integer, so they must be refused before they are converted.
    const struct {
        const char* typed;
        int count;  // the line's count afterwards
        bool refused;
    } cases[] = {
        {"100000", 100000, false}, {"-2", -2, false},        {"100001", -2, true},
        {"1e12", -2, true},        {"99999999999", -2, true}, {"0", 0, false},
    };
    for (const auto& row : cases) {
        if (row.refused)
            prompter().expectMessage(
                QStringLiteral("[打印数量]的值[%1]超过了100000！").arg(row.typed), ui::Ok, "提示");
        lines().field("SL").setText(row.typed);
        EXPECT_EQ(lines().field("SL").asInt(), row.count) << row.typed;
    }
    lines().post();

    // Lines whose counts add up to more than one print holds: nothing is printed.
    for (const char* code : {"010002", "020001"}) {
        typeCode(code);
        lines().field("SL").setText("60000");
        lines().post();
    }
    data::Dataset copies;
    // The total is checked before the first copy is made, so the dataset stays empty. The print
    // below runs into the same check and needs its own expected message.
    prompter().expectMessage("打印失败！原因：共120000张标签，一次最多打印100000张，请分批打印。");
    EXPECT_FALSE(labels->fillLabels(copies));
    EXPECT_EQ(copies.recordCount(), 0);
    QTemporaryDir out;
    prompter().expectMessage("打印失败！原因：共120000张标签，一次最多打印100000张，请分批打印。");
    EXPECT_FALSE(labels->print(nullptr, out.filePath("labels.pdf")));
    EXPECT_FALSE(QFileInfo::exists(out.filePath("labels.pdf")));
}

// Without a label format the print says so, naming the format, and writes nothing.
TEST_P(Labels, WithoutALabelFormatThePrintSaysSo)
{
    // This test installs no label formats, and that alone is what the print must stumble over,
    // since the list has a line to print.
    labels->setWarehouse("01");
    typeCode("010001");
    lines().post();
    QTemporaryDir out;
    prompter().expectMessage("没有找到单据[SPTM]的打印格式！", ui::Ok, "提示");
    EXPECT_FALSE(labels->print(nullptr, out.filePath("labels.pdf")));
    EXPECT_FALSE(QFileInfo::exists(out.filePath("labels.pdf")));
}

// A list that makes no label prints nothing: a blank label is not fed.
TEST_P(Labels, AListWithoutLabelsPrintsNothing)
{
    // The formats are installed so that a missing format cannot be what stops the print; the empty
    // result has to be the reason.
    dm::InstallShippedFormats(fixture->home(),
                              QStringLiteral(STOREKEEP_SOURCE_DIR "/data/formats"));
    labels->setWarehouse("01");
    const struct {
        const char* name;
        QStringList counts;  // one line of goods 010001 for each
    } cases[] = {{"no lines", {}}, {"a count of 0", {"0"}}, {"negative counts", {"-3", "0"}}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Each print saves its list, so the table is cleared and the list opened again to keep the
        // cases apart.
        exec("delete from SP_TMDY");
        labels->open();
        for (const QString& count : row.counts) {
            typeCode("010001");
            lines().field("SL").setText(count);
            lines().post();
        }
        QTemporaryDir out;
        prompter().expectMessage("没有要打印的标签，请先填写[打印数量]！", ui::Ok, "提示：");
        EXPECT_FALSE(labels->print(nullptr, out.filePath("labels.pdf")));
        EXPECT_FALSE(QFileInfo::exists(out.filePath("labels.pdf")));
        EXPECT_EQ(stored("000").size(), row.counts.size());  // the list is saved all the same
    }
}

// Runs a program of the system's tools; its standard output, or a failure naming it.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Waits up to a minute. A crash or a timeout is recorded without ending the test, and the
    // output so far is returned; an exit code other than 0 is not looked at, so callers judge by
    // the output.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        ADD_FAILURE() << program.toStdString() << " did not finish";
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST_P(Labels, ThePrintedSheetScansAndReads)
{
    // These tools are not part of the build, so a machine without them skips the test instead of
    // failing it.
    if (QStandardPaths::findExecutable("zbarimg").isEmpty() ||
        QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "zbarimg or pdftoppm is not installed";
    dm::InstallShippedFormats(fixture->home(),
                              QStringLiteral(STOREKEEP_SOURCE_DIR "/data/formats"));
    labels->setWarehouse("01");
    // Two labels of an outside barcode and one of an in-store barcode, three in all.
    for (const auto& [code, count] : {std::pair{"010001", "2"}, std::pair{"010003", "1"}}) {
        typeCode(code);
        lines().field("SL").setText(count);
        lines().post();
    }
    QTemporaryDir out;
    const QString pdf = out.filePath("labels.pdf");
    ASSERT_TRUE(labels->print(nullptr, pdf));
    EXPECT_EQ(stored("000").size(), 2);  // saved first

    // The dash sends the text to standard output, where run() picks it up. A name counted twice
    // means two labels.
    const QString text = run("pdftotext", {"-layout", pdf, "-"});
    EXPECT_EQ(text.count("红楼梦"), 2);
    EXPECT_EQ(text.count("西游记"), 1);
    EXPECT_TRUE(text.contains("零售价：￥50.00")) << text.toStdString();
    EXPECT_TRUE(text.contains("定价：59.70")) << text.toStdString();

    // The pages become images of 300 dots per inch, named with the prefix "label", because the
    // scanner reads pictures.
    run("pdftoppm", {"-r", "300", "-png", pdf, out.filePath("label")});
    QStringList decoded;
    // Sorting by name keeps the pages in order. Each page gives one entry, so the comparison also
    // shows that every page holds exactly one label.
    for (const QString& page : QDir(out.path()).entryList({"label*.png"}, QDir::Files, QDir::Name))
        decoded << run("zbarimg", {"--quiet", "--raw", out.filePath(page)}).trimmed();
    EXPECT_EQ(decoded, (QStringList{"9787020002207", "9787020002207", "2000000000015"}));
}

TEST_P(Labels, TheWindowsHotKeysPickShowSearchAndDelete)
{
    labels->setWarehouse("01");
    typeCode("020001");
    lines().post();
    typeCode("010001");
    lines().post();
    // Saved first because the window has a list of its own, which it loads from the table. No
    // success message is expected for this form of the call.
    ASSERT_TRUE(labels->save(true));
    // The shipped keys: F6 picker, Ctrl+I picture, Ctrl+F search, Ctrl+Del delete.
    for (const auto& [action, modifiers, key] :
         {std::tuple{402, 0, 117}, {403, 2, 73}, {404, 2, 70}, {801, 2, 46}})
        exec("insert into GG_KEY_HOT(XH,MOD_VALUE,KEY_VALUE,RANGE) values(?,?,?,'XSD,SPTM,')",
             {action, modifiers, key});
    // Set before the window is built, as the window starts with this warehouse and the picture
    // dialog is given it.
    module->session().DefaultWarehouse = "01";
    masterdata::TFormPrintTM window(*module);
    window.show();
    QApplication::setActiveWindow(&window);
    ui::DataGrid* grid = window.grid();
    data::Dataset& shown = window.rules().lines();
    ASSERT_EQ(shown.recordCount(), 2);
    shown.first();
    grid->setFocus();

    ui->dialogs().expect("TFormShowPicture", [](const QVariantMap& arguments) {
        EXPECT_EQ(arguments.value("code").toString(), "020001");
        EXPECT_EQ(arguments.value("warehouse").toString(), "01");
        return ui::DialogResult{ui::Accepted, {}};
    });
    QTest::keyClick(grid, Qt::Key_I, Qt::ControlModifier);
    // The search dialog receives the list's own dataset, so it can move the current line itself;
    // the handler does that with last().
    ui->dialogs().expect("TFormSearchSP", [&shown](const QVariantMap& arguments) {
        EXPECT_EQ(arguments.value("dataset").value<QObject*>(), &shown);
        EXPECT_EQ(arguments.value("mode").toInt(), 0);
        shown.last();  // the search moves the list to what it found
        return ui::DialogResult{ui::Accepted, {}};
    });
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(shown.field("SPBM").asString(), "010001");

    // Starts in column 0 so that F6 can be seen to move to the goods code. A single chosen code
    // replaces the current 010001, and the number of lines stays 2.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    ui->dialogs().expect("TFormChoiceSP", [](const QVariantMap&) {
        return ui::DialogResult{ui::Accepted, {{"codes", QStringList{"010002"}}}};
    });
    QTest::keyClick(grid, Qt::Key_F6);
    EXPECT_EQ(grid->column(grid->currentIndex().column()).fieldName, "SPBM");
    EXPECT_EQ(shown.field("SPBM").asString(), "010002");
    EXPECT_EQ(shown.recordCount(), 2);

    // Deletes the current line, 010002, without a question, which leaves 020001.
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(shown.recordCount(), 1);
    EXPECT_EQ(shown.field("SPBM").asString(), "020001");

    // A line typed by hand starts from the navigator's insert button.
    for (QAction* action : window.navigator()->actions())
        if (action->text() == "+")
            action->trigger();
    ASSERT_EQ(shown.recordCount(), 2);
    EXPECT_EQ(shown.field("XH").asInt(), 2);
    // The empty line is dropped again, so the save writes the remaining one.
    shown.cancel();
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(window.rules().save());
    EXPECT_EQ(stored("000"), QStringList{"1:020001:12"});
}

// The footer adds up the labels the list prints; a count shows as the whole number it is.
TEST_P(Labels, TheFooterSumsTheNumberOfLabels)
{
    module->session().DefaultWarehouse = "01";
    masterdata::TFormPrintTM window(*module);
    window.show();
    data::Dataset& shown = window.rules().lines();
    for (const auto& [code, count] : {std::pair{"010001", "3"}, std::pair{"020001", "2"}}) {
        shown.append();
        // The code comes first because its lookup puts the stock into SL; a count set before it
        // would be lost.
        shown.field("SPBM").setText(code);
        shown.field("SL").setText(count);
        shown.post();
    }
    ui::DataGrid* grid = window.grid();
    const int count = grid->columnOfField("SL");
    // The footer adds 3 + 2, the counts typed and not the stock of the goods.
    EXPECT_EQ(grid->footerText(count), "5");
    EXPECT_EQ(grid->model()->index(0, count).data().toString(), "3");
    EXPECT_EQ(grid->footerText(grid->columnOfField("SPBM")), "合  计");
}

// Toolbar buttons take no focus: a count still being typed in its cell is what they save and
// print (the print saves the list before it looks for the label format).
TEST_P(Labels, TheToolbarTakesTheCountStillBeingTyped)
{
    module->session().DefaultWarehouse = "01";
    masterdata::TFormPrintTM window(*module);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    data::Dataset& shown = window.rules().lines();
    shown.append();
    shown.field("SPBM").setText("010001");  // 8 in stock
    shown.post();
    ui::DataGrid* grid = window.grid();
    QToolBar* bar = window.findChildren<QToolBar*>().first();
    // A real mouse click on the button's widget is needed: trigger() on the action would bypass
    // the question of where the focus goes.
    const auto click = [bar](const QString& text) {
        for (QAction* action : bar->actions())
            if (action->text() == text)
                QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
    };
    // Both buttons start from the same line with another count each, so the second round cannot
    // pass on the number stored by the first.
    const struct {
        const char* button;
        const char* typed;
        const char* message;
    } cases[] = {{"保存[&S]", "5", "保存成功！"}, {"打印[&P]", "2", "没有找到单据[SPTM]的打印格式！"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.button);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, grid->columnOfField("SL")));
        // Typing on the selected cell opens its editor, and neither Return nor a change of cell
        // follows, so the number exists just in that editor when the button is clicked.
        QTest::keyClicks(grid, row.typed);
        ASSERT_TRUE(grid->isAncestorOf(QApplication::focusWidget()));  // the cell's editor
        prompter().expectMessageContaining(row.message);
        click(row.button);
        ui->verify();
        // In the print round the missing format ends the job after the save, so the typed 2 must
        // be in the table all the same.
        EXPECT_EQ(stored("000"), QStringList{QStringLiteral("1:010001:%1").arg(row.typed)});
    }
}

// The tick box cannot be kept in a settings file that cannot be written: that is told, and the
// window goes without ending the program.
TEST_P(Labels, AnUnwritableSettingsFileIsToldWhenTheWindowGoes)
{
    const QString settings = module->DefaultIni()->fileName();
    // A folder of the same name makes writing fail even for a user whom file permissions do not
    // stop.
    QFile::remove(settings);
    ASSERT_TRUE(QDir().mkpath(settings));  // a folder where the file would be
    // Held by pointer so that the test decides when the window is destroyed; the message is raised
    // during reset() and has to be expected before it.
    auto window = std::make_unique<masterdata::TFormPrintTM>(*module);
    window->show();
    // Changes the box from its ticked start, so there is a setting to keep.
    window->limitBox()->setChecked(false);
    prompter().expectMessageContaining("保存设置失败！原因：");
    window.reset();
    ui->verify();
}

TEST_P(Labels, ClosingTheWindowWithUnsavedLinesAsksFirst)
{
    masterdata::TFormPrintTM window(*module);
    window.show();
    data::Dataset& shown = window.rules().lines();
    shown.append();
    shown.field("SPBM").setText("020001");
    shown.post();
    // No cancels the closing: close() returns false, and both the window and its line remain.
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::No);
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(shown.recordCount(), 1);  // the typed line stays

    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(window.rules().save());
    EXPECT_TRUE(window.close());  // nothing unsaved: no question
}

// Runs the Labels tests on both engines. The barcode test at the top is a plain TEST and needs no
// database, so it runs once.
MASTERDATA_ON_BOTH_ENGINES(Labels);

}  // namespace
