/*
 * Launches programs through QProcess and keeps no handle on them; a command line is split into
 * words and then takes the same path as a program given directly.
 */
#include "platform/system/Process.h"

#include "platform/system/Files.h"

#include <QProcess>

namespace sys {

bool startDetached(const QString& program, const QStringList& arguments,
                   const QString& workingFolder)
{
    if (program.trimmed().isEmpty())
        return false;
    return QProcess::startDetached(withSlashes(program), arguments, withSlashes(workingFolder));
}

bool startCommandLine(const QString& commandLine, const QString& workingFolder)
{
    QStringList words = QProcess::splitCommand(commandLine);
    // takeFirst needs at least one word.
    if (words.isEmpty())
        return false;
    const QString program = words.takeFirst();
    return startDetached(program, words, workingFolder);
}

}  // namespace sys
