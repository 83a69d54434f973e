/*
 * The tests work a sales return as a clerk does, through the toolbar, the barcode box and the
 * head's boxes, and read the result from the open document and from the database. Lines arrive in
 * two ways: a scan takes the current price and cost, while a copy from a sale keeps those of the
 * sale. The head's due amount follows the lines less any reduction, and approval moves the stock
 * and books what is left unpaid to the customer. Scripted messages and dialog answers have to be
 * queued before the action that asks for them.
 */
#include "WindowFixture.h"

#include "documentwindows/TFormXS_THD.h"
#include "documentwindows/TFormXS_XSD.h"
#include "platform/data/Dataset.h"
#include "platform/ui/FieldEdit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>

using documentwindows::TFormXS_THD;

namespace {

// Opens return windows and prepares the sales they copy from. The two readers look at the open
// document, not at the database, so they also see what has not been saved.
class SalesReturnWindow : public windowtest::SalesWindowTest {
protected:
    std::unique_ptr<TFormXS_THD> openWindow() { return openWindowOf<TFormXS_THD>(); }
    static QVariant head(TFormXS_THD& window, const char* field)
    {
        return window.document().head().field(QLatin1String(field)).value();
    }
    // The row is passed in, so a test can check a line without making it the current one.
    static QVariant line(TFormXS_THD& window, int row, const char* field)
    {
        data::Dataset& rows = window.document().lines();
        return rows.valueAt(row, rows.field(QLatin1String(field)).index());
    }
    // An approved sale to 30002 of 4 × G1 at 18.00 (72 % of its list price 25.00).
    void addSale(const QString& number)
    {
        exec("insert into XSD_ZB(ID,RQ,CKBM,DWBM,DWMC,JBRBM,ZDR,SH) values(?,"
             "'2026-01-05 10:00:00','01','30002','新华小学','001','管理员','T')",
             {number});
        // The sold price 18.00 is deliberately not the 20.00 that a scan of G1 gives, so a copied
        // line that was priced afresh would be noticed. The amounts are 4 × 18 = 72 and 4 × 25 =
        // 100.
        exec("insert into XSD_MX(ID,XH,SPBM,SPMC,SL,PRICE,ZK,DJ,JE,HJ,CBJJ,ZP,DZ,JF) values(?,1,"
             "'G1','图书G1',4,25,72,18,72,100,9.5,'F','T','F')",
             {number});
    }
    // "参考[&K]" with the sale chosen in the reference chooser.
    void copySale(TFormXS_THD& window, const QString& number)
    {
        // The chooser opens during the trigger, so its answer must already be waiting.
        dialogs().expect(QStringLiteral("TFormCX_CKDJ"), ui::Accepted,
                         {{QStringLiteral("number"), number}});
        window.toolbarAction(QStringLiteral("参考[&K]"))->trigger();
        ui->verify();
    }
};

TEST_P(SalesReturnWindow, GoodsComeBackAtTheirPurchasePriceAndPaidNowIsCapped)
{
    // Goods never stocked in the warehouse can come back too.
    addBook("G3", "6901234567915", 30.00, 28.00);
    auto window = openWindow();
    window->toolbarAction(QStringLiteral("新增[&A]"))->trigger();
    const QString number = window->Edit_ID()->text();
    typeEnter(window->barcodeBox(), QStringLiteral("6901234567915"));
    // A plus sign and a number set the quantity of the scanned line and do not add to it: 2 ×
    // 28.00 gives the 56.00 below, where 3 would give 84.00.
    typeEnter(window->barcodeBox(), QStringLiteral("+2"));
    EXPECT_EQ(line(*window, 0, "SPBM").toString(), QStringLiteral("G3"));
    EXPECT_DOUBLE_EQ(line(*window, 0, "CBJJ").toDouble(), 15.00);  // JHJ, not a stock cost
    EXPECT_DOUBLE_EQ(head(*window, "YJS").toDouble(), 56.00);
    EXPECT_EQ(head(*window, "FKQX").toInt(), 30);

    QWidget* paid = window->findChild<QWidget*>(QStringLiteral("XJS"));
    typeEnter(paid, QStringLiteral("60"));
    // The unpaid rest is due less paid, 56 - 60 = -4. The box accepts the excess, and only saving
    // refuses it.
    EXPECT_DOUBLE_EQ(head(*window, "WJS").toDouble(), -4.00);
    prompter().expectMessage(QStringLiteral("[本次现付]不能大于[应付]！"));
    window->toolbarAction(QStringLiteral("保存[&S]"))->trigger();
    ui->verify();
    // The refusal leaves the focus in the box to be corrected, and nothing of the return has been
    // stored.
    EXPECT_EQ(QApplication::focusWidget(), paid);
    EXPECT_EQ(value("select count(*) from XTD_ZB").toInt(), 0);

    typeEnter(paid, QStringLiteral("50"));
    EXPECT_DOUBLE_EQ(head(*window, "WJS").toDouble(), 6.00);
    prompter().expectMessage(QStringLiteral("审核通过成功！"));
    // The return has not been saved so far, so approving also has to store it, and a single
    // message reports both.
    window->btOK()->click();
    ui->verify();
    EXPECT_DOUBLE_EQ(stock("G3"), 2);
    // The stock value is quantity times purchase price, 2 × 15.00.
    EXPECT_DOUBLE_EQ(value("select KCJE from KC_KCDTB where SPBM='G3'").toDouble(), 30.00);
    EXPECT_DOUBLE_EQ(value("select JSJE from XTD_JS where ID=?", {number}).toDouble(), 50.00);
    // Of the 56 due, 50 were paid at once, and the remaining 6 stand as owed to the customer.
    EXPECT_DOUBLE_EQ(value("select YINFYE from BM_WLDW where BM='30001'").toDouble(), 6.00);

    prompter().expectMessage(QStringLiteral("取消审核成功！"));
    window->btNotOK()->click();
    ui->verify();
    // Taking the approval back removes the 2 that it had put into stock.
    EXPECT_DOUBLE_EQ(stock("G3"), 0);
}

TEST_P(SalesReturnWindow, CopiedFromASaleTheGoodsReturnAtTheCostTheyWereSoldAt)
{
    exec("insert into XSD_ZB(ID,RQ,CKBM,DWBM,DWMC,JBRBM,ZDR,SH) values('XS0001',"
         "'2026-01-05 10:00:00','01','30002','新华小学','001','管理员','T')");
    exec("insert into XSD_MX(ID,XH,SPBM,SPMC,SL,PRICE,ZK,DJ,JE,HJ,CBJJ,ZP,DZ,JF) values('XS0001',1,"
         "'G1','图书G1',4,25,80,20,80,100,9.5,'F','T','F')");
    auto window = openWindow();
    window->toolbarAction(QStringLiteral("新增[&A]"))->trigger();
    dialogs().expect(QStringLiteral("TFormCX_CKDJ"), ui::Accepted,
                     {{QStringLiteral("number"), QStringLiteral("XS0001")}});
    window->toolbarAction(QStringLiteral("参考[&K]"))->trigger();
    ui->verify();
    // The customer of the sale replaces 30001, whom a new return starts with.
    EXPECT_EQ(head(*window, "DWBM").toString(), QStringLiteral("30002"));
    EXPECT_EQ(head(*window, "JBRBM").toString(), QStringLiteral("001"));
    ASSERT_EQ(window->document().lines().recordCount(), 1);
    // A scanned G1 would carry the cost 12.50; the copy keeps the 9.5 of the sale, and 4 × 9.5
    // gives 38.00.
    EXPECT_DOUBLE_EQ(line(*window, 0, "CBJJ").toDouble(), 9.5);
    EXPECT_DOUBLE_EQ(line(*window, 0, "XSCB").toDouble(), 38.00);
    EXPECT_DOUBLE_EQ(head(*window, "YJS").toDouble(), 80.00);
}

// A return knows no tier promotions: a reduction typed by hand stays through the edits of the
// lines that follow it, and the amount paid back follows them less the reduction.
TEST_P(SalesReturnWindow, AReductionTypedByHandStaysThroughLaterLineEdits)
{
    auto window = openWindow();
    window->toolbarAction(QStringLiteral("新增[&A]"))->trigger();
    typeEnter(window->barcodeBox(), QStringLiteral("6901234567892"));
    typeEnter(window->findChild<QWidget*>(QStringLiteral("TJE")), QStringLiteral("5"));
    // One G1 at 20.00 less the reduction of 5.
    EXPECT_DOUBLE_EQ(head(*window, "YJS").toDouble(), 15.00);

    typeEnter(window->barcodeBox(), QStringLiteral("+2"));
    EXPECT_DOUBLE_EQ(head(*window, "ZJE").toDouble(), 40.00);
    EXPECT_DOUBLE_EQ(head(*window, "TJE").toDouble(), 5.00);
    EXPECT_DOUBLE_EQ(head(*window, "YJS").toDouble(), 35.00);
    typeEnter(window->barcodeBox(), QStringLiteral("6901234567908"));
    EXPECT_DOUBLE_EQ(head(*window, "TJE").toDouble(), 5.00);
    // The second goods cost 36.00, so 40 + 36 - 5 = 71.
    EXPECT_DOUBLE_EQ(head(*window, "YJS").toDouble(), 71.00);

    prompter().expectMessage(QStringLiteral("审核通过成功！"));
    window->btOK()->click();
    ui->verify();
    // Nothing was paid on the spot, so the whole due amount is owed to the customer.
    EXPECT_DOUBLE_EQ(value("select YINFYE from BM_WLDW where BM='30001'").toDouble(), 71.00);
}

// "相同商品自动累加" on a return: the same barcode scanned again adds to its line.
TEST_P(SalesReturnWindow, TheSameGoodsScannedAgainAddUpWhenTheBoxIsTicked)
{
    auto window = openWindow();
    for (const bool addUp : {true, false}) {
        SCOPED_TRACE(addUp);
        // A click toggles the box, so it is clicked only when it differs from the wanted state;
        // the test does not rely on how the window starts.
        if (window->addUpBox()->isChecked() != addUp)
            window->addUpBox()->click();
        window->toolbarAction(QStringLiteral("新增[&A]"))->trigger();
        // Other goods are scanned between the two equal codes, so adding up has to find a line
        // that is not the last one.
        for (const char* barcode : {"6901234567892", "6901234567908", "6901234567892"})
            typeEnter(window->barcodeBox(), QString::fromLatin1(barcode));
        data::Dataset& rows = window->document().lines();
        ASSERT_EQ(rows.recordCount(), addUp ? 2 : 3);
        EXPECT_DOUBLE_EQ(line(*window, 0, "SL").toDouble(), addUp ? 2 : 1);
        EXPECT_DOUBLE_EQ(line(*window, 0, "JE").toDouble(), addUp ? 40.00 : 20.00);
        EXPECT_DOUBLE_EQ(line(*window, 0, "CBJJ").toDouble(), 12.50);
        // Both ways come to the same total: 40 + 36 on two lines, or 20 + 36 + 20 on three.
        EXPECT_DOUBLE_EQ(head(*window, "YJS").toDouble(), 76.00);
        // The question comes with the next new slip, which the following pass opens, or the
        // trigger after the loop in the last pass. Without that final trigger the last expected
        // question would stay unanswered.
        prompter().expectMessage(QStringLiteral("数据还没有保存，您确信要退出吗？"), ui::Yes);
    }
    window->toolbarAction(QStringLiteral("新增[&A]"))->trigger();
    ui->verify();
}

// Goods bought on two slips come back on one return: each copied line keeps the price it was
// sold at, whatever the customer's prices are now.
TEST_P(SalesReturnWindow, LinesCopiedFromTwoSalesKeepThePricesTheyWereSoldAt)
{
    addSale(QStringLiteral("XS0001"));
    addSale(QStringLiteral("XS0002"));
    auto window = openWindow();
    window->toolbarAction(QStringLiteral("新增[&A]"))->trigger();
    copySale(*window, QStringLiteral("XS0001"));
    copySale(*window, QStringLiteral("XS0002"));
    // The second copy appends its line; it neither replaces the first nor merges with it, though
    // both hold G1.
    ASSERT_EQ(window->document().lines().recordCount(), 2);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        EXPECT_DOUBLE_EQ(line(*window, row, "DJ").toDouble(), 18.00);
        EXPECT_DOUBLE_EQ(line(*window, row, "ZK").toDouble(), 72.00);
        EXPECT_DOUBLE_EQ(line(*window, row, "JE").toDouble(), 72.00);
    }
    EXPECT_DOUBLE_EQ(head(*window, "YJS").toDouble(), 144.00);
}

