/*
 * The tests store a slip with one line, open the price dialog on it and act as a signer would:
 * type a price, choose a signer, give a password and confirm. An entry goes through the grid's
 * model, and the dialog's rules recompute the line and its totals in memory. The database takes
 * the new prices only once a signer has passed, so the checks compare the open dialog with the
 * stored rows.
 */
#include "WindowFixture.h"

#include "documentwindows/TFormXS_QDYH.h"
#include "platform/data/Dataset.h"
#include "platform/security/PasswordHash.h"
#include "platform/ui/grid/DataGrid.h"

#include <QComboBox>
#include <QLineEdit>

using documentwindows::TFormXS_QDYH;

namespace {

// Two employees can sign here: 001 is accepted with his password, while 002 has a valid password
// but not the right, so a refusal for the right cannot be mistaken for one about the password.
class PriceChangeDialog : public windowtest::SalesWindowTest {
protected:
    void SetUp() override
    {
        windowtest::SalesWindowTest::SetUp();
        // This updates a row the base SetUp put in, so the base has to run first.
        exec("update BM_YG set MM=? where BM='001'", {security::hashPassword("店长123")});
        exec("insert into BM_YG(BM,MC,QY_FLAG,MM,QX_QT) values('002','王营业员','T',?,'')",
             {security::hashPassword("abc")});
        exec("insert into GG_QX(BM,ZJF,MC) values('9001','SJTZ','修改售价')");
        exec("insert into XSD_ZB(ID,RQ,CKBM,DWBM,ZDR,SH,ZJE) values('XS0001',"
             "'2026-01-05 10:00:00','01','30001','管理员','F',40)");
        // The line agrees with itself and with the head: 80 % of 25 is 20, 2 × 20 gives the amount
        // 40, and 2 × 25 gives 50 at list price.
        exec("insert into XSD_MX(ID,XH,SPBM,SPMC,SL,PRICE,ZK,DJ,JE,HJ,ZP) values('XS0001',1,"
             "'G1','图书G1',2,25,80,20,40,50,'F')");
    }
    static void choose(TFormXS_QDYH& dialog, const QString& signer, const QString& password)
    {
        // The signer is looked up by his code, not by the text shown. A code missing from the list
        // gives index -1, which leaves nobody chosen.
        dialog.signerBox()->setCurrentIndex(dialog.signerBox()->findData(signer));
        dialog.passwordBox()->setText(password);
    }
    static void setPrice(TFormXS_QDYH& dialog, const QString& price)
    {
        ui::DataGrid& grid = dialog.grid();
        // Setting the edit role takes the path of a typed cell, so the line is recomputed as it is
        // for an operator.
        grid.model()->setData(grid.model()->index(0, grid.columnOfField(QStringLiteral("DJ"))),
                              price, Qt::EditRole);
    }
};

TEST_P(PriceChangeDialog, OnlyASignerWithTheRightAndHisPasswordChangesThePrices)
{
    struct Case {
        const char* signer;
        const char* password;
        const char* message;
    };
    // Each case gets one check further than the one before: no signer, then a wrong password, then
    // the correct password of someone without the right.
    const Case refusals[] = {
        {"", "", "请先填写[签单人]！"},
        {"001", "店长", "密码错,请重新填写！"},
        {"002", "abc", "对不起，您没有[修改售价]！\r\r请在[系统维护->权限设置->其它]中设置！"},
    };
    TFormXS_QDYH dialog(*module, QStringLiteral("XS0001"));
    setPrice(dialog, QStringLiteral("18"));
    EXPECT_DOUBLE_EQ(dialog.rules().totalAmount(), 36.00);
    // The signer sees the total he signs for.
    ui::DataGrid& grid = dialog.grid();
    EXPECT_EQ(grid.footerText(grid.columnOfField(QStringLiteral("JE"))).toStdString(), "36.00");
    EXPECT_EQ(grid.footerText(grid.columnOfField(QStringLiteral("SL"))).toStdString(), "2");
    // One dialog serves all the cases, so the typed 18 has to outlast three refusals and still be
    // there for the accepted signature.
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.message);
        choose(dialog, QString::fromUtf8(c.signer), QString::fromUtf8(c.password));
        prompter().expectMessage(QString::fromUtf8(c.message));
        dialog.BitBtn1Click();
        ui->verify();
        // Rejected is also the result of a QDialog that has not been closed yet, so this shows
        // only that the dialog was not accepted.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_DOUBLE_EQ(value("select DJ from XSD_MX where ID='XS0001'").toDouble(), 20.00);
        EXPECT_TRUE(value("select QDR from XSD_ZB where ID='XS0001'").toString().isEmpty());
    }
    choose(dialog, QStringLiteral("001"), QStringLiteral("店长123"));
    dialog.BitBtn1Click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(value("select QDR from XSD_ZB where ID='XS0001'").toString(),
              QStringLiteral("张店长"));
    EXPECT_DOUBLE_EQ(value("select DJ from XSD_MX where ID='XS0001'").toDouble(), 18.00);
    // The discount follows the typed price: 18 of 25 is 72 %.
    EXPECT_DOUBLE_EQ(value("select ZK from XSD_MX where ID='XS0001'").toDouble(), 72.00);
    EXPECT_DOUBLE_EQ(value("select JE from XSD_MX where ID='XS0001'").toDouble(), 36.00);
    // The head's total waits for the slip window to recompute and save.
    EXPECT_DOUBLE_EQ(value("select ZJE from XSD_ZB where ID='XS0001'").toDouble(), 40.00);
}

