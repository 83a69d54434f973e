/*
 * Helpers for sizing and closing windows and for taking them down. They work on plain QWidget and
 * QObject references, so a window class needs no special base to use them.
 */
#include "platform/ui/WindowSize.h"

#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QShortcut>
#include <QWidget>

namespace ui {

namespace {

// The frame is not known before the window is shown: leave room for a usual one.
constexpr QSize kFrameAllowance(16, 40);

}  // namespace

void fitToScreen(QWidget& window, QSize wanted)
{
    QScreen* screen = window.parentWidget() ? window.parentWidget()->screen() : window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Width and height are limited separately: with 1366x728 free, the limit is 1350x688, and a
    // wanted 1400x600 becomes 1350x600.
    if (screen)
        wanted = wanted.boundedTo(screen->availableGeometry().size() - kFrameAllowance);
    window.resize(wanted);
}

void closeHostWindow(QWidget& panel)
{
    for (QWidget* widget = &panel; widget; widget = widget->parentWidget()) {
        // Stops at the nearest host, so a panel in an MDI sub-window does not close the main
        // window around it.
        if (qobject_cast<QMdiSubWindow*>(widget) || widget->isWindow()) {
            widget->close();
            return;
        }
    }
}

void closeHostWindowOnEscape(QWidget& panel)
{
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &panel);
    // Limits the key to focus inside this panel, so panels open side by side do not compete for
    // Escape.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, &panel, [&panel] { closeHostWindow(panel); });
}

void detachFromChildren(QObject& window)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(&window);
    for (QObject* child : window.findChildren<QObject*>())
        QObject::disconnect(child, nullptr, &window, nullptr);
}

}  // namespace ui
