#pragma once

#include "datamodule/TFormDM.h"
#include "support/AccountSetFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace windowtest {

// An account set from the real catalog with the master data a sales clerk needs: the shop
// warehouse 01, the employee 001, cash 01 and stored-value card 02, the walk-in customer 30001,
// goods with barcodes and stock, and the hot keys of the sales windows. The data module is
// logged in as the administrator; boxes and windows are scripted. One engine per parameter.
class SalesWindowTest : public ::testing::TestWithParam<db::DatabaseKind> {
protected:
    void SetUp() override
    {
        fixture = std::make_unique<testsupport::AccountSetFixture>(GetParam());
        module = std::make_unique<dm::TFormDM>(fixture->home());
        module->MainConnection.open(fixture->accountSet().settings());
        auto& s = module->session();
        s.OperatorLoginName = QStringLiteral("admin");
        s.OperatorCode = QStringLiteral("000");
        s.OperatorName = QStringLiteral("管理员");
        s.StationCode = QStringLiteral("01");
        s.MachineName = QStringLiteral("收银台1");
        s.WorkDate = QDate::currentDate();
        s.PriceDecimals = 2;
        s.DiscountDecimals = 2;
        s.AmountDecimals = 2;
        s.QuantityDecimals = 0;
        s.DefaultWarehouse = QStringLiteral("01");
        s.DefaultSettlementMethod = QStringLiteral("01");
        s.DefaultCustomer = QStringLiteral("30001");
        ui = std::make_unique<test::ScriptedUi>();

        exec("insert into BM_CK(BM,MC,FL,CC,QY_FLAG) values('01','门市','*',0,'T')");
        exec("insert into BM_YG(BM,MC,QY_FLAG,MM,QX_QT) values('001','张店长','T','',?)",
             {QStringLiteral("'SJTZ'")});
        exec("insert into BM_JSFS(BM,MC,LX,QY_FLAG) values('01','现金',0,'T')");
        exec("insert into BM_JSFS(BM,MC,LX,QY_FLAG) values('02','储值卡',2,'T')");
        exec("insert into BM_WLDW(BM,MC,JP,DWLX,QY_FLAG) values('30001','零散客户','LSKH',3,'T')");
        exec("insert into BM_WLDW(BM,MC,JP,DWLX,QY_FLAG) values('30002','新华小学','XHXX',3,'T')");
        addGoods("G1", "6901234567892", 25.00, 20.00);
        addGoods("G2", "6901234567908", 40.00, 36.00);
        addStock("G1", 10, 10.00);
        addStock("G2", 5, 30.00);
        for (const HotKey& key : hotKeys())
            exec("insert into GG_KEY_HOT(XH,ITEM,MOD_VALUE,KEY_VALUE,RANGE) values(?,?,?,?,?)",
                 {key.action, QStringLiteral("热键"), key.modifiers, key.virtualKey,
                  QStringLiteral("XSD,XTD,")});
    }
    void TearDown() override
    {
        ui.reset();
        module.reset();
        fixture.reset();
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

    db::Database& accountSet() { return fixture->accountSet(); }
    void exec(const char* sql, const QVariantList& params = {})
    {
        accountSet().exec(QString::fromUtf8(sql), params);
    }
    QVariant value(const char* sql, const QVariantList& params = {})
    {
        return accountSet().scalar(QString::fromUtf8(sql), params);
    }
    ui::ScriptedPrompter& prompter() { return ui->prompter(); }
    ui::ScriptedDialogRunner& dialogs() { return ui->dialogs(); }

    void addGoods(const char* code, const char* barcode, double price, double retail)
    {
        exec("insert into BM_SP(BM,TM,MC,JP,LB,JLDW,PRICE,PFJ,LSJ,HYJ,ZK_HY,JHJ,DZ_FLAG,ZP_FLAG,"
             "JF_FLAG,KB_FLAG,QY_FLAG) values(?,?,?,?,'01','本',?,?,?,?,0,?,'T','F','F','F','T')",
             {QString::fromLatin1(code), QString::fromLatin1(barcode),
              QStringLiteral("图书") + QString::fromLatin1(code),
              QStringLiteral("TS") + QString::fromLatin1(code), price, price * 0.8, retail,
              price * 0.9, price * 0.4});
    }
    void addStock(const char* goods, double quantity, double cost)
    {
        exec("insert into KC_KCDTB(CKBM,SPBM,KCSL,KCJE,CBJJ) values('01',?,?,?,?)",
             {QString::fromLatin1(goods), quantity, quantity * cost, cost});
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

    std::unique_ptr<testsupport::AccountSetFixture> fixture;
    std::unique_ptr<dm::TFormDM> module;
    std::unique_ptr<test::ScriptedUi> ui;
};

inline std::string kindName(const ::testing::TestParamInfo<db::DatabaseKind>& info)
{
    return testsupport::kindName(info.param);
}

#define WINDOWS_ON_BOTH_ENGINES(Suite)                                                           \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::ValuesIn(testsupport::availableKinds()), \
                             windowtest::kindName)

}  // namespace windowtest
