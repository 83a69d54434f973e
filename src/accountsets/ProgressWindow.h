#pragma once

#include "accountsets/DatabaseBackup.h"

#include <QPointer>

class QProgressDialog;
class QWidget;

namespace accountsets {

// Shows the progress of a long step over a window: made at the first report, closed when the
// object goes. A percentage of -1 shows a busy bar.
class ProgressWindow {
public:
    explicit ProgressWindow(QWidget* owner);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    Progress callback();

private:
    void show(const QString& step, int percent);

    QWidget* m_owner;
    QPointer<QProgressDialog> m_dialog;
};

}  // namespace accountsets
