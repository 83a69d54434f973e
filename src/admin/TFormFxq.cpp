/*
 * Lets the operator load, edit, run and save a script in the upper memo and read the result in the
 * lower one. Running passes the whole upper text to the console object, which keeps the output;
 * the lower memo is only a copy of it, refreshed after a run. Keys reach the form by two routes,
 * the event filter on both memos and the form's own key handler, and act alike in both. The file
 * name remembered by opening or saving decides whether the next save asks for one.
 */
#include "admin/TFormFxq.h"

#include "datamodule/TFormDM.h"
#include "platform/prompts/Prompter.h"
#include "platform/system/Gbk.h"
#include "platform/ui/WindowSize.h"

#include <QAction>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace admin {

namespace {

// Scripts are small text files; anything larger is not one.
constexpr qint64 ScriptSizeLimit = 4 * 1024 * 1024;

ui::FileRequest scriptRequest(const QString& caption, const QString& folder)
{
    return {caption, folder, QStringLiteral("文本文件 (*.txt)|*.txt"), QStringLiteral("txt"), {}};
}

}  // namespace

TFormFxq::TFormFxq(dm::TFormDM& module, QWidget* parent)
    : QWidget(parent), m_module(module), m_console(module)
{
    setObjectName(QStringLiteral("TFormFxq"));
    setWindowTitle(QStringLiteral("迷你分析器"));
    setProperty("placeForm", QStringLiteral("F"));

    auto* toolBar = new QToolBar;
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Captions are paired with member functions so that one loop connects them. The lambda drops
    // the checked flag that triggered carries, which these methods don't take.
    const std::pair<const char16_t*, void (TFormFxq::*)()> buttons[] = {
        {u"打开[&O]", &TFormFxq::tbOpenClick},
        {u"保存[&S]", &TFormFxq::tbSaveClick},
        {u"执行[&R]", &TFormFxq::tbJSClick},
        {u"删除[&D]", &TFormFxq::tbDeleteClick},
    };
    for (const auto& [caption, slot] : buttons)
        connect(toolBar->addAction(QString::fromUtf16(caption)), &QAction::triggered, this,
                [this, slot] { (this->*slot)(); });
    connect(toolBar->addAction(QStringLiteral("退出[&E]")), &QAction::triggered, this,
            [this] { ui::closeHostWindow(*this); });

    m_statement = new QPlainTextEdit;
    m_statement->setObjectName(QStringLiteral("Memo1"));
    m_output = new QPlainTextEdit;
    m_output->setObjectName(QStringLiteral("Memo2"));
    m_output->setReadOnly(true);
    m_output->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed(QStringLiteral("monospace"));
    // The hint makes Qt look for a typewriter face where no family called "monospace" exists. With
    // wrapping off, columns in the output stay aligned.
    fixed.setStyleHint(QFont::TypeWriter);
    m_output->setFont(fixed);
    m_statement->setFont(fixed);
    m_statement->installEventFilter(this);
    m_output->installEventFilter(this);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(m_statement);
    splitter->addWidget(m_output);
    splitter->setSizes({160, 400});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addWidget(splitter, 1);
    resize(800, 560);
}

// Sees the keys of both memos before they do; returning true keeps the key from the editor.
// Modifiers aren't looked at, so Enter with Shift or Ctrl runs the statement too, and line breaks
// come into it by pasting or by opening a file.
bool TFormFxq::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            tbJSClick();
            return true;
        }
        if (key == Qt::Key_Escape) {
            ui::closeHostWindow(*this);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Handles the same keys when neither memo has the focus. Keep the two handlers in step.
void TFormFxq::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        tbJSClick();
    else if (event->key() == Qt::Key_Escape)
        ui::closeHostWindow(*this);
    else
        QWidget::keyPressEvent(event);
}

void TFormFxq::tbJSClick()
{
    m_console.run(m_statement->toPlainText());
    // An unchanged output is left alone, which keeps the reader's scroll position and selection.
    // After a change the whole text is set again, which puts the cursor at the start, hence the
    // move to the end.
    if (m_output->toPlainText() != m_console.output()) {
        m_output->setPlainText(m_console.output());
        m_output->moveCursor(QTextCursor::End);
    }
}

void TFormFxq::tbOpenClick()
{
    const std::optional<QString> name = ui::Prompter::current().openFileName(
        scriptRequest(QStringLiteral("打开"), m_module.session().ProgramFolder));
    if (!name)
        return;
    QFile file(*name);
    if (!file.open(QIODevice::ReadOnly)) {
        ui::showFailure(QStringLiteral("打开文件"), file.errorString());
        return;
    }
    // Checked before readAll, so an oversized file is never loaded. Exactly 4194304 bytes still
    // passes.
    if (file.size() > ScriptSizeLimit) {
        ui::showFailure(QStringLiteral("打开文件"), QStringLiteral("文件超过4MB，不是脚本文件"));
        return;
    }
    // Scripts saved on Chinese Windows are GBK.
    m_statement->setPlainText(sys::textOfFile(file.readAll()));
    // Remembered only once the text is loaded: after a cancel or a failure the old statement and
    // the old name still belong together.
    m_fileName = *name;
}

void TFormFxq::tbSaveClick()
{
    if (m_fileName.isEmpty()) {
        const std::optional<QString> name = ui::Prompter::current().saveFileName(
            scriptRequest(QStringLiteral("保存为"), m_module.session().ProgramFolder));
        if (!name)
            return;
        // Kept even if the write below fails, so the next save tries the same file without asking.
        m_fileName = *name;
    }
    // Written beside and renamed, so a failed save leaves the old file whole.
    QSaveFile file(m_fileName);
    // The chain stops at the first step that fails, and commit runs only after a successful write.
    // The text goes out as UTF-8, whatever encoding it was opened from.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_statement->toPlainText().toUtf8()) < 0 ||
        !file.commit())
        ui::showFailure(QStringLiteral("保存文件"), file.errorString());
}

void TFormFxq::tbDeleteClick()
{
    // A click on a tool button doesn't take the keyboard focus, so the memo the operator was
    // working in still has it here. Anything but the statement counts as the output.
    if (m_statement->hasFocus()) {
        m_statement->clear();
    } else {
        // The console's copy has to go as well, or the next run would bring the old text back into
        // the memo.
        m_console.clearOutput();
        m_output->clear();
    }
}

}  // namespace admin
