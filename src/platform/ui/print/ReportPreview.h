#pragma once

#include "platform/print/ReportLayout.h"

#include <QDialog>

#include <memory>

class QPrinter;
class QPrintPreviewWidget;
class QLabel;

namespace print {

// The preview window of a laid-out report: zoom, page by page or all pages, print on a chosen
// printer, save as PDF.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(LaidOutDocument document, QWidget* parent = nullptr);
    ~ReportPreview() override;

    int pageCount() const;

private:
    void paintRequested(QPrinter* printer);
    void printDocument();
    void saveAsPdf();
    void updatePageLabel();

    LaidOutDocument m_document;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget* m_view = nullptr;
    QLabel* m_pageLabel = nullptr;
};

}  // namespace print
