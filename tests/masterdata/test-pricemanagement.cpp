/*
 * Checks the price rules, and the window over them, against a real account set on two database
 * engines. Most tests write goods rows by SQL, list a category through the rules object, change
 * discounts or prices in the listed dataset and save. They then compare the pending values in that
 * dataset with the rows read back from BM_SP. Messages are scripted: an expected prompt is queued
 * before the call that raises it. One plain test at the middle does nothing in a normal run; it is
 * the child program that the kill test starts and interrupts.
 */
#include "datamodule/TFormDM.h"
#include "masterdata/GoodsRegister.h"
#include "masterdata/PriceManagement.h"
#include "masterdata/TFormPriceManager.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/grid/DataGrid.h"

#include "RegisterFixture.h"
#include "support/ChildProcess.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

using masterdata::PriceManagement;

namespace {

// Adds the book categories and goods rows to the register fixture. Each test works on the rows it
// inserts itself, so the expected codes and prices can be read off its addGoods calls.
class Prices : public mdtest::RegisterTest {
protected:
    void SetUp() override
    {
        RegisterTest::SetUp();
        addBookCategories();
    }
    // Writes a row whose prices agree with its discounts: purchase 60, wholesale 90 and member 95
    // percent are fixed, only the retail discount varies. Price 20 with retail 85 gives 12, 18, 17
    // and 19. The values go in unrounded and past the rules, so no recomputation takes part.
    void addGoods(const QString& code, const QString& category, double price, double retailDiscount,
                  const QString& discountFlag = QStringLiteral("T"),
                  const QString& inUse = QStringLiteral("T"))
    {
        exec(
            "insert into BM_SP(BM,MC,JP,LB,PRICE,ZK_JH,JHJ,ZK_PF,PFJ,ZK_LS,LSJ,ZK_HY,HYJ,"
            "DZ_FLAG,QY_FLAG) values(?,?,?,?,?,60,?,90,?,?,?,95,?,?,?)",
            {code, QStringLiteral("商品") + code, QStringLiteral("SP") + code, category, price,
             price * 0.6, price * 0.9, retailDiscount, price * retailDiscount / 100, price * 0.95,
             discountFlag, inUse});
    }
    // Walks the dataset in its own order, so comparisons check the order as well as the codes. The
    // cursor is left behind the last row; a test that edits afterwards has to position it again.
    static QStringList listed(data::Dataset& goods)
    {
        QStringList codes;
        for (goods.first(); !goods.eof(); goods.next())
            codes << goods.field("BM").asString();
        return codes;
    }
    // Reads the table by its own query, not the listed dataset, so it shows what has been written
    // and none of the pending changes. The column name is put into the SQL text because a
    // parameter cannot stand for a column; the code is bound.
    double stored(const char* field, const QString& code)
    {
        return accountSet()
            .scalar(QStringLiteral("select %1 from BM_SP where BM=?").arg(QLatin1String(field)),
                    {code})
            .toDouble();
    }
};

TEST_P(Prices, TheListHoldsTheEnabledGoodsOfTheCategoryUnderTheConditions)
{
    addGoods("010001", "01", 20, 85);
    addGoods("010002", "01", 20, 95);            // retail discount not below 90
    addGoods("010003", "01", 25, 80);            // another list price
    addGoods("010004", "01", 20, 80, "T", "F");  // not in use
    addGoods("01010001", "0101", 20, 70);        // a subcategory belongs to its category
    addGoods("020001", "02", 20, 80);

    PriceManagement prices(*module);
    EXPECT_FALSE(prices.list()) << "no tree node selected";
    EXPECT_FALSE(prices.goods().isOpen());

    // "%" lists across all categories. 010004 is still left out, because its QY_FLAG is F.
    prices.setCategory("%");
    ASSERT_TRUE(prices.list());
    EXPECT_EQ(listed(prices.goods()),
              (QStringList{"010001", "010002", "010003", "01010001", "020001"}));

    addGoods("0_0001", "0_", 20, 80);  // "_" in a category code is no wildcard
    // Read as a LIKE pattern, "0_" would also match 01, 0101 and 02, and the other goods would
    // come back.
    prices.setCategory("0_");
    ASSERT_TRUE(prices.list());
    EXPECT_EQ(listed(prices.goods()), QStringList{"0_0001"});

    prices.setCategory("01");
    // The first argument picks the comparison (0 equal, 2 less than), the second the field. Of the
    // goods under 01, 010003 fails on price 25 and 010002 on discount 95, while 010001 with 85 and
    // 01010001 with 70 pass both.
    prices.conditions().set(0, 0, "20");        // 等于 定  价 20
    prices.conditions().set(2, 7, "90");        // 小于 零售折扣 90
    prices.conditions().set(1, 1, "1 or 1=1");  // not a number: ignored
    ASSERT_TRUE(prices.list());
    EXPECT_EQ(listed(prices.goods()), (QStringList{"010001", "01010001"}));

    // An emptied text takes the condition out, but only at the next listing. That is why 010002
    // with its discount of 95 turns up in the last check and not before.
    prices.conditions().set(2, 7, "");
    prices.setFilter("编码", "0101");  // filtered locally, and again after listing
    EXPECT_EQ(listed(prices.goods()), (QStringList{"01010001"}));
    ASSERT_TRUE(prices.list());
    EXPECT_EQ(listed(prices.goods()), (QStringList{"01010001"}));
    // Clearing the filter brings the hidden rows back without another call of list().
    prices.setFilter("编码", "");
    EXPECT_EQ(listed(prices.goods()), (QStringList{"010001", "010002", "01010001"}));
}

// One edit on a row whose list price is 12.34, its other values those of addGoods; with three
// price decimals the purchase pair rounds as money, the selling pairs to the price decimals.
TEST_P(Prices, EachChangeRecomputesItsPartnersWithTheirOwnDecimals)
{
    // The two settings differ so that a result shows which of them was used: 4.10922 becomes 4.11
    // with two decimals and 4.109 with three.
    module->session().PriceDecimals = 3;
    module->session().AmountDecimals = 2;
    // Each case types text into field and expects a value in changed. For the last two, 6.17 /
    // 12.34 is 50 percent and 3.085 / 12.34 is 25 percent; 60 percent of 10.005 is 6.003.
    const struct {
        const char* field;
        const char* text;
        const char* changed;
        double expected;
    } cases[] = {
        {"ZK_JH", "33.3", "JHJ", 4.11},   // 4.10922 as money
        {"ZK_PF", "33.3", "PFJ", 4.109},  // to the price decimals
        {"ZK_LS", "33.3", "LSJ", 4.109},   {"ZK_HY", "33.3", "HYJ", 4.109},
        {"PRICE", "10.005", "JHJ", 6.003},  // the purchase price to the price decimals
        {"PRICE", "10.005", "LSJ", 8.5},    // 8.50425: selling prices to the amount decimals
        {"LSJ", "6.17", "ZK_LS", 50},       // a price gives its discount of the list price
        {"JHJ", "3.085", "ZK_JH", 25},
    };
    addGoods("010001", "01", 12.34, 85);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        // A new rules object per case lists the stored row again. Nothing is saved, so an edit of
        // one case does not reach the next.
        PriceManagement prices(*module);
        prices.setCategory("01");
        ASSERT_TRUE(prices.list());
        prices.goods().edit();
        prices.goods().field(c.field).setText(c.text);
        EXPECT_DOUBLE_EQ(prices.goods().field(c.changed).asDouble(), c.expected);
        // The typed value has to survive its own recomputation. If the rounded price 4.11 were
        // worked back into a discount of 12.34, 33.3 would turn into about 33.31.
        EXPECT_EQ(prices.goods().field(c.field).asString(), c.text);
    }

