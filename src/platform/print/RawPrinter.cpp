/*
 * Lists the CUPS queues and sends raw bytes to one of them. Each call fetches the queue list
 * afresh, and a job goes through create, start, write and finish in that order. A job refused at
 * any of these steps ends in the same DeviceError.
 */
#include "platform/print/RawPrinter.h"

#include "platform/devices/DeviceError.h"
#include "platform/print/PrinterChoice.h"

#include <cups/cups.h>

namespace print {

namespace {

// Owns the list CUPS allocates and frees it once, hence no copying. A pointer from find points
// into that list and must not outlive this object.
struct Destinations {
    Destinations() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &list); }
    ~Destinations() { cupsFreeDests(count, list); }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;

    cups_dest_t* find(const QString& name) const
    {
        // For a null name CUPS answers with the default queue.
        if (name.isEmpty())
            return cupsGetDest(nullptr, nullptr, count, list);
        const QByteArray utf8 = name.toUtf8();
        return cupsGetDest(utf8.constData(), nullptr, count, list);
    }

    cups_dest_t* list = nullptr;
    int count = 0;
};

}  // namespace

QString noPrinterText()
{
    return QStringLiteral("没有正确安装打印机驱动程序！");
}

QStringList installedPrinters()
{
    Destinations destinations;
    QStringList names;
    for (int i = 0; i < destinations.count; ++i) {
        const cups_dest_t& dest = destinations.list[i];
        const QString name = QString::fromUtf8(dest.name);
        // Queues A, B (default), C come out as B, A, C.
        if (dest.is_default)
            names.prepend(name);
        else
            names.append(name);
    }
    return names;
}

void printRaw(const QString& printerName, const QByteArray& bytes, const QString& jobTitle)
{
    Destinations destinations;
    // Without a queue of its own the job goes where 打印设置 chose.
    cups_dest_t* dest =
        destinations.find(printerName.isEmpty() ? currentPrinterChoice().printerName : printerName);
    if (!dest)
        dest = destinations.find(QString());
    // Last resort when no default is set: the first queue listed.
    if (!dest && destinations.count > 0)
        dest = &destinations.list[0];
    if (!dest)
        throw devices::DeviceError(noPrinterText());

    const QByteArray title = jobTitle.toUtf8();
    cups_option_t* options = nullptr;
    // Asks CUPS to pass the bytes on without filtering them.
    int optionCount = cupsAddOption("raw", "true", 0, &options);
    const int job =
        cupsCreateJob(CUPS_HTTP_DEFAULT, dest->name, title.constData(), optionCount, options);
    cupsFreeOptions(optionCount, options);
    if (job <= 0)
        throw devices::DeviceError(noPrinterText());
    bool sent = cupsStartDocument(CUPS_HTTP_DEFAULT, dest->name, job, title.constData(),
                                  CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE;
    sent = sent && cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(),
                                        size_t(bytes.size())) == HTTP_STATUS_CONTINUE;
    // Called even after a failed write, to end the request that was begun.
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, dest->name);
    if (!sent || finished > IPP_STATUS_OK_CONFLICTING) {
        // The job already exists in the queue by now, so it is cancelled before the error goes
        // out.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, dest->name, job, 0);
        throw devices::DeviceError(noPrinterText());
    }
}

}  // namespace print
