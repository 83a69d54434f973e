/*
 * Edits a report definition as text beside a preview laid out with sample data. Typing restarts a
 * timer, and when it fires refreshPreview parses the text, lays it out and shows either pages or
 * the error. m_saved holds the text as last loaded or saved and is what done() compares against
 * before closing. A non-empty m_unusable marks a file that could not be loaded, and blocks both
 * preview and saving.
 */
#include "platform/ui/print/ReportDesigner.h"

#include "platform/print/ReportDefinition.h"
#include "platform/print/ReportLayout.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/WindowSize.h"
#include "platform/ui/print/ReportPainter.h"

#include <QAction>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace print {

namespace {

// The starting text when the file does not exist yet. It reaches the disk only through save().
const char* const kEmptyDefinition = R"(<?xml version="1.0" encoding="UTF-8"?>
<storekeep-report version="1" name="">
  <page width="210" height="297" left="10" top="10" right="10" bottom="10" orientation="portrait" font="宋体" size="10"/>
  <band kind="title" height="12">
    <text x="0" y="0" width="190" height="12" size="16" bold="1" align="center">[TITLE]</text>
  </band>
  <band kind="masterData" height="6">
  </band>
  <band kind="pageFooter" height="7">
    <text x="0" y="1" width="190" height="6" align="center">第[PAGE#]页</text>
  </band>
</storekeep-report>
)";

// Pages drawn in the preview at most; enough to see breaks, cheap to redraw while typing.
constexpr int kPreviewPages = 5;

}  // namespace

ReportDesigner::ReportDesigner(const QString& fileName, const ReportData& sample, QWidget* parent)
    : QDialog(parent), m_fileName(fileName), m_sample(sample)
{
    setWindowTitle(QStringLiteral("打印格式设计 - ") + fileName);
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QToolBar(this);
    m_saveAction = tools->addAction(QStringLiteral("保存[&S]"), this, [this] { save(); });
    tools->addAction(QStringLiteral("退出[&E]"), this, &QDialog::reject);
    layout->addWidget(tools);

    auto* splitter = new QSplitter(this);
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_editor = new QPlainTextEdit(left);
    m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    leftLayout->addWidget(m_editor, 1);
    m_problem = new QLabel(left);
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: #b00000"));
    leftLayout->addWidget(m_problem);

    auto* scroll = new QScrollArea(splitter);
    scroll->setWidgetResizable(true);
    m_pages = new QWidget(scroll);
    m_pagesLayout = new QVBoxLayout(m_pages);
    m_pagesLayout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll->setWidget(m_pages);
    splitter->addWidget(left);
    splitter->addWidget(scroll);
    splitter->setSizes({560, 640});
    layout->addWidget(splitter, 1);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(400);
    connect(m_timer, &QTimer::timeout, this, &ReportDesigner::refreshPreview);
    // Each change restarts the single-shot timer, so the preview waits for a pause: keystrokes at
    // 0, 200 and 300 ms give one refresh at about 700 ms.
    connect(m_editor, &QPlainTextEdit::textChanged, m_timer, qOverload<>(&QTimer::start));

    QFile file(fileName);
    if (!file.exists()) {
        setText(QString::fromUtf8(kEmptyDefinition));
    } else if (!file.open(QIODevice::ReadOnly) || file.size() > ReportDefinition::MaxFileSize) {
        // Shown empty, a save would overwrite what could not be read.
        m_unusable = file.isOpen()
                         ? QStringLiteral("打印格式文件%1不能使用：文件太大").arg(fileName)
                         : QStringLiteral("打印格式文件%1不存在或不能读取！").arg(fileName);
        // An open file at this point was too large, a closed one could not be opened. save() tests
        // m_unusable as well, so a direct call is refused even though the action is disabled.
        m_editor->setReadOnly(true);
        m_saveAction->setEnabled(false);
    } else {
        setText(QString::fromUtf8(file.read(ReportDefinition::MaxFileSize)));
    }
    // Taken from the editor rather than the file, because the editor turns "\r\n" into "\n" and an
    // untouched file would otherwise count as changed.
    m_saved = text();
    refreshPreview();
    ui::fitToScreen(*this, QSize(1200, 800));
}

// QDialog routes accept, reject and the window's close button through here, so one question covers
// them. Returning without calling the base keeps the dialog open.
void ReportDesigner::done(int result)
{
    if (text() != m_saved &&
        !ui::askYesNo(QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示")))
        return;
    QDialog::done(result);
}

QString ReportDesigner::text() const
{
    return m_editor->toPlainText();
}

void ReportDesigner::setText(const QString& text)
{
    m_editor->setPlainText(text);
}

QString ReportDesigner::problem() const
{
    return m_problem->text();
}

void ReportDesigner::refreshPreview()
{
    // Drops a pending refresh, including the one started by setText in the constructor, since this
    // call already covers it.
    m_timer->stop();
    // takeAt hands over the item, but a layout item does not own its widget, so both are deleted.
    while (QLayoutItem* item = m_pagesLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_pageCount = 0;
    if (!m_unusable.isEmpty()) {
        m_problem->setText(m_unusable);
        return;
    }
    try {
        ReportDefinition definition = ReportDefinition::parse(text().toUtf8(), m_fileName);
        definition.fileName = m_fileName;  // pictures next to the file
        const LaidOutDocument document = layoutReport(definition, m_sample);
        // Set only after parsing and layout have succeeded; a ReportError from either leaves the
        // count at 0 and the preview empty. It is the full count: a report of 12 pages gives 12
        // although 5 are drawn.
        m_pageCount = int(document.pages.size());
        m_problem->clear();
        for (int i = 0; i < std::min(m_pageCount, kPreviewPages); ++i) {
            auto* page = new QLabel(m_pages);
            page->setPixmap(QPixmap::fromImage(renderPage(document, i, 72)));
            page->setFrameShape(QFrame::Box);
            m_pagesLayout->addWidget(page);
        }
    } catch (const ReportError& error) {
        m_problem->setText(error.text());
    }
}

bool ReportDesigner::save()
{
    if (!m_unusable.isEmpty()) {
        ui::showFailure(QStringLiteral("保存"), m_unusable, QStringLiteral("提示："));
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves the old definition intact.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text().toUtf8()) < 0 || !file.commit()) {
        ui::showFailure(QStringLiteral("保存"), QStringLiteral("不能写入文件") + m_fileName,
                        QStringLiteral("提示："));
        return false;
    }
    // Updated only after the commit, so after a failed save done() still asks about the unsaved
    // text.
    m_saved = text();
    ui::inform(QStringLiteral("保存成功！"), QStringLiteral("提示："));
    return true;
}

}  // namespace print
