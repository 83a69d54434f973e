#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class QWidget;

namespace dm {
class TFormDM;
}

namespace ui {
class QtDialogRunner;
}

namespace admin {

using ToolWindowFactory = std::function<std::unique_ptr<QWidget>(
    dm::TFormDM& module, QWidget* parent, const QVariantMap& arguments)>;
using ToolWindowRegistrar =
    std::function<void(const QString& className, ToolWindowFactory factory)>;

// Registers the print-format windows (TFormPrintFormat_DJ, TFormPrintFormat_BB), the system log
// and the small MDI windows through `mdi`, and the modal ones (TFormPrintFormat_ALL,
// TFormSetupXPFormat, the report designer, the data check, the login manager) with the runner.
void registerToolWindows(const ToolWindowRegistrar& mdi, ui::QtDialogRunner* runner);

}  // namespace admin
