/*
 * Drives the goods register through its public interface and checks both the rows it holds in
 * memory and what reaches the table BM_SP. A typical test puts rows in with plain SQL, loads them
 * with selectCategory(), edits through type(), and then calls save() or loadPage(). Edits stay
 * pending in the dataset until save(), so most checks compare value() with a separate count or
 * text query. Messages and picker dialogs are scripted: the expected one, with its answer, has to
 * be queued before the step that raises it. Several tests also change the tables behind the
 * register's back, to show what is checked again at save time.
 */
#include "datamodule/ShortSpelling.h"
#include "masterdata/GoodsRegister.h"

#include "RegisterFixture.h"

#include <chrono>
#include <future>
#include <thread>

using masterdata::GoodsRegister;

namespace {

// Fixture with one register per test. Its helpers act on that register, so a test with a second
// register has to address the second one's dataset directly.
class Goods : public mdtest::RegisterTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: the register is built from module, and the categories
        // 01, 0101 and 02 used below must exist before a test selects them.
        RegisterTest::SetUp();
        addBookCategories();
        goods = std::make_unique<GoodsRegister>(*module);
    }
    // Writes straight to the table, past all checks of the register, so the row shows up there
    // only at the next selectCategory() or loadPage(). The short spelling is filled in here
    // because no entry rule runs for plain SQL, and the filter on it would otherwise find nothing.
    void addGoods(const QString& code, const QString& name, const QString& category,
                  const QString& barcode = {})
    {
        exec("insert into BM_SP(BM,MC,LB,TM,JP,QY_FLAG) values(?,?,?,?,?,'T')",
             {code, name, category, barcode, dm::GetPinyinInitials(name)});
    }
    data::Dataset& rows() { return goods->goods(); }
    QString value(const char* name) { return rows().field(name).asString(); }
    // Goes through setText(), the path of typed input, where text is trimmed, looked up or
    // refused. Tests that need a value stored as it stands, such as an old unit name, use
    // setAsString() instead.
    void type(const char* name, const QString& text) { rows().field(name).setText(text); }

    std::unique_ptr<GoodsRegister> goods;
};

TEST_P(Goods, NewRowsCountOnFromTheLargestCodeOfTheCategory)
{
    // A code in another category: its serial 9 must not influence the first code of 0101, which
    // starts at 0001.
    addGoods("020009", "橡皮", "02");
    ASSERT_TRUE(goods->selectCategory("0101", "0101.小说"));
    ASSERT_TRUE(goods->addRow());
    EXPECT_EQ(value("BM"), "01010001");  // first goods of a category
    EXPECT_EQ(value("LB"), "0101");
    EXPECT_EQ(value("DZ_FLAG"), "T");
    EXPECT_EQ(rows().field("LSJ").asDouble(), 0);

    // Changing the category reloads the rows, so the unsaved one has to be dealt with first.
    // Answering No discards it and still lets selectCategory() succeed.
    prompter().expectMessage("数据没有保存，现在保存吗？", ui::No, "提示");  // the row is dropped
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    ASSERT_TRUE(goods->addRow());
    EXPECT_EQ(value("BM"), "020010");  // "0009" + 1 at its width
    ASSERT_TRUE(goods->addRow());
    EXPECT_EQ(value("BM"), "020011");  // the unsaved row is the candidate
}

// The serial is what follows the category's code: 02 and 9999. Adding 1 gives 10000, which is kept
// whole behind the prefix as 0210000 rather than wrapping round to a code already given.
TEST_P(Goods, ASerialOfNinesGrowsByADigit)
{
    addGoods("029999", "铅笔", "02");
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    ASSERT_TRUE(goods->addRow());
    EXPECT_EQ(value("BM"), "0210000");
}

TEST_P(Goods, NewRowsNeedALowestCategory)
{
    // The root of the tree is passed as "%". Selecting it or the inner category 01 works and loads
    // rows; it is addRow() that refuses, with a different message for each case.
    ASSERT_TRUE(goods->selectCategory("%", "商品类别"));
    prompter().expectMessage("请先在左侧窗口中选择具体的[商品类别]！", ui::Ok, "提示：");
    EXPECT_FALSE(goods->addRow());
    ASSERT_TRUE(goods->selectCategory("01", "01.图书"));
    prompter().expectMessage("请先在左侧窗口中选择[01.图书]的最下一级类别！", ui::Ok, "提示：");
    EXPECT_FALSE(goods->addRow());
    EXPECT_EQ(rows().recordCount(), 0);
}

TEST_P(Goods, PricesFollowTheirDiscountsOfTheListPrice)
{
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    ASSERT_TRUE(goods->addRow());
    // The discounts are typed while there is no list price yet. Typing the price then works out
    // both pairs at once: 25 * 88 / 100 = 22 and 25 * 60 / 100 = 15.
    type("ZK_LS", "88");
    type("ZK_JH", "60");
    type("PRICE", "25");
    EXPECT_EQ(rows().field("LSJ").asDouble(), 22);
    EXPECT_EQ(rows().field("JHJ").asDouble(), 15);
    EXPECT_EQ(rows().field("PFJ").asDouble(), 0);  // a discount of 0 leaves its price

    // The rule also runs the other way: a typed price sets its discount, here 20 / 25 = 80
    // percent.
    type("HYJ", "20");
    EXPECT_EQ(rows().field("ZK_HY").asDouble(), 80);
    type("PFJ", "7.77");
    EXPECT_EQ(rows().field("ZK_PF").asDouble(), 31.08);  // 7.77 / 25 rounded to 2 decimals

    // Forbidding discounts puts the retail discount back to 100 and the retail price back to the
    // list price of 25. This happens on a plain assignment too, not just on typed text.
    rows().field("DZ_FLAG").setAsString("F");
    EXPECT_EQ(rows().field("ZK_LS").asDouble(), 100);
    EXPECT_EQ(rows().field("LSJ").asDouble(), 25);
    EXPECT_EQ(rows().field("ZK_JH").asDouble(), 60);  // the purchase pair stays

    prompter().expectMessage("该商品不允许打折！", ui::Ok, "提示：");
    type("ZK_LS", "90");
    EXPECT_EQ(rows().field("ZK_LS").asDouble(), 100);
    // With discounts forbidden, a typed discount is refused, but one that follows from a typed
    // price is accepted: 20 / 25 gives 80.
    type("LSJ", "20");  // prices stay editable
    EXPECT_EQ(rows().field("ZK_LS").asDouble(), 80);
}

