#include "masterdata/TFormZL_WLDW.h"

#include "RegisterFixture.h"
#include "support/ActingPrompter.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/grid/DataGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using masterdata::PartnerRegister;
using masterdata::TFormZL_WLDW;

namespace {

class PartnerWindow : public mdtest::RegisterTest {
protected:
    void addPartner(const QString& code, int type, const QVariant& contact = {})
    {
        exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG,LLR) values(?,'某单位',?,'T',?)",
             {code, type, contact});
    }
    // With `pageSize`, that page size is entered in the window's box.
    std::unique_ptr<TFormZL_WLDW> openWindow(int pageSize = 0)
    {
        auto window = std::make_unique<TFormZL_WLDW>(*module);
        window->show();
        if (pageSize > 0) {
            window->pageSizeBox()->setText(QString::number(pageSize));
            Q_EMIT window->pageSizeBox()->editingFinished();
        }
        return window;
    }
    // The codes of the rows shown, then the pager's text; `settle` first lets waiting work run.
    static QString shownPage(TFormZL_WLDW& window, bool settle = true)
    {
        if (settle)
            QCoreApplication::processEvents();
        data::Dataset& partners = window.rules().partners();
        QStringList codes;
        for (int row = 0; row < partners.recordCount(); ++row)
            codes << partners.valueAt(row, partners.field("BM").index()).toString();
        return codes.join(u' ') + u' ' + window.pagerLabel()->text();
    }
    template <typename Control>
    static Control* control(TFormZL_WLDW& window, const char* field)
    {
        auto* found = window.detailTabs()->findChild<Control*>(QString::fromLatin1(field));
        EXPECT_NE(found, nullptr) << field;
        return found;
    }
    // Types into a detail edit; `enter` ends the entry as Return does, otherwise the text is
    // left in the edit as typed.
    static void typeInto(TFormZL_WLDW& window, const char* field, const QString& text,
                         bool enter = true)
    {
        QLineEdit* edit = control<QLineEdit>(window, field);
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        if (enter)
            QTest::keyClick(edit, Qt::Key_Return);
    }
    // Chinese text arrives from the input method.
    static void typeChinese(QWidget* widget, const QString& text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(widget, &event);
    }
    QString stored(const char* column, const QString& code)
    {
        return text(QStringLiteral("select %1 from BM_WLDW where BM=?").arg(column), {code});
    }
};

// The register closed with a page size typed in its focused box: the box's leaving asks the
// register going away for no page.
TEST_P(PartnerWindow, ClosedWithAPageSizeTypedItAsksForNoPage)
{
    addPartner("20001", 2);
    std::unique_ptr<TFormZL_WLDW> window = openWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QLineEdit* pageSize = nullptr;
    for (QLineEdit* edit : window->findChildren<QLineEdit*>())
        if (edit->toolTip() == QStringLiteral("值为[0]时不分页"))
            pageSize = edit;
    ASSERT_NE(pageSize, nullptr);
    pageSize->setFocus();
    pageSize->selectAll();
    QTest::keyClicks(pageSize, "5");
    window.reset();
}

// With paging a typed filter takes effect with Enter: the pager turns the pages of the rows
// shown until then, never pages of a text not entered yet.
TEST_P(PartnerWindow, ThePagerTurnsThePagesOfTheFilterShownUntilTheNextIsEntered)
{
    for (int i = 1; i <= 4; ++i)
        exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values(?,?,1,'T')",
             {QString("1000%1").arg(i), QString(i % 2 ? "书店%1" : "印刷厂%1").arg(i)});
    std::unique_ptr<TFormZL_WLDW> window = openWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->pageSizeBox()->setText("1");
    Q_EMIT window->pageSizeBox()->editingFinished();
    window->filterField()->setCurrentText("名称");
    QLineEdit* filter = window->filterText();
    const auto shown = [&] { return shownPage(*window); };
    filter->setFocus();
    filter->setText("书店");
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_EQ(shown(), "10001 第1页 共2页 记录总数：2");
    filter->setText("印刷");
    QTest::mouseClick(window->findChild<QToolButton*>(QStringLiteral("下页")), Qt::LeftButton);
    EXPECT_EQ(shown(), "10003 第2页 共2页 记录总数：2");
    filter->setFocus();
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_EQ(shown(), "10002 第1页 共2页 记录总数：2");
}

