#pragma once

#include <QByteArray>
#include <QString>

namespace devices {

// The drawer settings of the session: port ("LPT1", "USB...", "驱动", "COM1".."COM8", or
// anything else to run the command as a program), baud rate of a serial line, and the command
// whose first two characters choose the drawer model.
struct DrawerSettings {
    QString port;
    QString baudRate = QStringLiteral("9600");
    QString command;
};

// The kick bytes of the model chosen by the first two characters of `command` read as a
// number: 1 -> 1B 70 07, 2 .. 7 -> five-byte pulses; anything else as model 4 (1B 70 00 32 C8).
QByteArray drawerKickBytes(const QString& command);

// Kicks the drawer through the channel the port names (devices::portKind): an LPT port or a
// printer device as a file, the USB port library, the print queue ("驱动"), a COM port or a
// serial device at the baud rate, or else the command run as a program. Every failure is shown
// through the prompter
// ("弹出钱箱失败！原因：..." and the library's own two messages, caption "提示") and answered
// false; nothing is thrown, so the sale that asked for the drawer goes on.
bool openCashDrawer(const DrawerSettings& settings);

}  // namespace devices
