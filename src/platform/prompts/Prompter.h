#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace ui {

enum class Icon { None, Information, Warning, Question, Critical };

// Buttons of a message box; a box offers a combination, the answer is one of them.
enum Button : int {
    NoButton = 0,
    Ok = 0x1,
    Cancel = 0x2,
    Yes = 0x4,
    No = 0x8,
    Abort = 0x10,
    Retry = 0x20,
    Ignore = 0x40,
};

struct Message {
    QString text;
    QString caption;
    Icon icon = Icon::Information;
    int buttons = Ok;
    Button defaultButton = Ok;
};

struct FileRequest {
    QString caption;
    QString folder;
    QString filter;            // "SQLite files (*.db)|*.db" or Qt's "SQLite files (*.db)"
    QString defaultSuffix;
    QString fileName;          // proposed name for saving
};

// Every modal message, question, input box and file dialog of the system goes through the one
// installed Prompter, so that tests can answer them.
class Prompter {
public:
    virtual ~Prompter() = default;

    // Shows a modal box and answers the button pressed (Cancel when the box is closed; a box
    // without Cancel answers No, or Ok, as Windows did).
    virtual Button message(const Message& message) = 0;
    // Asks for one line of text; empty optional when cancelled.
    virtual std::optional<QString> inputText(const QString& caption, const QString& label,
                                             const QString& initial, bool password) = 0;
    // File choice; empty optional when cancelled.
    virtual std::optional<QString> openFileName(const FileRequest& request) = 0;
    virtual std::optional<QString> saveFileName(const FileRequest& request) = 0;
    virtual std::optional<QString> folderName(const QString& caption, const QString& folder) = 0;

    // The installed prompter; a scripted one in tests, the Qt one in the programs.
    static Prompter& current();
    // Installs a prompter and returns the one it replaces (the caller keeps ownership of both).
    static Prompter* install(Prompter* prompter);
};

// Shorthands over Prompter::current() with the system's usual captions.

// Any box: the text, its caption, a combination of buttons and the default; answers the button.
Button ask(const QString& text, const QString& caption, int buttons, Button defaultButton,
           Icon icon = Icon::Question);
void inform(const QString& text, const QString& caption = QStringLiteral("提示："));
void warn(const QString& text, const QString& caption = QStringLiteral("提示："));
// Yes/No question, No being the default unless said otherwise; true on Yes.
bool askYesNo(const QString& text, const QString& caption = QStringLiteral("提示"),
              bool defaultYes = false);
// "<action>失败！原因：<reason>" as a warning box.
void showFailure(const QString& action, const QString& reason,
                 const QString& caption = QStringLiteral("提示："));

}  // namespace ui
