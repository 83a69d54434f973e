/*
 * Sets up the sales window for an issue slip and adds what this slip needs beyond the shared
 * behaviour: settlement fields, two kinds of reference, splitting of goods, replenishment, stock
 * lookup, the signed price change and the print mark. Most of these start a dialog by name and
 * pass it values. The splitting and replenishment handlers also use the values that come back. The
 * price change works on the saved slip, so the slip is saved before it and read again after it.
 */
#include "documentwindows/TFormXS_XSD.h"

#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "documentwindows/SalesWindowRules.h"
#include "platform/data/Dataset.h"
#include "platform/db/Database.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/DialogRunner.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/FieldEdit.h"
#include "platform/ui/grid/DataGrid.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace documentwindows {

namespace {

// Action numbers: the first is given to the foot field of the collection days, the other two are
// matched in windowHotKey. They have to agree with the numbers the base window passes in.
enum HotKey : int {
    CollectionDays = 182,
    StockDistribution = 410,
    SignedPriceChange = 430,
};

}  // namespace

TFormXS_XSD::TFormXS_XSD(dm::TFormDM& module, QWidget* parent)
    : SalesWindow(module, std::make_unique<documents::SalesSlipDocument>(module), parent)
{
    setObjectName(QStringLiteral("TFormXS_XSD"));
    setRules(std::make_unique<SalesWindowRules>(module, salesDocument(),
                                                SalesWindowRules::Kind::Sale));
    buildSalesPanels();

    addReductionBox(0, 0);
    addFootEdit(0, 2, QStringLiteral("应收："), QStringLiteral("YJS"), false);
    addFootEdit(0, 4, QStringLiteral("收款(&G)："), QStringLiteral("SK"), true, 312);
    addFootEdit(0, 6, QStringLiteral("找零："), QStringLiteral("ZL"), false);
    ui::FieldEdit* paid =
        addFootEdit(1, 10, QStringLiteral("本次现付："), QStringLiteral("XJS"), false);
    paid->setProperty("tag", StateTag);
    addFootEdit(0, 10, QStringLiteral("收款天数："), QStringLiteral("SKQX"), true, CollectionDays);

    // The button has no handler of its own, because the menu attached below does the work.
    auto* reference = addToolbarButton(QStringLiteral("参考[&K]"), {});
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("销售订货单(&D)"), this, [this] {
        // Menu actions are connected directly, so each one wraps its copying in the guard itself.
        ui::runGuarded(QString(), [this] {
            copyReference(QStringLiteral("销售订货单"), QStringLiteral("XDD_ZB"));
        });
    });
    menu->addAction(QStringLiteral("销售出库单(&C)"), this, [this] {
        ui::runGuarded(QString(), [this] {
            copyReference(QStringLiteral("销售出库单"), QStringLiteral("XSD_ZB"));
        });
    });
    reference->setMenu(menu);
    // With instant popup a plain click opens the menu. The cast yields null if the toolbar shows
    // the action with another kind of widget, and the mode is then left alone.
    if (auto* button = qobject_cast<QToolButton*>(toolbar().widgetForAction(reference)))
        button->setPopupMode(QToolButton::InstantPopup);
    addToolbarButton(QStringLiteral("消费[&X]"), [this] { tbXFClick(); });
    addToolbarButton(QStringLiteral("拆零[&C]"), [this] { tbCLClick(); });
    addToolbarButton(QStringLiteral("补货[&H]"), [this] { tbBHClick(); });
    addSetupButtons();
    finishSetUp();
}

void TFormXS_XSD::tbXFClick()
{
    const QString customer = document().isOpen()
                                 ? document().head().field(QStringLiteral("DWBM")).asString()
                                 : QString();
    if (customer.isEmpty()) {
        ui::warn(QStringLiteral("请先填写[客户]！"));
        return;
    }
    ui::runDialogIfProvided(QStringLiteral("TFormCX_XFJL"), this,
                            {{QStringLiteral("partner"), customer}});
}

