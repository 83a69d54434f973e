#pragma once

#include <QString>
#include <QStringList>

namespace ui {

// What the scripted prompter and dialog runner share: the list of script failures, thrown as
// std::logic_error as well unless the test asks to only collect them.
class ScriptFailures {
public:
    // Records the failure; throws std::logic_error with the text when throwing is on.
    void fail(const QString& text);

    QStringList failures() const { return m_failures; }
    void setThrowing(bool throwing) { m_throwing = throwing; }
    bool throwing() const { return m_throwing; }

private:
    QStringList m_failures;
    bool m_throwing = true;
};

}  // namespace ui