// With no list price there is nothing to divide by or multiply with, so neither field of the pair
// may overwrite the other.
TEST_P(Goods, WithoutAListPriceATypedPriceKeepsItsDiscount)
{
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    ASSERT_TRUE(goods->addRow());
    type("ZK_LS", "90");
    type("LSJ", "12");
    EXPECT_EQ(rows().field("ZK_LS").asDouble(), 90);
    EXPECT_EQ(rows().field("LSJ").asDouble(), 12);
}

TEST_P(Goods, MalformedOrOverlongNumbersAreRefused)
{
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    ASSERT_TRUE(goods->addRow());
    type("PRICE", "25");
    // The messages are queued in the order of the three entries below: a letter in the number,
    // eleven digits before the point, and three digits after it.
    prompter()
        .expectMessage("[定价]的值[2x5]不是合法的数字！", ui::Ok, "提示")
        .expectMessage("对于[定价]的值[12345678901],其整数部分超出允许范围！", ui::Ok, "提示")
        .expectMessage("对于[零售折扣]的值[8.125],其小数部分超出允许范围！", ui::Ok, "提示");
    type("PRICE", "2x5");
    type("PRICE", "12345678901");
    type("ZK_LS", "8.125");
    // A refused entry leaves the field as it was: the price keeps its 25, and the discount, never
    // filled in, stays null instead of turning into 0.
    EXPECT_EQ(rows().field("PRICE").asDouble(), 25);
    EXPECT_TRUE(rows().field("ZK_LS").isNull());
}

TEST_P(Goods, BarcodeAndIsbnPairUp)
{
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    ASSERT_TRUE(goods->addRow());
    // The ISBN-10 is the barcode without its 978 and its last digit, 702000220, plus a check digit
    // of its own. The weighted sum 7*10 + 2*8 + 2*4 + 2*3 is 100, and 10 more are needed to reach
    // a multiple of 11, which is written X.
    type("TM", "9787020002207");
    EXPECT_EQ(value("SX04"), "702000220X");
    // The hyphens are left out for the barcode: 978 and 753660491 give a weighted sum of 121, so
    // the check digit is 9. The ISBN itself stays as typed, which shows that setting the barcode
    // from it does not trigger the opposite rule.
    type("SX04", "7-5366-0491-1");
    EXPECT_EQ(value("TM"), "9787536604919");
    EXPECT_EQ(value("SX04"), "7-5366-0491-1");  // the barcode rule does not run back
    // The ISBN is emptied first, so that a value appearing after the 12-character barcode could
    // come only from the pairing.
    type("SX04", "");
    type("TM", "690123456789");
    EXPECT_EQ(value("SX04"), "");  // only 13-character barcodes pair

    // Barcodes that are no ISBN of 978 leave the ISBN alone: a pencil, a 979 book, a typo.
    type("SX04", "702000220X");
    // The last barcode differs from the valid one above in its check digit alone, 8 instead of 7.
    // All three are stored as typed; just the pairing is withheld.
    for (const char* barcode : {"6901234567892", "9791090636071", "9787020002208"}) {
        type("TM", barcode);
        EXPECT_EQ(value("TM"), barcode);
        EXPECT_EQ(value("SX04"), "702000220X") << barcode;
    }
    // An ISBN-10 of the 978 group pairs with its own barcode.
    type("SX04", "978-123-456-3");
    // Without hyphens this ISBN is 9781234563, ten characters that happen to begin with 978. It
    // must not be taken for the start of a barcode: another 978 goes in front, and the sum 141
    // gives the check digit 9.
    EXPECT_EQ(value("TM"), "9789781234569");

    // A barcode pasted with blanks around it is stored without them, and pairs.
    type("TM", " 9787020002207\t");
    EXPECT_EQ(value("TM"), "9787020002207");
    EXPECT_EQ(value("SX04"), "702000220X");
}

TEST_P(Goods, NamesGiveTheirShortSpelling)
{
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    ASSERT_TRUE(goods->addRow());
    // Chinese characters give their initials, while the letter and the digit in the name are
    // carried over as they are.
    type("MC", "红楼梦A4版");
    EXPECT_EQ(value("JP"), "HLMA4B");

    // Regenerating cuts a long name's spelling to the same 20 characters as typing does.
    const QString longName = QStringLiteral("中华人民共和国国家标准信息交换用汉字编码字符集基本集");
    // The name has 26 characters, so its spelling would have 26 letters without the cut.
    type("MC", longName);
    EXPECT_EQ(value("JP").size(), 20);
    rows().post();
    ui->prompter()
        .expectMessage(QStringLiteral("您确信要重新生成简拼吗？"), ui::Yes)
        .expectMessage(QStringLiteral("生成简拼成功！"));
    // No save() is called in this test, yet the query below finds the row by its name:
    // regenerating writes to the table itself. The check therefore reads the stored spelling and
    // not the one in the dataset.
    ASSERT_TRUE(dm::RegeneratePinyinInitials(QStringLiteral("MC"), QStringLiteral("JP"), rows()));
    EXPECT_EQ(text("select JP from BM_SP where MC=?", {longName}).size(), 20);
}