// Lets the user split a package into a component and puts the component on the slip. It needs
// lines that may be changed and a chosen warehouse; without a warehouse it warns and moves the
// focus to that field.
void TFormXS_XSD::tbCLClick()
{
    if (!document().controls().linesChangeable)
        return;
    if (rules().warehouse().isEmpty()) {
        ui::warn(QStringLiteral("请先填写[仓库]！"));
        focusField(QStringLiteral("CKBM"));
        return;
    }
    // Both datasets are passed as object pointers, so the dialog works with the open slip itself
    // and not with a copy.
    const ui::DialogResult result = ui::runDialogIfProvided(
        QStringLiteral("TFormKC_CLD_POS"), this,
        {{QStringLiteral("lines"), QVariant::fromValue(static_cast<QObject*>(&document().lines()))},
         {QStringLiteral("head"), QVariant::fromValue(static_cast<QObject*>(&document().head()))}});
    const QString package = result.values.value(QStringLiteral("package")).toString();
    const QString component = result.values.value(QStringLiteral("component")).toString();
    // A result that lacks either code, such as one without values, leaves the slip unchanged.
    if (package.isEmpty() || component.isEmpty())
        return;
    data::Dataset& lines = document().lines();
    const QString current =
        lines.isEmpty() ? QString() : lines.field(QStringLiteral("SPBM")).asString();
    // A line of other goods keeps its goods: the component gets a line of its own.
    if (!current.isEmpty() && current.compare(package, Qt::CaseInsensitive) != 0)
        lines.append();
    rules().fillPickedGoods({component});
}

// Opens the replenishment slip whose number was stored last and stores the number the dialog
// returns, so the next call continues with that slip. Without a settings file the number is empty
// and nothing is stored.
void TFormXS_XSD::tbBHClick()
{
    ini::IniFile* settings = module().DefaultIni();
    const QString number =
        settings ? settings->ReadString(type().iniSection, QStringLiteral("ID_BHD"), QString())
                 : QString();
    const ui::DialogResult result =
        ui::runDialogIfProvided(QStringLiteral("TFormXS_BHD"), this,
                                {{QStringLiteral("order"), QString()},
                                 {QStringLiteral("number"), number}});
    const QVariant current = result.values.value(QStringLiteral("number"));
    // A result without a number keeps the stored one. A number that is present but empty is valid
    // and overwrites it.
    if (settings && current.isValid())
        settings->WriteString(type().iniSection, QStringLiteral("ID_BHD"), current.toString());
}

// The base window gets the first chance at the action. Returning true means the key is used up,
// even if nothing could be done, for instance with no goods on the current line.
bool TFormXS_XSD::windowHotKey(int action)
{
    if (SalesWindow::windowHotKey(action))
        return true;
    switch (action) {
    case StockDistribution: {
        const QString goods = document().lines().isEmpty()
                                  ? QString()
                                  : document().lines().field(QStringLiteral("SPBM")).asString();
        if (!goods.isEmpty())
            ui::runDialogIfProvided(QStringLiteral("TFormKc006"), this,
                                    {{QStringLiteral("goods"), goods}});
        return true;
    }
    case SignedPriceChange: {
        // The dialog receives only the slip's number and loads the lines from the database, so
        // unsaved edits must be stored first. If saving fails, the dialog is not opened.
        if (!Save(true))
            return true;
        ui::runDialogIfProvided(QStringLiteral("TFormXS_QDYH"), this,
                                {{QStringLiteral("number"), document().docNo()}});
        // The dialog writes to the database past this window's datasets. The slip is therefore
        // read again, recalculated and its state refreshed, whatever the dialog returned.
        document().reload();
        rules().recalculate();
        SetState();
        return true;
    }
    default:
        return false;
    }
}

// A single empty value among company name, address and phone is enough to stop the print with a
// warning.
bool TFormXS_XSD::printAllowed()
{
    const dm::Session& session = module().session();
    if (session.CompanyName.isEmpty() || session.CompanyAddress.isEmpty() ||
        session.CompanyPhone.isEmpty()) {
        ui::warn(QStringLiteral(
            "请先在[系统维护->帐套选项->常规]中设置本单位的全称、简称、地址及电话！"));
        return false;
    }
    return true;
}

void TFormXS_XSD::printed()
{
    // Every print marks the slip printed at once, whatever else it holds unsaved.
    module().MainConnection.execute(QStringLiteral("update XSD_ZB set DY='T' where ID=?"),
                                    {document().docNo()}, QStringLiteral("记录打印标记"));
}

}  // namespace documentwindows
