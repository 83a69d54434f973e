/*
 * Ties window names to the factories that build the master data windows, for two separate openers:
 * the registrar of main-window children and the runner of dialogs. Nothing is built during
 * registration; a factory runs when its name is asked for. Main-window factories are handed the
 * data module and parent, whereas dialog factories fetch the module from dm::TFormDM::current()
 * and read their input from a map of named arguments. The names and argument keys are therefore a
 * contract with the callers, and a change to one has to be made on both sides.
 */
#include "masterdata/MasterDataWindows.h"

#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "masterdata/CodeRegisterPanel.h"
#include "masterdata/PickerWindows.h"
#include "masterdata/TFormCapture.h"
#include "masterdata/TFormCaptureChoice.h"
#include "masterdata/TFormImportData.h"
#include "masterdata/TFormPriceManager.h"
#include "masterdata/TFormPrintTM.h"
#include "masterdata/TFormSPSplit.h"
#include "masterdata/TFormShowPicture.h"
#include "masterdata/TFormZL_CK.h"
#include "masterdata/TFormZL_InputKbxs.h"
#include "masterdata/TFormZL_KM.h"
#include "masterdata/TFormZL_PY.h"
#include "masterdata/TFormZL_SP.h"
#include "masterdata/TFormZL_SPLB.h"
#include "masterdata/TFormZL_WLDW.h"
#include "masterdata/TFormZL_YG.h"
#include "masterdata/TFormZL_ZPCX.h"
#include "masterdata/TFormZpcxManager.h"
#include "platform/ui/QtDialogRunner.h"
#include "platform/ui/grid/DataGrid.h"

#include <stdexcept>

