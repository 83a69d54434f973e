/*
 * Joins the separately built areas into one application. main() creates the application object and
 * fills a set of hooks for window registration, appearance, the operation guide and the main
 * window, then hands control to shell::runStorekeep, whose result becomes the exit code. The hooks
 * are merely stored here; what they do happens when the start-up code calls them.
 */
#include "accountsets/TFormZT_Setup.h"
#include "admin/ToolWindows.h"
#include "documentwindows/DocumentWindows.h"
#include "masterdata/MasterDataWindows.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/QtDialogRunner.h"
#include "platform/ui/print/PrinterSetup.h"
#include "shell/AdminRegistration.h"
#include "shell/ChineseUi.h"
#include "shell/MenuCommands.h"
#include "shell/StartUp.h"
#include "shell/TFormMain.h"

#include <QApplication>

namespace {

// Every area's windows, by class name: modal ones with the dialog runner, MDI ones with the main
// window's registry.
void registerWindows()
{
    accountsets::registerAccountSetWindows();
    const masterdata::WindowRegistrar mdi = &shell::MdiWindows::registerWindow;
    // The cast gives null when the current runner is of another kind. Printer setup is then left
    // out, and the null is passed on to the registration functions below, which therefore have to
    // accept it.
    auto* runner = dynamic_cast<ui::QtDialogRunner*>(&ui::DialogRunner::current());
    if (runner)
        print::registerPrinterSetup(*runner);
    masterdata::registerMasterDataWindows(mdi, runner);
    documentwindows::registerDocumentWindows(mdi, runner);
    shell::registerAdminWindows(runner);
    admin::registerToolWindows(mdi, runner);
}

}  // namespace

int main(int argc, char** argv)
{
    ui::GuardedApplication app(argc, argv);
    shell::StartUpHooks hooks;
    hooks.registerWindows = registerWindows;
    // The application is captured by reference, so this hook must not be called after main() has
    // returned.
    hooks.applyLook = [&app](int softType) { shell::applyChineseUi(app, softType); };
    hooks.showOperationGuide = [](QWidget* mainWindow) {
        ui::runDialogIfProvided(QStringLiteral("TFormOperationGuide"), mainWindow);
    };
    hooks.createMainWindow = [](dm::TFormDM& dm) -> std::unique_ptr<QWidget> {
        auto window = std::make_unique<shell::TFormMain>(dm);
        // The navigator is shown before ownership of the window passes to the caller.
        window->ShowNavigator();
        return window;
    };
    return shell::runStorekeep(QApplication::arguments(), hooks);
}
