/*
 * Turns the name of a document window into a live window through two factories, one for MDI
 * windows and one for dialogs. The MDI path builds the window, places it and then loads the
 * requested document. The dialog path hands the number to the constructor instead.
 */
#include "documentwindows/DocumentWindows.h"

#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "documentwindows/TFormXS_QDYH.h"
#include "documentwindows/TFormXS_THD.h"
#include "documentwindows/TFormXS_XSD.h"
#include "platform/ui/QtDialogRunner.h"

#include <stdexcept>

namespace documentwindows {

namespace {

// Document windows fill the main window's client area and keep their title bar.
template <typename Window>
std::unique_ptr<QWidget> documentWindow(dm::TFormDM& module, QWidget* parent,
                                        const QVariantMap& arguments)
{
    auto window = std::make_unique<Window>(module, parent);
    dm::AskPlacement(*window, QStringLiteral("F"), QStringLiteral("H"));
    const QString number = arguments.value(QStringLiteral("number")).toString();
    // Without a "number" argument the window stays as its constructor left it, with no document
    // requested.
    if (!number.isEmpty())
        window->openNumber(number);
    return window;
}

}  // namespace

void registerDocumentWindows(const masterdata::WindowRegistrar& mdi, ui::QtDialogRunner* runner)
{
    if (mdi) {
        mdi(QStringLiteral("TFormXS_XSD"), documentWindow<TFormXS_XSD>);
        mdi(QStringLiteral("TFormXS_THD"), documentWindow<TFormXS_THD>);
    }
    if (!runner)
        return;
    runner->registerFactory(
        QStringLiteral("TFormXS_QDYH"), [](QWidget* owner, const QVariantMap& arguments) {
            dm::TFormDM* module = dm::TFormDM::current();
            // The data module is looked up when the dialog is created, not at registration, so
            // registering needs none; creating the dialog without one throws.
            if (!module)
                throw std::logic_error("no data module");
            return std::unique_ptr<QDialog>(std::make_unique<TFormXS_QDYH>(
                *module, arguments.value(QStringLiteral("number")).toString(), owner));
        });
}

}  // namespace documentwindows
