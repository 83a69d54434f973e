#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace print {

// Bytes sent unchanged to a print queue of the system's printing service (CUPS), the way the
// original wrote control bytes to a Windows printer opened as a text file.

// The installed queues, the default first.
QStringList installedPrinters();

// Sends a raw job to the named queue, or, when the name is empty, to the queue chosen with
// 打印设置 (currentPrinterChoice); to the default queue when that names no installed queue. Throws
// devices::DeviceError "没有正确安装打印机驱动程序！" when there is no queue at all or the job is
// refused.
void printRaw(const QString& printerName, const QByteArray& bytes, const QString& jobTitle);

// "没有正确安装打印机驱动程序！"
QString noPrinterText();

}  // namespace print
