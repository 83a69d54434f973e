/*
 * Turns the drawer settings into a short byte string and delivers it over the channel that
 * portKind picks from the port name. The helpers throw DeviceError for most failures, and
 * openCashDrawer is the one place that turns exceptions into a message and a false result; the USB
 * route also tells two failures itself and answers with its own result. The command text has two
 * uses: its first two characters select the bytes, and for a port of kind Command the whole text
 * is run as a program.
 */
#include "platform/devices/CashDrawer.h"

#include "platform/devices/DeviceError.h"
#include "platform/devices/PortApi.h"
#include "platform/devices/PortFile.h"
#include "platform/devices/PortPaths.h"
#include "platform/devices/SerialLine.h"
#include "platform/print/RawPrinter.h"
#include "platform/prompts/Prompter.h"

#include <QProcess>

namespace devices {

namespace {

void tell(const QString& text)
{
    ui::warn(text, QStringLiteral("提示"));
}

// False when the library or the printer is missing; that is told here already.
bool sendOverUsb(const DrawerSettings& settings, const QByteArray& bytes)
{
    // Local on purpose: the library is unloaded when this function ends, also when a call below
    // throws.
    PortApi api;
    if (!api.load()) {
        tell(QStringLiteral("打开端口读写接口(PortApi.dll)失败！"));
        return false;
    }
    bool connected = false;
    try {
        // Only the call matters here, not its number. A library without this export throws, and
        // the handler below turns that into "not connected" too.
        api.getUsbPort();
        connected = api.isConnected(settings.port);
    } catch (const DeviceError&) {
        connected = false;  // the library's own failure counts as "not connected"
    }
    if (!connected) {
        tell(QStringLiteral("打印机联机失败！"));
        api.release();
        return false;
    }
    // Outside the try above, so a missing SendData export reaches the handler in openCashDrawer
    // and is shown with its reason.
    api.sendData(settings.port, bytes);
    return true;
}

void sendOverSerial(const DrawerSettings& settings, const QByteArray& bytes)
{
    SerialLine line;
    // toInt gives 0 for blank or non-numeric text, and SerialLine replaces that with 9600.
    if (!line.open(settings.port, settings.baudRate.trimmed().toInt()))
        throw DeviceError(cannotOpenPortText(settings.port, line.device(), line.openError()));
    line.send(bytes);  // the old library's send result was not looked at either
}

void runCommand(const QString& command)
{
    QStringList arguments = QProcess::splitCommand(command);
    // No port and no command: nothing to run, and "不能运行" alone would say nothing.
    if (arguments.isEmpty()) {
        throw DeviceError(
            QStringLiteral("请先在[系统维护->帐套选项->设备]中设置钱箱的弹出方式及控制符！"));
    }
    // The argument list is taken by reference, so the program gets it after takeFirst has removed
    // the program name, in whatever order the two arguments are evaluated.
    if (!QProcess::startDetached(arguments.takeFirst(), arguments))
        throw DeviceError(QStringLiteral("不能运行") + command);
}

}  // namespace

QByteArray drawerKickBytes(const QString& command)
{
    bool isNumber = false;
    // "2" and "02" both give 2, while "12" is outside the cases and "2x" is no number, so both end
    // in the default.
    const int code = command.left(2).toInt(&isNumber);
    switch (isNumber ? code : 0) {
        case 1:
            return QByteArray("\x1b\x70\x07", 3);
        case 2:
            // The explicit length is needed because the third byte is zero; a constructor that
            // measures the string would stop after two bytes.
            return QByteArray("\x1b\x70\x00\x11\x08", 5);
        case 3:
            return QByteArray("\x1b\x70\x00\x05\xff", 5);
        case 5:
            return QByteArray("\x1b\x70\x00\x3c\xff", 5);
        case 6:
            return QByteArray("\x1b\x70\x00\x3c\xf0", 5);
        case 7:
            return QByteArray("\x1b\x70\x00\x64\x96", 5);
        default:
            return QByteArray("\x1b\x70\x00\x32\xc8", 5);
    }
}

bool openCashDrawer(const DrawerSettings& settings)
{
    const QByteArray bytes = drawerKickBytes(settings.command);
    const QString port = settings.port;
    try {
        switch (portKind(port)) {
            case PortKind::File:
                writeToPort(port, bytes);
                break;
            case PortKind::Usb:
                // Returned directly, not with break: a false here has already been told to the
                // user and must not become the true below.
                return sendOverUsb(settings, bytes);
            case PortKind::Driver:
                print::printRaw(QString(), bytes, QStringLiteral("钱箱"));
                break;
            case PortKind::Serial:
                sendOverSerial(settings, bytes);
                break;
            case PortKind::Command:
                runCommand(settings.command);
                break;
        }
        return true;
    } catch (const DeviceError& error) {
        tell(QStringLiteral("弹出钱箱失败！原因：") + error.text());
    } catch (const std::exception& error) {
        tell(QStringLiteral("弹出钱箱失败！原因：") + QString::fromUtf8(error.what()));
    }
    return false;
}

}  // namespace devices
