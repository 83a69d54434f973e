#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace test {

// A pseudo-terminal standing in for a port: the system writes to the slave device, the test
// reads what arrived from the master. A raw slave passes bytes unchanged; a cooked one keeps
// the terminal defaults (LF leaves as CR LF), as a serial port does until someone sets it up.
class PseudoTerminal {
public:
    explicit PseudoTerminal(bool raw = true)
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        m_slaveName = QString::fromLocal8Bit(ptsname(m_master));
        // Keeps the slave open so that the master does not see a hang-up between writers.
        m_slave = ::open(ptsname(m_master), O_RDWR | O_NOCTTY);
        if (raw) {
            termios settings{};
            tcgetattr(m_slave, &settings);
            cfmakeraw(&settings);
            tcsetattr(m_slave, TCSANOW, &settings);
        }
    }
    ~PseudoTerminal()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool isOpen() const { return m_slave >= 0; }
    QString slaveName() const { return m_slaveName; }

    // A link named like a serial or printer device ("ttyUSB0", "usb/lp1") in `folder` that
    // leads to the slave; empty when it cannot be made.
    QString linkAs(const QString& folder, const QString& name) const
    {
        const QString link = folder + QLatin1Char('/') + name;
        const qsizetype slash = link.lastIndexOf(QLatin1Char('/'));
        QDir().mkpath(link.left(slash));
        return QFile::link(m_slaveName, link) ? link : QString();
    }

    // Whatever arrives within the time, once no more comes for a moment.
    QByteArray read(int milliseconds = 2000)
    {
        QByteArray received;
        QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired()) {
            pollfd fd{m_master, POLLIN, 0};
            const int wait = received.isEmpty() ? int(deadline.remainingTime()) : 100;
            if (poll(&fd, 1, wait) <= 0)
                break;
            char buffer[256];
            const ssize_t count = ::read(m_master, buffer, sizeof buffer);
            if (count <= 0)
                break;
            received.append(buffer, count);
        }
        return received;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slaveName;
};

}  // namespace test
