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

// A piece of work a child process does, for killHalfWay.
struct ChildWork {
    std::function<QProcess*()> start;
    std::function<QString()> state;  // what the children left, in a word
    QString done;                    // the state after the whole work
    QString untouched;               // the state before it
    std::function<void()> undo;      // takes the whole work back
    std::function<void()> settle;    // waits until a killed child's last statement is over
};

// Runs the work once to its end (it must leave `done`), then kills `runs` children at random
// moments within the time that took: each must leave `done` or `untouched`. What is done is
// undone after each run. Answers how many children were killed.
int killHalfWay(int runs, const ChildWork& work);

}  // namespace testsupport
