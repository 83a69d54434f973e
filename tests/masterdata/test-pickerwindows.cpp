#include "datamodule/Choosers.h"
#include "masterdata/PickerPanel.h"
#include "masterdata/PickerWindows.h"
#include "masterdata/TFormChoiceCode.h"
#include "masterdata/TFormChoiceKM.h"
#include "masterdata/TFormChoiceSP.h"
#include "masterdata/TFormChoiceWldw.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/QtDialogRunner.h"
#include "platform/ui/grid/DataGrid.h"

#include "RegisterFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using namespace masterdata;

class PickerWindows : public mdtest::RegisterTest {
protected:
    void SetUp() override
    {
        RegisterTest::SetUp();
        exec("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('01','图书','*',0,'T')");
        for (int i = 1; i <= 5; ++i)
            exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values(?,?,'01','T')",
                 {QString("01000%1").arg(i), QString("书%1").arg(i)});
    }
    static QLineEdit* filterBox(QWidget& window) { return window.findChild<QLineEdit*>(); }
};

TEST_P(PickerWindows, OnlyTheChooseActionEndsWithOk)
{
    PickerDialog dialog(new TFormChoiceSP(*module, {}), nullptr);
    dialog.show();
    auto& panel = static_cast<TFormChoiceSP&>(dialog.panel());
    ASSERT_EQ(panel.rules().goods().recordCount(), 5);
    QTest::keyClick(&panel.grid(), Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());

    dialog.show();
    panel.rules().goods().moveTo(3);
    QTest::keyClick(&panel.grid(), Qt::Key_Plus);  // "+" anywhere chooses
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.outputs().value("codes").toStringList(), QStringList({"010004"}));
}

TEST_P(PickerWindows, UpAndDownInTheFilterMoveTheGridAndTheSizeIsWrittenBack)
{
    module->session().ForcePaging = true;
    module->session().PageSizes[1] = 2;
    PickerDialog dialog(new TFormChoiceSP(*module, {}), nullptr);
    dialog.show();
    auto& panel = static_cast<TFormChoiceSP&>(dialog.panel());
    EXPECT_EQ(panel.rules().pageState().pageSize, 2);  // 0 in the ini becomes the forced size
    EXPECT_EQ(panel.pagerLabel()->text(), "第1页 共3页 记录总数：5");
    auto* next = panel.findChild<QToolButton*>("下页");
    auto* first = panel.findChild<QToolButton*>("首页");
    EXPECT_TRUE(next->isEnabled());
    EXPECT_FALSE(first->isEnabled());
    QLineEdit* filter = panel.filterText();
    filter->setFocus();
    QTest::keyClick(filter, Qt::Key_Down);
    EXPECT_EQ(panel.rules().goods().recNo(), 2);
    QTest::keyClick(filter, Qt::Key_Up);
    EXPECT_EQ(panel.rules().goods().recNo(), 1);

    QTest::keyClicks(filter, "5");  // paging on: typing does not reload
    EXPECT_EQ(panel.rules().goods().recordCount(), 2);
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_EQ(panel.rules().goods().recordCount(), 1);

    panel.pageSizeBox()->setText("0");
    Q_EMIT panel.pageSizeBox()->editingFinished();
    EXPECT_FALSE(panel.pagerLabel()->isVisible());
    dialog.reject();
    EXPECT_EQ(module->DefaultIni()->ReadInteger("FormChoiceSP", "PageSize", -1), 0);
}

