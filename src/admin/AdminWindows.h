#pragma once

#include "admin/TFormNavigator.h"

#include "masterdata/MasterDataWindows.h"

namespace admin {

using masterdata::WindowFactory;
using masterdata::WindowRegistrar;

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
