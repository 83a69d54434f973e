#pragma once

#include "platform/print/ReportData.h"

#include <QDialog>
#include <QString>

class QAction;
class QLabel;
class QPlainTextEdit;
class QTimer;
class QVBoxLayout;

namespace print {

// The simple report designer: the definition's XML in an editor on the left and, on the
// right, its pages laid out over sample data, redrawn a moment after each change. A definition
// that does not read shows its problem under the editor instead of pages.
class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    // Opens a definition file; a file that does not exist starts from an empty A4 page and is
    // created by the first save. A file that cannot be read or is past
    // ReportDefinition::MaxFileSize shows why and is never written. `sample` is what the
    // preview prints; it must outlive the window.
    ReportDesigner(const QString& fileName, const ReportData& sample, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // The problem shown under the editor; empty when the definition reads.
    QString problem() const;
    int previewPageCount() const { return m_pageCount; }

    // Writes the editor's text to the file and says "保存成功！", or tells why it could not.
    bool save();
    // Lays out and redraws the preview now instead of after the pause.
    void refreshPreview();

    // Asks before a text not yet saved is dropped.
    void done(int result) override;

private:
    QString m_fileName;
    QString m_saved;    // the text as it was read or last saved
    QString m_unusable;  // why the file could not be opened; it is then never written
    const ReportData& m_sample;
    QPlainTextEdit* m_editor = nullptr;
    QLabel* m_problem = nullptr;
    QWidget* m_pages = nullptr;
    QVBoxLayout* m_pagesLayout = nullptr;
    QTimer* m_timer = nullptr;
    QAction* m_saveAction = nullptr;
    int m_pageCount = 0;
};

}  // namespace print
