/*
 * Supplies the factories that build the administration windows: three modal dialogs go to the
 * dialog runner, the other windows to the registrar. Each factory is a lambda whose body runs only
 * when a window is asked for, so registration itself creates none. Registrar factories are handed
 * the data module, while dialog factories get only an owner and arguments and fetch the current
 * module themselves.
 */
#include "admin/AdminWindows.h"

#include "admin/TFormFxq.h"
#include "admin/TFormHotKeyDef.h"
#include "admin/TFormOperationGuide.h"
#include "admin/TFormSetDisplayStyle.h"
#include "admin/TFormSetupQX.h"
#include "datamodule/TFormDM.h"
#include "platform/ui/QtDialogRunner.h"
#include "platform/ui/grid/DataGrid.h"

#include <QMenuBar>
#include <QPointer>

#include <stdexcept>

namespace admin {

namespace {

// Looks the module up at each call, so it need not exist yet when the factories are registered. A
// missing module becomes an exception, which lets the factories use the reference without a check.
dm::TFormDM& processModule()
{
    dm::TFormDM* module = dm::TFormDM::current();
    if (!module)
        throw std::logic_error("no data module");
    return *module;
}

}  // namespace

void registerAdminWindows(const WindowRegistrar& mdi, ui::QtDialogRunner* runner,
                          MainWindowHooks hooks)
{
    if (runner) {
        runner->registerFactory(
            QStringLiteral("TFormSetDisplayStyle"),
            [](QWidget* owner, const QVariantMap& arguments) -> std::unique_ptr<QDialog> {
                // The grid arrives as a QObject pointer inside a variant. A missing argument and
                // an object of another class both give null here, so one test covers them before
                // the grid is dereferenced.
                auto* grid = qobject_cast<ui::DataGrid*>(
                    arguments.value(QStringLiteral("grid")).value<QObject*>());
                if (!grid)
                    throw std::logic_error("TFormSetDisplayStyle needs a grid");
                return std::make_unique<TFormSetDisplayStyle>(
                    processModule(), arguments.value(QStringLiteral("costFields")).toString(),
                    arguments.value(QStringLiteral("gridName")).toString(), *grid, owner);
            });
        runner->registerFactory(QStringLiteral("TFormOperationGuide"),
                                [](QWidget* owner, const QVariantMap&) -> std::unique_ptr<QDialog> {
                                    return std::make_unique<TFormOperationGuide>(
                                        processModule().DefaultIni(), owner);
                                });
        runner->registerFactory(
            QStringLiteral("TFormHotKeyDef"),
            [](QWidget* owner, const QVariantMap& arguments) -> std::unique_ptr<QDialog> {
                return std::make_unique<TFormHotKeyDef>(
                    processModule(), arguments.value(QStringLiteral("windowCode")).toString(),
                    owner);
            });
    }
    // Runner and registrar are independent: without a registrar the dialogs above are still
    // registered.
    if (!mdi)
        return;
    mdi(QStringLiteral("TFormSetupQX"),
        [applyMenuRights = hooks.applyMenuRights](dm::TFormDM& module, QWidget* parent,
                                                  const QVariantMap&) {
            // The menu is listed when the window is built. Without a parent or a menu bar the list
            // stays empty and the window is still created.
            std::vector<MenuItemInfo> menu;
            if (parent)
                if (const QMenuBar* bar = parent->findChild<QMenuBar*>())
                    menu = MenuItemsOf(*bar);
            // The callback may run after the main window is destroyed; QPointer is null by then,
            // so the hook is skipped instead of getting a dangling pointer.
            QPointer<QWidget> mainWindow(parent);
            return std::unique_ptr<QWidget>(std::make_unique<TFormSetupQX>(
                module, std::move(menu),
                [applyMenuRights, mainWindow] {
                    if (applyMenuRights && mainWindow)
                        applyMenuRights(mainWindow);
                },
                parent));
        });
    mdi(QStringLiteral("TFormFxq"), [](dm::TFormDM& module, QWidget* parent, const QVariantMap&) {
        return std::unique_ptr<QWidget>(std::make_unique<TFormFxq>(module, parent));
    });
    mdi(QStringLiteral("TFormNavigator"), [lookup = hooks.startPageCommand](dm::TFormDM& module,
                                                                            QWidget* parent,
                                                                            const QVariantMap&) {
        return std::unique_ptr<QWidget>(std::make_unique<TFormNavigator>(module, lookup, parent));
    });
}

}  // namespace admin
