#include "platform/devices/SerialLine.h"

#include "platform/devices/PortPaths.h"

#include <QSerialPort>

namespace devices {

SerialLine::SerialLine() = default;

SerialLine::~SerialLine()
{
    close();
}

bool SerialLine::open(int portNumber, int baudRate)
{
    close();
    m_port = std::make_unique<QSerialPort>();
    m_port->setPortName(PortPaths::current().devicePath(QStringLiteral("COM%1").arg(portNumber)));
    if (!m_port->open(QIODevice::WriteOnly)) {
        m_port.reset();
        return false;
    }
    m_port->setBaudRate(baudRate > 0 ? baudRate : 9600);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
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
    while (m_port->bytesToWrite() > 0) {
        if (!m_port->waitForBytesWritten(2000))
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
