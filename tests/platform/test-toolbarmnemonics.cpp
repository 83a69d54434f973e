#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A main window with a menu "系统(&X)" and two document windows, each with a toolbar
// "新增[&A]" / "消费[&X]" and a box; the counters tell which action ran.
struct Desk {
    struct Document {
        QWidget* window = nullptr;
        QLineEdit* box = nullptr;
        QAction* add = nullptr;
        QAction* spend = nullptr;
        int adds = 0;
        int spends = 0;
    };

    Desk()
    {
        menu = main.menuBar()->addMenu(QStringLiteral("系统(&X)"));
        QObject::connect(menu, &QMenu::aboutToShow, [this] { ++menuOpened; });
        menu->addAction(QStringLiteral("帐套选项"));
        auto* area = new QMdiArea(&main);
        main.setCentralWidget(area);
        for (Document* document : {&first, &second}) {
            document->window = new QWidget;
            auto* layout = new QVBoxLayout(document->window);
            auto* bar = new QToolBar(document->window);
            layout->addWidget(bar);
            document->add = bar->addAction(QStringLiteral("新增[&A]"), [document] { ++document->adds; });
            document->spend =
                bar->addAction(QStringLiteral("消费[&X]"), [document] { ++document->spends; });
            document->box = new QLineEdit(document->window);
            layout->addWidget(document->box);
            area->addSubWindow(document->window)->show();
        }
        main.resize(800, 600);
        main.show();
        main.activateWindow();
    }

    void press(Document& document, Qt::Key key)
    {
        document.box->setFocus();
        QTest::keyClick(document.box, key, Qt::AltModifier);
    }

    QMainWindow main;
    QMenu* menu = nullptr;
    int menuOpened = 0;
    Document first;
    Document second;
};

// Counts the presses of `key` that reach the widget it watches.
struct KeySpy : QObject {
    KeySpy(int key, int& seen) : key(key), seen(seen) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == key)
            ++seen;
        return false;
    }
    int key;
    int& seen;
};

TEST(ToolbarMnemonics, AltAndTheMarkedLetterPressTheButtonOfTheWindowWithTheFocus)
{
    Desk desk;
    desk.press(desk.second, Qt::Key_A);
    EXPECT_EQ(desk.second.adds, 1);
    EXPECT_EQ(desk.first.adds, 0);
    EXPECT_EQ(desk.second.box->text(), QString());

    // The document's 消费[X] wins over the menu's 系统(X).
    desk.press(desk.first, Qt::Key_X);
    EXPECT_EQ(desk.first.spends, 1);
    EXPECT_EQ(desk.second.spends, 0);
    EXPECT_EQ(desk.menuOpened, 0);
}

TEST(ToolbarMnemonics, ADisabledButtonSwallowsItsKeyAndOtherLettersStayTheBoxes)
{
    Desk desk;
    desk.first.add->setEnabled(false);
    desk.press(desk.first, Qt::Key_A);
    EXPECT_EQ(desk.first.adds, 0);
    EXPECT_EQ(desk.first.box->text(), QString());

    // A letter no toolbar marks reaches the box's window but types nothing; a plain letter is
    // typed.
    int seenByWindow = 0;
    KeySpy spy(Qt::Key_Q, seenByWindow);
    desk.first.window->installEventFilter(&spy);
    desk.press(desk.first, Qt::Key_Q);
    EXPECT_EQ(desk.first.adds + desk.first.spends, 0);
    EXPECT_EQ(desk.first.box->text(), QString());
    EXPECT_EQ(seenByWindow, 1);
    desk.first.box->clear();
    QTest::keyClick(desk.first.box, Qt::Key_A);
    EXPECT_EQ(desk.first.box->text(), QStringLiteral("a"));
    EXPECT_EQ(desk.first.adds, 0);
}

// A button that drops down a menu ("参考[&K]" with its documents) opens that menu, as a click
// does; the button's own action, which does nothing by itself, is not run.
TEST(ToolbarMnemonics, AButtonWithAMenuOpensTheMenu)
{
    Desk desk;
    auto* bar = desk.first.window->findChild<QToolBar*>();
    int triggered = 0;
    QAction* reference = bar->addAction(QStringLiteral("参考[&K]"), [&] { ++triggered; });
    QMenu choices;
    choices.addAction(QStringLiteral("销售出库单(&C)"));
    reference->setMenu(&choices);
    qobject_cast<QToolButton*>(bar->widgetForAction(reference))
        ->setPopupMode(QToolButton::InstantPopup);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = choices.isVisible();
        choices.close();
    });
    desk.press(desk.first, Qt::Key_K);
    EXPECT_TRUE(shown) << "the menu did not open";
    EXPECT_EQ(triggered, 0);
    EXPECT_EQ(desk.first.box->text(), QString());
}

}  // namespace
