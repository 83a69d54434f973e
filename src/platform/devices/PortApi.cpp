/*
 * Calls the exports of the port library by name, looking each one up at the moment of the call.
 * Before a successful load the lookup yields null, so a call then throws the same DeviceError as a
 * missing export.
 */
#include "platform/devices/PortApi.h"

#include "platform/devices/DeviceError.h"

namespace devices {

template <typename Function>
Function* PortApi::require(const char* name) const
{
    Function* function = m_library.function<Function>(name);
    if (!function) {
        throw DeviceError(QStringLiteral("端口读写接口(%1)没有函数%2！")
                              .arg(QLatin1String(kFileName), QLatin1String(name)));
    }
    return function;
}

bool PortApi::load()
{
    return m_library.load(QLatin1String(kFileName));
}

int PortApi::getUsbPort()
{
    return require<int()>("GetUSBPort")();
}

int PortApi::getComMax()
{
    return require<int()>("GetCOMMax")();
}

int PortApi::getLptMax()
{
    return require<int()>("GetLPTMax")();
}

bool PortApi::isConnected(const QString& port)
{
    // The temporary from toLocal8Bit lives until the whole expression ends, so the pointer stays
    // valid during the call.
    return require<int(const char*)>("IsConnect")(port.toLocal8Bit().constData()) != 0;
}

int PortApi::sendData(const QString& port, const QByteArray& bytes)
{
    // The count travels separately because the bytes may contain zeros, as most drawer sequences
    // do.
    return require<int(const char*, const char*, int)>("SendData")(
        port.toLocal8Bit().constData(), bytes.constData(), int(bytes.size()));
}

int PortApi::closePort(const QString& port)
{
    return require<int(const char*)>("ClosePort")(port.toLocal8Bit().constData());
}

}  // namespace devices
