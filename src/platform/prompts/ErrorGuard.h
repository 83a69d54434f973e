#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace ui {

// The reason shown after "<purpose>失败！原因：" for an exception: a database error names the
// statement's purpose and the database's text, any other exception its own text.
QString failureReason(const std::exception_ptr& error, const QString& purpose);

// Shows the exception as "<purpose>失败！原因：<reason>" in a warning box. An empty purpose takes
// the database error's own purpose, else "操作".
void showException(const std::exception_ptr& error, const QString& purpose);

// The one guard around work started by the user: runs `work` and answers true; an exception
// that escapes it is shown by showException and answers false, so the program goes on.
bool runGuarded(const QString& purpose, const std::function<void()>& work);

}  // namespace ui
