#pragma once

#include "platform/prompts/Prompter.h"

class QWidget;

namespace ui {

// The Prompter of the programs: Qt message boxes, input boxes and file dialogs, modal over the
// active window, with the caption, icon, buttons and default button asked for. Line breaks
// written as "\r" (as the original's texts have them) are shown as line breaks.
class QtPrompter : public Prompter {
public:
    Button message(const Message& message) override;
    std::optional<QString> inputText(const QString& caption, const QString& label,
                                     const QString& initial, bool password) override;
    std::optional<QString> openFileName(const FileRequest& request) override;
    std::optional<QString> saveFileName(const FileRequest& request) override;
    std::optional<QString> folderName(const QString& caption, const QString& folder) override;
};

// The window that owns a new modal box: the active modal window, else the active window.
QWidget* activeOwnerWindow();

}  // namespace ui
