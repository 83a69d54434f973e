/*
 * Holds the process-wide printer choice and converts it to and from a map. Both directions must
 * use the same key texts, or a field is silently lost.
 */
#include "platform/print/PrinterChoice.h"

namespace print {

QVariantMap PrinterChoice::toValues() const
{
    return {{QStringLiteral("printerName"), printerName},
            {QStringLiteral("outputFile"), outputFile},
            {QStringLiteral("duplex"), duplex},
            {QStringLiteral("grayscale"), grayscale}};
}

PrinterChoice PrinterChoice::fromValues(const QVariantMap& values)
{
    // A missing key reads as an empty text or false, the same as a fresh choice.
    PrinterChoice choice;
    choice.printerName = values.value(QStringLiteral("printerName")).toString();
    choice.outputFile = values.value(QStringLiteral("outputFile")).toString();
    choice.duplex = values.value(QStringLiteral("duplex")).toBool();
    choice.grayscale = values.value(QStringLiteral("grayscale")).toBool();
    return choice;
}

PrinterChoice& currentPrinterChoice()
{
    // Callers get a reference to this one object, so a change is seen by later prints.
    static PrinterChoice choice;
    return choice;
}

}  // namespace print
