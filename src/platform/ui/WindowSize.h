#pragma once

#include <QSize>

class QObject;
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

// For the destructor of a window class: its QWidget part takes the focus from a child after
// the class's own part is gone, so the children's signals (a box's editing finished) and the
// keys it filters from the application must no longer reach it.
void detachFromChildren(QObject& window);

}  // namespace ui
