#pragma once

#include "platform/print/ReportLayout.h"

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;
class QPrinter;

namespace print {

// Paints one page into a rectangle of the painter's device (in device pixels) that stands for
// the whole sheet. Barcodes are drawn from zint's vectors, pictures scaled into their boxes.
void paintPage(QPainter& painter, const LaidOutDocument& document, const LaidOutPage& page,
               const QRectF& sheet);

// Writes every page to a PDF file. Throws ReportError naming the file when it cannot be written.
void printToPdf(const LaidOutDocument& document, const QString& fileName);

// Prints every page on a printer set up by the caller; its paper follows the document's.
// False when the printer refused the job.
bool printToPrinter(const LaidOutDocument& document, QPrinter& printer);

// One page as a picture at the given resolution, for previews.
QImage renderPage(const LaidOutDocument& document, int pageIndex, double dotsPerInch);

// Sets the paper of a printer to the document's page (a standard size when it matches one).
void applyPageLayout(const LaidOutDocument& document, QPrinter& printer);

}  // namespace print
