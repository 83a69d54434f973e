#pragma once

#include "platform/print/ReportData.h"
#include "platform/print/ReportDefinition.h"

#include <QByteArray>
#include <QDateTime>
#include <QRectF>
#include <QString>

#include <vector>

namespace print {

// One object placed on a page, its expressions worked out. Millimetres from the page's top left.
struct PageItem {
    ReportObject object;  // kind and style; its text is the definition's
    QRectF rect;
    QString text;             // text objects and barcodes: the text to print
    QByteArray pictureBytes;  // pictures from a field
};

struct LaidOutPage {
    std::vector<PageItem> items;
};

// The pages of a report, ready to be painted.
struct LaidOutDocument {
    QString name;
    QString folder;  // of the definition, for picture files
    double width = 210, height = 297;
    bool landscape = false;
    QString fontFamily;
    double fontSize = 10;
    std::vector<LaidOutPage> pages;
};

struct LayoutOptions {
    int rowsPerPage = 0;  // lines per page before a forced break (the format's AllRows); 0: none
    int copies = 1;       // the whole document this many times, each numbered from page 1
    QDateTime now = QDateTime::currentDateTime();
};

// Places the bands over pages: page header, title (first page), column header, the lines
// with group headers and footers, the summary after the last line and the page footer at the
// bottom of every page. A new page starts when a band does not fit or after rowsPerPage lines.
LaidOutDocument layoutReport(const ReportDefinition& definition, const ReportData& data,
                             const LayoutOptions& options = {});

// The text of an expression as a band outside the lines shows it (for tests and designers).
QString evaluateText(const QString& text, const ReportData& data);

}  // namespace print
