/*
 * Runs the goods data check from a toolbar and shows its result lines in a read-only memo. The
 * check hands its lines back in one piece at the end, while a callback moves the progress bar
 * during the run. Printing reads the memo rather than a kept list, so it prints what the last
 * check left there, and nothing has to be run first.
 */
#include "admin/TFormCheckError.h"

#include "admin/GoodsDataCheck.h"
#include "datamodule/TFormDM.h"
#include "datamodule/ui/Printing.h"
#include "platform/data/Dataset.h"
#include "platform/db/Error.h"
#include "platform/prompts/Prompter.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace admin {

TFormCheckError::TFormCheckError(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TFormCheckError"));
    setWindowTitle(QStringLiteral("商品资料检测"));
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QToolBar(this);
    tools->addAction(QStringLiteral("检验[&J]"), this, [this] { tbJCClick(); });
    tools->addAction(QStringLiteral("打印[&P]"), this, [this] { tbPrintClick(); });
    tools->addAction(QStringLiteral("退出[&E]"), this, &QDialog::reject);
    layout->addWidget(tools);
    m_report = new QPlainTextEdit(this);
    m_report->setReadOnly(true);
    layout->addWidget(m_report, 1);
    m_progress = new QProgressBar(this);
    layout->addWidget(m_progress);
    resize(720, 520);
}

bool TFormCheckError::tbJCClick()
{
    dm::TFormDM* module = dm::TFormDM::current();
    if (!module)
        return false;
    // Cleared before the check starts, so a failed run leaves an empty report instead of the lines
    // of an earlier one.
    m_report->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList lines;
    try {
        lines = CheckGoodsData(module->MainConnection, [this](int position, int count) {
            m_progress->setRange(0, count);
            m_progress->setValue(position);
        });
    } catch (const db::Error& error) {
        // Qt keeps override cursors on a stack, so each set needs its own restore. It comes before
        // the message box, which would otherwise open under the wait cursor.
        QApplication::restoreOverrideCursor();
        ui::showFailure(QStringLiteral("检测"), error.text());
        return false;
    }
    m_report->setPlainText(lines.join(QLatin1Char('\n')));
    QApplication::restoreOverrideCursor();
    ui::inform(QStringLiteral("检测完成！"));
    return true;
}

void TFormCheckError::tbPrintClick()
{
    data::Dataset lines;
    lines.addField(QStringLiteral("NR"), data::FieldKind::Text, 200).setDisplayLabel(windowTitle());
    lines.createDataset();
    const QString text = m_report->toPlainText();
    // Splitting an empty string yields one empty part, so without this test an empty report would
    // print one blank row.
    if (!text.isEmpty()) {
        for (const QString& line : text.split(QLatin1Char('\n')))
            lines.appendRecord({line});
    }
    dm::PrintTarget target;
    target.parent = this;
    dm::PrintDataset(windowTitle(), {}, {}, 0, 0, false, 9, lines, target);
}

}  // namespace admin