TEST_P(Goods, ATypedCodeInUseIsRefused)
{
    addGoods("020001", "铅笔", "02");
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    ASSERT_TRUE(goods->addRow());
    EXPECT_EQ(value("BM"), "020002");
    // The refusal leaves the generated code 020002 in place, so the row is not left without a
    // code.
    prompter().expectMessage("该编码已存在!", ui::Ok, "提示：");
    type("BM", "020001");
    EXPECT_EQ(value("BM"), "020002");
    // A typed code need not consist of the category and a serial; here it just has to be unused.
    type("BM", "02X");
    EXPECT_EQ(value("BM"), "02X");
    type("BM", QString(31, u'9'));  // cut to the 30 characters of a goods code
    EXPECT_EQ(value("BM"), QString(30, u'9'));

    // Blanks around a pasted code are not part of it.
    for (const QString& pasted : {QStringLiteral("020001 "), QStringLiteral("\t020001\n"),
                                  QStringLiteral("\u3000020001")}) {
        // Trimming comes before the check for a code in use. Otherwise these variants, one of them
        // with a full-width blank, would count as new codes.
        prompter().expectMessage("该编码已存在!", ui::Ok, "提示：");
        type("BM", pasted);
        EXPECT_EQ(value("BM"), QString(30, u'9'));
    }
    // The blanks must go before the cut: 3 + 27 characters are exactly 30, but cutting the text
    // with its leading blank would lose the last 8.
    type("BM", QStringLiteral(" 02Y") + QString(27, u'8') + QStringLiteral(" "));  // 30 kept
    EXPECT_EQ(value("BM"), QStringLiteral("02Y") + QString(27, u'8'));
}

TEST_P(Goods, ALongTypedCodeIsCutInWholeCharacters)
{
    // U+20000, one character of the engines' count and two UTF-16 units.
    const QString rare = QString::fromUtf8("\xF0\xA0\x80\x80");
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    ASSERT_TRUE(goods->addRow());
    type("MC", "铅笔");
    // 2 + 29 is 31 characters, so one is cut, although the text has 60 UTF-16 units. Cutting by
    // units would keep 14 of the rare characters instead of 28.
    type("BM", QStringLiteral("02") + rare.repeated(29));
    EXPECT_EQ(value("BM"), QStringLiteral("02") + rare.repeated(28));
    type("BM", QStringLiteral("0") + rare.repeated(15));  // 31 units, 16 characters
    EXPECT_EQ(value("BM"), QStringLiteral("0") + rare.repeated(15));
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(goods->save());
    // Reads the code back from the database, so the stored text must equal the one on screen after
    // the whole-character cut.
    EXPECT_EQ(count("select count(*) from BM_SP where BM=?", {value("BM")}), 1);
}

TEST_P(Goods, SavingWritesEveryRowOrNone)
{
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    ASSERT_TRUE(goods->addRow());
    type("MC", "铅笔");
    ASSERT_TRUE(goods->addRow());
    type("MC", "橡皮");
    // addRow() fills in the category and the code, so the faults have to be made by clearing: the
    // second row lacks its category, the third both.
    rows().field("LB").clear();
    ASSERT_TRUE(goods->addRow());
    rows().field("BM").clear();
    rows().field("LB").clear();

    prompter().expectMessage("当前行的[类别]还没有填呢！", ui::Ok, "提示：");
    EXPECT_FALSE(goods->save());
    // The valid first row must not have been written either, which the count of 0 below confirms.
    // Leaving the cursor on the faulty row lets the next lines correct it without searching.
    EXPECT_EQ(rows().field("MC").asString(), "橡皮");  // the grid stays on that row
    EXPECT_EQ(count("select count(*) from BM_SP"), 0);

    rows().edit();
    rows().field("LB").setAsString("02");
    // With the second row corrected, the check gets as far as the third. It lacks both values, and
    // the code is reported before the category.
    prompter().expectMessage("当前行的[商品编码]还没有填呢！", ui::Ok, "提示：");
    EXPECT_FALSE(goods->save());
    EXPECT_EQ(count("select count(*) from BM_SP"), 0);

    // The failed save left the cursor on the third row, so this removes that row, and the two good
    // ones can be saved.
    rows().remove();
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    EXPECT_TRUE(goods->save());
    EXPECT_EQ(count("select count(*) from BM_SP where LB='02'"), 2);
    EXPECT_EQ(text("select JP from BM_SP where MC='橡皮'"), "XP");
    EXPECT_TRUE(goods->mayClose());
}

// Two clerks, each in a goods window of their own, change the list price of one goods item.
TEST_P(Goods, TwoClerksChangingOnePriceGiveOneSuccessAndOneConflict)
{
    addGoods("020001", "铅笔", "02");
    GoodsRegister other(*module);
    // Both registers must have read the row before either saves; the conflict arises only because
    // the second still holds the values from before the first one's save.
    for (GoodsRegister* clerk : {goods.get(), &other}) {
        ASSERT_TRUE(clerk->selectCategory("02", "02.文具"));
        ASSERT_TRUE(clerk->goods().locate("BM", {"020001"}));
    }
    goods->goods().edit();
    type("PRICE", "12.5");
    other.goods().edit();
    // Set on the other dataset directly, because type() always writes to the fixture's own
    // register.
    other.goods().field("PRICE").setText("13");

    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    EXPECT_TRUE(goods->save());
    prompter().expectMessage(
        "保存失败！原因：记录[020001]已被其他用户修改或删除，请重新读取后再修改！", ui::Ok,
        "提示：");
    EXPECT_FALSE(other.save());
    // A conflict must not throw away the second clerk's input; the table keeps the first clerk's
    // 12.5.
    EXPECT_EQ(other.goods().pendingCount(), 1) << "the second clerk's change stays";
    EXPECT_EQ(text("select PRICE from BM_SP where BM='020001'").toDouble(), 12.5);
}

