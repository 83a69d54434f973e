/*
 * Turns exceptions into warning boxes for the user. runGuarded catches whatever the work throws
 * and hands it to showException, which settles the action name and gets the reason from
 * failureReason. Both rethrow the stored exception to learn its type, so the pointer must not be
 * null.
 */
#include "platform/prompts/ErrorGuard.h"

#include "platform/db/Error.h"
#include "platform/prompts/Prompter.h"

namespace ui {

namespace {

const QString anyAction = QStringLiteral("操作");

}  // namespace

QString failureReason(const std::exception_ptr& error, const QString& purpose)
{
    try {
        std::rethrow_exception(error);
    } catch (const db::Error& e) {
        // The statement's purpose is put in front only when it adds something: if it equals the
        // action already shown, the box would name it twice.
        if (!e.purpose().isEmpty() && e.purpose() != purpose && !e.databaseText().isEmpty())
            return e.purpose() + QStringLiteral("：") + e.text();
        return e.text();
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        return text.isEmpty() ? QStringLiteral("程序内部错误") : text;
    } catch (...) {
        return QStringLiteral("程序内部错误");
    }
}

void showException(const std::exception_ptr& error, const QString& purpose)
{
    QString action = purpose;
    if (action.isEmpty()) {
        // Rethrown only to read the purpose of a database error; other exceptions leave the action
        // empty and get the general word below.
        try {
            std::rethrow_exception(error);
        } catch (const db::Error& e) {
            action = e.purpose();
        } catch (...) {
        }
    }
    if (action.isEmpty())
        action = anyAction;
    // The settled action is passed on, not the original purpose, so that failureReason can compare
    // against what the box really shows.
    showFailure(action, failureReason(error, action));
}

bool runGuarded(const QString& purpose, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (...) {
        // Runs outside the try block, so an exception thrown by the prompter itself leaves
        // runGuarded.
        showException(std::current_exception(), purpose);
        return false;
    }
}

}  // namespace ui
