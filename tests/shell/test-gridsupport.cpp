/*
 * Exercises the helpers that tie grids, key handling and window placement to a user's stored
 * settings. The fixture supplies an account set, a small goods-line query and hot-key rows.
 * Layout, footer and sort tests attach that dataset to a grid, and the key tests send real key
 * events to widgets watched by WindowKeys. The last two tests need no database and work on bare
 * widgets and a Session filled by hand.
 */
#include "datamodule/TFormDM.h"
#include "platform/data/Dataset.h"
#include "platform/prompts/ScriptedPrompter.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/ui/grid/DatasetModel.h"
#include "datamodule/ui/GridSupport.h"
#include "support/AccountSetFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// An account set from the real catalog, the data module on it for operator 007, a goods-line
// query with a cost column, and hot keys for the windows XSD and CGD.
class GridSupportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before anything else is built, so that a message during set-up reaches the
        // scripted prompter too. The previous one is kept for TearDown.
        m_previous = ui::Prompter::install(&prompter);
        module = std::make_unique<dm::TFormDM>(fixture.home());
        module->MainConnection.open(fixture.accountSet().settings());
        module->session().OperatorLoginName = QStringLiteral("liming");
        module->session().OperatorCode = QStringLiteral("007");
        const db::Dialect& d = database().dialect();
        // Type names come from the dialect, so the same statement suits whichever engine the
        // fixture runs on.
        exec(QStringLiteral("create table T_LINES(BM %1, MC %1, SL %2, JHJ %2, JE %2)")
                 .arg(d.textType(20), d.numericType(18, 4)));
        exec(QStringLiteral("insert into T_LINES values('01','书',2,5,10)"));
        exec(QStringLiteral("insert into T_LINES values('02','笔',1,1.5,3)"));
        exec(QStringLiteral("insert into T_LINES values('03','纸',4,0.5,2.5)"));
        lines = std::make_unique<data::Dataset>(database());
        // The tests address cells by number. This select fixes the columns as BM 0, MC 1, SL 2,
        // JHJ 3 and JE 4, and the sort on BM fixes the rows.
        lines->setSql(QStringLiteral("select BM,MC,SL,JHJ,JE from T_LINES order by BM"));
        lines->open();
        // An engine may report column names in another letter case. Fixed spellings let the sort
        // text be compared with "SL" below.
        lines->adoptFieldSpellings({"BM", "MC", "SL", "JHJ", "JE"});

        // The range lists window names, each followed by a comma. Modifier 2 stands for Ctrl, 4
        // for Shift and 0 for none, and the key is a Windows virtual-key code. Ctrl+F5 is given to
        // both windows on purpose, so that the nesting test can tell which one answers.
        const struct {
            int action;
            const char* range;
            int modifiers;
            int key;
        } hotKeys[] = {
            {5, "XSD,CGD,", 2, 0x74},  // Ctrl+F5
            {6, "XSD,", 4, 'A'},       // Shift+A
            {9, "CGD,", 2, 0x75},      // Ctrl+F6
        };
        for (const auto& row : hotKeys)
            exec(QStringLiteral("insert into GG_KEY_HOT(XH,MOD_VALUE,KEY_VALUE,RANGE) "
                                "values(?,?,?,?)"),
                 {row.action, row.modifiers, row.key, QString::fromUtf8(row.range)});
    }
    void TearDown() override
    {
        // The dataset reads through the module's connection and has to go before the module. The
        // prompter is checked last, when nothing is left that could still use it.
        lines.reset();
        module.reset();
        ui::Prompter::install(m_previous);
        EXPECT_TRUE(prompter.remaining().isEmpty());
    }

    db::Database& database() { return module->MainConnection; }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        database().exec(sql, params);
    }
    // Stores one column of the layout for operator 007 and window XSD. The position is the
    // zero-based column number in the grid, so 1 is MC and 3 is JHJ.
    void saveColumn(int position, const QString& caption, int width, const char* show)
    {
        exec(QStringLiteral("insert into GG_TB_GS(CZYBM,BBName,XH,DisplayName_New,DisplayWidth,"
                            "AllowDisplay) values(?,?,?,?,?,?)"),
             {"007", "XSD", position, caption, width, show});
    }

    testsupport::AccountSetFixture fixture;
    ui::ScriptedPrompter prompter;
    std::unique_ptr<dm::TFormDM> module;
    std::unique_ptr<data::Dataset> lines;

