/*
 * Drives the sales slip, return and price-change windows as an operator would, through menu items,
 * hot keys, toolbar buttons and caption letters, then checks both the window and the database.
 * Most tests insert one saved slip by SQL, open a window on its number and act on it. Dialogs,
 * messages and file names are scripted: an answer is queued before the action that needs it, and
 * ui->verify() afterwards settles what was expected. Values are read from the window's document
 * and from the tables separately, because an edit stays in the window until it is saved.
 */
#include "WindowFixture.h"

#include "documentwindows/DocumentWindows.h"
#include "documentwindows/TFormXS_QDYH.h"
#include "documentwindows/TFormXS_THD.h"
#include "documentwindows/TFormXS_XSD.h"
#include "platform/data/Dataset.h"
#include "platform/files/XlsxReader.h"
#include "platform/ui/grid/DataGrid.h"
#include "shell/MenuCommands.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QToolBar>

#include <functional>
#include <map>

using documentwindows::TFormXS_XSD;

namespace {

// Each test starts from the base fixture's master data and adds the slip XS0001 itself when it
// needs one.
class DocumentWindows : public windowtest::SalesWindowTest {
protected:
    // The window registry is reached through static calls and so outlives a test. The names are
    // taken out after every test, also those that registered nothing, and before the base fixture
    // is torn down.
    void TearDown() override
    {
        for (const char* name : {"TFormXS_XSD", "TFormXS_THD"})
            shell::MdiWindows::unregisterWindow(QLatin1String(name));
        windowtest::SalesWindowTest::TearDown();
    }
    std::unique_ptr<TFormXS_XSD> openWindow() { return openWindowOf<TFormXS_XSD>(); }
    // Writes an unapproved slip (SH is F) straight into the tables, bypassing the window. Head and
    // line must agree, or loading could recompute a total and count as a change: 25 at 80 percent
    // is 20, two of them make JE 40 against 50 at list price, and the head's ZJE, YJS and WJS
    // repeat the 40.
    void addSavedSlip()
    {
        exec("insert into XSD_ZB(ID,RQ,CKBM,CKMC,DWBM,DWMC,JBRBM,JBRMC,JSFSBM,JSFSLX,ZDR,SH,ZDZK,"
             "ZJE,TJE,YJS,XJS,EJS,WJS,SK) values('XS0001','2026-01-05 10:00:00','01','门市',"
             "'30001','零散客户','001','张店长','01',0,'管理员','F',100,40,0,40,0,0,40,0)");
        exec("insert into XSD_MX(ID,XH,SPBM,SPMC,SL,PRICE,ZK,DJ,JE,HJ,CBJJ,ZP,DZ,JF) values("
             "'XS0001',1,'G1','图书G1',2,25,80,20,40,50,10,'F','T','F')");
    }
};

TEST_P(DocumentWindows, TheMenuItemsOpenTheRegisteredWindowsOnANumber)
{
    addSavedSlip();
    documentwindows::registerDocumentWindows(
        [](const QString& className, masterdata::WindowFactory factory) {
            shell::MdiWindows::registerWindow(className, std::move(factory));
        },
        nullptr);
    // A menu item names its window class only as text, so a misspelt or unregistered class would
    // show up here and not at compile time.
    for (const char* item : {"XS_XSD", "XS_THD"}) {
        SCOPED_TRACE(item);
        const shell::MenuCommand* command = shell::findMenuCommand(QLatin1String(item));
        ASSERT_NE(command, nullptr);
        EXPECT_TRUE(shell::MdiWindows::isRegistered(command->windowClass));
    }
    const shell::MdiWindows::Factory* factory =
        shell::MdiWindows::find(QStringLiteral("TFormXS_XSD"));
    ASSERT_NE(factory, nullptr);
    // The number travels in the parameter map under the key "number". The factory returns a plain
    // QWidget, hence the cast before the slip can be inspected.
    std::unique_ptr<QWidget> widget =
        (*factory)(*module, nullptr, {{QStringLiteral("number"), QStringLiteral("XS0001")}});
    auto* window = dynamic_cast<TFormXS_XSD*>(widget.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Edit_ID()->text(), QStringLiteral("XS0001"));
    ASSERT_TRUE(window->document().isOpen());
    EXPECT_EQ(window->document().lines().recordCount(), 1);
    // Loading changes none of the stored fields.
    EXPECT_FALSE(window->document().hasUnsavedChanges());
}

TEST_P(DocumentWindows, ThePriceChangeKeySavesFirstAndShowsTheSignedPricesAfterwards)
{
    addSavedSlip();
    auto window = openWindow();
    window->openNumber(QStringLiteral("XS0001"));
    // The callback stands in for the dialog and runs while the window waits for its result. It
    // writes to the tables behind the window's back, so the new prices can appear only if the
    // window reads the slip again after Accepted.
    dialogs().expect(QStringLiteral("TFormXS_QDYH"), [this](const QVariantMap& arguments) {
        EXPECT_EQ(arguments.value(QStringLiteral("number")).toString(), QStringLiteral("XS0001"));
        // What a signed change writes: the signer and the lowered price of the line.
        exec("update XSD_ZB set QDR='张店长' where ID='XS0001'");
        // Consistent with the line's list price and quantity: 25 at 60 percent is 15, and two of
        // them make 30.
        exec("update XSD_MX set DJ=15,ZK=60,JE=30 where ID='XS0001'");
        return ui::DialogResult{ui::Accepted, {}};
    });
    // Ctrl+Q is action 430 in the fixture's hot key table (modifier 2, key 0x51).
    press(*window, Qt::Key_Q, Qt::ControlModifier);
    ui->verify();
    data::Dataset& head = window->document().head();
    EXPECT_EQ(head.field(QStringLiteral("QDR")).asString(), QStringLiteral("张店长"));
    EXPECT_DOUBLE_EQ(window->document().lines().field(QStringLiteral("DJ")).asDouble(), 15);
    // The callback left ZJE at 40 in the table, so 30 here shows that the window totals the lines
    // anew.
    EXPECT_DOUBLE_EQ(head.field(QStringLiteral("ZJE")).asDouble(), 30);
    EXPECT_DOUBLE_EQ(head.field(QStringLiteral("YJS")).asDouble(), 30);
    // The new total is the window's until it is saved.
    EXPECT_DOUBLE_EQ(value("select ZJE from XSD_ZB where ID='XS0001'").toDouble(), 40);
    prompter().expectMessage(QStringLiteral("保存成功！"));
    window->tbSaveClick();
    ui->verify();
    EXPECT_DOUBLE_EQ(value("select ZJE from XSD_ZB where ID='XS0001'").toDouble(), 30);
}

TEST_P(DocumentWindows, ExportWritesTheLinesAndPrintWantsTheCompanyDetails)
{
    addSavedSlip();
    auto window = openWindow();
    window->openNumber(QStringLiteral("XS0001"));
    const QString file = fixture->home() + QStringLiteral("/slip.xlsx");
    prompter().expectSaveFile(file);
    window->toolbarAction(QStringLiteral("导出[&O]"))->trigger();
    ui->verify();
    EXPECT_TRUE(QFile::exists(file));

    prompter().expectMessage(QStringLiteral(
        "请先在[系统维护->帐套选项->常规]中设置本单位的全称、简称、地址及电话！"));
    window->toolbarAction(QStringLiteral("打印[&P]"))->trigger();
    ui->verify();
    // A refused print must not mark the slip as printed.
    EXPECT_EQ(value("select DY from XSD_ZB where ID='XS0001'").toString(), QStringLiteral("F"));
}

// The workbook holds the line columns the clerk sees, in the grid's order and under its
// titles: never the hidden cost columns nor the line table's own keys.
TEST_P(DocumentWindows, ExportHoldsTheColumnsTheGridShows)
{
    addSavedSlip();
    auto window = openWindow();
    window->openNumber(QStringLiteral("XS0001"));
    const ui::DataGrid& grid = *window->findChild<ui::DataGrid*>();
    QStringList shown;
    for (int c = 0; c < grid.columnCount(); ++c)
        if (grid.isColumnVisible(c))
            shown << grid.column(c).title;
    // Comparing the workbook with the grid would still pass if both showed the cost column, so its
    // absence from the grid is checked on its own.
    ASSERT_FALSE(shown.contains(QStringLiteral("成本均价")));

    const QString file = fixture->home() + QStringLiteral("/slip.xlsx");
    prompter().expectSaveFile(file);
    window->toolbarAction(QStringLiteral("导出[&O]"))->trigger();
    ui->verify();
    const files::XlsxSheet sheet = files::XlsxSheet::read(file);
    QStringList captions;
    for (int c = 0; c < sheet.columnCount(); ++c)
        captions << sheet.cell(1, c).text;
    // The joined text compares number, order and wording of the columns at once.
    EXPECT_EQ(captions.join(u',').toStdString(),
              shown.join(u',').toStdString());
    // Sheet columns count from 0 like the grid's visible titles, so an index into the titles also
    // addresses the sheet. Rows count from 1: row 1 holds the captions, row 2 the slip's line.
    const int code = int(shown.indexOf(QStringLiteral("商品编码")));
    ASSERT_GE(code, 0);
    EXPECT_EQ(sheet.cell(2, code).text, QStringLiteral("G1"));
    EXPECT_DOUBLE_EQ(sheet.cell(2, int(shown.indexOf(QStringLiteral("实洋")))).number, 40);
}

// Alt and a caption's letter go to the caption's field: no button of the window and, in the main
// window, no menu title marks the same letter.
TEST_P(DocumentWindows, ACaptionLetterReachesItsFieldNeverAButtonOrAMenu)
{
    addSavedSlip();
    struct Case {
        const char* window;
        bool inMainWindow;
        std::function<std::unique_ptr<QWidget>()> open;
    };
    const Case cases[] = {
        {"销售出库单", true,
         [this]() -> std::unique_ptr<QWidget> {
             auto window = openWindowOf<TFormXS_XSD>();
             window->openNumber(QStringLiteral("XS0001"));
             return window;
         }},
        {"销售退货单", true, [this] { return openWindowOf<documentwindows::TFormXS_THD>(); }},
        {"店长签单优惠", false,
         [this]() -> std::unique_ptr<QWidget> {
             auto dialog = std::make_unique<documentwindows::TFormXS_QDYH>(
                 *module, QStringLiteral("XS0001"));
             dialog->show();
             QApplication::setActiveWindow(dialog.get());
             EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
             return dialog;
         }},
    };
    // Gives the shortcut a text marks, such as "Alt+A" for "新增[&A]", or an empty string when it
    // marks none.
    const auto letter = [](const QString& text) {
        return QKeySequence::mnemonic(text).toString(QKeySequence::PortableText);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        std::unique_ptr<QWidget> window = c.open();
        std::map<QString, QString> taken;  // letter -> the button or menu that marks it
        if (c.inMainWindow)
            for (const shell::TopMenu& menu : shell::topMenus())
                taken.emplace(letter(menu.caption), menu.caption);
        for (const QToolBar* bar : window->findChildren<QToolBar*>())
            for (const QAction* action : bar->actions())
                taken.emplace(letter(action->text()), action->text());
        for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
            taken.emplace(letter(button->text()), button->text());
        // Texts without a marked letter all fall under the empty key, which is no shortcut.
        taken.erase(QString());

        std::vector<QLabel*> captions;
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (letter(label->text()).isEmpty())
                continue;
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_NE(label->buddy(), nullptr);
            const auto owner = taken.find(letter(label->text()));
            // Comparing with an empty string makes a failure print the button or menu that holds
            // the letter.
            EXPECT_EQ(owner == taken.end() ? std::string() : owner->second.toStdString(), "");
            captions.push_back(label);
        }
        // Stops before any key is sent, since a letter shared with a button or menu could set that
        // off instead of moving the focus.
        ASSERT_FALSE(HasFailure()) << "a caption letter is taken elsewhere";
        int reached = 0;
        for (QLabel* label : captions) {
            QWidget* field = label->buddy();
            // A disabled or hidden field cannot take the focus, so its letter is checked for
            // clashes only.
            if (!field || !field->isEnabled() || !field->isVisible())
                continue;
            SCOPED_TRACE(label->text().toStdString());
            const QKeySequence key = QKeySequence::mnemonic(label->text());
            press(*window, key[0].key(), Qt::AltModifier);
            QWidget* focus = QApplication::focusWidget();
            // A composite field may pass the focus to an inner editor, which counts as reached.
            EXPECT_TRUE(focus == field || field->isAncestorOf(focus));
            ++reached;
        }
        // The document windows' number box always takes its letter.
        if (c.inMainWindow) {
            EXPECT_GT(reached, 0);
        }
    }
}

// TEST_P only defines the tests; this instantiates them for the engines.
WINDOWS_ON_BOTH_ENGINES(DocumentWindows);

}  // namespace
