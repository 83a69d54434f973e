/*
 * Records each script failure before throwing, so the list keeps it even when the exception is
 * swallowed.
 */
#include "platform/prompts/ScriptFailures.h"

#include <stdexcept>

namespace ui {

void ScriptFailures::fail(const QString& text)
{
    m_failures.append(text);
    if (m_throwing)
        throw std::logic_error(text.toStdString());
}

}  // namespace ui
