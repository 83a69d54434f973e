/*
 * Puts a scripted prompter and dialog runner in place of the installed ones and turns their
 * complaints into test failures. The destructor verifies before it restores the previous pair.
 */
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

namespace test {

ScriptedUi::ScriptedUi()
    : m_previousPrompter(ui::Prompter::install(&m_prompter))
    , m_previousDialogs(ui::DialogRunner::install(&m_dialogs))
{
}

ScriptedUi::~ScriptedUi()
{
    verify();
    ui::Prompter::install(m_previousPrompter);
    ui::DialogRunner::install(m_previousDialogs);
}

void ScriptedUi::verify()
{
    const QStringList prompts = m_prompter.failures();
    // Starts after the failures reported by an earlier verify. Leftover expectations below have no
    // such mark and are reported at each call.
    for (qsizetype i = m_reportedPrompts; i < prompts.size(); ++i)
        ADD_FAILURE() << "prompter: " << prompts[i].toStdString();
    m_reportedPrompts = prompts.size();
    const QStringList dialogs = m_dialogs.failures();
    for (qsizetype i = m_reportedDialogs; i < dialogs.size(); ++i)
        ADD_FAILURE() << "dialog runner: " << dialogs[i].toStdString();
    m_reportedDialogs = dialogs.size();
    for (const QString& left : m_prompter.remaining())
        ADD_FAILURE() << "never shown: " << left.toStdString();
    for (const QString& left : m_dialogs.remaining())
        ADD_FAILURE() << "never opened: " << left.toStdString();
}

}  // namespace test
