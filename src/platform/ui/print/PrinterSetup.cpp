/*
 * Lets the user pick a printer and applies that pick to print jobs. The choice travels as a value
 * map into the dialog and back through outputs(), and runPrinterSetup stores an accepted answer in
 * the shared currentPrinterChoice(). applyPrinterChoice later puts it on a job through the same
 * setPrinterChoice that prepares the dialog's printer, so both read a choice alike.
 */
#include "platform/ui/print/PrinterSetup.h"

#include "platform/ui/QtDialogRunner.h"

#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

namespace print {

namespace {

// An output file wins over a printer name. A name that is no longer installed is ignored, leaving
// the printer the object already had; duplex and colour are set in every case.
void setPrinterChoice(QPrinter& printer, const PrinterChoice& choice)
{
    if (!choice.outputFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(choice.outputFile);
    } else if (!choice.printerName.isEmpty() &&
               !QPrinterInfo::printerInfo(choice.printerName).isNull()) {
        printer.setPrinterName(choice.printerName);
    }
    printer.setDuplex(choice.duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
    printer.setColorMode(choice.grayscale ? QPrinter::GrayScale : QPrinter::Color);
}

// The printer the dialog works on, set up before the dialog reads it; a base of the dialog
// so that it outlives it.
struct OwnPrinter {
    explicit OwnPrinter(const QVariantMap& arguments)
    {
        setPrinterChoice(ownPrinter, PrinterChoice::fromValues(arguments));
    }
    QPrinter ownPrinter{QPrinter::HighResolution};
};

// Qt's printer dialog over a printer of its own, set up from the choice it was given.
class PrinterSetupDialog : private OwnPrinter, public QPrintDialog, public ui::DialogOutputs {
public:
    // Bases are built in declaration order, so ownPrinter already carries the choice when
    // QPrintDialog receives its address.
    PrinterSetupDialog(QWidget* owner, const QVariantMap& arguments)
        : OwnPrinter(arguments), QPrintDialog(&ownPrinter, owner), m_printer(&ownPrinter)
    {
        setWindowTitle(QStringLiteral("打印设置"));
        setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
        // It chooses the printer, it does not print.
        if (auto* buttons = findChild<QDialogButtonBox*>()) {
            if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
                ok->setText(QStringLiteral("确定"));
        }
    }

    // Fills either the file or the printer name, so a switch from file to printer leaves no old
    // file name to take precedence.
    QVariantMap outputs() const override
    {
        PrinterChoice choice;
        if (m_printer->outputFormat() == QPrinter::PdfFormat)
            choice.outputFile = m_printer->outputFileName();
        else
            choice.printerName = m_printer->printerName();
        // The choice holds only a yes or no: long-side or short-side duplex picked here becomes
        // true and is applied later as DuplexAuto.
        choice.duplex = m_printer->duplex() != QPrinter::DuplexNone;
        choice.grayscale = m_printer->colorMode() == QPrinter::GrayScale;
        return choice.toValues();
    }

private:
    QPrinter* m_printer;
};

}  // namespace

void registerPrinterSetup(ui::QtDialogRunner& runner)
{
    runner.registerDialog<PrinterSetupDialog>(QLatin1String(kPrinterSetupWindow));
}

bool runPrinterSetup(QWidget* owner)
{
    const ui::DialogResult result = ui::runDialogIfProvided(
        QLatin1String(kPrinterSetupWindow), owner, currentPrinterChoice().toValues());
    if (!result.accepted())
        return false;
    // currentPrinterChoice() returns a reference, so this replaces the choice that later jobs
    // read; a cancelled dialog has returned before it.
    currentPrinterChoice() = PrinterChoice::fromValues(result.values);
    return true;
}

void applyPrinterChoice(QPrinter& job)
{
    setPrinterChoice(job, currentPrinterChoice());
}

bool printerAvailable()
{
    // A file needs no installed printer. The chosen name is not checked, because setPrinterChoice
    // passes over a missing one.
    return !currentPrinterChoice().outputFile.isEmpty() ||
           !QPrinterInfo::availablePrinters().isEmpty();
}

}  // namespace print
