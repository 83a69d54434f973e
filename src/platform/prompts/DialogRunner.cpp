#include "platform/prompts/DialogRunner.h"

#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"

#include <stdexcept>

namespace ui {

namespace {

// Until a runner is installed there is no window to open: asking for one is a program error.
class NoDialogRunner final : public DialogRunner {
public:
    DialogResult run(const QString& className, QObject*, const QVariantMap&) override
    {
        throw std::logic_error("no dialog runner installed to open " + className.toStdString());
    }
    bool provides(const QString&) const override { return false; }
};

NoDialogRunner noDialogRunner;
DialogRunner* installed = nullptr;

}  // namespace

DialogRunner& DialogRunner::current()
{
    return installed ? *installed : noDialogRunner;
}

DialogRunner* DialogRunner::install(DialogRunner* runner)
{
    DialogRunner* previous = installed;
    installed = runner;
    return previous;
}

DialogResult runDialog(const QString& className, QObject* owner, const QVariantMap& arguments)
{
    return DialogRunner::current().run(className, owner, arguments);
}

DialogResult runDialogIfProvided(const QString& className, QObject* owner,
                                 const QVariantMap& arguments)
{
    if (!DialogRunner::current().provides(className)) {
        inform(QStringLiteral("该功能尚未提供"));
        return {};
    }
    try {
        return runDialog(className, owner, arguments);
    } catch (...) {
        // The window is there and failed: told as the failure it is, never as a missing window.
        showException(std::current_exception(), {});
        return {};
    }
}

}  // namespace ui
