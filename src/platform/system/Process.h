#pragma once

#include <QString>
#include <QStringList>

namespace sys {

// Starts a program and does not wait for it (the update program, the calculator, a drawer
// command); "\" in the program path is read as "/". False when it could not be started.
bool startDetached(const QString& program, const QStringList& arguments = {},
                   const QString& workingFolder = {});

// Starts a command line from a setting: the program and its arguments split as a shell would
// split them (quotes group words), without a shell in between.
bool startCommandLine(const QString& commandLine, const QString& workingFolder = {});

}  // namespace sys
