#pragma once

#include <QByteArray>
#include <QString>

namespace devices {

// Writes bytes to a port opened as a file ("LPT1", or any name PortPaths maps), as the
// original wrote to a port opened as a text file. Never creates a file that is not there.
// Throws DeviceError "未能打开<port>端口！" when the device cannot be opened or written.
void writeToPort(const QString& portName, const QByteArray& bytes);

}  // namespace devices
