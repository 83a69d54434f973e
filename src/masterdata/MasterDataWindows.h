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

// Registers the registers' MDI windows (TFormZL_SP, TFormZL_SPLB, TFormZL_WLDW, TFormZL_CK,
// TFormZL_YG, TFormZL_KM, TFormZL_JSFS, TFormPrintTM) through `mdi` and the modal ones
// (TFormZL_ZW, TFormZL_QXZ, TFormZL_HYJB, TFormZL_CZLX, TFormZL_InputKbxs, TFormSPSplit,
// TFormShowPicture, TFormCapture) with the dialog runner, which makes them on the data module of
// the process, and the pickers (see registerPickerWindows).
void registerMasterDataWindows(const WindowRegistrar& mdi, ui::QtDialogRunner* runner);

}  // namespace masterdata