TEST_P(PickerWindows, ChoosersOpenTheRegisteredPickers)
{
    ui::QtDialogRunner runner;
    registerPickerWindows(runner);
    ui::DialogRunner* scripted = ui::DialogRunner::install(&runner);
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<PickerDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto& panel = static_cast<TFormChoiceSP&>(dialog->panel());
        panel.rules().goods().moveTo(1);
        panel.rules().toggleCurrent();
        panel.rules().goods().moveTo(0);
        panel.rules().toggleCurrent();
        panel.choose();
    });
    QStringList list{"", ""};
    EXPECT_TRUE(dm::ChooseGoods(list));
    EXPECT_EQ(list, QStringList({"010002", "010001"}));

    exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values('10001','新华','1','T')");
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<PickerDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto& panel = static_cast<TFormChoiceWldw&>(dialog->panel());
        EXPECT_TRUE(panel.kindButton(1)->isChecked());
        dialog->close();  // the close box cancels
    });
    QString code = "old";
    QString name;
    EXPECT_FALSE(dm::ChoosePartner(code, name, "GHS"));
    EXPECT_EQ(code, "old");

    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<PickerDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        static_cast<TFormChoiceWldw&>(dialog->panel()).choose();
    });
    EXPECT_TRUE(dm::ChoosePartner(code, name, "GHS"));
    EXPECT_EQ(code, "10001");
    EXPECT_EQ(name, "新华");
    ui::DialogRunner::install(scripted);
}

TEST_P(PickerWindows, PartnerPickerOpensOnNoKindWithoutAKind)
{
    PickerDialog dialog(new TFormChoiceWldw(*module, ""), nullptr);
    auto& panel = static_cast<TFormChoiceWldw&>(dialog.panel());
    for (int type = 1; type <= 3; ++type)
        EXPECT_FALSE(panel.kindButton(type)->isChecked());
    EXPECT_FALSE(panel.rules().partners().isOpen());
}

TEST_P(PickerWindows, AccountPickerHandsBackThePathAndFullName)
{
    exec(
        "insert into BM_KM(ID,BM,MC,QC,FL,CC,FX,FZ_DW,FZ_CK,FZ_BM,FZ_YG,QY_FLAG)"
        " values('1001','1001','库存现金','库存现金','1',0,'借','F','F','F','F','T')");
    exec(
        "insert into BM_KM(ID,BM,MC,QC,FL,CC,FX,FZ_DW,FZ_CK,FZ_BM,FZ_YG,QY_FLAG)"
        " values('1001,100101','100101','人民币','库存现金 - 人民币','1001',1,'借','F','T','F','F',"
        "'T')");
    PickerDialog* dialog = nullptr;
    auto* panel = new TFormChoiceKM(accountSet(), "库存现金", "1");
    PickerDialog window(
        panel, [panel] { return panel->outputs(); }, nullptr);
    dialog = &window;
    QObject::connect(panel, &TFormChoiceKM::chosen, dialog, &QDialog::accept);
    ASSERT_NE(panel->tree()->currentItem(), nullptr);
    EXPECT_EQ(panel->tree()->currentItem()->text(0), "1001.库存现金");
    EXPECT_EQ(panel->rules().rows().recordCount(), 1);  // its child
    ASSERT_TRUE(panel->chooseNow(false));
    EXPECT_EQ(window.result(), QDialog::Accepted);
    const QVariantMap out = window.outputs();
    EXPECT_EQ(out.value("ID").toString(), "1001,100101");
    EXPECT_EQ(out.value("QC").toString(), "库存现金 - 人民币");
    EXPECT_EQ(out.value("FZ_CK").toString(), "T");

    panel->tree()->setCurrentItem(panel->tree()->topLevelItem(0));
    EXPECT_FALSE(panel->chooseNow(true));  // a class root is no account
}

TEST_P(PickerWindows, CodePickerFiltersAtOnceAndEnterChooses)
{
    exec("insert into BM_JLDW(BM,MC,JP,QY_FLAG) values('01','个','G','T')");
    exec("insert into BM_JLDW(BM,MC,JP,QY_FLAG) values('02','盒','H','T')");
    PickerDialog dialog(new TFormChoiceCode(*module, "盒", "BM_JLDW", "<<计量单位>>选择"), nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "<<计量单位>>选择");
    auto& panel = static_cast<TFormChoiceCode&>(dialog.panel());
    EXPECT_EQ(panel.rules().rows().recordCount(), 1);
    QTest::keyClick(panel.filterText(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.outputs().value("code").toString(), "02");
    EXPECT_EQ(dialog.outputs().value("name").toString(), "盒");
}

MASTERDATA_ON_BOTH_ENGINES(PickerWindows);

}  // namespace
