#pragma once

#include <QProcess>
#include <QString>

namespace testsupport {

// Starts this test program again as a child that runs only the tests of `filter`, with the
// environment variable `variable` set to `request` (how the child test knows it is one).
QProcess* startTestChild(const char* variable, const QString& request, const QString& filter,
                         QObject* owner);

}  // namespace testsupport