namespace masterdata {

namespace {

// The large registers fill the main window's client area; the small ones are centred in it at
// the size that shows all their columns.
std::unique_ptr<QWidget> filling(std::unique_ptr<QWidget> window)
{
    // The placement is requested on the finished window before it is handed on, so the opener
    // receives it with the request already made. Ownership only passes through.
    dm::AskPlacement(*window, QStringLiteral("F"), QStringLiteral("H"));
    return window;
}

std::unique_ptr<QWidget> centred(std::unique_ptr<QWidget> window)
{
    dm::AskPlacement(*window, QStringLiteral("C"));
    return window;
}

}  // namespace

// Either opener may be absent: an empty registrar skips the first block, a null runner ends the
// function after it. Calling with just one of them registers only that half.
void registerMasterDataWindows(const WindowRegistrar& mdi, ui::QtDialogRunner* runner)
{
    if (mdi) {
        // The factory keeps no module of its own; it uses the one passed at each opening. The map
        // of arguments is ignored by all the main-window factories here.
        mdi(QStringLiteral("TFormZL_SP"),
            [](dm::TFormDM& module, QWidget* parent, const QVariantMap&) {
                return filling(std::make_unique<TFormZL_SP>(module, parent));
            });
        mdi(QStringLiteral("TFormZL_SPLB"),
            [](dm::TFormDM& module, QWidget* parent, const QVariantMap&) {
                // This window needs only the database connection, not the whole module; the same
                // holds for the warehouse, account and settlement method windows below.
                return centred(std::make_unique<TFormZL_SPLB>(module.MainConnection, parent));
            });
        mdi(QStringLiteral("TFormZL_CK"),
            [](dm::TFormDM& module, QWidget* parent, const QVariantMap&) {
                return centred(std::make_unique<TFormZL_CK>(module.MainConnection, parent));
            });
        mdi(QStringLiteral("TFormZL_WLDW"),
            [](dm::TFormDM& module, QWidget* parent, const QVariantMap&) {
                return filling(std::make_unique<TFormZL_WLDW>(module, parent));
            });
        mdi(QStringLiteral("TFormZL_YG"),
            [](dm::TFormDM& module, QWidget* parent, const QVariantMap&) {
                return filling(std::make_unique<TFormZL_YG>(module, parent));
            });
        mdi(QStringLiteral("TFormZL_KM"),
            [](dm::TFormDM& module, QWidget* parent, const QVariantMap&) {
                return centred(std::make_unique<TFormZL_KM>(module.MainConnection, parent));
            });
        mdi(QStringLiteral("TFormPrintTM"),
            [](dm::TFormDM& module, QWidget* parent, const QVariantMap&) {
                // Goes through neither placement helper, so no placement is requested. The
                // explicit type gives this lambda the same return type as its neighbours, which
                // get theirs from filling or centred.
                return std::unique_ptr<QWidget>(std::make_unique<TFormPrintTM>(module, parent));
            });
        mdi(QStringLiteral("TFormPriceManager"),
            [](dm::TFormDM& module, QWidget* parent, const QVariantMap&) {
                return filling(std::make_unique<TFormPriceManager>(module, parent));
            });
        mdi(QStringLiteral("TFormZpcxManager"),
            [](dm::TFormDM& module, QWidget* parent, const QVariantMap&) {
                return filling(std::make_unique<TFormZpcxManager>(module, parent));
            });
        // Has no window class of its own: the general code register panel is built for the
        // settlement methods table. The small registers in the dialog list below work the same
        // way, but as dialogs.
        mdi(QStringLiteral("TFormZL_JSFS"),
            [](dm::TFormDM& module, QWidget* parent, const QVariantMap&) {
                return filling(std::make_unique<CodeRegisterPanel>(
                    module.MainConnection, CodeRegister::Table::SettlementMethods, parent));
            });
    }
    // Everything below belongs to the dialog runner; the main-window registrations above have
    // already been made by now.
    if (!runner)
        return;
    registerPickerWindows(*runner);
    // Registers that differ only in their table share one dialog class, so another of this kind
    // needs just a further pair here. This list is gone when the function returns; the factories
    // made from it must keep their own copies.
    const QList<std::pair<QString, CodeRegister::Table>> dialogs{
        {QStringLiteral("TFormZL_ZW"), CodeRegister::Table::Positions},
        {QStringLiteral("TFormZL_QXZ"), CodeRegister::Table::RightsGroups},
        {QStringLiteral("TFormZL_HYJB"), CodeRegister::Table::MemberLevels},
        {QStringLiteral("TFormZL_CZLX"), CodeRegister::Table::RechargeTypes}};
    // The runner passes no data module, so the current one is looked up when the dialog opens. It
    // is dereferenced without a test, so a module has to exist by then, though not yet at
    // registration.
    runner->registerFactory(QStringLiteral("TFormZL_PY"), [](QWidget* owner, const QVariantMap&) {
        return std::unique_ptr<QDialog>(
            std::make_unique<TFormZL_PY>(*dm::TFormDM::current(), owner));
    });
    runner->registerFactory(QStringLiteral("TFormZL_ZPCX"), [](QWidget* owner, const QVariantMap&) {
        return std::unique_ptr<QDialog>(
            std::make_unique<TFormZL_ZPCX>(*dm::TFormDM::current(), owner));
    });
    for (const auto& [name, table] : dialogs) {
        // The table is captured by value because the factory runs long after the loop and its list
        // have ended; a reference would dangle.
        runner->registerFactory(name, [table](QWidget* owner, const QVariantMap&) {
            dm::TFormDM* module = dm::TFormDM::current();
            return std::unique_ptr<QDialog>(
                std::make_unique<CodeRegisterDialog>(module->MainConnection, table, owner));
        });
    }
    // The bundle and split definitions of one goods item, opened by the goods register.
    runner->registerFactory(
        QStringLiteral("TFormZL_InputKbxs"), [](QWidget* owner, const QVariantMap& arguments) {
            // The dataset travels as a QObject pointer inside the variant. A missing key or an
            // object of another class both end as null in the cast, and the exception then reaches
            // whoever asked for the dialog. As a QObject cannot be copied, the dialog works on the
            // caller's own dataset.
            auto* goods =
                qobject_cast<data::Dataset*>(arguments.value(QStringLiteral("dataset")).value<QObject*>());
            if (!goods)
                throw std::invalid_argument("捆绑销售设置需要商品");
            return std::unique_ptr<QDialog>(
                std::make_unique<TFormZL_InputKbxs>(*dm::TFormDM::current(), *goods, owner));
        });
    // Here "goods" is a text, unlike the dataset object the bundle dialog above takes. A missing
    // key reaches the dialog as an empty text.
    runner->registerFactory(
        QStringLiteral("TFormSPSplit"), [](QWidget* owner, const QVariantMap& arguments) {
            return std::unique_ptr<QDialog>(std::make_unique<TFormSPSplit>(
                *dm::TFormDM::current(), arguments.value(QStringLiteral("goods")).toString(),
                owner));
        });
    // Both arguments are texts and neither is checked here: a missing one arrives empty.
    runner->registerFactory(
        QStringLiteral("TFormShowPicture"), [](QWidget* owner, const QVariantMap& arguments) {
            return std::unique_ptr<QDialog>(std::make_unique<TFormShowPicture>(
                *dm::TFormDM::current(), arguments.value(QStringLiteral("warehouse")).toString(),
                arguments.value(QStringLiteral("code")).toString(), owner));
        });
    // Works from its arguments alone, without the data module. The default of -1 keeps a missing
    // "current" apart from a real 0, which toInt would otherwise give for both.
    runner->registerFactory(
        QStringLiteral("TFormCaptureChoice"), [](QWidget* owner, const QVariantMap& arguments) {
            return std::unique_ptr<QDialog>(std::make_unique<TFormCaptureChoice>(
                arguments.value(QStringLiteral("caption")).toString(),
                arguments.value(QStringLiteral("items")).toStringList(),
                arguments.value(QStringLiteral("current"), -1).toInt(), owner));
        });
    // The Excel import into the grid of a register or document, under the caller's key.
    runner->registerFactory(
        QStringLiteral("TFormImportData"), [](QWidget* owner, const QVariantMap& arguments) {
            auto* grid = qobject_cast<ui::DataGrid*>(
                arguments.value(QStringLiteral("grid")).value<QObject*>());
            // The order of the tests matters, as each relies on the one before: grid present,
            // dataset attached, dataset open. The dialog is built only when all three hold, and it
            // receives the caller's own grid to import into.
            if (!grid || !grid->dataset() || !grid->dataset()->isOpen())
                throw std::invalid_argument("导入外部数据需要打开的表格");
            return std::unique_ptr<QDialog>(std::make_unique<TFormImportData>(
                dm::TFormDM::current()->MainConnection,
                arguments.value(QStringLiteral("key")).toString(), *grid, owner));
        });
    // The camera object is made anew each time the dialog is built and handed straight to it, so
    // registering the window does not create one.
    runner->registerFactory(
        QStringLiteral("TFormCapture"), [](QWidget* owner, const QVariantMap& arguments) {
            return std::unique_ptr<QDialog>(std::make_unique<TFormCapture>(
                *dm::TFormDM::current(), arguments.value(QStringLiteral("goods")).toString(),
                makeSystemCamera(), owner));
        });
}

}  // namespace masterdata
