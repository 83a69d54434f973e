#pragma once

#include <QObject>

namespace ui {

// Alt+<letter> presses the toolbar button whose caption marks that letter ("新增[&A]"), in the
// window that has the focus. A toolbar button takes no mnemonic of its own, and a nearer toolbar
// wins over the main menu's titles, as a button of the active window does. A disabled button
// swallows its key, so the letter is not typed into the box that has the focus. An Alt+<letter>
// that nothing takes types no letter either.
class ToolbarMnemonics : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace ui