    // The goods register rounds the purchase price of a changed discount to 3 decimals too.
    masterdata::GoodsRegister goods(*module);
    // The same row and the same typed discount as in the first case, but through the register the
    // result is 4.109 where the price rules give 4.11.
    ASSERT_TRUE(goods.selectCategory("01", "01.图书"));
    goods.goods().edit();
    goods.goods().field("ZK_JH").setText("33.3");
    EXPECT_DOUBLE_EQ(goods.goods().field("JHJ").asDouble(), 4.109);
    goods.goods().cancel();
}

TEST_P(Prices, WithoutTheDiscountFlagSellingPricesAndDiscountsRefuseTypedText)
{
    addGoods("010001", "01", 20, 80);
    addGoods("010002", "01", 20, 80, "F");
    PriceManagement prices(*module);
    prices.setCategory("01");
    ASSERT_TRUE(prices.list());
    data::Dataset& goods = prices.goods();

    ASSERT_TRUE(goods.locate("BM", {"010002"}));
    goods.edit();
    // Both halves of the three selling pairs are tried, since typing a price would otherwise
    // change the discount just as well.
    for (const char* field : {"ZK_PF", "PFJ", "ZK_LS", "LSJ", "ZK_HY", "HYJ"}) {
        SCOPED_TRACE(field);
        const double before = goods.field(field).asDouble();
        // Queued before setText, because the refusal is shown while setText is still running. The
        // field must then hold its old value, not the typed 50.
        prompter().expectMessage("该商品不允许打折！", ui::Ok, "提示：");
        goods.field(field).setText("50");
        EXPECT_EQ(goods.field(field).asDouble(), before);
    }
    // The new list price 30 first moves all pairs by their discounts. The typed purchase price 15
    // then gives 50 percent, and the retail price follows its unchanged discount: 80 percent of 30
    // is 24.
    goods.field("PRICE").setText("30");  // the list price and the purchase pair stay open
    goods.field("JHJ").setText("15");
    EXPECT_EQ(goods.field("ZK_JH").asDouble(), 50);
    EXPECT_EQ(goods.field("LSJ").asDouble(), 24);  // the list price still moves the others
    goods.post();

    ASSERT_TRUE(goods.locate("BM", {"010001"}));
    goods.edit();
    prompter().expectMessage("[零售折扣]的值[8x]不是合法的数字！", ui::Ok, "提示");
    // Text that is no number is reported with the field's caption and the text itself, and the
    // field keeps 80.
    goods.field("ZK_LS").setText("8x");
    EXPECT_EQ(goods.field("ZK_LS").asDouble(), 80);
    // Set by code and not as typed text, the flag still triggers the recomputation. The selling
    // discounts go to 100 and their prices to the list price 20, while the purchase discount stays
    // at 60.
    goods.field("DZ_FLAG").setAsString("F");  // turned off: the selling pairs go to the list price
    for (const char* field : {"ZK_PF", "ZK_LS", "ZK_HY"})
        EXPECT_EQ(goods.field(field).asDouble(), 100) << field;
    for (const char* field : {"PFJ", "LSJ", "HYJ"})
        EXPECT_EQ(goods.field(field).asDouble(), 20) << field;
    EXPECT_EQ(goods.field("ZK_JH").asDouble(), 60);
}

