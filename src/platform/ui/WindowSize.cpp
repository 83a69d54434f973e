#include "platform/ui/WindowSize.h"

#include <QGuiApplication>
#include <QScreen>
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
    if (screen)
        wanted = wanted.boundedTo(screen->availableGeometry().size() - kFrameAllowance);
    window.resize(wanted);
}

}  // namespace ui
