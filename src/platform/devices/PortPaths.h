#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace devices {

// Where the Windows port names of the settings lead on this machine, and where device
// libraries are looked for. One instance per process, filled by the settings load.
class PortPaths {
public:
    static PortPaths& current();

    // "LPTn" -> /dev/usb/lp(n-1), "COMn" -> /dev/ttyS(n-1) unless set otherwise; a name that
    // is already a path is kept. Names compare without letter case.
    QString devicePath(const QString& portName) const;
    void setDevicePath(const QString& portName, const QString& path);
    void clearDevicePaths();

    // Folders searched for a device library before the program folder and the bare name.
    QStringList libraryFolders() const { return m_libraryFolders; }
    void setLibraryFolders(const QStringList& folders) { m_libraryFolders = folders; }

private:
    QHash<QString, QString> m_paths;
    QStringList m_libraryFolders;
};

// "未能打开" + port + "端口！"
QString cannotOpenPortText(const QString& portName);

}  // namespace devices
