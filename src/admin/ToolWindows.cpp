/*
 * Connects window class names to the code that creates them, so callers can open a tool window by
 * name. MDI windows go through the registrar and are built from the data module and a parent;
 * modal dialogs go to the dialog runner and are built from an owner and an argument map.
 */
#include "admin/ToolWindows.h"

#include "admin/PrintFormatAdmin.h"
#include "admin/TFormAbout.h"
#include "admin/TFormChart.h"
#include "admin/TFormCheckError.h"
#include "admin/TFormInputQuery.h"
#include "admin/TFormMsg.h"
#include "admin/TFormPrintFormat_ALL.h"
#include "admin/TFormPrintFormat_BB.h"
#include "admin/TFormPrintFormat_DJ.h"
#include "admin/TFormRjyl.h"
#include "admin/TFormSetupXPFormat.h"
#include "admin/TFormSystemLog.h"
#include "admin/TFormUserManager.h"
#include "platform/print/ReportData.h"
#include "platform/ui/QtDialogRunner.h"
#include "platform/ui/print/ReportDesigner.h"

namespace admin {

namespace {

// What the designer previews when opened from the format windows: the page without data.
const print::ReportTable& emptySample()
{
    // One static table, made on the first call, so the reference stays valid however long a
    // designer is open.
    static const print::ReportTable sample;
    return sample;
}

// Gives windows with a (module, parent) constructor the signature the registrar expects. The
// arguments are dropped, so a window that needs them can't be registered this way.
template <class Window>
std::unique_ptr<QWidget> window(dm::TFormDM& module, QWidget* parent, const QVariantMap&)
{
    return std::make_unique<Window>(module, parent);
}

}  // namespace

void registerToolWindows(const masterdata::WindowRegistrar& mdi, ui::QtDialogRunner* runner)
{
    // The two targets are independent: an empty registrar skips only the MDI windows, and a null
    // runner only the dialogs.
    if (mdi) {
        mdi(QStringLiteral("TFormPrintFormat_DJ"), window<TFormPrintFormat_DJ>);
        mdi(QStringLiteral("TFormPrintFormat_BB"), window<TFormPrintFormat_BB>);
        mdi(QStringLiteral("TFormSystemLog"), window<TFormSystemLog>);
        mdi(QStringLiteral("TFormRjyl"), window<TFormRjyl>);
    }
    if (!runner)
        return;
    runner->registerDialog<TFormPrintFormat_ALL>(QStringLiteral("TFormPrintFormat_ALL"));
    runner->registerDialog<TFormCheckError>(QStringLiteral("TFormCheckError"));
    runner->registerDialog<TFormAbout>(QStringLiteral("TFormAbout"));
    runner->registerDialog<TFormChart>(QStringLiteral("TFormChart"));
    runner->registerDialog<TFormMsg>(QStringLiteral("TFormMsg"));
    runner->registerDialog<TFormInputQuery>(QStringLiteral("TFormInputQuery"));
    runner->registerDialog<TFormUserManager>(QStringLiteral("TFormUserManager"));
    runner->registerDialog<TFormSetupXPFormat>(QLatin1String(ReceiptTemplateEditorClass));
    // The designer's constructor takes a file name and a sample table instead of the argument map,
    // so it needs its own factory. Without a "FileName" argument it gets an empty name.
    runner->registerFactory(
        QLatin1String(ReportDesignerClass), [](QWidget* owner, const QVariantMap& arguments) {
            return std::unique_ptr<QDialog>(std::make_unique<print::ReportDesigner>(
                arguments.value(QStringLiteral("FileName")).toString(), emptySample(), owner));
        });
}

}  // namespace admin