TEST_P(Prices, BulkDiscountsChangeEveryListedRowAndOnlyTheSaveWritesThem)
{
    addGoods("010001", "01", 20, 85);
    addGoods("010002", "01", 30, 85, "F");  // taken whatever its discount flag
    addGoods("020001", "02", 40, 85);       // not listed
    {
        // The block ends the life of this rules object while two rows are still pending, which is
        // what the checks behind it rely on.
        PriceManagement prices(*module);
        prices.setCategory("01");
        ASSERT_TRUE(prices.list());
        // Setting the text alone changes no row; applyDiscounts() reads the boxes and works
        // through the listed rows.
        prices.setDiscountText(PriceManagement::Retail, "80");
        prompter().expectMessage("调价成功！", ui::Ok, "提示：");
        ASSERT_TRUE(prices.applyDiscounts());
        data::Dataset& goods = prices.goods();
        for (goods.first(); !goods.eof(); goods.next()) {
            SCOPED_TRACE(goods.field("BM").asString().toStdString());
            EXPECT_EQ(goods.field("ZK_LS").asDouble(), 80);
            EXPECT_DOUBLE_EQ(goods.field("LSJ").asDouble(), 0.8 * goods.field("PRICE").asDouble());
            EXPECT_EQ(goods.field("ZK_PF").asDouble(), 90);  // empty boxes leave their pairs
            EXPECT_EQ(goods.field("ZK_HY").asDouble(), 95);
        }
        // Both rows under 01 are pending, the one with discount flag F included; 020001 was not
        // listed and is not counted.
        EXPECT_EQ(goods.pendingCount(), 2);
        EXPECT_EQ(stored("ZK_LS", "010001"), 85) << "nothing written before the save";
    }
    // Closed without saving: the goods are as they were.
    EXPECT_EQ(stored("ZK_LS", "010001"), 85);
    // 85 percent of 30, the price addGoods wrote.
    EXPECT_EQ(stored("LSJ", "010002"), 25.5);

    PriceManagement prices(*module);
    prices.setCategory("01");
    ASSERT_TRUE(prices.list());
    // A box that holds no number stops the whole run: applyDiscounts() returns false before any
    // row has become pending.
    prices.setDiscountText(PriceManagement::Wholesale, "七五");
    prompter().expectMessage("[批发折扣]的值[七五]不是合法的数字！", ui::Ok, "提示：");
    EXPECT_FALSE(prices.applyDiscounts());
    EXPECT_EQ(prices.goods().pendingCount(), 0);

    // The unreadable wholesale text has to go first, or the next applyDiscounts() would be refused
    // again. The member discount then gives 88 percent of 30, which is 26.4.
    prices.setDiscountText(PriceManagement::Wholesale, "");
    prices.setDiscountText(PriceManagement::Member, "88");
    prompter().expectMessage("调价成功！", ui::Ok, "提示：");
    ASSERT_TRUE(prices.applyDiscounts());
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(prices.save());
    EXPECT_EQ(stored("ZK_HY", "010002"), 88);
    EXPECT_DOUBLE_EQ(stored("HYJ", "010002"), 26.4);
    EXPECT_EQ(stored("ZK_HY", "020001"), 95);
    EXPECT_EQ(prices.goods().pendingCount(), 0);

    // No goods were added under 03. An empty list is not a failure: list() and applyDiscounts()
    // both return true and the success message still comes.
    prices.setCategory("03");  // an empty list
    ASSERT_TRUE(prices.list());
    prompter().expectMessage("调价成功！", ui::Ok, "提示：");
    EXPECT_TRUE(prices.applyDiscounts());
}

