#include "platform/devices/PortFile.h"

#include "platform/devices/DeviceError.h"
#include "platform/devices/PortPaths.h"

#include <QDeadlineTimer>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>

namespace devices {

namespace {

// While alive, a write to a pipe whose reader went away fails with EPIPE instead of raising
// SIGPIPE, which would end the program.
class SigpipeHeld {
public:
    SigpipeHeld()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_before);
    }
    ~SigpipeHeld()
    {
        if (m_raised && !sigismember(&m_before, SIGPIPE)) {
            const timespec none{0, 0};
            while (sigtimedwait(&m_pipe, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
    }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

    void raised() { m_raised = true; }

private:
    sigset_t m_pipe;
    sigset_t m_before;
    bool m_raised = false;
};

// 0 when every byte is written, else why not. The port is non-blocking: when it takes no byte
// for `stallMilliseconds` (a printer out of paper, a pipe nobody reads) the write gives up.
int writeAll(int fd, const QByteArray& bytes, int stallMilliseconds)
{
    SigpipeHeld sigpipe;
    QDeadlineTimer stall(stallMilliseconds);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n > 0) {
            written += n;
            stall.setRemainingTime(stallMilliseconds);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (stall.hasExpired())
                return ETIMEDOUT;
            pollfd ready{fd, POLLOUT, 0};
            // A driver without poll answers at once; the pause keeps the loop from spinning.
            if (::poll(&ready, 1, int(qMin<qint64>(stall.remainingTime(), 100))) > 0)
                ::usleep(1000);
            continue;
        }
        const int error = n < 0 ? errno : EIO;
        if (error == EPIPE)
            sigpipe.raised();
        return error;
    }
    return 0;
}

}  // namespace

void writeToPort(const QString& portName, const QByteArray& bytes, int stallMilliseconds)
{
    const QString device = PortPaths::current().devicePath(portName);
    // No O_CREAT: a missing device must fail, not become a new file under /dev. O_NONBLOCK: a
    // pipe with no reader fails at once instead of holding the window until one comes.
    const int fd = ::open(QFile::encodeName(device).constData(),
                          O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw DeviceError(cannotOpenPortText(portName, device, errno));
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // A setting (or a template) naming a plain file would overwrite it; only a port that
        // this machine leads to a file (LPT1 -> a file) is written afresh.
        const bool named = device == portName.trimmed();
        if (named || ::ftruncate(fd, 0) != 0) {
            const int error = named ? ENOTTY : errno;
            ::close(fd);
            throw DeviceError(cannotOpenPortText(portName, device, error));
        }
    }
    const int error = writeAll(fd, bytes, stallMilliseconds);
    ::close(fd);
    if (error != 0)
        throw DeviceError(cannotOpenPortText(portName, device, error));
}

}  // namespace devices
