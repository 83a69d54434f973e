#pragma once

#include "platform/print/ReportData.h"
#include "platform/print/ReportLayout.h"

#include <QString>

class QWidget;

namespace print {

enum class ReportDestination {
    Preview,  // the preview window, modal
    Printer,  // straight to the default printer
    Pdf,      // to the PDF file given
};

// Reads a report definition, lays it out over the data and sends it where asked. A definition
// that is missing, not ours or broken, and a printer or file that cannot be written, are shown
// through the prompter (caption "提示") and answered false; nothing is printed then and nothing
// is thrown to the caller.
bool printReportFile(const QString& definitionFile, const ReportData& data,
                     const LayoutOptions& options, ReportDestination destination,
                     const QString& pdfFile = QString(), QWidget* parent = nullptr);

// The same for a definition already in memory.
bool printReport(const ReportDefinition& definition, const ReportData& data,
                 const LayoutOptions& options, ReportDestination destination,
                 const QString& pdfFile = QString(), QWidget* parent = nullptr);

}  // namespace print
