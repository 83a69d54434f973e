#pragma once

#include "shell/TFormMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>

#include <gtest/gtest.h>

namespace testsupport {

// Presses the toolbar action or button of a window by its caption; false when it has none.
inline bool pressCaption(QWidget& window, const QString& caption)
{
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text() == caption) {
            action->trigger();
            return true;
        }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->text() == caption) {
            button->click();
            return true;
        }
    return false;
}

// A window the menu opens and its exit button closes goes with its frame and its tab; an empty
// frame left behind would hold the window's place until the program ends.
inline void expectExitCloses(shell::TFormMain& main, const QString& className,
                             const QString& caption)
{
    SCOPED_TRACE(className.toStdString());
    const int tabs = main.Pc()->count();
    QMdiSubWindow* sub = main.openMdiWindow(className);
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(sub->widget(), nullptr);
    EXPECT_EQ(main.Pc()->count(), tabs + 1);
    ASSERT_TRUE(pressCaption(*sub->widget(), caption));
    EXPECT_EQ(main.instanceOf(className), nullptr);
    EXPECT_EQ(main.Pc()->count(), tabs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QMdiSubWindow* left : main.mdiArea()->subWindowList())
        EXPECT_NE(left->objectName(), className) << "an empty frame stays open";
}

}  // namespace testsupport
