/*
 * Sets up the sales window for a return: a return document, rules of the return kind, foot fields
 * for the amount due, the amount paid now and the payment days, and its own toolbar buttons. The
 * base window does the shared work. The constructor sets the rules, then builds the panels, then
 * adds fields and buttons, and calls finishSetUp() last.
 */
#include "documentwindows/TFormXS_THD.h"

#include "datamodule/TFormDM.h"
#include "documentwindows/SalesWindowRules.h"
#include "platform/data/Dataset.h"
#include "platform/prompts/DialogRunner.h"
#include "platform/prompts/ErrorGuard.h"

namespace documentwindows {

TFormXS_THD::TFormXS_THD(dm::TFormDM& module, QWidget* parent)
    : SalesWindow(module, std::make_unique<documents::SalesReturnDocument>(module), parent)
{
    setObjectName(QStringLiteral("TFormXS_THD"));
    // The rules work on the document handed to the base class above, so that document has to exist
    // first.
    setRules(std::make_unique<SalesWindowRules>(module, salesDocument(),
                                                SalesWindowRules::Kind::Return));
    buildSalesPanels();

    addReductionBox(0, 0);
    addFootEdit(0, 2, QStringLiteral("应付："), QStringLiteral("YJS"), false);
    addFootEdit(0, 4, QStringLiteral("本次现付(&G)："), QStringLiteral("XJS"), true, 322);
    addFootEdit(0, 10, QStringLiteral("付款天数："), QStringLiteral("FKQX"), true, 181);

    // A return is copied from a sales issue slip, so the reference list reads the heads of that
    // document.
    addToolbarButton(QStringLiteral("参考[&K]"), [this] {
        copyReference(QStringLiteral("销售出库单"), QStringLiteral("XSD_ZB"));
    });
    addToolbarButton(QStringLiteral("消费[&X]"), [this] { tbXFClick(); });
    addSetupButtons();
    finishSetUp();
}

void TFormXS_THD::tbXFClick()
{
    // The head is read only while a document is open; otherwise the customer counts as empty and
    // the click does nothing, without a message.
    const QString customer = document().isOpen()
                                 ? document().head().field(QStringLiteral("DWBM")).asString()
                                 : QString();
    if (customer.isEmpty())
        return;
    ui::runDialogIfProvided(QStringLiteral("TFormCX_XFJL"), this,
                            {{QStringLiteral("partner"), customer}});
}

}  // namespace documentwindows
