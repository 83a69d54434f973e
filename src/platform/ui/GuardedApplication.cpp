#include "platform/ui/GuardedApplication.h"

#include "platform/prompts/ErrorGuard.h"
#include "platform/ui/ToolbarMnemonics.h"

namespace ui {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    installEventFilter(new ToolbarMnemonics(this));
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Whatever failed names its purpose in a database error; the event counts as handled.
        showException(std::current_exception(), {});
        return true;
    }
}

}  // namespace ui