// A saved page of a paged list shows the count of the list after the save: partners added raise
// it, and when the partners of the last page were deleted the last page there is is shown.
TEST_P(PartnerWindow, ASavedPageShowsTheCountAfterTheSave)
{
    for (int i = 1; i <= 4; ++i)
        addPartner(QString("1000%1").arg(i), PartnerRegister::Supplier);
    std::unique_ptr<TFormZL_WLDW> window = openWindow(2);
    data::Dataset& partners = window->rules().partners();
    const auto shown = [&] { return shownPage(*window); };
    const auto save = [&] {
        prompter().expectMessage("保存成功！");
        window->trigger("保存[&S]");
        return shown();
    };
    EXPECT_EQ(shown(), "10001 10002 第1页 共2页 记录总数：4");
    QTest::mouseClick(window->findChild<QToolButton*>("尾页"), Qt::LeftButton);
    EXPECT_EQ(shown(), "10003 10004 第2页 共2页 记录总数：4");
    ASSERT_TRUE(window->rules().removeCurrent());
    ASSERT_TRUE(window->rules().removeCurrent());
    EXPECT_EQ(save(), "10001 10002 第1页 共1页 记录总数：2");
    ASSERT_TRUE(window->rules().addRow());
    partners.field("MC").setAsString(QStringLiteral("新华书店"));
    EXPECT_EQ(save(), "10001 10002 10003 第1页 共2页 记录总数：3");
}

// A count left for later that fails is warned about, and the pager tells over the rows shown
// that the count is not known, whether it ran after the rows were painted or for 尾页; the next
// load counts again.
TEST_P(PartnerWindow, ACountThatFailsShowsTheCountAsNotKnown)
{
    for (int i = 1; i <= 3; ++i)
        addPartner(QString("1000%1").arg(i), PartnerRegister::Supplier);
    std::unique_ptr<TFormZL_WLDW> window = openWindow(2);
    const auto label = [&] { return shownPage(*window, false); };
    const auto shown = [&] { return shownPage(*window); };
    const auto reload = [&] {
        window->filterText()->setFocus();
        QTest::keyClick(window->filterText(), Qt::Key_Return);
    };
    // The statements of the count fail while the table is away.
    const auto away = [&] { exec("alter table BM_WLDW rename to BM_WLDW_AWAY"); };
    const auto back = [&] { exec("alter table BM_WLDW_AWAY rename to BM_WLDW"); };
    EXPECT_EQ(label(), "10001 10002 第1页 共…页 记录总数：…");
    away();
    prompter().expectMessageContaining("数据库中缺少数据表");
    EXPECT_EQ(shown(), "10001 10002 第1页 共?页 记录总数：未能统计");
    back();
    reload();
    EXPECT_EQ(shown(), "10001 10002 第1页 共2页 记录总数：3");

    exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values('10004','某单位',1,'T')");
    reload();
    EXPECT_EQ(label(), "10001 10002 第1页 共…页 记录总数：…");
    away();
    prompter().expectMessageContaining("数据库中缺少数据表");
    window->findChild<QToolButton*>("尾页")->click();
    EXPECT_EQ(shown(), "10001 10002 第1页 共?页 记录总数：未能统计");
    back();
    window->findChild<QToolButton*>("尾页")->click();
    EXPECT_EQ(shown(), "10003 10004 第2页 共2页 记录总数：4");
}

// A save whose count fails after the rows were written says that they were saved, and the pager
// tells that the count is not known; the next load counts again.
TEST_P(PartnerWindow, ACountThatFailsAfterASaveSaysTheRowsWereSaved)
{
    for (int i = 1; i <= 3; ++i)
        addPartner(QString("1000%1").arg(i), PartnerRegister::Supplier);
    std::unique_ptr<TFormZL_WLDW> window = openWindow(2);
    data::Dataset& partners = window->rules().partners();
    const auto shown = [&] { return shownPage(*window); };
    EXPECT_EQ(shown(), "10001 10002 第1页 共2页 记录总数：3");
    ASSERT_TRUE(window->rules().removeCurrent());
    {
        // The count's table goes away while the success is shown.
        test::ActingPrompter acting("保存成功！",
                                    [&] { exec("alter table BM_WLDW rename to BM_WLDW_AWAY"); });
        acting.expectMessage("保存成功！");
        acting.expectMessage("数据已保存，但统计记录总数失败！原因："
                             "数据库中缺少数据表，请升级帐套");
        window->trigger("保存[&S]");
        EXPECT_TRUE(acting.remaining().isEmpty());
    }
    EXPECT_EQ(shown(), "10002 第1页 共?页 记录总数：未能统计");
    exec("alter table BM_WLDW_AWAY rename to BM_WLDW");
    EXPECT_EQ(count("select count(*) from BM_WLDW"), 2);
    EXPECT_FALSE(partners.hasChanges());
    window->filterText()->setFocus();
    QTest::keyClick(window->filterText(), Qt::Key_Return);
    EXPECT_EQ(shown(), "10002 10003 第1页 共1页 记录总数：2");
}

