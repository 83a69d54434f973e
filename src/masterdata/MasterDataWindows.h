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

namespace masterdata {

// Makes an MDI window of this area for the main window.
using WindowFactory = std::function<std::unique_ptr<QWidget>(dm::TFormDM& module, QWidget* parent,
                                                             const QVariantMap& arguments)>;
using WindowRegistrar = std::function<void(const QString& className, WindowFactory factory)>;

// Registers this area's MDI windows (the registers, TFormPrintTM) through `mdi` and its modal
// ones (the small code registers, the goods tools' dialogs and the pickers, see
// registerPickerWindows) with the dialog runner, which makes them on the data module of the
// process.
void registerMasterDataWindows(const WindowRegistrar& mdi, ui::QtDialogRunner* runner);

}  // namespace masterdata
