#include "WindowFixture.h"

#include "datamodule/Numbering.h"
#include "documentwindows/TFormXS_XSD.h"
#include "platform/data/Dataset.h"
#include "platform/ui/FieldEdit.h"
#include "platform/ui/grid/DataGrid.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>

using documentwindows::TFormXS_XSD;

namespace {

class SalesSlipWindow : public windowtest::SalesWindowTest {
protected:
    std::unique_ptr<TFormXS_XSD> openWindow()
    {
        auto window = std::make_unique<TFormXS_XSD>(*module);
        window->resize(1400, 800);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window;
    }
    // "新增[&A]": a new slip under the next number.
    static void newSlip(TFormXS_XSD& window)
    {
        window.toolbarAction(QStringLiteral("新增[&A]"))->trigger();
    }
    static void scan(TFormXS_XSD& window, const QString& text)
    {
        typeEnter(window.barcodeBox(), text);
    }
    static data::Dataset& lines(TFormXS_XSD& window) { return window.document().lines(); }
    static QVariant line(TFormXS_XSD& window, int row, const char* field)
    {
        data::Dataset& rows = lines(window);
        return rows.valueAt(row, rows.field(QLatin1String(field)).index());
    }
    static QVariant head(TFormXS_XSD& window, const char* field)
    {
        return window.document().head().field(QLatin1String(field)).value();
    }
    QWidget* editOf(TFormXS_XSD& window, const char* field)
    {
        return window.findChild<QWidget*>(QLatin1String(field));
    }
};

TEST_P(SalesSlipWindow, AClerkScansSavesApprovesAndTakesTheApprovalBack)
{
    auto window = openWindow();
    newSlip(*window);
    const QString number = window->Edit_ID()->text();
    EXPECT_EQ(number, dm::DocNoPrefix(module->session()) + QStringLiteral("0001"));
    EXPECT_EQ(head(*window, "DWBM").toString(), QStringLiteral("30001"));
    EXPECT_EQ(head(*window, "CKBM").toString(), QStringLiteral("01"));
    EXPECT_FALSE(window->btNotOK()->isEnabled());
    EXPECT_TRUE(window->btOK()->isEnabled());

    scan(*window, QStringLiteral("6901234567892"));
    scan(*window, QStringLiteral("+3"));
    scan(*window, QStringLiteral("6901234567908"));
    ASSERT_EQ(lines(*window).recordCount(), 2);
    EXPECT_EQ(line(*window, 0, "SPBM").toString(), QStringLiteral("G1"));
    EXPECT_DOUBLE_EQ(line(*window, 0, "SL").toDouble(), 3);
    EXPECT_DOUBLE_EQ(line(*window, 0, "DJ").toDouble(), 20.00);
    EXPECT_DOUBLE_EQ(line(*window, 0, "JE").toDouble(), 60.00);
    EXPECT_DOUBLE_EQ(line(*window, 1, "DJ").toDouble(), 36.00);
    EXPECT_DOUBLE_EQ(head(*window, "ZJE").toDouble(), 96.00);
    EXPECT_DOUBLE_EQ(head(*window, "YJS").toDouble(), 96.00);

    // Received 100 in cash: 96 paid, 4 change.
    typeEnter(editOf(*window, "SK"), QStringLiteral("100"));
    EXPECT_DOUBLE_EQ(head(*window, "XJS").toDouble(), 96.00);
    EXPECT_DOUBLE_EQ(head(*window, "ZL").toDouble(), 4.00);

    prompter().expectMessage(QStringLiteral("保存成功！"));
    window->toolbarAction(QStringLiteral("保存[&S]"))->trigger();
    EXPECT_EQ(value("select count(*) from XSD_MX where ID=?", {number}).toInt(), 2);
    EXPECT_DOUBLE_EQ(value("select XJS from XSD_ZB where ID=?", {number}).toDouble(), 96.00);
    ui->verify();

    prompter().expectMessage(QStringLiteral("审核通过成功！"));
    press(*window, Qt::Key_H, Qt::ControlModifier);
    ui->verify();
    EXPECT_EQ(value("select SH from XSD_ZB where ID=?", {number}).toString(), QStringLiteral("T"));
    EXPECT_DOUBLE_EQ(stock("G1"), 7);
    EXPECT_DOUBLE_EQ(stock("G2"), 4);
    EXPECT_FALSE(window->btOK()->isEnabled());
    EXPECT_TRUE(window->btNotOK()->isEnabled());
    EXPECT_FALSE(window->barcodeBox()->isEnabled());

    // Approved: no line goes, the field keys do nothing, the slip stays.
    press(*window, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(lines(*window).recordCount(), 2);
    prompter().expectMessage(QStringLiteral("该单已审核通过，不能删除！"));
    window->toolbarAction(QStringLiteral("删除[&D]"))->trigger();
    ui->verify();

    prompter().expectMessage(QStringLiteral("取消审核成功！"));
    press(*window, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    ui->verify();
    EXPECT_EQ(value("select SH from XSD_ZB where ID=?", {number}).toString(), QStringLiteral("F"));
    EXPECT_DOUBLE_EQ(stock("G1"), 10);
    EXPECT_TRUE(window->barcodeBox()->isEnabled());

    prompter().expectMessage(QStringLiteral("您确信要删除该单吗?"), ui::Yes);
    prompter().expectMessage(QStringLiteral("删除成功！"));
    window->toolbarAction(QStringLiteral("删除[&D]"))->trigger();
    ui->verify();
    EXPECT_EQ(value("select count(*) from XSD_ZB where ID=?", {number}).toInt(), 0);
    EXPECT_TRUE(window->Edit_ID()->text().isEmpty());
}

WINDOWS_ON_BOTH_ENGINES(SalesSlipWindow);

}  // namespace