private:
    ui::Prompter* m_previous = nullptr;
};

TEST_F(GridSupportTest, SavedLayoutAppliesToTheGridAndCostsStayHidden)
{
    saveColumn(1, QStringLiteral("品名"), 150, "T");
    saveColumn(2, QString(), 70, "F");
    saveColumn(3, QString(), 90, "T");  // JHJ
    // LS is the number of frozen columns, read back as frozenColumns() below.
    exec(QStringLiteral("insert into GG_TB_LS(CZYBM,BBName,LS) values('007','XSD',1)"));

    // The same saved rows are applied twice. JHJ is stored as visible, so its hiding in the second
    // pass comes from the session's CostHidden, which overrides the user's layout.
    for (const bool costHidden : {false, true}) {
        SCOPED_TRACE(costHidden);
        module->session().CostHidden = costHidden;
        ui::DataGrid grid;
        grid.setDataset(lines.get());
        dm::ApplyGridLayout(grid, "XSD");

        EXPECT_EQ(grid.gridModel().headerData(1, Qt::Horizontal).toString(),
                  QStringLiteral("品名"));
        EXPECT_EQ(grid.columnWidth(1), 150);
        EXPECT_TRUE(grid.isColumnHidden(2));
        // Column 0 has no saved row and stays visible.
        EXPECT_FALSE(grid.isColumnHidden(0));
        EXPECT_EQ(grid.isColumnHidden(3), costHidden);
        // Qt gives a hidden header section the size 0, so the saved width can be checked only
        // while the column is shown.
        if (!costHidden) {
            EXPECT_EQ(grid.columnWidth(3), 90);
        }
        EXPECT_EQ(grid.frozenColumns(), 1);
        // A layout that suspends painting while it works must switch it on again, or the grid
        // would stay blank.
        EXPECT_TRUE(grid.updatesEnabled());
        EXPECT_TRUE(grid.column(2).titleAlignment & Qt::AlignRight);
        EXPECT_EQ(grid.gridModel().index(0, 4).data().toString(), "10.00");
        // Visibility is kept in the fields of the shared dataset, which outlives each grid. It is
        // put back so that the second pass does not start with columns hidden by the first.
        lines->field("JHJ").setVisible(true);
        lines->field("SL").setVisible(true);
    }
}