TEST_P(Goods, AnOverlongNameIsRefusedNamingTheFieldAndItsWidth)
{
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    ASSERT_TRUE(goods->addRow());
    // Typing takes the overlong name without complaint; the width is checked in save(), which
    // reports it by throwing db::Refusal and not by a message and a false result.
    type("MC", QString(10000, u'笔'));
    try {
        goods->save();
        // Without this line a save that throws nothing would pass the test unnoticed.
        ADD_FAILURE() << "saved";
    } catch (const db::Refusal& e) {
        EXPECT_EQ(e.text(), "[商品名称]不能超过100个字符！");
    }
    EXPECT_EQ(count("select count(*) from BM_SP"), 0);
    // Exactly 100 characters is the longest name allowed, and it must be stored without loss.
    type("MC", QString(100, u'笔'));
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    EXPECT_TRUE(goods->save());
    EXPECT_EQ(text("select MC from BM_SP"), QString(100, u'笔'));
    // The column itself holds the width for any other program.
    EXPECT_THROW(exec("update BM_SP set MC=?", {QString(101, u'笔')}), db::Error);
}

TEST_P(Goods, ClosingWithPendingChangesAsksFirst)
{
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    ASSERT_TRUE(goods->addRow());
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::No, "提示");
    EXPECT_FALSE(goods->mayClose());
    // An ASSERT, because front() on an empty list would be undefined behaviour. The default button
    // is checked because pressing Enter should not throw the changes away.
    ASSERT_EQ(prompter().shown().size(), 1);
    EXPECT_EQ(prompter().shown().front().defaultButton, ui::No);
}

TEST_P(Goods, AGoodsCodeUsedByADocumentCannotBeDeleted)
{
    addGoods("020001", "铅笔", "02");
    addGoods("020002", "橡皮", "02");
    // The catalog's columns tell which tables hold goods codes.
    exec("insert into GG_TB_ZB(ID,TableName,DisplayName) values('9001','XSD_MX','销售单明细')");
    exec("insert into GG_TB_MX(TableName,XH,MC) values('XSD_MX',1,'SPBM')");
    // A catalog entry for a table that no statement here creates. It must not make the usage check
    // fail, or the unused 020002 could not be deleted either.
    exec("insert into GG_TB_MX(TableName,XH,MC) values('NO_SUCH_TABLE',1,'SPBM')");
    exec("insert into XSD_MX(ID,XH,SPBM) values('XS001',1,'020001')");
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    ASSERT_TRUE(rows().locate("BM", {"020001"}));
    prompter().expectMessage("该[商品]在[销售单明细]中已使用，不能删除！", ui::Ok, "提示：");
    EXPECT_FALSE(goods->removeCurrent());
    ASSERT_TRUE(rows().locate("BM", {"020002"}));
    // The removal is pending until save(), so the table is queried only after that.
    EXPECT_TRUE(goods->removeCurrent());
    prompter().expectMessage("保存成功！");
    ASSERT_TRUE(goods->save());
    EXPECT_EQ(text("select BM from BM_SP"), "020001");
}

