#pragma once

#include "platform/prompts/Prompter.h"
#include "platform/prompts/ScriptFailures.h"

#include <deque>
#include <vector>

namespace ui {

// A Prompter for tests: answers boxes from a script of expected ones, in order, without any
// widget. A box that is not the next one expected, or that differs from it, is a failure:
// recorded in failures() and, unless setThrowing(false), thrown as std::logic_error. An
// unexpected box is then answered with its default button (inputs and file choices cancelled).
class ScriptedPrompter : public Prompter {
public:
    enum class Kind { Message, InputText, OpenFile, SaveFile, Folder };
    enum class Match { Exact, Contains, Any };

    struct Expected {
        Kind kind = Kind::Message;
        QString text;  // the box text, the input label, or the file or folder dialog caption
        Match match = Match::Exact;
        std::optional<QString> caption;  // checked when set
        Button button = Ok;              // the answer of a message box
        std::optional<QString> answer;   // typed text or chosen name; none means cancelled
    };

    // Everything shown, in order, with the answer given.
    struct Shown {
        Kind kind = Kind::Message;
        QString text;
        QString caption;
        Icon icon = Icon::None;
        int buttons = NoButton;
        Button defaultButton = NoButton;
        Button button = NoButton;
        std::optional<QString> answer;
        QString initial;  // input: the proposed text; files: the filter
        bool password = false;
    };

    ScriptedPrompter& expect(Expected expected);
    ScriptedPrompter& expectMessage(const QString& text, Button answer = Ok,
                                    std::optional<QString> caption = std::nullopt);
    ScriptedPrompter& expectMessageContaining(const QString& part, Button answer = Ok,
                                              std::optional<QString> caption = std::nullopt);
    ScriptedPrompter& expectInput(const QString& label, std::optional<QString> answer);
    ScriptedPrompter& expectOpenFile(std::optional<QString> fileName);
    ScriptedPrompter& expectSaveFile(std::optional<QString> fileName);
    ScriptedPrompter& expectFolder(std::optional<QString> folder);

    Button message(const Message& message) override;
    std::optional<QString> inputText(const QString& caption, const QString& label,
                                     const QString& initial, bool password) override;
    std::optional<QString> openFileName(const FileRequest& request) override;
    std::optional<QString> saveFileName(const FileRequest& request) override;
    std::optional<QString> folderName(const QString& caption, const QString& folder) override;

    // Descriptions of the expected boxes that were never shown.
    QStringList remaining() const;
    const std::vector<Shown>& shown() const { return m_shown; }
    // The texts of every message box shown, in order.
    QStringList shownTexts() const;

    QStringList failures() const { return m_failures.failures(); }
    void setThrowing(bool throwing) { m_failures.setThrowing(throwing); }

    static QString describe(const Expected& expected);

private:
    // Takes the next expectation when it fits the box; records a failure otherwise.
    std::optional<Expected> take(Kind kind, const QString& text, const QString& caption);

    std::deque<Expected> m_script;
    std::vector<Shown> m_shown;
    ScriptFailures m_failures;
};

}  // namespace ui
