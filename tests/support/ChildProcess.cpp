/*
 * Runs this test program again as a child and kills it at random moments to see what an
 * interrupted piece of work leaves behind. killHalfWay first lets one child finish, which gives
 * both the time span for the kills and proof that the work reaches its end state. It then hands
 * the loop to killAtRandomMoments with a check that accepts the finished or the untouched state.
 */
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRandomGenerator>

#include <algorithm>
#include <memory>

namespace testsupport {

QProcess* startTestChild(const char* variable, const QString& request, const QString& filter,
                         QObject* owner)
{
    auto* child = new QProcess(owner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), request);
    child->setProcessEnvironment(environment);
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=") + filter});
    return child;
}

int killAtRandomMoments(int runs, int wholeMs, const std::function<QProcess*()>& start,
                        const std::function<void()>& check)
{
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    int interrupted = 0;
    // A warm run is faster than the first: the delays keep within the fastest run seen.
    int bound = wholeMs;
    // An ASSERT inside check returns from check alone, so the loop has to ask for the fatal
    // failure itself.
    for (int run = 0; run < runs && !::testing::Test::HasFatalFailure(); ++run) {
        // bounded excludes its upper end, hence the + 1: a bound of 400 draws 0 to 400.
        const int delay = random.bounded(bound + 1);
        SCOPED_TRACE(QStringLiteral("seed %1, run %2, killed after %3 of %4 ms")
                         .arg(seed)
                         .arg(run)
                         .arg(delay)
                         .arg(bound)
                         .toStdString());
        QElapsedTimer timer;
        timer.start();
        const std::unique_ptr<QProcess> child(start());
        // The unique_ptr owns the child from here; a parent left in place could delete it a second
        // time.
        child->setParent(nullptr);
        if (!child->waitForStarted()) {
            ADD_FAILURE() << "the child did not start";
            break;
        }
        if (!child->waitForFinished(delay)) {
            child->kill();
            // Waits until the killed process is gone, so that check does not look while it still
            // runs.
            child->waitForFinished();
            ++interrupted;
        } else {
            // With a bound of 400, a child that ended by itself after 250 ms limits later delays
            // to 250.
            bound = std::min(bound, int(timer.elapsed()));
        }
        check();
    }
    return interrupted;
}

int killHalfWay(int runs, const ChildWork& work)
{
    const auto settled = [&] {
        if (work.settle)
            work.settle();
        return work.state();
    };
    QElapsedTimer timer;
    timer.start();
    const std::unique_ptr<QProcess> first(work.start());
    first->setParent(nullptr);
    if (!first->waitForFinished(60000) || first->exitCode() != 0) {
        ADD_FAILURE() << "the child did not finish its work";
        return 0;
    }
    const int whole = int(timer.elapsed());
    const QString found = settled();
    if (found != work.done) {
        ADD_FAILURE() << "the whole work left " << found.toStdString();
        return 0;
    }
    work.undo();
    return killAtRandomMoments(runs, whole, work.start, [&] {
        const QString left = settled();
        // On failure the lambda returns before undo, so the broken state stays as it was found.
        ASSERT_TRUE(left == work.done || left == work.untouched) << left.toStdString();
        if (left == work.done)
            work.undo();
    });
}

}  // namespace testsupport