TEST_F(GridSupportTest, FooterAndReadOnlyHelpersReachTheGrid)
{
    ui::DataGrid grid;
    grid.setDataset(lines.get());
    // The first name gets the record count, the listed ones their sums: SL is 2 + 1 + 4 = 7 and JE
    // is 10 + 3 + 2.5 = 15.5. JHJ is not listed, so its footer stays empty.
    dm::SetupGridFooter(grid, "BM", "SL,JE");
    EXPECT_EQ(grid.footerRowCount(), 1);
    EXPECT_TRUE(grid.sumsActive());
    EXPECT_EQ(grid.footerText(0), QStringLiteral("合计(记录:3)"));
    EXPECT_EQ(grid.footerText(2), "7");
    EXPECT_EQ(grid.footerText(4), "15.5");
    EXPECT_EQ(grid.footerText(3), "");
    EXPECT_EQ(grid.column(0).footerFont.family(), QStringLiteral("宋体"));
    EXPECT_EQ(grid.column(0).footerFont.pointSize(), 9);

    // The title colour is more than decoration: SetBlueColumnsReadOnly picks its columns by the
    // blue title, so the call below makes SL editable again without naming it.
    dm::SetColumnsReadOnly(grid, "SL", true, Qt::blue);
    EXPECT_FALSE(grid.gridModel().flags(grid.gridModel().index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_EQ(grid.column(2).titleColor, QColor(Qt::blue));
    dm::SetBlueColumnsReadOnly(grid, false);
    EXPECT_TRUE(grid.gridModel().flags(grid.gridModel().index(0, 2)) & Qt::ItemIsEditable);

    dm::SortQueryByColumn(*lines, grid, 2);
    EXPECT_EQ(lines->sort(), "SL");
    EXPECT_EQ(grid.column(2).sortMarker, ui::SortMarker::Ascending);
    // A second call on the same column turns the order round.
    dm::SortQueryByColumn(*lines, grid, 2);
    EXPECT_EQ(lines->sort(), "SL DESC");
}

TEST_F(GridSupportTest, HotKeyReachesTheHandlerOfItsWindowOnly)
{
    QWidget outer;  // stands for a window around another, as the main window is
    auto* inner = new QWidget(&outer);
    auto* edit = new QLineEdit(inner);
    auto* outerEdit = new QLineEdit(&outer);
    QList<int> innerActions;
    QList<int> outerActions;
    // Both objects see keys typed in the inner edit, because the inner widget lies within the
    // outer window. The nearest watched window has to answer alone.
    new dm::WindowKeys(outer, database(), "CGD", [&](int action) { outerActions << action; });
    auto* keys = new dm::WindowKeys(*inner, database(), "XSD",
                                       [&](int action) { innerActions << action; });
    outer.show();

    // Ctrl+F5 is defined for CGD as well, so an empty outer list shows that the key was not
    // handled a second time further out.
    QTest::keyClick(edit, Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(innerActions, QList<int>{5});
    EXPECT_TRUE(outerActions.isEmpty());
    EXPECT_EQ(keys->lastHotKeyAction(), 5);

    QTest::keyClick(edit, Qt::Key_A, Qt::ShiftModifier);  // swallowed: no text typed
    EXPECT_EQ(innerActions, (QList<int>{5, 6}));
    EXPECT_EQ(edit->text(), "");
    // Without Shift the key matches no row: it types its letter, and the last action goes back to
    // 0.
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(edit->text(), "a");
    EXPECT_EQ(keys->lastHotKeyAction(), 0);

    QTest::keyClick(edit, Qt::Key_F6, Qt::ControlModifier);  // CGD's key: not this window's
    EXPECT_EQ(innerActions.size(), 2);
    EXPECT_TRUE(outerActions.isEmpty());
    // From an edit outside the inner widget the same key does reach CGD's handler.
    QTest::keyClick(outerEdit, Qt::Key_F6, Qt::ControlModifier);
    EXPECT_EQ(outerActions, QList<int>{9});

    // Keys defined after the window opened count once it reads them again.
    exec(
        QStringLiteral("insert into GG_KEY_HOT(XH,MOD_VALUE,KEY_VALUE,RANGE) "
                       "values(12,0,119,'XSD,')"));  // F8
    // The key rows are read once and kept, so the new row has no effect until reload().
    QTest::keyClick(edit, Qt::Key_F8);
    EXPECT_EQ(innerActions.size(), 2);
    keys->reload();
    QTest::keyClick(edit, Qt::Key_F8);
    EXPECT_EQ(innerActions.last(), 12);
}

TEST_F(GridSupportTest, EnterMovesFocusButNotInsideAGridNorFromTagEight)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* first = new QLineEdit(&dialog);
    auto* second = new QLineEdit(&dialog);
    auto* tagged = new QLineEdit(&dialog);
    tagged->setProperty("tag", 8);
    auto* grid = new ui::DataGrid(&dialog);
    grid->setDataset(lines.get());
    auto* last = new QLineEdit(&dialog);
    auto* button = new QPushButton(QStringLiteral("确定"), &dialog);
    const QList<QWidget*> controls = {first, second, tagged, grid, last, button};
    for (QWidget* widget : controls)
        layout->addWidget(widget);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    // The empty handler is enough because no hot key of XSD is pressed in this test.
    new dm::WindowKeys(dialog, database(), "XSD", {});
    dialog.show();
    // Focus checks mean nothing in an inactive window, since focusWidget() would not follow
    // setFocus().
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    int returns = 0;
    // Counts the Enters that get through to an edit. While the focus moves, the count must stay 0.
    for (QLineEdit* edit : {first, second, tagged, last})
        QObject::connect(edit, &QLineEdit::returnPressed, [&returns] { ++returns; });

    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), second);
    QTest::keyClick(second, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(QApplication::focusWidget(), tagged);
    EXPECT_EQ(returns, 0) << "a key that moved the focus is swallowed";

    QTest::keyClick(tagged, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), tagged);
    EXPECT_EQ(returns, 1) << "tag 8 keeps its Enter";

    grid->setFocus();
    // Row numbers start at 0, so this is the second line. Enter must neither leave the grid nor
    // move the row.
    lines->moveTo(1);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(lines->currentRow(), 1);

    // An editor open in a grid cell is inside the grid too.
    grid->edit(grid->gridModel().index(1, 1));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("本"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the grid commits its editor queued
    EXPECT_EQ(lines->field("MC").asString(), QStringLiteral("本"));
    EXPECT_NE(QApplication::focusWidget(), last);

    // Keys not swallowed went on to the dialog, whose default button took them.
    const int clicksBefore = clicks;
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicks, clicksBefore + 1);
    EXPECT_EQ(QApplication::focusWidget(), button);

    // Straight calls: a hot-key action swallows any key; no active control keeps it.
    int key = Qt::Key_X;
    dm::MoveFocusOnEnter(dialog, first, key, 3);
    EXPECT_EQ(key, 0);
    key = Qt::Key_Return;
    dm::MoveFocusOnEnter(dialog, nullptr, key, 0);
    EXPECT_EQ(key, Qt::Key_Return);
    key = Qt::Key_X;
    dm::MoveFocusOnEnter(dialog, first, key, 0);
    EXPECT_EQ(key, Qt::Key_X);
}