// A reload whose wanted save failed keeps the rows shown and their filter: the save that follows
// counts the list shown, not the filter refused.
TEST_P(PartnerWindow, AReloadRefusedForAFailedSaveKeepsTheFilterShown)
{
    for (int i = 1; i <= 3; ++i)
        exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values(?,?,1,'T')",
             {QString("1000%1").arg(i), QString(i % 2 ? "书店%1" : "印刷厂%1").arg(i)});
    std::unique_ptr<TFormZL_WLDW> window = openWindow(2);
    data::Dataset& partners = window->rules().partners();
    const auto shown = [&] { return shownPage(*window); };
    EXPECT_EQ(shown(), "10001 10002 第1页 共2页 记录总数：3");
    partners.first();
    partners.edit();
    partners.field("BM").setAsString(QString());
    partners.post();
    window->filterField()->setCurrentText("名称");
    QLineEdit* filter = window->filterText();
    filter->setFocus();
    filter->setText("书店");
    prompter().expectMessage("数据没有保存，现在保存吗？", ui::Yes);
    prompter().expectMessage("当前行的[编码]还没有填呢！");
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_EQ(shown(), " 10002 第1页 共2页 记录总数：3");
    partners.first();
    partners.edit();
    partners.field("BM").setAsString("10001");
    partners.post();
    ASSERT_TRUE(window->rules().addRow());
    partners.field("MC").setAsString(QStringLiteral("新华印刷厂"));
    prompter().expectMessage("保存成功！");
    window->trigger("保存[&S]");
    EXPECT_EQ(shown(), "10001 10002 10004 第1页 共2页 记录总数：4");
}

TEST_P(PartnerWindow, RegistrationDatesShowWithSlashes)
{
    addPartner("001", 1);
    exec("update BM_WLDW set DJRQ=? where BM='001'", {QStringLiteral("2015-01-05 00:00:00")});
    auto window = openWindow();
    const int column = window->grid().columnOfField("DJRQ");
    ASSERT_GE(column, 0);
    ASSERT_TRUE(window->rules().partners().locate("BM", {"001"}));
    const QModelIndex cell =
        window->grid().model()->index(window->rules().partners().currentRow(), column);
    EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), QStringLiteral("2015/01/05"));
}

TEST_P(PartnerWindow, TheDetailTabFollowsTheTypeAndTheTabsCanBeHidden)
{
    struct Case {
        int type;
        int current;  // the detail tab shown and selected
        const char* caption;
    };
    const Case cases[] = {
        {PartnerRegister::Member, 1, "VIP会员详细信息"},
        {PartnerRegister::Supplier, 0, "供货商详细信息"},
        {PartnerRegister::Customer, 1, "普通客户详细信息"},
    };
    {
        auto window = openWindow();
        QTabWidget* tabs = window->detailTabs();
        EXPECT_TRUE(window->morePropertiesBox()->isChecked());
        EXPECT_TRUE(tabs->isVisible());
        EXPECT_EQ(tabs->currentIndex(), 0);  // the administrator starts with the suppliers
        for (const Case& c : cases) {
            SCOPED_TRACE(c.caption);
            window->typeButton(c.type)->click();
            EXPECT_EQ(tabs->currentIndex(), c.current);
            EXPECT_EQ(tabs->tabText(c.current), QString::fromUtf8(c.caption));
            EXPECT_TRUE(tabs->isTabVisible(c.current));
            EXPECT_FALSE(tabs->isTabVisible(1 - c.current));
            EXPECT_EQ(tabs->tabText(2), "备注信息");
            EXPECT_EQ(tabs->tabText(3), "操作方法");
        }
        window->morePropertiesBox()->click();
        EXPECT_FALSE(tabs->isVisible());
        for (QCheckBox* box : window->findChildren<QCheckBox*>())
            if (box->text() == QStringLiteral("显示合计"))
                box->click();
        EXPECT_TRUE(window->close());
    }
    ini::IniFile* settings = module->DefaultIni();
    EXPECT_FALSE(settings->ReadBool("FormZL_WLDW", "MoreProperty", true));
    EXPECT_TRUE(settings->ReadBool("FormZL_WLDW", "ShowSum", false));
    auto again = openWindow();
    EXPECT_FALSE(again->morePropertiesBox()->isChecked());
    EXPECT_FALSE(again->detailTabs()->isVisible());
}