TEST_P(Prices, ASaveMeetingAnotherUsersChangeWritesNothingAndKeepsTheChanges)
{
    addGoods("010001", "01", 20, 85);
    addGoods("010002", "01", 20, 85);
    PriceManagement prices(*module);
    prices.setCategory("01");
    ASSERT_TRUE(prices.list());
    prices.setDiscountText(PriceManagement::Retail, "70");
    prompter().expectMessage("调价成功！", ui::Ok, "提示：");
    ASSERT_TRUE(prices.applyDiscounts());
    // Another program changes the second goods item's retail price meanwhile.
    exec("update BM_SP set LSJ=19 where BM='010002'");

    prompter().expectMessage(
        "保存失败！原因：记录[010002]已被其他用户修改或删除，请重新读取后再修改！", ui::Ok,
        "提示：");
    EXPECT_FALSE(prices.save());
    // 010001 has no conflict of its own. It stays at 85 because the save is all or nothing, so a
    // conflict in a later row also undoes the rows before it.
    EXPECT_EQ(stored("ZK_LS", "010001"), 85) << "the first row is rolled back with the second";
    EXPECT_EQ(stored("LSJ", "010002"), 19);
    // Both changes stay pending after the failed save, and the dataset holds a bookmark for the
    // conflict.
    EXPECT_EQ(prices.goods().pendingCount(), 2);
    EXPECT_NE(prices.goods().conflictBookmark(), data::Dataset::NoBookmark);
}