TEST_P(Goods, AGoodsItemInABundleOrASplitCannotBeDeleted)
{
    addGoods("020001", "铅笔", "02");
    addGoods("020002", "橡皮", "02");
    addGoods("020003", "文具套装", "02");
    exec("insert into GG_TB_ZB(ID,TableName,DisplayName) values('9001','SP_KB','捆绑销售设置')");
    exec("insert into GG_TB_ZB(ID,TableName,DisplayName) values('9002','SP_SPLIT','商品拆零定义')");
    exec("insert into GG_TB_MX(TableName,XH,MC) values('SP_KB',1,'SPBM')");
    exec("insert into GG_TB_MX(TableName,XH,MC) values('SP_KB',2,'KBBM')");
    exec("insert into GG_TB_MX(TableName,XH,MC) values('SP_SPLIT',1,'SPBM')");
    exec("insert into GG_TB_MX(TableName,XH,MC) values('SP_SPLIT',2,'SPLIT_SPBM')");
    // The set sells a pencil with it and is split into rubbers.
    exec("insert into SP_KB(SPBM,XH,KBBM,KBSL) values('020003',1,'020001',1)");
    exec("insert into SP_SPLIT(SPBM,SPLIT_SPBM,SPLIT_NUM) values('020003','020002',2)");
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    struct Case {
        const char* code;
        const char* message;  // the set itself: either table may be named
    };
    // The first two codes sit in the second goods column of one table each, so a check of the
    // column SPBM alone would miss them. The set's code stands in SPBM of both tables.
    const Case cases[] = {
        {"020001", "该[商品]在[捆绑销售设置]中已使用，不能删除！"},
        {"020002", "该[商品]在[商品拆零定义]中已使用，不能删除！"},
        {"020003", "中已使用，不能删除！"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(rows().locate("BM", {c.code}));
        // Compares part of the message, since for 020003 the table named depends on which one is
        // looked at first.
        prompter().expectMessageContaining(c.message, ui::Ok, "提示：");
        EXPECT_FALSE(goods->removeCurrent()) << c.code;
    }
    // A refused removal must leave nothing pending, or a later save would delete the row after
    // all.
    EXPECT_FALSE(rows().hasChanges());
}

TEST_P(Goods, AGoodsItemSoldElsewhereBeforeItsDeletionIsSavedStays)
{
    addGoods("020001", "铅笔", "02");
    addGoods("020002", "橡皮", "02");
    exec("insert into GG_TB_ZB(ID,TableName,DisplayName) values('9001','XSD_MX','销售单明细')");
    exec("insert into GG_TB_MX(TableName,XH,MC) values('XSD_MX',1,'SPBM')");
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    ASSERT_TRUE(rows().locate("BM", {"020001"}));
    // Succeeds because no slip names the goods at this point; the usage check has to be repeated
    // in save() to notice the line inserted below.
    ASSERT_TRUE(goods->removeCurrent());
    ASSERT_TRUE(rows().locate("BM", {"020002"}));
    // A second, harmless change shows that the save is all or nothing: the new name must not be
    // written while the deletion is refused.
    rows().edit();
    type("MC", "彩色橡皮");
    // Another program puts the goods on a slip before the deletion is saved.
    exec("insert into XSD_MX(ID,XH,SPBM) values('XS001',1,'020001')");
    prompter().expectMessage("该[商品]在[销售单明细]中已使用，不能删除！", ui::Ok, "提示：");
    EXPECT_FALSE(goods->save());
    EXPECT_EQ(count("select count(*) from BM_SP where BM='020001'"), 1);
    EXPECT_EQ(text("select MC from BM_SP where BM='020002'"), "橡皮");  // nothing written
    // Both changes stay pending, so once the slip line is gone the same save() succeeds without
    // any repeated input.
    EXPECT_TRUE(rows().hasChanges());

    exec("delete from XSD_MX");
    prompter().expectMessage("保存成功！");
    ASSERT_TRUE(goods->save());
    EXPECT_EQ(count("select count(*) from BM_SP where BM='020001'"), 0);
    EXPECT_EQ(text("select MC from BM_SP where BM='020002'"), "彩色橡皮");
}

TEST_P(Goods, ASchemeAnotherProgramRecodedSinceItWasChosenIsNotSaved)
{
    addGoods("020001", "铅笔", "02");
    exec("insert into BM_ZPCX(BM,MC,JP,QY_FLAG) values('001','买二赠一','MEZY','T')");
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    ASSERT_TRUE(rows().locate("BM", {"020001"}));
    rows().edit();
    // The scheme is looked up when it is typed, and its code is what the row stores. That code can
    // go stale before the save, so save() has to check it again.
    type("ZPCX", "001");
    ASSERT_EQ(value("ZPCX"), "001");
    rows().post();
    // Nothing named the scheme yet, so its register could give it another code.
    exec("update BM_ZPCX set BM='009' where BM='001'");
    prompter().expectMessage(
        "赠品促销方案[001]已不存在，可能已被其他用户删除，请重新选择方案！", ui::Ok, "提示：");
    EXPECT_FALSE(goods->save());
    EXPECT_EQ(text("select ZPCX from BM_SP where BM='020001'"), "");
    EXPECT_TRUE(rows().hasChanges());

    // The pending row can be corrected in place: the new code is found by a fresh lookup and then
    // saved.
    rows().edit();
    type("ZPCX", "009");
    prompter().expectMessage("保存成功！");
    ASSERT_TRUE(goods->save());
    EXPECT_EQ(text("select ZPCX from BM_SP where BM='020001'"), "009");
}

TEST_P(Goods, ADeletionWaitsForAProgramSavingASaleOfTheGoods)
{
    addGoods("020001", "铅笔", "02");
    exec("insert into GG_TB_ZB(ID,TableName,DisplayName) values('9001','XSD_MX','销售单明细')");
    exec("insert into GG_TB_MX(TableName,XH,MC) values('XSD_MX',1,'SPBM')");
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    ASSERT_TRUE(rows().locate("BM", {"020001"}));
    ASSERT_TRUE(goods->removeCurrent());

    // Another program saving a slip holds the goods row, as a slip's save does, then its line.
    std::promise<void> written;
    // The thread opens a connection of its own, since the lock must belong to a different session.
    // It declares the promise's user after the promise itself, so the promise still exists when
    // the thread is joined on leaving the test.
    std::jthread other([&, settings = accountSet().settings()] {
        db::Database connection(testsupport::nextConnectionName("other"));
        connection.open(settings);
        db::Transaction transaction(connection);
        // Locks the goods row in the weaker mode that a sale needs. A deletion of the row has to
        // wait until this transaction ends.
        connection.scalar(QStringLiteral("select 1 from BM_SP where BM='020001'") +
                          connection.dialect().forKeyShare());
        connection.execute("insert into XSD_MX(ID,XH,SPBM) values('XS001',1,'020001')");
        // Signals after the insert but before the commit: save() then starts while the slip line
        // exists but is not yet visible to other connections.
        written.set_value();
        // Keeps the transaction open long enough for save() to run into the lock. A save that
        // looked for slip lines without waiting could miss the uncommitted one and delete goods
        // that had been sold.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        transaction.commit();
    });
    written.get_future().wait();
    prompter().expectMessage("该[商品]在[销售单明细]中已使用，不能删除！", ui::Ok, "提示：");
    // The result is kept and tested after the join, when the other transaction has certainly
    // ended.
    const bool saved = goods->save();
    other.join();
    EXPECT_FALSE(saved);
    EXPECT_EQ(count("select count(*) from BM_SP where BM='020001'"), 1);
}

TEST_P(Goods, FiltersFindOnlyWhatTheTextLiterallyMatches)
{
    addGoods("020001", "O'Brien 笔记", "02", "6901234567892");
    addGoods("020002", "x' or '1'='1", "02");
    addGoods("020003", "铅笔", "02", "6909876543210");
    // Reads by row number, so the cursor stays where it is; the list also checks the order of the
    // rows.
    const auto codes = [&] {
        QStringList found;
        for (int row = 0; row < rows().recordCount(); ++row)
            found << rows().valueAt(row, rows().field("BM").index()).toString();
        return found;
    };
    struct Case {
        const char* field;
        const char* text;
        QStringList codes;
    };
    // The second text would turn the condition into one true for all rows if it were pasted into
    // the SQL; as plain text it occurs in the name of 020002 alone. The barcode case matches in
    // the middle of the number, and an empty text sets no condition.
    const Case cases[] = {
        {"全部", "'", {"020001", "020002"}},
        {"名称", "' or '1'='1", {"020002"}},
        {"名称", "%' --", {}},
        {"条码", "98765", {"020003"}},
        {"简拼", "QB", {"020003"}},
        {"全部", "", {"020001", "020002", "020003"}},
    };
    for (const Case& c : cases) {
        // The filter takes effect with the next load, so it is set before the category is selected
        // again.
        goods->setFilter(QString::fromUtf8(c.field), QString::fromUtf8(c.text));
        ASSERT_TRUE(goods->selectCategory("%", "商品类别"));
        EXPECT_EQ(codes(), c.codes) << c.field << " " << c.text;
    }
}

TEST_P(Goods, PagesFollowTheCodeOrder)
{
    for (int i = 1; i <= 5; ++i)
        addGoods(QStringLiteral("02000%1").arg(i), "笔", "02");
    // The page size must be set before the load that counts the pages: 5 rows at 2 a page make 3
    // pages, holding 2, 2 and 1 rows.
    goods->pageState().pageSize = 2;
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    EXPECT_EQ(masterdata::pagerText(goods->pageState()), "第1页 共3页 记录总数：5");
    ASSERT_TRUE(goods->loadPage(2));
    ASSERT_EQ(rows().recordCount(), 2);
    rows().first();
    EXPECT_EQ(value("BM"), "020003");
    ASSERT_TRUE(goods->loadPage(3));
    EXPECT_EQ(rows().recordCount(), 1);
    EXPECT_EQ(value("BM"), "020005");
}

// A filtered page's count and rows are those of the whole condition: the typed text within the
// category and the in-use flag, not the rows the text index holds for the text alone.
TEST_P(Goods, AFilteredPageCountsTheGoodsOfTheWholeCondition)
{
    // The three groups overlap on purpose: 3 novels, one of them not in use, 2 notebooks whose
    // name contains both search texts, and 2 with the second text only. Each part of the condition
    // therefore changes the total.
    for (int i = 1; i <= 3; ++i)
        addGoods(QStringLiteral("0101000%1").arg(i), "红楼梦", "0101");
    exec("update BM_SP set QY_FLAG='F' where BM='01010003'");
    for (int i = 1; i <= 2; ++i)
        addGoods(QStringLiteral("02000%1").arg(i), "红楼梦笔记", "02");
    for (int i = 3; i <= 4; ++i)
        addGoods(QStringLiteral("02000%1").arg(i), "笔记本", "02");
    struct Case {
        const char* category;
        bool hideUnused;
        const char* field;
        const char* text;
        int total;
        QStringList lastPage;
    };
    // For the first case the title matches 3 + 2 = 5 goods, so page 3 holds the last one, 020002.
    // Hiding the unused 01010003 leaves 4, and the second and last page shows two rows.
    const Case cases[] = {
        {"%", false, "名称", "红楼梦", 5, {"020002"}},
        {"0101", false, "名称", "红楼梦", 3, {"01010003"}},
        {"%", true, "名称", "红楼梦", 4, {"020001", "020002"}},
        {"02", false, "名称", "笔记", 4, {"020003", "020004"}},
        {"%", false, "简拼", "HL", 5, {"020002"}},
        {"02", false, "简拼", "HL", 2, {"020001", "020002"}},
        {"%", true, "全部", "楼梦", 4, {"020001", "020002"}},
        {"%", false, "全部", "红楼梦笔", 2, {"020001", "020002"}},
        {"0101", true, "全部", "笔记", 0, {}},
    };
    goods->pageState().pageSize = 2;
    for (const Case& c : cases) {
        goods->setHideUnused(c.hideUnused);
        goods->setFilter(QString::fromUtf8(c.field), QString::fromUtf8(c.text));
        ASSERT_TRUE(goods->selectCategory(c.category, c.category));
        EXPECT_EQ(goods->pageState().total, c.total) << c.category << " " << c.text;
        // Rounds up to whole pages: 5 rows give 3, 4 give 2, and 0 give 0. In the last case page 0
        // is then loaded, which must succeed and show no rows.
        EXPECT_EQ(goods->pageState().pages, (c.total + 1) / 2) << c.category << " " << c.text;
        // The last page's rows, read through the index's keys within the whole condition.
        ASSERT_TRUE(goods->loadPage(goods->pageState().pages));
        QStringList shown;
        for (int row = 0; row < rows().recordCount(); ++row)
            shown << rows().valueAt(row, rows().field("BM").index()).toString();
        EXPECT_EQ(shown, c.lastPage) << c.category << " " << c.text;
    }
}

// A text common enough to be read through the text index, among the goods in use: counted as
// the text's rows less those not in use (within a category, as the plain test within it),
// whatever was written, also within a transaction.
TEST_P(Goods, ACommonTextAmongTheGoodsInUseCountsAsThePlainTestDoes)
{
    db::Database& database = module->MainConnection;
    // Inserted in bulk past the register, with enough matching names to make the text a common
    // one.
    testsupport::insertRows(
        database, QStringLiteral("BM_SP"), {"BM", "MC", "JP", "LB", "QY_FLAG"}, 4500, [](int i) {
            // The remainders mix the special cases, and the first that applies wins: 41 has no
            // category, 33 is in 0102 and not in use, 143 = 11 * 13 gets F and not t. Null flags
            // and null categories occur as well, since they are easily miscounted when rows are
            // subtracted.
            const QString name = QStringLiteral("红楼梦第%1册").arg(i);
            return QVariantList{QStringLiteral("0101%1").arg(i, 5, 10, QChar(u'0')), name,
                                dm::GetPinyinInitials(name),
                                i % 41 == 0  ? QVariant()
                                : i % 3 == 0 ? QVariant(QStringLiteral("0102"))
                                             : QVariant(QStringLiteral("0101")),
                                i % 11 == 0   ? QVariant(QStringLiteral("F"))
                                : i % 13 == 0 ? QVariant(QStringLiteral("t"))
                                : i % 17 == 0 ? QVariant()
                                              : QVariant(QStringLiteral("T"))};
        });
    // The field is the label the register's filter takes; the column is what the plain query
    // searches for the same text.
    const struct {
        const char* category;
        const char* field;
        const char* column;
        const char* text;
    } filters[] = {{"%", "名称", "MC", "红楼"},
                   {"%", "名称", "MC", "红楼梦"},
                   {"%", "简拼", "JP", "HL"},
                   {"0101", "名称", "MC", "红楼"},
                   {"0101", "简拼", "JP", "HL"}};
    goods->pageState().pageSize = 50;
    goods->setHideUnused(true);
    const auto expectPlainCounts = [&](const char* when) {
        for (const auto& f : filters) {
            const QString category = QString::fromUtf8(f.category);
            goods->setFilter(QString::fromUtf8(f.field), QString::fromUtf8(f.text));
            ASSERT_TRUE(goods->selectCategory(category, category));
            // The expected total comes from an ordinary query on the same engine, so whether the
            // flag t equals T is decided by that engine for both sides. The coalesce keeps goods
            // without a category in the count for the whole tree, where a null would never match.
            EXPECT_EQ(goods->pageState().total,
                      database
                          .scalar(QStringLiteral("select count(*) from BM_SP where QY_FLAG='T' "
                                                 "and %1 like ? and coalesce(LB,'') like ?")
                                      .arg(QLatin1String(f.column)),
                                  {QStringLiteral("%%1%").arg(QString::fromUtf8(f.text)),
                                   category == QLatin1String("%") ? category
                                                                  : category + QLatin1Char('%')})
                          .toInt())
                << when << " " << f.category << " " << f.text;
        }
    };
    // The writes move rows in and out of the count in different ways: by flag, category, name,
    // deletion and insertion. The serial has five digits, so a pattern such as 01010001% covers
    // the ten rows 10 to 19, while 0101000% covers those below 100 and turns some unused ones back
    // on.
    testsupport::checkThroughWrites(
        database, expectPlainCounts,
        {"update BM_SP set QY_FLAG='F' where BM like '01010001%'",
         "update BM_SP set LB=null, QY_FLAG='t' where BM like '01010002%'",
         "update BM_SP set MC='西游记' where BM like '01010003%'",
         "delete from BM_SP where BM like '01010004%'",
         "insert into BM_SP(BM,MC,JP,LB,QY_FLAG) values('0101X','红楼梦','HLM','0101','T')"},
        {"update BM_SP set QY_FLAG='T' where BM like '0101000%'",
         "update BM_SP set MC='水浒传' where BM like '0101001%'"});
}

TEST_P(Goods, APastedRowTakesEverythingButTheCode)
{
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    ASSERT_TRUE(goods->addRow());
    type("MC", "铅笔");
    type("TM", "9787020002207");
    type("PRICE", "25");
    type("ZK_LS", "88");
    // Copies the current row although it has not been saved yet, so the copy comes from the
    // dataset and not from the table.
    goods->copyRow();
    ASSERT_TRUE(goods->addRow());
    EXPECT_EQ(value("BM"), "020002");
    ASSERT_TRUE(goods->pasteRow());  // no barcode question although the first row has it
    EXPECT_EQ(value("BM"), "020002");
    EXPECT_EQ(value("MC"), "铅笔");
    EXPECT_EQ(value("JP"), "QB");
    EXPECT_EQ(value("SX04"), "702000220X");
    // The price and its discount must both arrive as copied, without one being worked out anew
    // from a half-filled row.
    EXPECT_EQ(rows().field("LSJ").asDouble(), 22);
    EXPECT_EQ(rows().field("ZK_LS").asDouble(), 88);
}

TEST_P(Goods, PastingKeepsTheCommissionRatesWithoutTheirRight)
{
    auto& s = module->session();
    // Takes the place of the administrator, who has the right to change commissions without its
    // being listed.
    s.OperatorLoginName = QStringLiteral("clerk");
    s.OtherRights = QStringLiteral("'SPTZ'");
    exec(
        "insert into BM_SP(BM,MC,LB,QY_FLAG,TCL_LR,TCL_JE,TCL_SL) "
        "values('020001','铅笔','02','T',5,3,1)");
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    // The copy is made once, while the right is missing, and is pasted twice.
    goods->copyRow();
    ASSERT_TRUE(goods->addRow());
    ASSERT_TRUE(goods->pasteRow());
    EXPECT_EQ(value("MC"), "铅笔");
    for (const char* rate : {"TCL_LR", "TCL_JE", "TCL_SL"})
        EXPECT_TRUE(rows().field(rate).isNull() || rows().field(rate).asDouble() == 0) << rate;

    s.OtherRights = QStringLiteral("'SPTZ','TCTZ'");
    // The same copy now brings the rate of 3 along: the right is tested when pasting, and copying
    // does not strip the rates.
    ASSERT_TRUE(goods->pasteRow());
    EXPECT_EQ(rows().field("TCL_JE").asDouble(), 3);
}

// A unit the table lacks is never dropped without a word: with nothing picked it is refused.
TEST_P(Goods, AnUnknownUnitIsRefusedWithAMessage)
{
    // Leaves a single known unit, so that the second text surely matches nothing.
    exec("delete from BM_JLDW");
    exec("insert into BM_JLDW(BM,MC,JP,QY_FLAG) values('01','本','B','T')");
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    ASSERT_TRUE(goods->addRow());
    type("JLDW", "本");
    // With no match the picker opens; cancelling it leads to the message, and the field keeps the
    // last valid unit.
    ui->dialogs().expect("TFormChoiceCode", ui::Rejected);
    ui->prompter().expectMessage(
        QStringLiteral("[计量单位]中没有[箱]，请重新输入或从列表中选择！"));
    type("JLDW", "箱");
    EXPECT_EQ(value("JLDW"), "本");
    ui->verify();
}

TEST_P(Goods, AttributeUnitAndSchemeEntriesTakeTheirCodeTablesNames)
{
    exec("delete from BM_SX02");
    exec("delete from BM_JLDW");
    exec("insert into BM_SX02(BM,MC,JP,QY_FLAG) values('01','人民文学出版社','RMWXCBS','T')");
    exec("insert into BM_SX02(BM,MC,JP,QY_FLAG) values('02','人民出版社','RMCBS','T')");
    exec("insert into BM_JLDW(BM,MC,JP,QY_FLAG) values('01','本','B','T')");
    exec("insert into BM_JLDW(BM,MC,JP,QY_FLAG) values('02','册','C','T')");
    exec("insert into BM_ZPCX(BM,MC,JP,QY_FLAG) values('001','买二赠一','MEZY','T')");
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    ASSERT_TRUE(goods->addRow());

    struct Case {
        const char* field;
        const char* text;
        const char* picked;  // the picker's answer; null when no picker may open
        const char* stored;
    };
    // What is stored depends on the number of matches: one is taken directly, several open the
    // picker. With none, the attribute keeps the typed text but the unit opens the picker.
    // Attributes and units store the name, a scheme its code.
    const Case cases[] = {
        {"SX02", "02", nullptr, "人民出版社"},         // the code
        {"SX02", "文学", nullptr, "人民文学出版社"},   // part of one name
        {"SX02", "新华", nullptr, "新华"},             // no row: the text as typed
        {"SX02", "人民", "人民出版社", "人民出版社"},  // several rows: the picker
        {"JLDW", "c", nullptr, "册"},                  // the short spelling
        {"JLDW", "套", "本", "本"},                    // no row still asks for a unit
        {"ZPCX", "买二", nullptr, "001"},              // a scheme stores its code
        {"ZPCX", "", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        // Puts in an old value without a lookup, so a result left over from the case before cannot
        // pass for a correct one.
        rows().field(c.field).setAsString(QStringLiteral("旧值"));
        // The code in the answer is a dummy that matches no row; the stored value must come from
        // the name.
        if (c.picked)
            ui->dialogs().expect("TFormChoiceCode", ui::Accepted,
                                 {{"code", "x"}, {"name", QString::fromUtf8(c.picked)}});
        type(c.field, QString::fromUtf8(c.text));
        EXPECT_EQ(value(c.field), QString::fromUtf8(c.stored));
        // An answer left in the queue would mean that the picker never opened.
        EXPECT_TRUE(ui->dialogs().remaining().isEmpty());
    }
    const auto& calls = ui->dialogs().calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].arguments.value("table").toString(), "BM_SX02");
    EXPECT_EQ(calls[0].arguments.value("filter").toString(), "人民");
    EXPECT_EQ(calls[1].arguments.value("caption").toString(), "<<计量单位>>选择");

    // A cancelled picker keeps the value.
    rows().field("SX02").setAsString(QStringLiteral("旧值"));
    ui->dialogs().expect("TFormChoiceCode", ui::Rejected);
    type("SX02", "人民");
    EXPECT_EQ(value("SX02"), "旧值");
    type("ZPCX", "001");
    EXPECT_EQ(goods->schemeName(), "买二赠一");
}

