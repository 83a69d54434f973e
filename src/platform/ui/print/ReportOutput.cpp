/*
 * Sends a report to a preview window, a printer or a PDF file, and turns a ReportError on the way
 * into a prompt and a false answer. The entry that takes a file name only loads the definition and
 * hands over to the one that takes it from memory. That one lays the document out once, before it
 * looks at the destination, so an error from layout or from output ends in the same handler.
 */
#include "platform/ui/print/ReportOutput.h"

#include "platform/prompts/Prompter.h"
#include "platform/ui/print/PrinterSetup.h"
#include "platform/ui/print/ReportPainter.h"
#include "platform/ui/print/ReportPreview.h"

#include <QPrinter>

namespace print {

bool printReport(const ReportDefinition& definition, const ReportData& data,
                 const LayoutOptions& options, ReportDestination destination,
                 const QString& pdfFile, QWidget* parent)
{
    try {
        const LaidOutDocument document = layoutReport(definition, data, options);
        switch (destination) {
            case ReportDestination::Preview: {
                // exec() returns when the window closes, and the answer is true whether or not
                // anything was printed or saved from it.
                ReportPreview preview(document, parent);
                preview.exec();
                return true;
            }
            case ReportDestination::Printer: {
                if (!printerAvailable())
                    throw ReportError(QStringLiteral("没有正确安装打印机驱动程序！"));
                QPrinter printer;
                applyPrinterChoice(printer);
                // A refused job is thrown as a ReportError so that it shares the prompt and the
                // false answer below.
                if (!printToPrinter(document, printer))
                    throw ReportError(QStringLiteral("没有正确安装打印机驱动程序！"));
                return true;
            }
            case ReportDestination::Pdf:
                printToPdf(document, pdfFile);
                return true;
        }
    } catch (const ReportError& error) {
        ui::showFailure(QStringLiteral("打印"), error.text(), QStringLiteral("提示"));
    }
    return false;
}

bool printReportFile(const QString& definitionFile, const ReportData& data,
                     const LayoutOptions& options, ReportDestination destination,
                     const QString& pdfFile, QWidget* parent)
{
    ReportDefinition definition;
    try {
        definition = ReportDefinition::load(definitionFile);
    } catch (const ReportError& error) {
        ui::showFailure(QStringLiteral("打印"), error.text(), QStringLiteral("提示"));
        return false;
    }
    return printReport(definition, data, options, destination, pdfFile, parent);
}

}  // namespace print
