#pragma once

#include <QProcess>
#include <QString>

#include <functional>

namespace testsupport {

// Starts this test program again as a child that runs only the tests of `filter`, with the
// environment variable `variable` set to `request` (how the child test knows it is one).
QProcess* startTestChild(const char* variable, const QString& request, const QString& filter,
                         QObject* owner);

// Starts `runs` children with `start` and kills each (SIGKILL, no clean-up of any kind) at a
// random moment within `wholeMs` unless it ended first; `check` then looks at what it left,
// with the seed, the run and the moment in the trace of its failures. Stops at a fatal failure.
// Answers how many children were killed.
int killAtRandomMoments(int runs, int wholeMs, const std::function<QProcess*()>& start,
                        const std::function<void()>& check);

}  // namespace testsupport
