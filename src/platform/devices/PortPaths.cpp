/*
 * Decides from a port's name which channel serves it and which device it leads to, and words the
 * message for a port that fails. A path set through setDevicePath wins over the built-in
 * numbering; its key is trimmed and upper-cased both when stored and when looked up, so the two
 * sides must stay alike.
 */
#include "platform/devices/PortPaths.h"

#include <QRegularExpression>

#include <cerrno>

namespace devices {

PortKind portKind(const QString& portName)
{
    // These two patterns must be tried before the plain text searches: "/dev/ttyUSB0" and
    // "/dev/usb/lp0" both contain "USB" in some letter case and would otherwise count as Usb.
    static const QRegularExpression printer(QStringLiteral("(^|/)(usb/)?lp\\d+$"));
    static const QRegularExpression serial(QStringLiteral("(^|/)tty(S|USB|ACM)\\d+$"));
    const QString name = portName.trimmed();
    if (printer.match(name).hasMatch())
        return PortKind::File;
    if (serial.match(name).hasMatch())
        return PortKind::Serial;
    if (name.contains(QLatin1String("LPT"), Qt::CaseInsensitive))
        return PortKind::File;
    if (name.contains(QLatin1String("USB"), Qt::CaseInsensitive))
        return PortKind::Usb;
    if (name == QStringLiteral("驱动"))
        return PortKind::Driver;
    if (name.contains(QLatin1String("COM"), Qt::CaseInsensitive))
        return PortKind::Serial;
    return PortKind::Command;
}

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
        // Windows numbers start at 1 and the devices at 0: "COM3:" gives index 2 and /dev/ttyS2.
        // "LPT0" gives -1 and falls through, as does a number too large for toInt, which reads as
        // 0.
        const int index = match.captured(2).toInt() - 1;
        if (index >= 0) {
            return match.captured(1) == QLatin1String("LPT")
                       ? QStringLiteral("/dev/usb/lp%1").arg(index)
                       : QStringLiteral("/dev/ttyS%1").arg(index);
        }
    }
    // Returns the caller's spelling, not the upper-cased key, since device paths are
    // case-sensitive.
    return portName.trimmed();
}

QString PortPaths::serialDevicePath(const QString& portName) const
{
    const QString name = portName.trimmed();
    // A name in the table is accepted here even without a number at its end.
    if (name.contains(QLatin1Char('/')) || m_paths.contains(name.toUpper()))
        return devicePath(name);
    static const QRegularExpression number(QStringLiteral("(\\d+):?$"));
    const QRegularExpressionMatch match = number.match(name);
    // An empty result means no device; SerialLine::openDevice turns it into ENODEV.
    if (!match.hasMatch() || match.captured(1).toInt() <= 0)
        return QString();
    // Rebuilt in plain form so that a path set for "COM3" is found as well: "com03:" becomes
    // "COM3", then /dev/ttyS2 if nothing is set.
    return devicePath(QStringLiteral("COM") + QString::number(match.captured(1).toInt()));
}

void PortPaths::setDevicePath(const QString& portName, const QString& path)
{
    m_paths.insert(portName.trimmed().toUpper(), path);
}

void PortPaths::clearDevicePaths()
{
    m_paths.clear();
}

namespace {

// An error of 0 gives an empty text, which makes cannotOpenPortText leave the reason out.
QString reasonText(int error)
{
    switch (error) {
        case 0:
            return QString();
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return QStringLiteral("不存在");
        case EACCES:
        case EPERM:
            return QStringLiteral("没有权限");
        case EBUSY:
            return QStringLiteral("正被占用");
        case ETIMEDOUT:
            return QStringLiteral("没有响应");
        case EPIPE:
            return QStringLiteral("已断开");
        case ENOTTY:
            return QStringLiteral("不是设备");
        default:
            return QStringLiteral("不能使用");
    }
}

}  // namespace

QString cannotOpenPortText(const QString& portName, const QString& device, int error)
{
    QStringList detail;
    // The device is named only when it differs from the port: "/dev/usb/lp0" with EBUSY gives
    // "未能打开/dev/usb/lp0端口(正被占用)！".
    if (!device.isEmpty() && device != portName.trimmed())
        detail << device;
    if (const QString reason = reasonText(error); !reason.isEmpty())
        detail << reason;
    const QString port = portName.trimmed();
    if (detail.isEmpty())
        return QStringLiteral("未能打开") + port + QStringLiteral("端口！");
    return QStringLiteral("未能打开") + port + QStringLiteral("端口(") +
           detail.join(QLatin1Char(' ')) + QStringLiteral(")！");
}

}  // namespace devices