TEST_P(PartnerWindow, TypedDetailsGoIntoTheRowAndAreSavedWithIt)
{
    addPartner("10001", PartnerRegister::Supplier);
    addPartner("20001", PartnerRegister::Member);
    auto window = openWindow();
    data::Dataset& rows = window->rules().partners();

    typeInto(*window, "NSBH", "91310000");
    EXPECT_TRUE(rows.isEditing());
    EXPECT_EQ(rows.field("NSBH").asString(), "91310000");
    // Left in the edit without Return: the save takes it in, at most the account's 30 characters.
    typeInto(*window, "YHZH", QString(35, u'6'), false);
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    window->trigger("保存[&S]");
    EXPECT_EQ(stored("NSBH", "10001"), "91310000");
    EXPECT_EQ(stored("YHZH", "10001"), QString(30, u'6'));

    window->typeButton(PartnerRegister::Member)->click();
    typeInto(*window, "SR", "0815");
    auto* sex = control<QComboBox>(*window, "XB");
    ASSERT_NE(sex, nullptr);
    QTest::keyClick(sex, Qt::Key_Down);  // past 男 to 女
    QTest::keyClick(sex, Qt::Key_Down);
    EXPECT_EQ(rows.field("XB").asString(), "女");
    auto* remark = control<QPlainTextEdit>(*window, "BZ");
    ASSERT_NE(remark, nullptr);
    typeChinese(remark, "老顾客");
    EXPECT_EQ(rows.field("BZ").asString(), "老顾客");
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    window->trigger("保存[&S]");
    EXPECT_EQ(stored("SR", "20001"), "0815");
    EXPECT_EQ(stored("XB", "20001"), "女");
    EXPECT_EQ(stored("BZ", "20001"), "老顾客");
    EXPECT_EQ(stored("NSBH", "20001"), "");
}

// Enter ends the entry of a detail box and moves to the next control; in the filter box it
// keeps its own meaning (with paging: load the first page of what was typed).
TEST_P(PartnerWindow, EnterTakesADetailAndMovesOnButFiltersInTheFilterBox)
{
    addPartner("10001", PartnerRegister::Supplier);
    addPartner("10002", PartnerRegister::Supplier);
    auto window = openWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    data::Dataset& rows = window->rules().partners();
    QLineEdit* taxNumber = control<QLineEdit>(*window, "NSBH");
    ASSERT_NE(taxNumber, nullptr);
    taxNumber->setFocus();
    typeInto(*window, "NSBH", "91310000");
    EXPECT_NE(QApplication::focusWidget(), taxNumber);
    EXPECT_EQ(rows.field("NSBH").asString(), "91310000");

    window->pageSizeBox()->setFocus();
    window->pageSizeBox()->selectAll();
    QTest::keyClicks(window->pageSizeBox(), "1");
    prompter().expectMessage("数据没有保存，现在保存吗？", ui::No, "提示");
    QTest::keyClick(window->pageSizeBox(), Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), window->pageSizeBox());
    EXPECT_EQ(window->rules().pageState().pageSize, 1);
    window->filterField()->setCurrentText("编码");
    window->filterText()->setFocus();
    QTest::keyClicks(window->filterText(), "10002");
    QTest::keyClick(window->filterText(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), window->filterText());
    EXPECT_EQ(rows.field("BM").asString(), "10002");
    ui->verify();
}

TEST_P(PartnerWindow, TheContactShowsTheEmployeesNameAndKeepsTheCode)
{
    exec("insert into BM_YG(BM,MC,QY_FLAG) values('0001','张三','T')");
    exec("insert into BM_YG(BM,MC,QY_FLAG) values('0002','李四','F')");
    exec("insert into BM_YG(BM,MC,QY_FLAG) values('0003','王五','T')");
    addPartner("10001", PartnerRegister::Supplier, "0003");
    addPartner("10002", PartnerRegister::Supplier);
    auto window = openWindow();
    data::Dataset& rows = window->rules().partners();
    auto* contact = control<QComboBox>(*window, "LLR");
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->findText("李四"), -1);  // not in use
    EXPECT_EQ(contact->currentText(), "王五");
    rows.next();
    EXPECT_EQ(contact->currentText(), "");

    QTest::keyClick(contact, Qt::Key_Down);
    EXPECT_EQ(rows.field("LLR").asString(), "0001");
    EXPECT_EQ(contact->currentText(), "张三");
    rows.first();
    EXPECT_EQ(contact->currentText(), "王五");
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    window->trigger("保存[&S]");
    EXPECT_EQ(stored("LLR", "10002"), "0001");
    EXPECT_EQ(stored("LLR", "10001"), "0003");
}

MASTERDATA_ON_BOTH_ENGINES(PartnerWindow);

}  // namespace
