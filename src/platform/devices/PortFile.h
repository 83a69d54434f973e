#pragma once

#include <QByteArray>
#include <QString>

namespace devices {

// Writes bytes to a port opened as a file ("LPT1", or any name PortPaths maps), as the
// original wrote to a port opened as a text file. Never creates a file that is not there, and
// never writes to a plain file that the port name itself names (only to one it leads to).
// Throws DeviceError "未能打开<port>端口！" when the device cannot be opened or written, also
// when it has taken no byte for `stallMilliseconds`; a pipe with no reader fails at once.
constexpr int PortStallMilliseconds = 15000;
void writeToPort(const QString& portName, const QByteArray& bytes,
                 int stallMilliseconds = PortStallMilliseconds);

}  // namespace devices