TEST_P(Prices, ASaveRefusesPricesWorkedOutFromAFamilyAnotherUserChanged)
{
    // The retail discount is what changes here, yet a foreign change to the list price or even to
    // the member pair refuses the save. A changed name takes no part in the prices and lets it
    // through.
    const struct {
        const char* other;  // what another program saved meanwhile
        bool refused;
    } cases[] = {
        {"update BM_SP set PRICE=30 where BM='010002'", true},
        {"update BM_SP set ZK_HY=50,HYJ=10 where BM='010002'", true},
        {"update BM_SP set MC='改名' where BM='010002'", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.other);
        // Empties the table so that each case starts from the same two rows, whatever the case
        // before it saved or left.
        exec("delete from BM_SP");
        addGoods("010001", "01", 20, 85);
        addGoods("010002", "01", 20, 85);
        PriceManagement prices(*module);
        prices.setCategory("01");
        ASSERT_TRUE(prices.list());
        prices.setDiscountText(PriceManagement::Retail, "80");
        prompter().expectMessage("调价成功！", ui::Ok, "提示：");
        ASSERT_TRUE(prices.applyDiscounts());
        exec(c.other);
        if (c.refused)
            prompter().expectMessage(
                "保存失败！原因：记录[010002]已被其他用户修改或删除，请重新读取后再修改！",
                ui::Ok, "提示：");
        else
            prompter().expectMessage("保存成功！", ui::Ok, "提示：");
        EXPECT_EQ(prices.save(), !c.refused);
        // 010001 is checked too, though only 010002 was changed from outside: a refused save
        // leaves both at 85, an accepted one sets both to 80.
        EXPECT_EQ(stored("ZK_LS", "010001"), c.refused ? 85 : 80);
        EXPECT_EQ(stored("ZK_LS", "010002"), c.refused ? 85 : 80);
        EXPECT_EQ(prices.goods().pendingCount(), c.refused ? 2 : 0);
    }
}

// Run as a child process: "<home>|<engine>|<file or database>" lists every goods item there, sets
// the retail discount 80 on all and saves.
const char* const childRequest = "STOREKEEP_TEST_PRICES_CHILD";

TEST(PricesChild, DiscountsAndSavesEveryGoodsOfItsParent)
{
    // In a normal run the variable is not set and the split gives a single part, so the test skips
    // itself. Only a request of exactly three parts goes on.
    const QStringList request = qEnvironmentVariable(childRequest).split(QLatin1Char('|'));
    if (request.size() != 3)
        GTEST_SKIP() << "only run as the child of the price tests";
    dm::TFormDM module(request.at(0));
    // Opens the parent's own database, so the rows saved here are the ones the parent counts.
    module.MainConnection.open(testsupport::settingsOfRequest(request.at(1), request.at(2)));
    mdtest::logInAsAdministrator(module.session());
    // The child has no register fixture, so it brings its own scripted prompter for the two
    // messages.
    test::ScriptedUi ui;
    PriceManagement prices(module);
    prices.setCategory(QStringLiteral("%"));
    ASSERT_TRUE(prices.list());
    prices.setDiscountText(PriceManagement::Retail, QStringLiteral("80"));
    ui.prompter().expectMessage(QStringLiteral("调价成功！"), ui::Ok, QStringLiteral("提示："));
    ASSERT_TRUE(prices.applyDiscounts());
    ui.prompter().expectMessage(QStringLiteral("保存成功！"), ui::Ok, QStringLiteral("提示："));
    EXPECT_TRUE(prices.save());
}

