/*
 * Prints datasets and documents and exports datasets to Excel workbooks. Both table printers
 * reduce their source to a column list and meet in printTable, which builds a report and passes it
 * to the print engine. Both exports hand a writing callback to exportWorkbook, which settles the
 * file name first and turns export and database errors into messages. The two grid variants share
 * shownFields, so paper and workbook follow the same choice, order and titles of columns. A
 * document goes its own way: print right, format, copy limit, then receipt or report according to
 * the format file's extension.
 */
#include "datamodule/ui/Printing.h"

#include "datamodule/PrintFormats.h"
#include "datamodule/TFormDM.h"
#include "platform/data/Dataset.h"
#include "platform/db/Error.h"
#include "platform/files/DatasetExport.h"
#include "platform/files/TCovExcel.h"
#include "platform/print/DatasetReportData.h"
#include "platform/print/Receipt.h"
#include "platform/print/TableReport.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/prompts/Prompter.h"

#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>

#include <algorithm>
#include <utility>
#include <vector>

namespace dm {

namespace {

const QString kPromptCaption = QStringLiteral("提示");
// The limit itself still prints: 100 copies pass and 101 are refused.
constexpr int MaxDocumentCopies = 100;

// The hourglass while a long export runs; nothing without a GUI application.
class WaitCursor {
public:
    // The cast gives null both without an application object and under a plain QCoreApplication,
    // where there is no cursor to change.
    WaitCursor() : m_shown(qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    {
        if (m_shown)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time, and Qt keeps override cursors on a stack.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    // Remembers whether this object pushed a cursor, so the destructor pops exactly that one.
    bool m_shown;
};

// The shipped page of the table printer, when it is installed and readable.
std::optional<print::ReportDefinition> tableStyle()
{
    const dm::TFormDM* module = dm::TFormDM::current();
    if (!module)
        return std::nullopt;
    const QString file = module->session().ProgramFolder + QLatin1String(dm::ReportFormatFolder) +
                         QLatin1Char('/') + QString::fromUtf8(dm::GlobalFormatFolder) +
                         QStringLiteral("/PrintDataset.frf");
    // A missing file is an ordinary case here and means the built-in page, as does a missing data
    // module above.
    if (!QFileInfo(file).isFile())
        return std::nullopt;
    try {
        return print::ReportDefinition::load(file);
    } catch (const print::ReportError&) {
        return std::nullopt;  // a broken style file falls back to the built-in page
    }
}

bool isReportDefinition(const QString& fileName)
{
    // The suffix is the text after the last dot, so "sale.v2.FRF" counts as a report definition.
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.compare(QLatin1String("frf"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("rmf"), Qt::CaseInsensitive) == 0;
}

// The fields a grid's visible columns show, in its order and with its titles, each field once:
// a second column of a field looks up a text of its own, which a workbook or table does not
// hold.
std::vector<std::pair<const data::Field*, QString>> shownFields(const ui::DataGrid& grid)
{
    std::vector<std::pair<const data::Field*, QString>> shown;
    for (int c = 0; c < grid.columnCount(); ++c) {
        const data::Field* field = grid.columnField(c);
        // Hidden columns are skipped before they count as taken, so a hidden first column of a
        // field does not block a later visible one. With a field hidden in column 0 and visible in
        // columns 1 and 2, the result holds it once, under the title of column 1.
        if (!field || !grid.isColumnVisible(c) ||
            std::any_of(shown.begin(), shown.end(),
                        [field](const auto& taken) { return taken.first == field; }))
            continue;
        shown.emplace_back(field, grid.column(c).title);
    }
    return shown;
}

bool printTable(const QString& title, const QString& pageHeader, const QString& pageFooter,
                int headerAlign, int titleAlign, bool landscape, int paperCode,
                data::Dataset& dataset, std::vector<print::TableColumn> columns,
                const PrintTarget& target)
{
    // The columns arrive by value and are moved into the table, so callers that no longer need
    // their list should move it in.
    print::TablePrint table;
    table.title = title;
    table.pageHeader = pageHeader;
    table.pageFooter = pageFooter;
    table.headerAlign = print::alignmentOfCode(headerAlign);
    table.titleAlign = print::alignmentOfCode(titleAlign);
    table.landscape = landscape;
    // The size is the portrait one even for a landscape print; orientation travels separately in
    // table.landscape, so the sides must not be swapped here.
    const QSizeF paper = paperSizeOf(paperCode);
    table.paperWidth = paper.width();
    table.paperHeight = paper.height();
    table.columns = std::move(columns);

    // The cursor is moved to the first row before and after printing, so the caller's current row
    // is not kept. A closed dataset is not rewound and still goes on to the report builder.
    if (dataset.isOpen())
        dataset.first();
    const print::DatasetReportData lines(nullptr, &dataset);
    const std::optional<print::ReportDefinition> style = tableStyle();
    // The style is passed as a pointer into the local optional, and null selects the built-in
    // page.
    const print::TableReport report =
        print::buildTableReport(table, lines, style ? &*style : nullptr);
    const bool printed =
        print::printReport(report.definition, *report.data, print::LayoutOptions{},
                           target.destination.value_or(print::ReportDestination::Preview),
                           target.pdfFile, target.parent);
    if (dataset.isOpen())
        dataset.first();
    return printed;
}

}  // namespace

QSizeF paperSizeOf(int paperCode)
{
    switch (paperCode) {
        case 1:
            return {215.9, 279.4};
        case 5:
            return {215.9, 355.6};
        case 8:
            return {297, 420};
        case 11:
            return {148, 210};
        case 13:
            return {182, 257};
        default:
            return {210, 297};
    }
}

bool PrintDataset(const QString& title, const QString& pageHeader, const QString& pageFooter,
                  int headerAlign, int titleAlign, bool landscape, int paperCode,
                  data::Dataset& dataset, const PrintTarget& target)
{
    return printTable(title, pageHeader, pageFooter, headerAlign, titleAlign, landscape,
                      paperCode, dataset, print::tableColumnsOf(dataset), target);
}

bool PrintDataset(const QString& title, const QString& pageHeader, const QString& pageFooter,
                  int headerAlign, int titleAlign, bool landscape, int paperCode,
                  ui::DataGrid& grid, const PrintTarget& target)
{
    // A grid without a dataset answers false before any column is collected.
    data::Dataset* dataset = grid.dataset();
    if (!dataset)
        return false;
    std::vector<print::TableColumn> columns;
    for (const auto& [field, caption] : shownFields(grid)) {
        // Binary fields are left out of the printed table here; the grid export has no such filter
        // of its own.
        if (field->kind() == data::FieldKind::Binary)
            continue;
        // The column starts from the field's own settings, and then the grid's title replaces its
        // caption.
        print::TableColumn column = print::tableColumnOf(*field);
        column.caption = caption;
        columns.push_back(std::move(column));
    }
    return printTable(title, pageHeader, pageFooter, headerAlign, titleAlign, landscape,
                      paperCode, *dataset, std::move(columns), target);
}

bool PrintDocument(dm::TFormDM& dm, const QString& shortName, const data::Dataset& head,
                   data::Dataset& lines, double amount, const QString& titleSuffix,
                   const PrintTarget& target, const OwnPrintVariables& own)
{
    if (dm.LacksDocRight(shortName, QStringLiteral("Print")))
        return false;
    const std::optional<dm::DocPrintFormat> found = dm::DocPrintFormatToUse(dm, shortName);
    if (!found)
        return false;
    const dm::DocPrintFormat& format = *found;
    print::LayoutOptions options;
    // Other document types keep the defaults of LayoutOptions. For these, zero and negative
    // settings count as open: allRows 0 gives 7 rows, allRows 12 stays 12, and allCopies 0 gives 1
    // copy.
    if (dm::HandsBackPageLayout(shortName)) {
        // The document windows' defaults when the format leaves them open.
        options.rowsPerPage = format.allRows > 0 ? format.allRows : 7;
        options.copies = format.allCopies > 0 ? format.allCopies : 1;
    }
    // The copies come from a settings file or table anyone may have edited.
    if (options.copies > MaxDocumentCopies) {
        // The check stands before the split into receipts and reports, so it covers both. It
        // refuses the whole print instead of cutting the number down.
        ui::warn(QStringLiteral("打印份数[%1]不能超过%2份！")
                     .arg(options.copies)
                     .arg(MaxDocumentCopies),
                 kPromptCaption);
        return false;
    }
    // The receipt branch takes neither the target nor the amount or title suffix; these serve the
    // report branch below.
    if (!isReportDefinition(format.fileName)) {
        print::ReceiptTemplate receipt;
        try {
            // The template is loaded once, before the loop, so a template error is told before the
            // first copy goes out.
            receipt = print::ReceiptTemplate::loadToPrint(format.fileName);
        } catch (const print::ReceiptTemplateError& error) {
            ui::warn(error.text(), kPromptCaption);
            return false;
        }
        // Stays an empty function when the window has no variables of its own. Otherwise it adapts
        // the three-argument callback to two by fixing rowsPerPage; it refers to `own` by
        // reference and must not outlive this call.
        OwnTicketValues ownValues;
        if (own) {
            const int rowsPerPage = options.rowsPerPage;
            ownValues = [&own, rowsPerPage](const QString& name, int line) {
                return own(name, line, rowsPerPage);
            };
        }
        // One receipt per copy; a port that fails has told so once and ends the print.
        for (int copy = 0; copy < options.copies; ++copy) {
            // Copies already sent stay printed: if the second of three fails, the answer is false
            // although one came out.
            if (!dm::PrintTicket(dm, head, &lines, receipt, ownValues))
                return false;
        }
        return true;
    }

    const dm::PrintVariables variables(dm, head, &lines, amount, titleSuffix);
    print::DatasetReportData data(&head, &lines);
    const int rowsPerPage = options.rowsPerPage;
    // The lookup captures locals by reference, so it must not be called after this function
    // returns.
    data.setVariableLookup([&](const QString& name, int line) -> QVariant {
        if (own) {
            const QVariant value = own(name, line, rowsPerPage);
            // Validity decides, not content: an empty text from the window is a valid answer and
            // hides the shared variable of that name.
            if (value.isValid())
                return value;
        }
        const std::optional<QString> value = variables.value(name, line);
        // An unknown name becomes an invalid QVariant, while a known variable with empty text
        // stays valid.
        return value ? QVariant(*value) : QVariant();
    });
    // A destination given by the caller overrides the format's preview setting.
    const print::ReportDestination destination = target.destination.value_or(
        format.preview ? print::ReportDestination::Preview : print::ReportDestination::Printer);
    // Here the number of copies travels in the options; there is no loop as for receipts.
    return print::printReportFile(format.fileName, data, options, destination, target.pdfFile,
                                  target.parent);
}

namespace {

// Asks for the workbook's file and runs `write` on it with the hourglass showing; a failure is
// told.
bool exportWorkbook(data::Dataset& dataset, const QString& title,
                    const std::function<void(const QString& fileName)>& write)
{
    ui::FileRequest request;
    request.caption = QStringLiteral("另存为");
    request.filter = QStringLiteral("Excel files (*.xlsx)|*.xlsx");
    request.defaultSuffix = QStringLiteral("xlsx");
    request.fileName = title;
    std::optional<QString> fileName = ui::Prompter::current().saveFileName(request);
    if (!fileName || fileName->isEmpty())
        return false;
    // A workbook always ends in ".xlsx": a name like "12.28盘点" has no extension the system
    // knows. The dialog asked about overwriting the name as chosen, not the longer one.
    if (QFileInfo(*fileName).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0) {
        *fileName += QStringLiteral(".xlsx");
        // Asked just when the ending was added. Choosing "stock.v2" has the suffix "v2", so the
        // target becomes "stock.v2.xlsx", and that name is checked.
        if (QFileInfo::exists(*fileName) &&
            !ui::askYesNo(QStringLiteral("文件[%1]已经存在，您确信要覆盖吗？").arg(*fileName)))
            return false;
    }

    // Created after the questions, so they are answered with the normal cursor.
    const WaitCursor hourglass;
    try {
        // Opening stands inside the try so that a database error is told like a failed write. A
        // dataset opened here is not closed again.
        if (!dataset.isOpen())
            dataset.open();
        write(*fileName);
        return true;
    } catch (const files::ExportError& error) {
        ui::showFailure(QStringLiteral("导出"), error.text(), kPromptCaption);
    } catch (const db::Error& error) {
        ui::showFailure(QStringLiteral("导出"), error.text(), kPromptCaption);
    }
    return false;
}

}  // namespace

bool ExportToExcel(data::Dataset& dataset, const QString& title, const QString& titleFontName,
                   int titleFontSize)
{
    return exportWorkbook(dataset, title, [&](const QString& fileName) {
        files::exportDataset(dataset, fileName, title, titleFontName, titleFontSize);
    });
}

bool ExportToExcel(ui::DataGrid& grid, const QString& title, const QString& titleFontName,
                   int titleFontSize)
{
    data::Dataset* dataset = grid.dataset();
    if (!dataset)
        return false;
    return exportWorkbook(*dataset, title, [&](const QString& fileName) {
        // The columns are collected inside the callback, after exportWorkbook has opened the
        // dataset, so the field indexes are those of the open dataset.
        std::vector<files::ExportedField> shown;
        for (const auto& [field, caption] : shownFields(grid))
            shown.push_back({field->index(), caption});
        files::exportDataset(*dataset, shown, fileName, title, titleFontName, titleFontSize);
    });
}

}  // namespace dm
