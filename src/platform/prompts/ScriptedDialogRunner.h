#pragma once

#include "platform/prompts/DialogRunner.h"
#include "platform/prompts/ScriptFailures.h"

#include <deque>
#include <functional>
#include <vector>

namespace ui {

// A DialogRunner for tests: answers the windows named in its script, in order, without creating
// any widget. A window that is not the next one expected is a failure (recorded, and thrown as
// std::logic_error unless setThrowing(false)) and is answered Rejected.
class ScriptedDialogRunner : public DialogRunner {
public:
    using Handler = std::function<DialogResult(const QVariantMap& arguments)>;

    struct Call {
        QString className;
        QVariantMap arguments;
        DialogResult result;
    };

    // The next window must be `className`; it ends with `code` and hands back `values`.
    ScriptedDialogRunner& expect(const QString& className, int code = Accepted,
                                 const QVariantMap& values = {});
    // The next window must be `className`; the handler sees its arguments and gives the result.
    ScriptedDialogRunner& expect(const QString& className, Handler handler);

    DialogResult run(const QString& className, QObject* owner,
                     const QVariantMap& arguments = {}) override;
    // Every window is there: the script answers it, or its absence from the script fails.
    bool provides(const QString&) const override { return true; }

    // The class names of the expected windows that were never opened.
    QStringList remaining() const;
    // Every window asked for, in order, with its arguments and the answer given.
    const std::vector<Call>& calls() const { return m_calls; }

    QStringList failures() const { return m_failures.failures(); }
    void setThrowing(bool throwing) { m_failures.setThrowing(throwing); }

private:
    struct Expected {
        QString className;
        Handler handler;
    };
    std::deque<Expected> m_script;
    std::vector<Call> m_calls;
    ScriptFailures m_failures;
};

}  // namespace ui