// A refused entry names its column as the grid titles it, and leaves the line as it was.
TEST_P(PriceChangeDialog, ARefusedEntryNamesItsColumnAsTitled)
{
    TFormXS_QDYH dialog(*module, QStringLiteral("XS0001"));
    ui::DataGrid& grid = dialog.grid();
    for (const auto& [field, title] : {std::pair{"PRICE", "定价"}, std::pair{"ZK", "折扣(%)"},
                                       std::pair{"DJ", "单价"}, std::pair{"JE", "实洋"}}) {
        SCOPED_TRACE(field);
        prompter().expectMessage(QStringLiteral("对于[") + QString::fromUtf8(title) +
                                 QStringLiteral("]的值[99999999999999],其整数部分超出允许范围！"));
        grid.model()->setData(
            grid.model()->index(0, grid.columnOfField(QString::fromLatin1(field))),
            QStringLiteral("99999999999999"), Qt::EditRole);
        ui->verify();
        // The total is still 2 × 20, so each column is tried on an unchanged line.
        EXPECT_DOUBLE_EQ(dialog.rules().totalAmount(), 40.00);
    }
}

// The signer sees which goods he signs for: at the dialog's own size the goods name and the
// amount show together, without scrolling.
TEST_P(PriceChangeDialog, TheGoodsAndTheirPricesShowTogether)
{
    TFormXS_QDYH dialog(*module, QStringLiteral("XS0001"));
    dialog.show();
    // The layout settles in the event loop; cell positions read before that could belong to
    // another size.
    QCoreApplication::processEvents();
    ui::DataGrid& grid = dialog.grid();
    const QRect shown = grid.viewport()->rect();
    for (const char* field : {"SPBM", "SPMC", "PRICE", "DJ", "JE"}) {
        SCOPED_TRACE(field);
        // Both rectangles are in viewport coordinates, and contains() asks for the whole cell, so
        // a column cut off at the edge fails.
        const QRect cell =
            grid.visualRect(grid.model()->index(0, grid.columnOfField(QLatin1String(field))));
        EXPECT_TRUE(shown.contains(cell)) << cell.x() << "+" << cell.width() << " in "
                                          << shown.width();
    }
}

TEST_P(PriceChangeDialog, LinesCanNeitherBeAddedNorRemovedAndLeavingKeepsNothing)
{
    {
        TFormXS_QDYH dialog(*module, QStringLiteral("XS0001"));
        data::Dataset& lines = dialog.rules().lines();
        EXPECT_ANY_THROW(lines.append());
        EXPECT_ANY_THROW(lines.remove());
        EXPECT_EQ(lines.recordCount(), 1);
        setPrice(dialog, QStringLiteral("10"));
        dialog.reject();
    }
    // The dialog is destroyed by now, so a price written on reject or on destruction would show up
    // here as 10.
    EXPECT_DOUBLE_EQ(value("select DJ from XSD_MX where ID='XS0001'").toDouble(), 20.00);
    EXPECT_EQ(value("select count(*) from XSD_MX where ID='XS0001'").toInt(), 1);
}

// A TEST_P body runs only when its suite is instantiated, which this does for the tests above.
WINDOWS_ON_BOTH_ENGINES(PriceChangeDialog);

}  // namespace
