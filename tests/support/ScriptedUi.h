#pragma once

#include "platform/prompts/ScriptedDialogRunner.h"
#include "platform/prompts/ScriptedPrompter.h"

namespace test {

// Installs a scripted prompter and a scripted dialog runner for one test and puts the previous
// ones back at the end. The test fails when a box or window was unexpected or when an expected
// one was never shown.
class ScriptedUi {
public:
    ScriptedUi();
    ~ScriptedUi();
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    ui::ScriptedPrompter& prompter() { return m_prompter; }
    ui::ScriptedDialogRunner& dialogs() { return m_dialogs; }

    // Checks now as well as at the end; failures already reported are not reported again.
    void verify();

private:
    ui::ScriptedPrompter m_prompter;
    ui::ScriptedDialogRunner m_dialogs;
    ui::Prompter* m_previousPrompter = nullptr;
    ui::DialogRunner* m_previousDialogs = nullptr;
    qsizetype m_reportedPrompts = 0;
    qsizetype m_reportedDialogs = 0;
};

}  // namespace test
