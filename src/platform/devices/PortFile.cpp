#include "platform/devices/PortFile.h"

#include "platform/devices/DeviceError.h"
#include "platform/devices/PortPaths.h"

#include <QFile>

namespace devices {

void writeToPort(const QString& portName, const QByteArray& bytes)
{
    QFile port(PortPaths::current().devicePath(portName));
    // ExistingOnly: a missing device must fail, not become a new file under /dev.
    if (!port.open(QIODevice::WriteOnly | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        throw DeviceError(cannotOpenPortText(portName));
    if (port.write(bytes) != bytes.size())
        throw DeviceError(cannotOpenPortText(portName));
}

}  // namespace devices
