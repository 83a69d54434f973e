#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QSerialPort;

namespace devices {

// A serial line in the manner of the old serial-port library: open a port at a baud rate, send
// bytes, close; nothing is read back. The line is raw: bytes leave as they are given.
class SerialLine {
public:
    SerialLine();
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // True when the port is open (8 data bits, no parity, one stop bit, no flow control). The
    // port is a setting: "COMn" or a device path (PortPaths::serialDevicePath).
    bool open(const QString& portName, int baudRate);
    bool isOpen() const;
    // The device last opened or tried, and why it could not be opened (an errno value, 0 when
    // it opened).
    QString device() const { return m_device; }
    int openError() const { return m_openError; }
    // Writes all bytes and waits until they have left (two seconds more than the baud rate
    // needs); false on failure.
    bool send(const QByteArray& bytes);
    void close();

private:
    bool openDevice(const QString& device, int baudRate);

    std::unique_ptr<QSerialPort> m_port;
    QString m_device;
    int m_openError = 0;
    int m_baudRate = 9600;
};

}  // namespace devices
