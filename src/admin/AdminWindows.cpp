#include "admin/AdminWindows.h"

#include "admin/TFormFxq.h"
#include "admin/TFormSetupQX.h"
#include "datamodule/TFormDM.h"

#include <QMenuBar>
#include <QPointer>

namespace admin {

void registerAdminWindows(const WindowRegistrar& mdi, ui::QtDialogRunner*, MainWindowHooks hooks)
{
    if (!mdi)
        return;
    mdi(QStringLiteral("TFormSetupQX"),
        [applyMenuRights = hooks.applyMenuRights](dm::TFormDM& module, QWidget* parent,
                                                  const QVariantMap&) {
            std::vector<MenuItemInfo> menu;
            if (parent)
                if (const QMenuBar* bar = parent->findChild<QMenuBar*>())
                    menu = MenuItemsOf(*bar);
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
    mdi(QStringLiteral("TFormNavigator"),
        [lookup = hooks.startPageCommand](dm::TFormDM& module, QWidget* parent,
                                          const QVariantMap&) {
            return std::unique_ptr<QWidget>(
                std::make_unique<TFormNavigator>(module, lookup, parent));
        });
}

}  // namespace admin
