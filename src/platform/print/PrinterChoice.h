#pragma once

#include <QString>
#include <QVariantMap>

namespace print {

// The printer chosen with 打印设置 for the prints that follow: reports and tables sent to the
// printer, and receipts and drawer kicks for "驱动" without a printer of their own. Empty
// fields leave the system's default. One choice per process, kept until the program ends.
struct PrinterChoice {
    QString printerName;  // a print queue; empty: the default queue
    QString outputFile;   // "print to file": a PDF written instead of a queue
    bool duplex = false;
    bool grayscale = false;

    // As the printer-setup window hands it over and back.
    QVariantMap toValues() const;
    static PrinterChoice fromValues(const QVariantMap& values);
};

PrinterChoice& currentPrinterChoice();

}  // namespace print
