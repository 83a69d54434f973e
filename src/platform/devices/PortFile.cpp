#include "platform/devices/PortFile.h"

#include "platform/devices/DeviceError.h"
#include "platform/devices/PortPaths.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace devices {

void writeToPort(const QString& portName, const QByteArray& bytes)
{
    const QString device = PortPaths::current().devicePath(portName);
    // No O_CREAT: a missing device must fail, not become a new file under /dev.
    const int fd =
        ::open(QFile::encodeName(device).constData(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw DeviceError(cannotOpenPortText(portName, device, errno));
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            throw DeviceError(cannotOpenPortText(portName, device, error));
        }
        written += n;
    }
    ::close(fd);
}

}  // namespace devices
