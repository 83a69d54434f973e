#pragma once

#include "platform/devices/DeviceLibrary.h"

#include <QByteArray>
#include <QString>

namespace devices {

// The USB port library of receipt printers ("PortApi.dll", loaded by that file name). Its
// exports, as this system calls them:
//   int GetUSBPort(void); int GetCOMMax(void); int GetLPTMax(void);
//   int IsConnect(const char* port);          non-zero when the printer on the port answers
//   int SendData(const char* port, const char* bytes, int count);
//   int ClosePort(const char* port);
// An export the loaded library lacks throws DeviceError when called; it never crashes.
class PortApi {
public:
    static constexpr const char* kFileName = "PortApi.dll";

    // False when the library cannot be loaded.
    bool load();
    void release() { m_library.unload(); }
    bool isLoaded() const { return m_library.isLoaded(); }

    int getUsbPort();
    int getComMax();
    int getLptMax();
    bool isConnected(const QString& port);
    int sendData(const QString& port, const QByteArray& bytes);
    int closePort(const QString& port);

private:
    template <typename Function>
    Function* require(const char* name) const;

    DeviceLibrary m_library;
};

}  // namespace devices