TEST_P(Prices, AKilledSaveWritesEveryPriceOrNoneAndASecondSaveWorks)
{
    // The save must last long enough for a kill to land inside it; with few rows it could be over
    // before that.
    constexpr int goodsCount = 2500;
    testsupport::insertRows(
        accountSet(), QStringLiteral("BM_SP"),
        {QStringLiteral("BM"), QStringLiteral("MC"), QStringLiteral("LB"), QStringLiteral("PRICE"),
         QStringLiteral("ZK_LS"), QStringLiteral("LSJ"), QStringLiteral("DZ_FLAG"),
         QStringLiteral("QY_FLAG")},
        goodsCount, [](int i) {
            // The code is "01" and the number padded to six digits: 7 gives 01000007. The retail
            // price 17 is 85 percent of 20, which is the state called untouched below.
            return QVariantList{QStringLiteral("01%1").arg(i, 6, 10, QLatin1Char('0')),
                                QStringLiteral("图书%1").arg(i),
                                QStringLiteral("01"),
                                20,
                                85,
                                17,
                                QStringLiteral("T"),
                                QStringLiteral("T")};
        });
    // Names the state of the whole table. Discount and price must agree for a row to count, 80
    // with 16 or 85 with 17, so a half-written row falls into neither group. Any mixture gives a
    // text such as "1200 of 2500 changed", which is neither "saved" nor "untouched".
    const auto state = [&] {
        const int changed =
            count(QStringLiteral("select count(*) from BM_SP where ZK_LS=80 and "
                                 "abs(LSJ-16)<0.001"));
        const int untouched =
            count(QStringLiteral("select count(*) from BM_SP where ZK_LS=85 "
                                 "and abs(LSJ-17)<0.001"));
        return changed == goodsCount && untouched == 0 ? QStringLiteral("saved")
               : untouched == goodsCount && changed == 0
                   ? QStringLiteral("untouched")
                   : QStringLiteral("%1 of %2 changed").arg(changed).arg(goodsCount);
    };
    const auto reset = [&] { exec(QStringLiteral("update BM_SP set ZK_LS=85,LSJ=17")); };
    // Builds the three parts the child splits again: the home folder first, then engine and
    // database from databaseRequest().
    const QString request = fixture->home() + QLatin1Char('|') +
                            testsupport::databaseRequest(GetParam(), accountSet().settings());
    // Must spell the child test's full name. After a rename the filter would match nothing and the
    // child would end without saving.
    const QString filter = QStringLiteral("PricesChild.DiscountsAndSavesEveryGoodsOfItsParent");
    // Counted before a child is started, as the number to wait for: a killed program's session can
    // outlive it for a while on the server.
    const int ownSessions = testsupport::clientSessions(accountSet());
    QObject owner;
    const int interrupted = testsupport::killHalfWay(
        10, {[&] { return testsupport::startTestChild(childRequest, request, filter, &owner); },
             state, QStringLiteral("saved"), QStringLiteral("untouched"), reset,
             [&] { testsupport::waitForClientSessions(accountSet(), ownSessions); }});
    // With too few real interruptions the runs would say little about a save cut off in the
    // middle.
    EXPECT_GT(interrupted, 2);

    // The list of a killed program is gone; a new one saves what it was meant to.
    PriceManagement prices(*module);
    prices.setCategory(QStringLiteral("01"));
    ASSERT_TRUE(prices.list());
    prices.setDiscountText(PriceManagement::Retail, QStringLiteral("80"));
    prompter().expectMessage("调价成功！", ui::Ok, "提示：");
    ASSERT_TRUE(prices.applyDiscounts());
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    EXPECT_TRUE(prices.save());
    EXPECT_EQ(state(), QStringLiteral("saved"));
}

TEST_P(Prices, TheWindowListsAllGoodsAtOnceAndRemembersItsDiscounts)
{
    addGoods("010001", "01", 20, 85);
    addGoods("020001", "02", 20, 85);
    {
        masterdata::TFormPriceManager window(*module);
        window.show();
        EXPECT_EQ(window.windowTitle(), "定价管理");
        // Showing the window is enough to fill the list; no tree node has been selected yet.
        EXPECT_EQ(listed(window.rules().goods()), (QStringList{"010001", "020001"}));
        ui::DataGrid* grid = window.grid();
        ASSERT_EQ(grid->dataset(), &window.rules().goods());
        int price = -1;
        // Looks the columns up by field name, so the checks do not depend on a fixed position in
        // the grid.
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            const QString field = grid->column(column).fieldName;
            if (field == "SX04") {
                EXPECT_TRUE(grid->isColumnHidden(column));
            }
            if (field == "PRICE")
                price = column;
        }
        ASSERT_GE(price, 0);
        EXPECT_TRUE(grid->column(price - 1).readOnly) << "the unit";
        EXPECT_FALSE(grid->column(price).readOnly);

        // The search has to be recursive, since without that flag findItems() looks at the
        // top-level items only. Exactly one match is required before it is used as the current
        // item.
        const QList<QTreeWidgetItem*> stationery =
            window.tree()->findItems("02.", Qt::MatchStartsWith | Qt::MatchRecursive);
        ASSERT_EQ(stationery.size(), 1);
        window.tree()->setCurrentItem(stationery.first());
        EXPECT_EQ(listed(window.rules().goods()), QStringList{"020001"});

        // A widget gets the keyboard focus only in the active window, so without this the focus
        // check after F1 could fail.
        QApplication::setActiveWindow(&window);
        window.grid()->setFocus();
        QTest::keyClick(window.grid(), Qt::Key_F1);
        EXPECT_EQ(QApplication::focusWidget(), window.filterText());
        // Typing filters at once. Only 020001 is listed and does not match "9", so the list is
        // empty until the cleared text brings the row back.
        QTest::keyClicks(window.filterText(), "9");
        EXPECT_TRUE(window.rules().goods().isEmpty());
        window.conditionField(1)->setCurrentIndex(3);  // a new condition field clears the text
        EXPECT_EQ(window.filterText()->text(), "");
        EXPECT_EQ(window.rules().goods().recordCount(), 1);

        // Typed but not applied: the texts are remembered by the window, whatever the goods hold.
        // The window is not closed explicitly; the end of the block destroys it, and the settings
        // must have them by then.
        QTest::keyClicks(window.discountBox(PriceManagement::Retail), "80");
        QTest::keyClicks(window.discountBox(PriceManagement::Member), "92.5");
    }
    EXPECT_EQ(module->DefaultIni()->ReadString("PriceManager", "ZK_LS", {}), "80");
    masterdata::TFormPriceManager again(*module);
    EXPECT_EQ(again.discountBox(PriceManagement::Retail)->text(), "80");
    EXPECT_EQ(again.discountBox(PriceManagement::Member)->text(), "92.5");
    EXPECT_EQ(again.discountBox(PriceManagement::Wholesale)->text(), "");
}

