/*
 * Connects the administration windows to the main window by handing over callbacks for menu
 * rights, start-page commands and window registration. Operator dialogs are added afterwards, and
 * skipped when there is no runner.
 */
#include "shell/AdminRegistration.h"

#include "admin/AdminWindows.h"
#include "shell/MenuCommands.h"
#include "shell/OperatorDialogs.h"
#include "shell/TFormMain.h"

namespace shell {

void registerAdminWindows(ui::QtDialogRunner* runner)
{
    admin::MainWindowHooks hooks;
    // A widget that is not a TFormMain, or a null one, is passed over without effect.
    hooks.applyMenuRights = [](QWidget* mainWindow) {
        if (auto* main = dynamic_cast<TFormMain*>(mainWindow))
            main->ApplyMenuRights();
    };
    hooks.startPageCommand = [](int code) -> std::optional<admin::StartPageCommand> {
        const MenuCommand* command = findCommandByStartPageCode(code);
        if (!command)
            return std::nullopt;
        return admin::StartPageCommand{command->name, command->caption};
    };
    admin::registerAdminWindows(
        [](const QString& className, admin::WindowFactory factory) {
            MdiWindows::registerWindow(className, std::move(factory));
        },
        runner, std::move(hooks));
    if (runner)
        registerOperatorDialogs(*runner);
}

}  // namespace shell
