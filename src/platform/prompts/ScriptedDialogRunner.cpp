/*
 * Plays back a queue of expected windows: expect appends, run compares the front entry with the
 * requested class name and lets its handler answer. Every request is logged in the call list,
 * matched or not.
 */
#include "platform/prompts/ScriptedDialogRunner.h"

namespace ui {

ScriptedDialogRunner& ScriptedDialogRunner::expect(const QString& className, int code,
                                                   const QVariantMap& values)
{
    // Captures copies, since the handler runs long after the caller's arguments are gone.
    return expect(className, [code, values](const QVariantMap&) {
        return DialogResult{code, values};
    });
}

ScriptedDialogRunner& ScriptedDialogRunner::expect(const QString& className, Handler handler)
{
    m_script.push_back({className, std::move(handler)});
    return *this;
}

DialogResult ScriptedDialogRunner::run(const QString& className, QObject*,
                                       const QVariantMap& arguments)
{
    // Logged before any check, so the call is kept when a failure or the handler throws; its
    // result then stays Rejected.
    m_calls.push_back({className, arguments, {}});
    if (m_script.empty()) {
        m_failures.fail(QStringLiteral("unexpected window ") + className);
        return {};
    }
    // The expected entry stays in the queue after a mismatch, so it can still be met later and
    // otherwise shows up in remaining().
    if (m_script.front().className != className) {
        m_failures.fail(QStringLiteral("expected window ") + m_script.front().className +
                        QStringLiteral(", got ") + className);
        return {};
    }
    // Taken off the queue before the handler runs, so that a window opened inside it meets the
    // next entry.
    const Expected next = std::move(m_script.front());
    m_script.pop_front();
    // The handler may open further windows, which add calls of their own.
    const size_t call = m_calls.size() - 1;
    const DialogResult result = next.handler(arguments);
    m_calls[call].result = result;
    return result;
}

QStringList ScriptedDialogRunner::remaining() const
{
    QStringList names;
    for (const Expected& expected : m_script)
        names.append(expected.className);
    return names;
}

}  // namespace ui
