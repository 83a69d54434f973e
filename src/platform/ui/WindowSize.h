#pragma once

#include <QSize>

class QWidget;

namespace ui {

// Resizes a top-level window to the wanted size, cut down to the free area of its screen (less
// room for the title bar), so that a window laid out for a large monitor keeps its bottom and
// its buttons in reach on a 1366x768 or 1024x768 shop screen.
void fitToScreen(QWidget& window, QSize wanted);

// Closes the window a panel stands in: its MDI sub-window (which asks the panel through its
// close event) or its own top-level window.
void closeHostWindow(QWidget& panel);
// Escape anywhere in the panel closes its host window.
void closeHostWindowOnEscape(QWidget& panel);

}  // namespace ui
