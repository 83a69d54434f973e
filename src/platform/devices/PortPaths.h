#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace devices {

// How a port setting is reached.
enum class PortKind {
    File,     // "LPTn" or a printer device (/dev/usb/lpN, /dev/lpN): written as a file
    Usb,      // "USB...": through the USB port library
    Driver,   // "驱动": a print queue
    Serial,   // "COMn" or a serial device (/dev/ttySN, /dev/ttyUSBN, /dev/ttyACMN)
    Command,  // anything else
};

// The channel of a port setting. Device names are recognised first (in any folder, so that a
// link to the device works too); then, without letter case, a name containing "LPT", "USB",
// equal to "驱动", or containing "COM", in that order.
PortKind portKind(const QString& portName);

// Where the Windows port names of the settings lead on this machine, and where device
// libraries are looked for (the settings load gives the program folder). One instance per
// process.
class PortPaths {
public:
    static PortPaths& current();

    // "LPTn" -> /dev/usb/lp(n-1), "COMn" -> /dev/ttyS(n-1) unless set otherwise; a name that
    // is already a path is kept. Names compare without letter case.
    QString devicePath(const QString& portName) const;
    void setDevicePath(const QString& portName, const QString& path);
    void clearDevicePaths();

    // The device of a serial port setting: a device path as it is; otherwise "COMn" with n the
    // number at the end of the name ("COM3", "com3:").
    QString serialDevicePath(const QString& portName) const;

    // Folders searched for a device library before the program folder and the bare name.
    QStringList libraryFolders() const { return m_libraryFolders; }
    void setLibraryFolders(const QStringList& folders) { m_libraryFolders = folders; }

private:
    QHash<QString, QString> m_paths;
    QStringList m_libraryFolders;
};

// "未能打开" + port + "端口！", with the device and why it failed when the port leads to a
// device of another name or the system told a reason ("未能打开LPT1端口(/dev/usb/lp0 不存在)！").
QString cannotOpenPortText(const QString& portName, const QString& device = QString(),
                           int error = 0);

}  // namespace devices