TEST_P(Goods, TheLastSupplierIsFoundByCodeOrShortSpelling)
{
    exec("insert into BM_WLDW(BM,MC,JP,DWLX,QY_FLAG) values('10001','新华书店','XHSD',1,'T')");
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    ASSERT_TRUE(goods->addRow());
    // The lower-case text finds the supplier by its upper-case short spelling, and both the code
    // and the name are filled in.
    type("GHSBM", "xhsd");
    EXPECT_EQ(value("GHSBM"), "10001");
    EXPECT_EQ(value("GHSMC"), "新华书店");

    // Unlike an unknown unit, an unknown supplier empties the field, and the name goes with the
    // code so that the two cannot disagree.
    prompter().expectMessage("无符合条件的供货商！", ui::Ok);
    type("GHSBM", "nobody");
    EXPECT_EQ(value("GHSBM"), "");
    EXPECT_EQ(value("GHSMC"), "");

    // This supplier is not in the table: code and name are taken from the picker's answer as
    // given.
    ui->dialogs().expect("TFormChoiceWldw", ui::Accepted, {{"code", "10002"}, {"name", "三联"}});
    EXPECT_TRUE(goods->chooseSupplier());
    EXPECT_EQ(ui->dialogs().calls().back().arguments.value("kind").toString(), "GHS");
    EXPECT_EQ(value("GHSBM"), "10002");
    EXPECT_EQ(value("GHSMC"), "三联");
}