// "相同商品自动累加" is about the scans to come: ticking it leaves the prices of the lines
// copied from the sale as they were sold.
TEST_P(SalesReturnWindow, TickingAddUpLeavesTheCopiedPricesAlone)
{
    addSale(QStringLiteral("XS0001"));
    auto window = openWindow();
    window->toolbarAction(QStringLiteral("新增[&A]"))->trigger();
    copySale(*window, QStringLiteral("XS0001"));
    // The box is ticked between copy and scan, the point at which a fresh pricing of the lines
    // would lose the sold price.
    window->addUpBox()->click();
    typeEnter(window->barcodeBox(), QStringLiteral("6901234567892"));
    ASSERT_EQ(window->document().lines().recordCount(), 1);
    // The scan joins the copied line, 4 + 1 = 5, and takes over its price: 5 × 18 = 90, where
    // 20.00 would give 100.
    EXPECT_DOUBLE_EQ(line(*window, 0, "SL").toDouble(), 5);
    EXPECT_DOUBLE_EQ(line(*window, 0, "DJ").toDouble(), 18.00);
    EXPECT_DOUBLE_EQ(head(*window, "YJS").toDouble(), 90.00);
}

WINDOWS_ON_BOTH_ENGINES(SalesReturnWindow);

}  // namespace
