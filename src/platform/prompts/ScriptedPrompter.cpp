/*
 * Answers boxes, inputs and file choices from a queue of expectations and logs all that was shown.
 * The expect functions fill the queue; each override first appends a log entry, then lets take
 * compare the front expectation, and finally writes the answer into that entry. When failures do
 * not throw, a mismatch falls back to the default button or to a cancelled choice.
 */
#include "platform/prompts/ScriptedPrompter.h"

namespace ui {

namespace {

// The words appear in failure texts and in remaining().
QString kindName(ScriptedPrompter::Kind kind)
{
    switch (kind) {
    case ScriptedPrompter::Kind::Message:
        return QStringLiteral("message");
    case ScriptedPrompter::Kind::InputText:
        return QStringLiteral("input");
    case ScriptedPrompter::Kind::OpenFile:
        return QStringLiteral("open file");
    case ScriptedPrompter::Kind::SaveFile:
        return QStringLiteral("save file");
    case ScriptedPrompter::Kind::Folder:
        return QStringLiteral("folder");
    }
    return {};
}

// The comparison is case sensitive, and with Any the expected text is ignored.
bool matches(const ScriptedPrompter::Expected& expected, const QString& text)
{
    switch (expected.match) {
    case ScriptedPrompter::Match::Exact:
        return text == expected.text;
    case ScriptedPrompter::Match::Contains:
        return text.contains(expected.text);
    case ScriptedPrompter::Match::Any:
        return true;
    }
    return false;
}

}  // namespace

// Words an expectation for failure texts, leaving out what is not checked: a partial match reads:
// message containing "abc", while a file choice is just: open file.
QString ScriptedPrompter::describe(const Expected& expected)
{
    QString text = kindName(expected.kind);
    if (expected.match == Match::Contains)
        text += QStringLiteral(" containing");
    if (expected.match != Match::Any)
        text += QStringLiteral(" \"") + expected.text + u'"';
    if (expected.caption)
        text += QStringLiteral(" captioned \"") + *expected.caption + u'"';
    return text;
}

// The other expect functions end here; the returned reference lets a test chain them in the order
// the boxes will come.
ScriptedPrompter& ScriptedPrompter::expect(Expected expected)
{
    m_script.push_back(std::move(expected));
    return *this;
}

// Without a caption any caption is accepted, whereas an empty string demands an empty one.
ScriptedPrompter& ScriptedPrompter::expectMessage(const QString& text, Button answer,
                                                  std::optional<QString> caption)
{
    return expect({Kind::Message, text, Match::Exact, std::move(caption), answer, std::nullopt});
}

ScriptedPrompter& ScriptedPrompter::expectMessageContaining(const QString& part, Button answer,
                                                            std::optional<QString> caption)
{
    return expect(
        {Kind::Message, part, Match::Contains, std::move(caption), answer, std::nullopt});
}

// The label is what must match; the caption is not checked. Ok only fills the button field, which
// inputText never reads. An empty optional plays a cancelled input.
ScriptedPrompter& ScriptedPrompter::expectInput(const QString& label,
                                                std::optional<QString> answer)
{
    return expect({Kind::InputText, label, Match::Exact, std::nullopt, Ok, std::move(answer)});
}

// Matches any open-file request, whatever its caption or filter; an empty optional plays a
// cancelled dialog. Save and folder expectations work the same way.
ScriptedPrompter& ScriptedPrompter::expectOpenFile(std::optional<QString> fileName)
{
    return expect({Kind::OpenFile, {}, Match::Any, std::nullopt, Ok, std::move(fileName)});
}

ScriptedPrompter& ScriptedPrompter::expectSaveFile(std::optional<QString> fileName)
{
    return expect({Kind::SaveFile, {}, Match::Any, std::nullopt, Ok, std::move(fileName)});
}

ScriptedPrompter& ScriptedPrompter::expectFolder(std::optional<QString> folder)
{
    return expect({Kind::Folder, {}, Match::Any, std::nullopt, Ok, std::move(folder)});
}

// Returns the front expectation and removes it if kind, text and caption all fit. Otherwise the
// failure is recorded, and the empty result is reached only when throwing is off.
std::optional<ScriptedPrompter::Expected> ScriptedPrompter::take(Kind kind, const QString& text,
                                                                 const QString& caption)
{
    const QString shown =
        kindName(kind) + QStringLiteral(" \"") + text + QStringLiteral("\" captioned \"") +
        caption + u'"';
    if (m_script.empty()) {
        m_failures.fail(QStringLiteral("unexpected ") + shown);
        return std::nullopt;
    }
    // A copy, because pop_front destroys the original before it is returned.
    const Expected next = m_script.front();
    if (next.kind != kind || !matches(next, text) || (next.caption && *next.caption != caption)) {
        // The expectation stays queued: the box that was meant may still come.
        m_failures.fail(QStringLiteral("expected ") + describe(next) + QStringLiteral(", got ") +
                        shown);
        return std::nullopt;
    }
    m_script.pop_front();
    return next;
}

Button ScriptedPrompter::message(const Message& message)
{
    // The button starts as NoButton, which is what the log keeps if take throws.
    Shown shown{Kind::Message,         message.text,  message.caption, message.icon,
                message.buttons,       message.defaultButton,          NoButton,
                std::nullopt,          {},            false};
    // Recorded first, so that the log is complete also when the failure throws.
    m_shown.push_back(shown);
    const auto expected = take(Kind::Message, message.text, message.caption);
    // The same fallback as the log prompter, used when nothing matched or the scripted button is
    // not offered.
    Button answer = message.defaultButton == NoButton ? Cancel : message.defaultButton;
    if (expected) {
        // A scripted answer must be among the offered bits: Yes | No is 0x4 | 0x8 = 0xC, and 0xC &
        // Ok (0x1) is 0, so Ok fails. The expectation has already been used up by then.
        if (!(message.buttons & expected->button)) {
            m_failures.fail(QStringLiteral("answer %1 is not a button of message \"%2\"")
                                .arg(int(expected->button))
                                .arg(message.text));
        } else {
            answer = expected->button;
        }
    }
    // Still the entry added above, as take opens no boxes of its own.
    m_shown.back().button = answer;
    return answer;
}

// The label serves as the text to match, and the initial value and password flag are logged so a
// test can check them.
std::optional<QString> ScriptedPrompter::inputText(const QString& caption, const QString& label,
                                                   const QString& initial, bool password)
{
    m_shown.push_back({Kind::InputText, label, caption, Icon::None, NoButton, NoButton, NoButton,
                       std::nullopt, initial, password});
    const auto expected = take(Kind::InputText, label, caption);
    m_shown.back().answer = expected ? expected->answer : std::nullopt;
    return m_shown.back().answer;
}

// File requests have no text of their own, so the caption is used for both text and caption. The
// filter is logged in the place of the initial value; folder, suffix and proposed name are not
// logged.
std::optional<QString> ScriptedPrompter::openFileName(const FileRequest& request)
{
    m_shown.push_back({Kind::OpenFile, request.caption, request.caption, Icon::None, NoButton,
                       NoButton, NoButton, std::nullopt, request.filter, false});
    const auto expected = take(Kind::OpenFile, request.caption, request.caption);
    m_shown.back().answer = expected ? expected->answer : std::nullopt;
    return m_shown.back().answer;
}

std::optional<QString> ScriptedPrompter::saveFileName(const FileRequest& request)
{
    m_shown.push_back({Kind::SaveFile, request.caption, request.caption, Icon::None, NoButton,
                       NoButton, NoButton, std::nullopt, request.filter, false});
    const auto expected = take(Kind::SaveFile, request.caption, request.caption);
    m_shown.back().answer = expected ? expected->answer : std::nullopt;
    return m_shown.back().answer;
}

std::optional<QString> ScriptedPrompter::folderName(const QString& caption, const QString& folder)
{
    // Here the starting folder takes the place of the initial value.
    m_shown.push_back({Kind::Folder, caption, caption, Icon::None, NoButton, NoButton, NoButton,
                       std::nullopt, folder, false});
    const auto expected = take(Kind::Folder, caption, caption);
    m_shown.back().answer = expected ? expected->answer : std::nullopt;
    return m_shown.back().answer;
}

// Includes expectations that a mismatch left in the queue, so a test should find this empty at its
// end.
QStringList ScriptedPrompter::remaining() const
{
    QStringList texts;
    for (const Expected& expected : m_script)
        texts.append(describe(expected));
    return texts;
}

// Messages only, in the order shown, including those that matched no expectation.
QStringList ScriptedPrompter::shownTexts() const
{
    QStringList texts;
    for (const Shown& shown : m_shown) {
        if (shown.kind == Kind::Message)
            texts.append(shown.text);
    }
    return texts;
}

}  // namespace ui
