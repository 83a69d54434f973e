#pragma once

#include "sales/SalesFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace windowtest {

// The sales tests' account set with the master data a sales clerk needs: the shop warehouse 01,
// the employee 001, cash 01 and stored-value card 02, the walk-in customer 30001, books with
// barcodes and stock, and the hot keys of the sales windows.
class SalesWindowTest : public salestest::SalesDatabaseTest {
protected:
    void SetUp() override
    {
        salestest::SalesDatabaseTest::SetUp();
        auto& s = module->session();
        s.OperatorName = QStringLiteral("管理员");
        s.StationCode = QStringLiteral("01");
        s.MachineName = QStringLiteral("收银台1");
        // Numbers carry today's date; the work date is the server's day as at a login.
        s.WorkDate = QDate::currentDate();
        s.DefaultSettlementMethod = QStringLiteral("01");
        s.DefaultCustomer = QStringLiteral("30001");

        exec("insert into BM_CK(BM,MC,FL,CC,QY_FLAG) values('01','门市','*',0,'T')");
        exec("insert into BM_YG(BM,MC,QY_FLAG,MM,QX_QT) values('001','张店长','T','',?)",
             {QStringLiteral("'SJTZ'")});
        exec("insert into BM_JSFS(BM,MC,LX,QY_FLAG) values('01','现金',0,'T')");
        exec("insert into BM_JSFS(BM,MC,LX,QY_FLAG) values('02','储值卡',2,'T')");
        exec("insert into BM_WLDW(BM,MC,JP,DWLX,QY_FLAG) values('30001','零散客户','LSKH',3,'T')");
        exec("insert into BM_WLDW(BM,MC,JP,DWLX,QY_FLAG) values('30002','新华小学','XHXX',3,'T')");
        addBook("G1", "6901234567892", 25.00, 20.00);
        addBook("G2", "6901234567908", 40.00, 36.00);
        addStock(QStringLiteral("G1"), 10, 10.00);
        addStock(QStringLiteral("G2"), 5, 30.00);
        for (const HotKey& key : hotKeys())
            exec("insert into GG_KEY_HOT(XH,ITEM,MOD_VALUE,KEY_VALUE,RANGE) values(?,?,?,?,?)",
                 {key.action, QStringLiteral("热键"), key.modifiers, key.virtualKey,
                  QStringLiteral("XSD,XTD,")});
    }

    struct HotKey {
        int action;
        int modifiers;  // Alt 1, Ctrl 2, Shift 4
        int virtualKey;
    };
    // The shipped hot keys of the sales windows that the tests press.
    static std::vector<HotKey> hotKeys()
    {
        return {{101, 0, 0x71},  {121, 2, 0x4B}, {161, 2, 0x4A}, {301, 0, 0x72},
                {311, 0, 0x78},  {312, 0, 0x76}, {322, 0, 0x76}, {341, 0, 0x77},
                {361, 0, 0x73},  {402, 0, 0x75}, {408, 0, 0x7A}, {409, 2, 0x78},
                {430, 2, 0x51},
                {501, 2, 0x48},  {502, 6, 0x48}, {701, 2, 0x21}, {702, 2, 0x22},
                {801, 2, 0x2E}};
    }

    void exec(const char* sql, const QVariantList& params = {})
    {
        accountSet().exec(QString::fromUtf8(sql), params);
    }
    QVariant value(const char* sql, const QVariantList& params = {})
    {
        return accountSet().scalar(QString::fromUtf8(sql), params);
    }
    ui::ScriptedDialogRunner& dialogs() { return ui->dialogs(); }

    // A discountable book with its barcode, short spelling "TS<code>" and purchase price
    // half its list price.
    void addBook(const char* code, const char* barcode, double price, double retail)
    {
        const QString bm = QString::fromLatin1(code);
        addGoods(bm, price, retail, true, QString::fromLatin1(barcode), QStringLiteral("TS") + bm);
    }
    double stock(const char* goods)
    {
        return value("select KCSL from KC_KCDTB where CKBM='01' and SPBM=?",
                     {QString::fromLatin1(goods)})
            .toDouble();
    }

    // A window of the class on the fixture's data module, shown and active as on a desk.
    template <typename Window>
    std::unique_ptr<Window> openWindowOf()
    {
        auto window = std::make_unique<Window>(*module);
        window->resize(1400, 800);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window;
    }

    // Presses a key with modifiers on the widget that has the focus in `window`.
    static void press(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
        QTest::keyClick(target, key, modifiers);
    }
    // Types a text into an edit and ends it with Enter.
    static void typeEnter(QWidget* edit, const QString& text)
    {
        edit->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(edit))
            line->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

};

#define WINDOWS_ON_BOTH_ENGINES(Suite) SALES_ON_BOTH_ENGINES(Suite)

}  // namespace windowtest
