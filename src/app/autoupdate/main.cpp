/*
 * Runs one update from the program's own folder and turns its outcome into an exit code. The
 * prompter is installed before Updater::run(), whose questions and messages go through it, and a
 * callback passes the transfer's progress to a dialog and the dialog's Cancel back to the
 * download.
 */
#include "app/autoupdate/Updater.h"

#include "platform/prompts/Prompter.h"
#include "platform/ui/QtPrompter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QProgressDialog>

#include <limits>
#include <memory>

// The update program written out beside Storekeep: fetches and verifies the package that
// Default.ini names, in the folder the program lies in.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("autoupdate"));
    QApplication::setApplicationVersion(QStringLiteral(STOREKEEP_VERSION));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    ui::QtPrompter prompter;
    ui::Prompter::install(&prompter);

    // Declared before the updater because the updater's callback holds a reference to it. The
    // dialog itself is made at the first progress report, so none appears while the user is still
    // being asked.
    std::unique_ptr<QProgressDialog> progress;
    autoupdate::Updater updater(QApplication::applicationDirPath());
    updater.setProgress([&progress](qint64 received, qint64 total) {
        if (!progress) {
            progress = std::make_unique<QProgressDialog>(QStringLiteral("正在下载新版本……"),
                                                         QStringLiteral("取消"), 0, 0);
            progress->setWindowTitle(QStringLiteral("自动升级"));
            progress->setWindowModality(Qt::ApplicationModal);
            progress->setMinimumDuration(0);
        }
        constexpr qint64 top = std::numeric_limits<int>::max();
        // With an unknown size the range stays 0 to 0, which Qt shows as a busy indicator.
        if (total > 0) {
            // Kilobytes keep large packages inside the bar's int range.
            progress->setMaximum(int(std::min(total / 1024 + 1, top)));
            // The extra 1 in the maximum keeps the value below it: 10485760 bytes give a maximum
            // of 10241 and a final value of 10240. On reaching its maximum, QProgressDialog would
            // reset and hide itself by default.
            progress->setValue(int(std::min(received / 1024, top)));
        }
        return !progress->wasCanceled();
    });
    const autoupdate::UpdateResult result = updater.run();
    progress.reset();
    // Having no address or declining counts as a normal end; a cancelled, failed or refused
    // download exits with 1.
    return result.outcome == autoupdate::Outcome::Verified ||
                   result.outcome == autoupdate::Outcome::NoAddress ||
                   result.outcome == autoupdate::Outcome::Declined
               ? 0
               : 1;
}
