#pragma once

#include <QApplication>

namespace ui {

// The application object of both programs. An exception that escapes the handling of an event
// (a window, a button, a menu item) is shown in the error box and the program goes on, instead
// of ending it. Toolbar buttons answer Alt and the letter their caption marks.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace ui
