#include "platform/ui/ToolbarMnemonics.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace ui {

namespace {

// The toolbar action of the nearest window part around `focus` whose mnemonic is `key`.
QAction* mnemonicAction(QWidget* focus, const QKeySequence& key)
{
    for (QWidget* part = focus; part; part = part->parentWidget()) {
        for (QToolBar* bar : part->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
            if (!bar->isVisible())
                continue;
            for (QAction* action : bar->actions()) {
                if (action->isVisible() && !action->isSeparator() &&
                    QKeySequence::mnemonic(action->text()) == key)
                    return action;
            }
        }
        if (part->isWindow())
            break;
    }
    return nullptr;
}

bool typesText(QWidget* widget)
{
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
           qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget);
}

}  // namespace

bool ToolbarMnemonics::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!widget || key->modifiers() != Qt::AltModifier || key->key() < Qt::Key_0 ||
        key->key() > Qt::Key_Z)
        return false;
    QAction* action = mnemonicAction(widget, QKeySequence(Qt::ALT | key->key()));
    if (!action) {
        // No shortcut took the key either: a box would type its letter. It gets the key without
        // the letter, and the window's own key handling still sees it.
        if (event->type() != QEvent::KeyPress || key->text().isEmpty() || !typesText(widget))
            return false;
        QKeyEvent bare(QEvent::KeyPress, key->key(), key->modifiers(), key->nativeScanCode(),
                       key->nativeVirtualKey(), key->nativeModifiers(), QString(),
                       key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(widget, &bare);
        event->accept();  // the bare key went up the parents already
        return true;
    }
    // Claiming the override keeps the main menu from taking the key; the press then comes here.
    event->accept();
    if (event->type() != QEvent::KeyPress || !action->isEnabled())
        return true;
    // A button that drops down a menu opens it, as a click does, instead of running its action.
    for (QObject* shown : action->associatedObjects()) {
        auto* button = qobject_cast<QToolButton*>(shown);
        if (button && action->menu<QMenu*>() &&
            button->popupMode() == QToolButton::InstantPopup) {
            button->showMenu();
            return true;
        }
    }
    action->trigger();
    return true;
}

}  // namespace ui
