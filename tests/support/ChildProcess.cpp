#include "support/ChildProcess.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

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

}  // namespace testsupport
