#pragma once

#include "platform/prompts/ScriptedPrompter.h"

#include <functional>
#include <utility>

namespace test {

// A scripted prompter, installed for its lifetime, that runs an action when a box with the
// given text shows, before answering it: another program acting while the box is open, or a
// look at the screen at that moment.
class ActingPrompter : public ui::ScriptedPrompter {
public:
    ActingPrompter(QString text, std::function<void()> action)
        : m_text(std::move(text)), m_action(std::move(action)), m_previous(install(this))
    {
    }
    ~ActingPrompter() override { install(m_previous); }
    ActingPrompter(const ActingPrompter&) = delete;
    ActingPrompter& operator=(const ActingPrompter&) = delete;

    ui::Button message(const ui::Message& message) override
    {
        if (m_action && message.text == m_text)
            std::exchange(m_action, {})();
        return ScriptedPrompter::message(message);
    }

private:
    QString m_text;
    std::function<void()> m_action;
    ui::Prompter* m_previous;
};

}  // namespace test
