/*
 * Opens a serial device for writing, queues bytes on it and blocks until they have drained. m_port
 * is set only while a line is open, since a failed open and close both reset it. m_device and
 * m_openError outlive a failed open, because the caller builds its message from them afterwards.
 */
#include "platform/devices/SerialLine.h"

#include "platform/devices/PortPaths.h"

#include <QFile>
#include <QSerialPort>

#include <unistd.h>
#include <cerrno>

namespace devices {

// Defined here, like the destructor, because the header only declares QSerialPort and unique_ptr
// needs the full type to delete it.
SerialLine::SerialLine() = default;

SerialLine::~SerialLine()
{
    close();
}

bool SerialLine::open(const QString& portName, int baudRate)
{
    return openDevice(PortPaths::current().serialDevicePath(portName), baudRate);
}

bool SerialLine::openDevice(const QString& device, int baudRate)
{
    close();
    m_device = device;
    m_openError = 0;
    if (device.isEmpty()) {
        m_openError = ENODEV;
        return false;
    }
    // The fallback also keeps the divisor in send above zero.
    m_baudRate = baudRate > 0 ? baudRate : 9600;
    m_port = std::make_unique<QSerialPort>();
    m_port->setPortName(device);
    m_port->setBaudRate(m_baudRate);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::WriteOnly)) {
        switch (m_port->error()) {
            case QSerialPort::DeviceNotFoundError:
                m_openError = ENOENT;
                break;
            case QSerialPort::PermissionError:
                // Also what a line locked by another program answers: told apart by the rights.
                m_openError =
                    ::access(QFile::encodeName(device).constData(), W_OK) == 0 ? EBUSY : EACCES;
                break;
            default:
                m_openError = EIO;
        }
        m_port.reset();
        return false;
    }
    return true;
}

bool SerialLine::isOpen() const
{
    return m_port && m_port->isOpen();
}

bool SerialLine::send(const QByteArray& bytes)
{
    if (!isOpen() || m_port->write(bytes) != bytes.size())
        return false;
    // Ten bits a byte on the line, and two seconds to spare.
    const qint64 wait = 2000 + qint64(bytes.size()) * 10 * 1000 / m_baudRate;
    // Five bytes at 9600 baud give 2000 + 50000 / 9600 = 2005 ms. That limit holds for each wait,
    // not for the loop as a whole, and is capped at 120000 ms.
    while (m_port->bytesToWrite() > 0) {
        if (!m_port->waitForBytesWritten(int(qMin<qint64>(wait, 120000))))
            return false;
    }
    return true;
}

void SerialLine::close()
{
    if (m_port)
        m_port->close();
    m_port.reset();
}

}  // namespace devices
