/*
 * Shows a laid-out report in a dialog and prints it or saves it as PDF from there. The window
 * keeps its own document, and the preview, the print job and the PDF are all drawn from it, so
 * they show the same pages. The printer held as a member only gives the preview widget its paper;
 * a real job goes to a fresh one set to the user's choice. The widget asks for its pages through a
 * signal, and the answer runs through the same printing function as a real job.
 */
#include "platform/ui/print/ReportPreview.h"

#include "platform/prompts/Prompter.h"
#include "platform/ui/WindowSize.h"
#include "platform/ui/print/PrinterSetup.h"
#include "platform/ui/print/ReportPainter.h"

#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

namespace print {

ReportPreview::ReportPreview(LaidOutDocument document, QWidget* parent)
    : QDialog(parent), m_document(std::move(document)), m_printer(std::make_unique<QPrinter>())
{
    setWindowTitle(QStringLiteral("打印预览") + (m_document.name.isEmpty()
                                                     ? QString()
                                                     : QStringLiteral(" - ") + m_document.name));
    // Done before the view is created on this printer, so that the preview starts with the
    // document's paper.
    applyPageLayout(m_document, *m_printer);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QToolBar(this);
    layout->addWidget(tools);
    m_view = new QPrintPreviewWidget(m_printer.get(), this);
    layout->addWidget(m_view, 1);

    tools->addAction(QStringLiteral("打印[&P]"), this, &ReportPreview::printDocument);
    tools->addAction(QStringLiteral("存为PDF"), this, &ReportPreview::saveAsPdf);
    tools->addSeparator();
    // Pages count from 1 here, unlike the indexes of the document's page list. The widget ignores
    // a number outside its range, so stepping back from the first page or on from the last does
    // nothing.
    tools->addAction(QStringLiteral("首页"), m_view, [this] { m_view->setCurrentPage(1); });
    tools->addAction(QStringLiteral("上页"), m_view,
                     [this] { m_view->setCurrentPage(m_view->currentPage() - 1); });
    tools->addAction(QStringLiteral("下页"), m_view,
                     [this] { m_view->setCurrentPage(m_view->currentPage() + 1); });
    tools->addAction(QStringLiteral("末页"), m_view,
                     [this] { m_view->setCurrentPage(m_view->pageCount()); });
    tools->addSeparator();
    tools->addAction(QStringLiteral("放大"), m_view, [this] { m_view->zoomIn(); });
    tools->addAction(QStringLiteral("缩小"), m_view, [this] { m_view->zoomOut(); });
    tools->addAction(QStringLiteral("页宽"), m_view, [this] { m_view->fitToWidth(); });
    tools->addAction(QStringLiteral("整页"), m_view, [this] { m_view->fitInView(); });
    tools->addSeparator();
    m_pageLabel = new QLabel(this);
    tools->addWidget(m_pageLabel);
    tools->addSeparator();
    tools->addAction(QStringLiteral("关闭[&C]"), this, &QDialog::reject);

    // Connected before the window is shown, because that is when the widget first asks for its
    // pages. The label has no text until previewChanged arrives.
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, &ReportPreview::paintRequested);
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::updatePageLabel);
    ui::fitToScreen(*this, QSize(900, 1000));
}

// Defined here because the header only declares QPrinter, and unique_ptr needs the full type to
// delete it.
ReportPreview::~ReportPreview() = default;

int ReportPreview::pageCount() const
{
    return int(m_document.pages.size());
}

void ReportPreview::paintRequested(QPrinter* printer)
{
    // The printer handed in is the preview's, so this records the pages for the screen and nothing
    // reaches paper.
    printToPrinter(m_document, *printer);
}

void ReportPreview::printDocument()
{
    // The printer is chosen as with 打印设置, and stays chosen for the prints after this one.
    if (!runPrinterSetup(this))
        return;
    // A separate printer leaves the one behind the preview as it is. With no printer available the
    // check below stops before a job is started, and both failures show the same message.
    QPrinter printer;
    applyPrinterChoice(printer);
    if (!printerAvailable() || !printToPrinter(m_document, printer))
        ui::showFailure(QStringLiteral("打印"), QStringLiteral("没有正确安装打印机驱动程序！"),
                        QStringLiteral("提示"));
}

void ReportPreview::saveAsPdf()
{
    ui::FileRequest request;
    request.caption = QStringLiteral("另存为");
    request.filter = QStringLiteral("PDF files (*.pdf)|*.pdf");
    request.defaultSuffix = QStringLiteral("pdf");
    request.fileName = m_document.name;
    const std::optional<QString> fileName = ui::Prompter::current().saveFileName(request);
    // No name means the dialog was cancelled, which ends quietly.
    if (!fileName)
        return;
    try {
        printToPdf(m_document, *fileName);
    } catch (const ReportError& error) {
        ui::showFailure(QStringLiteral("保存"), error.text(), QStringLiteral("提示"));
    }
}

void ReportPreview::updatePageLabel()
{
    m_pageLabel->setText(
        QStringLiteral(" 第%1页/共%2页 ").arg(m_view->currentPage()).arg(m_view->pageCount()));
}

}  // namespace print
