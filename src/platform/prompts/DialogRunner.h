#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace ui {

// Result codes of a modal window; a window may also end with any other code of its own.
enum DialogCode : int { Rejected = 0, Accepted = 1 };

struct DialogResult {
    int code = Rejected;
    QVariantMap values;  // what the window hands back, by name

    bool accepted() const { return code == Accepted; }
};

// Windows implement this to hand values back to whoever ran them.
class DialogOutputs {
public:
    virtual ~DialogOutputs() = default;
    virtual QVariantMap outputs() const = 0;
};

// Opens modal windows by class name ("TFormXS_Select"), so that areas do not link each other's
// windows and tests can answer every window that code opens. The programs install the Qt runner
// with its registered windows, tests a scripted one.
class DialogRunner {
public:
    virtual ~DialogRunner() = default;

    // Runs the window registered as `className` modally over `owner` (a widget, or null for the
    // active window) with the given arguments; answers its result code and output values.
    virtual DialogResult run(const QString& className, QObject* owner,
                             const QVariantMap& arguments = {}) = 0;
    // Whether a window is registered as `className`; run() of any other name is a program error.
    virtual bool provides(const QString& className) const = 0;

    static DialogRunner& current();
    // Installs a runner and returns the one it replaces (the caller keeps ownership of both).
    static DialogRunner* install(DialogRunner* runner);
};

// DialogRunner::current().run(...)
DialogResult runDialog(const QString& className, QObject* owner,
                       const QVariantMap& arguments = {});
// The same for a window another part of the program brings: while none is registered under
// the name the user is told "该功能尚未提供" and the answer is Rejected. A failure of a window
// that is there is shown as "<action>失败！原因：..." and answered Rejected as well.
DialogResult runDialogIfProvided(const QString& className, QObject* owner,
                                 const QVariantMap& arguments = {});

}  // namespace ui
