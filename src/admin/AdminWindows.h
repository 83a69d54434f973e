#pragma once

#include "admin/TFormNavigator.h"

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

using WindowFactory = std::function<std::unique_ptr<QWidget>(dm::TFormDM& module, QWidget* parent,
                                                             const QVariantMap& arguments)>;
using WindowRegistrar = std::function<void(const QString& className, WindowFactory factory)>;

// What the windows of this area need from the main window.
struct MainWindowHooks {
    // Applies the operator's menu rights again (after the rights window closes).
    std::function<void(QWidget* mainWindow)> applyMenuRights;
    // The menu command of a start-page code.
    StartPageLookup startPageCommand;
};

// Registers TFormSetupQX, TFormFxq and TFormNavigator through `mdi`, and the modal
// TFormSetDisplayStyle (arguments "grid" a DataGrid, "gridName", "costFields" the extra cost
// columns "[ZK][DJ]"), TFormHotKeyDef (argument "windowCode") and TFormOperationGuide with the
// dialog runner.
void registerAdminWindows(const WindowRegistrar& mdi, ui::QtDialogRunner* runner,
                          MainWindowHooks hooks);

}  // namespace admin
