/*
 * The event type is tested first, because the cast to QKeyEvent holds only for key events.
 */
#include "platform/ui/EnterKey.h"

#include <QKeyEvent>

namespace ui {

bool isPlainEnter(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           key->modifiers() == Qt::NoModifier;
}

}  // namespace ui
