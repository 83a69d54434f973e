/*
 * Routes message boxes to the installed prompter, or to a logging stand-by while none is
 * installed. The shorthands all end in ask, which makes one message call on the current prompter.
 */
#include "platform/prompts/Prompter.h"

#include <QDebug>

namespace ui {

namespace {

// Used until a program or test installs its own: no screen, so each box is written to the log
// and answered with its default button; inputs and file choices are cancelled.
class LogPrompter final : public Prompter {
public:
    Button message(const Message& message) override
    {
        qWarning().noquote() << "[" << message.caption << "]" << message.text;
        // Without a default button the answer is Cancel, even if the box does not offer it.
        return message.defaultButton == NoButton ? Cancel : message.defaultButton;
    }
    std::optional<QString> inputText(const QString&, const QString& label, const QString&,
                                     bool) override
    {
        // Only the label is logged; the initial text, which may be a password, stays out.
        qWarning().noquote() << "input cancelled:" << label;
        return std::nullopt;
    }
    std::optional<QString> openFileName(const FileRequest&) override { return std::nullopt; }
    std::optional<QString> saveFileName(const FileRequest&) override { return std::nullopt; }
    std::optional<QString> folderName(const QString&, const QString&) override
    {
        return std::nullopt;
    }
};

LogPrompter logPrompter;
Prompter* installed = nullptr;

}  // namespace

Prompter& Prompter::current()
{
    return installed ? *installed : logPrompter;
}

// Passing the returned pointer back restores the former state; null stands for the log prompter.
// The pointer is not owned, so a prompter must be replaced before it is destroyed.
Prompter* Prompter::install(Prompter* prompter)
{
    Prompter* previous = installed;
    installed = prompter;
    return previous;
}

Button ask(const QString& text, const QString& caption, int buttons, Button defaultButton,
           Icon icon)
{
    return Prompter::current().message({text, caption, icon, buttons, defaultButton});
}

void inform(const QString& text, const QString& caption)
{
    ask(text, caption, Ok, Ok, Icon::Information);
}

void warn(const QString& text, const QString& caption)
{
    ask(text, caption, Ok, Ok, Icon::Warning);
}

// Any answer other than Yes, such as Cancel from a closed box, counts as false.
bool askYesNo(const QString& text, const QString& caption, bool defaultYes)
{
    return ask(text, caption, Yes | No, defaultYes ? Yes : No, Icon::Question) == Yes;
}

void showFailure(const QString& action, const QString& reason, const QString& caption)
{
    // Action "保存" with reason "disk full" reads "保存失败！原因：disk full".
    warn(action + QStringLiteral("失败！原因：") + reason, caption);
}

}  // namespace ui