TEST_P(Goods, CommissionRatesNeedTheirRight)
{
    // Has to run before the session is changed to the clerk below.
    EXPECT_TRUE(goods->mayChangeCommissions());  // the administrator
    auto& s = module->session();
    s.OperatorLoginName = QStringLiteral("clerk");
    s.OtherRights = QStringLiteral("'SPTZ'");
    // The question is asked without a message, so it can serve to enable or disable fields.
    EXPECT_FALSE(goods->mayChangeCommissions());  // silently
    s.OtherRights = QStringLiteral("'SPTZ','TCTZ'");
    EXPECT_TRUE(goods->mayChangeCommissions());
}

TEST_P(Goods, ImportedRowsPairTheirBarcodesAndIsbns)
{
    ASSERT_TRUE(goods->selectCategory("02", "02.文具"));
    // Switches the pairing off while rows are filled in, because an import may assign the barcode
    // and the ISBN of a row in either order.
    goods->setImportMode(true);
    const struct {
        const char* barcode;
        const char* isbn;
        const char* barcodeAfter;
        const char* isbnAfter;
    } cases[] = {
        {"", "7-02-000220-X", "9787020002207", "7-02-000220-X"},
        {"9787020002207", "", "9787020002207", "702000220X"},
        {"123", "456", "123", "456"},  // both given: left alone
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(goods->addRow());
        rows().field("TM").setAsString(QString::fromUtf8(c.barcode));
        rows().field("SX04").setAsString(QString::fromUtf8(c.isbn));
        rows().post();
    }
    // The cursor is still on the last row added. That row would look the same with the pairing on,
    // as neither value is a valid number; the first two are checked after the pairing below.
    EXPECT_EQ(value("SX04"), "456");  // the import mode kept the pairing off
    // Makes up for the pairing that was held back: it fills in whichever of the two is empty, for
    // all loaded rows and not just the current one.
    goods->pairImportedRows();
    // Rows stand in the order they were added, so the row number is also the index into the cases;
    // the bound must follow their number.
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rows().valueAt(row, rows().field("TM").index()).toString(),
                  cases[row].barcodeAfter);
        EXPECT_EQ(rows().valueAt(row, rows().field("SX04").index()).toString(),
                  cases[row].isbnAfter);
    }
}

// Parameterised tests do not run until they are instantiated, so without this line none of the
// cases above would be executed.
MASTERDATA_ON_BOTH_ENGINES(Goods);

}  // namespace
