#pragma once

#include "platform/ui/print/ReportOutput.h"

#include <QSizeF>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

namespace data {
class Dataset;
}
namespace dm {
class TFormDM;
}
namespace ui {
class DataGrid;
}

namespace dm {

// Where a print goes. By default a document goes to the preview or the printer as its format
// says and the table printer to the preview; tests and exports ask for a PDF file.
struct PrintTarget {
    std::optional<print::ReportDestination> destination;
    QString pdfFile;
    QWidget* parent = nullptr;
};

// Width and height in millimetres (portrait) of a paper code as printer drivers number them:
// 8 A3, 9 A4, 11 A5, 13 B5, 1 letter, 5 legal; any other code is A4.
QSizeF paperSizeOf(int paperCode);

// The table printer: the dataset's visible fields as a table with the title (alignment code 0
// left, 1 centre, else right), the page header, the column titles on every page and the page
// footer with "第n页", landscape when asked, on the given paper. The page style comes from the
// shipped "PrintDataset.frf" among the global report formats when it is there. The dataset is
// on its first row afterwards. Failures are told; answers whether it printed.
bool PrintDataset(const QString& title, const QString& pageHeader, const QString& pageFooter,
                  int headerAlign, int titleAlign, bool landscape, int paperCode,
                  data::Dataset& dataset, const PrintTarget& target = {});
// The same table of the rows a grid shows, with the columns it shows, in its order and under
// its titles.
bool PrintDataset(const QString& title, const QString& pageHeader, const QString& pageFooter,
                  int headerAlign, int titleAlign, bool landscape, int paperCode,
                  ui::DataGrid& grid, const PrintTarget& target = {});

// A document window's own print variables, asked before the shared ones for line `line`
// (from 0, -1 outside the lines) with the format's `rowsPerPage`; an invalid answer leaves the
// name to the shared variables.
using OwnPrintVariables = std::function<QVariant(const QString& name, int line, int rowsPerPage)>;

// Prints a document of type `shortName` (head and lines) with its resolved format: a report
// definition (".frf", ".rmf") through the report engine with the window's own variables and
// the document's print variables (`amount` for the capital amount, `titleSuffix` after the
// company's short name), anything else as a receipt template, once per copy of the format,
// whose placeholders ask the window's own variables first as well. Needs the operator's print
// right. A missing format, printer or port is told and answered false; nothing is thrown, so
// the caller's work goes on.
bool PrintDocument(dm::TFormDM& dm, const QString& shortName, const data::Dataset& head,
                   data::Dataset& lines, double amount, const QString& titleSuffix,
                   const PrintTarget& target = {}, const OwnPrintVariables& own = {});

// The Excel export of a grid's dataset: asks for the file ("另存为", *.xlsx, the title as the
// proposed name) and writes it with the hourglass showing. Cancelling does nothing; a failure
// is told. Answers whether a workbook was written.
bool ExportToExcel(data::Dataset& dataset, const QString& title, const QString& titleFontName,
                   int titleFontSize);
// The same export of the rows a grid shows, with the columns it shows, in its order and under
// its titles.
bool ExportToExcel(ui::DataGrid& grid, const QString& title, const QString& titleFontName,
                   int titleFontSize);

}  // namespace dm