TEST(GridSupport, EnableEditorsFromTheMinimumTag)
{
    QWidget window;
    // A widget without the property counts as below the minimum of 2 and is left alone, whereas
    // the combo with exactly 2 is included.
    auto* plain = new QLineEdit(&window);
    auto* combo = new QComboBox(&window);
    combo->setProperty("tag", 2);
    auto* button = new QPushButton(&window);
    button->setProperty("tag", 5);
    auto* other = new QWidget(&window);
    other->setProperty("tag", 9);

    dm::EnableEditors(window, false, 2);
    EXPECT_TRUE(plain->isEnabled());
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(other->isEnabled()) << "not an editor";
    dm::EnableEditors(window, true, 0);
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_TRUE(button->isEnabled());
}

TEST(GridSupport, PlaceFormInTheMainClientArea)
{
    dm::Session session;
    session.MainClientWidth = 1000;
    session.MainClientHeight = 700;
    session.MainAvailableHeight = 650;
    session.MainTopPanelHeight = 60;
    // Integer division drops the halves: C gives x = 601 / 2 = 300 and y = 399 / 2 - 60 = 139. F
    // fills the available height of 650 rather than the client height of 700, and the unknown code
    // X leaves the window where it was.
    const struct {
        const char* position;
        QRect expected;
    } cases[] = {
        {"C", QRect(300, 139, 399, 301)},  // (1000-399)/2, (700-301)/2-60
        {"L", QRect(300, 0, 399, 301)},   {"F", QRect(0, 0, 1000, 650)},
        {"LT", QRect(0, 0, 399, 301)},    {"X", QRect(5, 5, 399, 301)},
    };
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        QMdiSubWindow* window = area.addSubWindow(new QWidget);
        window->setGeometry(5, 5, 399, 301);
        window->show();
        dm::PlaceForm(*window, QString::fromUtf8(c.position), "Y", session);
        EXPECT_EQ(window->geometry(), c.expected);
        EXPECT_FALSE(window->windowFlags() & Qt::FramelessWindowHint);
        delete window;
    }

    QMdiSubWindow* bare = area.addSubWindow(new QWidget);
    bare->show();
    dm::PlaceForm(*bare, "LT", "N", session);
    // "N" takes the frame away. Qt hides a widget when its window flags change, so the form has to
    // be shown again, which the next check covers.
    EXPECT_TRUE(bare->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(bare->isVisible());
}

}  // namespace
