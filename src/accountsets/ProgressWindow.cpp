/*
 * Shows the progress of a long job in a window created at the first report and reused afterwards.
 * The function from callback points to this object, which therefore has to outlive it.
 */
#include "accountsets/ProgressWindow.h"

#include <QApplication>
#include <QProgressDialog>

namespace accountsets {

ProgressWindow::ProgressWindow(QWidget* owner) : m_owner(owner) {}

ProgressWindow::~ProgressWindow()
{
    delete m_dialog;
}

Progress ProgressWindow::callback()
{
    return [this](const QString& step, int percent) { show(step, percent); };
}

void ProgressWindow::show(const QString& step, int percent)
{
    if (!m_dialog) {
        m_dialog = new QProgressDialog(m_owner);
        m_dialog->setObjectName(QStringLiteral("ProgressWindow"));
        m_dialog->setWindowTitle(QStringLiteral("请稍候"));
        m_dialog->setCancelButton(nullptr);
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(0);
        // Otherwise the dialog would reset and hide itself on reaching 100, even with more steps
        // to come.
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
    }
    m_dialog->setLabelText(step);
    if (percent < 0) {
        // An empty range shows a busy bar for a step of unknown length.
        m_dialog->setRange(0, 0);
    } else {
        m_dialog->setRange(0, 100);
        m_dialog->setValue(percent);
    }
    m_dialog->show();
    // Lets the window repaint while the job holds the thread; user input stays queued.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace accountsets