TEST_P(Prices, ChangedPricesAreNeitherDroppedByAnotherListingNorByClosingUnasked)
{
    addGoods("010001", "01", 20, 85);
    addGoods("020001", "02", 20, 85);
    masterdata::TFormPriceManager window(*module);
    window.show();
    PriceManagement& prices = window.rules();
    prices.goods().first();
    // The edit is left open without a post, and must still count as an unsaved change when another
    // node is selected.
    prices.goods().edit();
    prices.goods().field("PRICE").setText("30");

    const QList<QTreeWidgetItem*> stationery =
        window.tree()->findItems("02.", Qt::MatchStartsWith | Qt::MatchRecursive);
    ASSERT_EQ(stationery.size(), 1);
    // The two prompts come in this order: Yes saves first, and only then is the new category
    // listed. The stored retail price is 85 percent of 30, which is 25.5.
    prompter()
        .expectMessage("数据没有保存，现在保存吗？", ui::Yes, "提示")
        .expectMessage("保存成功！", ui::Ok, "提示：");
    window.tree()->setCurrentItem(stationery.first());
    EXPECT_EQ(stored("PRICE", "010001"), 30);
    EXPECT_EQ(stored("LSJ", "010001"), 25.5);
    EXPECT_EQ(listed(prices.goods()), QStringList{"020001"});

    prices.goods().edit();
    prices.goods().field("ZK_LS").setText("70");
    // No keeps the window open and the typed 70 in place. The second close is answered with Yes,
    // which drops the change, so the table still has 85.
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::No, "提示");
    EXPECT_FALSE(window.close());
    EXPECT_EQ(prices.goods().field("ZK_LS").asDouble(), 70);
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::Yes, "提示");
    EXPECT_TRUE(window.close());
    EXPECT_EQ(stored("ZK_LS", "020001"), 85);
}

// The discounts are written as the window closes, while the settings file is open: the exit
// closes the file before it frees the windows. A file that cannot be written is told once.
TEST_P(Prices, ClosingWritesTheDiscountsAndTellsAFileThatCannotBeWritten)
{
    {
        masterdata::TFormPriceManager window(*module);
        window.show();
        QTest::keyClicks(window.discountBox(PriceManagement::Retail), "75");
        EXPECT_TRUE(window.close());
        // Read while the window object still exists, so it is close() that wrote the value and not
        // the destructor.
        EXPECT_EQ(module->DefaultIni()->ReadString("PriceManager", "ZK_LS", {}), "75");
    }
    const QString path = module->DefaultIni()->fileName();
    // The file is there to remove because the first window has just written it.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));  // a folder where the file would be written
    {
        masterdata::TFormPriceManager window(*module);
        window.show();
        QTest::keyClicks(window.discountBox(PriceManagement::Wholesale), "88");
        prompter().expectMessageContaining("不能写入文件", ui::Ok);
        EXPECT_TRUE(window.close());
        // Verified once after closing and once more after the window is destroyed, so that a
        // second message from the destructor would not go unnoticed.
        ui->verify();
    }
    ui->verify();
}

// The TEST_P cases run only through this instantiation, with the engine as GetParam(). The child
// test is a plain TEST and takes its engine from the request.
MASTERDATA_ON_BOTH_ENGINES(Prices);

}  // namespace
