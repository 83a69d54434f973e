#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QSerialPort;

namespace devices {

// A serial line in the manner of the old serial-port library: open a port by number at a baud
// rate, send bytes, close; nothing is read back. Port n is the device PortPaths gives "COMn".
class SerialLine {
public:
    SerialLine();
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // True when the port is open (8 data bits, no parity, one stop bit, no flow control).
    bool open(int portNumber, int baudRate);
    bool isOpen() const;
    // Writes all bytes and waits until they have left (at most two seconds); false on failure.
    bool send(const QByteArray& bytes);
    void close();

private:
    std::unique_ptr<QSerialPort> m_port;
};

}  // namespace devices
