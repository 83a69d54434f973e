#pragma once

class QEvent;

namespace ui {

// True for a key press of Enter or Return without modifiers: the key that moves a window's
// boxes to the next one.
bool isPlainEnter(const QEvent* event);

}  // namespace ui
