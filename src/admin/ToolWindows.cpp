#include "admin/ToolWindows.h"

#include "admin/PrintFormatAdmin.h"
#include "admin/TFormPrintFormat_ALL.h"
#include "admin/TFormPrintFormat_BB.h"
#include "admin/TFormPrintFormat_DJ.h"
#include "admin/TFormSetupXPFormat.h"
#include "platform/print/ReportData.h"
#include "platform/ui/QtDialogRunner.h"
#include "platform/ui/print/ReportDesigner.h"

namespace admin {

namespace {

// What the designer previews when opened from the format windows: the page without data.
const print::ReportTable& emptySample()
{
    static const print::ReportTable sample;
    return sample;
}

}  // namespace

void registerToolWindows(const ToolWindowRegistrar& mdi, ui::QtDialogRunner* runner)
{
    if (mdi) {
        mdi(QStringLiteral("TFormPrintFormat_DJ"), [](dm::TFormDM& module, QWidget* parent,
                                                      const QVariantMap&) {
            return std::unique_ptr<QWidget>(std::make_unique<TFormPrintFormat_DJ>(module, parent));
        });
        mdi(QStringLiteral("TFormPrintFormat_BB"), [](dm::TFormDM& module, QWidget* parent,
                                                      const QVariantMap&) {
            return std::unique_ptr<QWidget>(std::make_unique<TFormPrintFormat_BB>(module, parent));
        });
    }
    if (!runner)
        return;
    runner->registerDialog<TFormPrintFormat_ALL>(QStringLiteral("TFormPrintFormat_ALL"));
    runner->registerDialog<TFormSetupXPFormat>(QLatin1String(ReceiptTemplateEditorClass));
    runner->registerFactory(
        QLatin1String(ReportDesignerClass), [](QWidget* owner, const QVariantMap& arguments) {
            return std::unique_ptr<QDialog>(std::make_unique<print::ReportDesigner>(
                arguments.value(QStringLiteral("FileName")).toString(), emptySample(), owner));
        });
}

}  // namespace admin
