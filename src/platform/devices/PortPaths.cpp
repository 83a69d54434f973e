#include "platform/devices/PortPaths.h"

#include <QRegularExpression>

namespace devices {

PortPaths& PortPaths::current()
{
    static PortPaths paths;
    return paths;
}

QString PortPaths::devicePath(const QString& portName) const
{
    const QString name = portName.trimmed().toUpper();
    if (auto it = m_paths.constFind(name); it != m_paths.constEnd())
        return *it;
    static const QRegularExpression numbered(QStringLiteral("^(LPT|COM)(\\d+):?$"));
    const QRegularExpressionMatch match = numbered.match(name);
    if (match.hasMatch()) {
        const int index = match.captured(2).toInt() - 1;
        if (index >= 0) {
            return match.captured(1) == QLatin1String("LPT")
                       ? QStringLiteral("/dev/usb/lp%1").arg(index)
                       : QStringLiteral("/dev/ttyS%1").arg(index);
        }
    }
    return portName.trimmed();
}

void PortPaths::setDevicePath(const QString& portName, const QString& path)
{
    m_paths.insert(portName.trimmed().toUpper(), path);
}

void PortPaths::clearDevicePaths()
{
    m_paths.clear();
}

QString cannotOpenPortText(const QString& portName)
{
    return QStringLiteral("未能打开") + portName + QStringLiteral("端口！");
}

}  // namespace devices
