/*
 * Ties the class names under which pickers are opened to factories in the dialog runner. When a
 * name is opened, its factory takes the current data module, reads the named arguments from the
 * map, builds the panel and wraps it in a PickerDialog. The account picker is wired by hand
 * through the dialog's general constructor, and the last four windows are registered by type
 * alone.
 */
#include "masterdata/PickerWindows.h"

#include "datamodule/TFormDM.h"
#include "masterdata/PickerPanel.h"
#include "masterdata/TFormChoiceCK.h"
#include "masterdata/TFormChoiceCode.h"
#include "masterdata/TFormChoiceFzhs.h"
#include "masterdata/TFormChoiceKM.h"
#include "masterdata/TFormChoiceSP.h"
#include "masterdata/TFormChoiceSP_KC.h"
#include "masterdata/TFormChoiceWldw.h"
#include "masterdata/TFormChoiceYG.h"
#include "masterdata/TFormSearchSP.h"
#include "masterdata/TFormShowSP.h"
#include "masterdata/TFormShowWLDW.h"
#include "platform/ui/QtDialogRunner.h"

namespace masterdata {

namespace {

using PanelFactory = std::function<PickerPanel*(dm::TFormDM& module, const QVariantMap& arguments)>;

// The factory is copied into the runner's callback and so outlives this call. The module is looked
// up at each opening, not at registration, so the pickers can be registered before it exists, but
// it must exist when one is opened.
void registerPicker(ui::QtDialogRunner& runner, const QString& className, PanelFactory make)
{
    runner.registerFactory(className, [make](QWidget* owner, const QVariantMap& arguments) {
        dm::TFormDM* module = dm::TFormDM::current();
        // make() returns a bare pointer that the PickerDialog takes over as its child; the runner
        // then owns the dialog and the panel with it.
        return std::unique_ptr<QDialog>(
            std::make_unique<PickerDialog>(make(*module, arguments), owner));
    });
}

// An argument that was not passed comes back as an empty string, not as an error.
QString text(const QVariantMap& arguments, const char* name)
{
    return arguments.value(QString::fromLatin1(name)).toString();
}

}  // namespace

void registerPickerWindows(ui::QtDialogRunner& runner)
{
    registerPicker(runner, QStringLiteral("TFormChoiceSP"),
                   [](dm::TFormDM& module, const QVariantMap& arguments) {
                       // Without "options" the picker gets an empty list.
                       return new TFormChoiceSP(
                           module, arguments.value(QStringLiteral("options")).toStringList());
                   });
    registerPicker(runner, QStringLiteral("TFormChoiceSP_KC"),
                   [](dm::TFormDM& module, const QVariantMap& arguments) {
                       return new TFormChoiceSP_KC(
                           module, arguments.value(QStringLiteral("options")).toStringList());
                   });
    registerPicker(runner, QStringLiteral("TFormChoiceWldw"),
                   [](dm::TFormDM& module, const QVariantMap& arguments) {
                       return new TFormChoiceWldw(module, text(arguments, "kind"));
                   });
    registerPicker(runner, QStringLiteral("TFormChoiceCode"),
                   [](dm::TFormDM& module, const QVariantMap& arguments) {
                       return new TFormChoiceCode(module, text(arguments, "filter"),
                                                  text(arguments, "table"),
                                                  text(arguments, "caption"));
                   });
    registerPicker(runner, QStringLiteral("TFormChoiceYG"),
                   [](dm::TFormDM& module, const QVariantMap& arguments) {
                       // The caption is put between the brackets: "员工" gives "<<员工>>选择", and a
                       // missing one gives "<<>>选择".
                       return new TFormChoiceYG(
                           module, text(arguments, "text"), text(arguments, "warehouse"),
                           QStringLiteral("<<%1>>选择").arg(text(arguments, "caption")));
                   });
    registerPicker(
        runner, QStringLiteral("TFormChoiceCK"),
        [](dm::TFormDM& module, const QVariantMap&) { return new TFormChoiceCK(module); });
    runner.registerFactory(
        QStringLiteral("TFormChoiceKM"), [](QWidget* owner, const QVariantMap& arguments) {
            dm::TFormDM* module = dm::TFormDM::current();
            auto* panel = new TFormChoiceKM(module->MainConnection, text(arguments, "text"),
                                            text(arguments, "accountClass"));
            // This constructor sets no closing hook and connects no signal; it only knows how to
            // fetch the outputs.
            auto dialog = std::make_unique<PickerDialog>(
                panel, [panel] { return panel->outputs(); }, owner);
            // Without this connection a choice would be made but the window would stay open.
            QObject::connect(panel, &TFormChoiceKM::chosen, dialog.get(), &QDialog::accept);
            return std::unique_ptr<QDialog>(std::move(dialog));
        });
    runner.registerDialog<TFormChoiceFzhs>(QStringLiteral("TFormChoiceFzhs"));
    runner.registerDialog<TFormShowSP>(QStringLiteral("TFormShowSP"));
    runner.registerDialog<TFormShowWLDW>(QStringLiteral("TFormShowWLDW"));
    runner.registerDialog<TFormSearchSP>(QStringLiteral("TFormSearchSP"));
}

}  // namespace masterdata
