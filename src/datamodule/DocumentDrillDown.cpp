/*
 * Turns a document type and number into an open window by way of one fixed table. The key is
 * looked up from the top, the first matching entry's menu right is checked, and the window is then
 * run as a dialog or handed to the main module as an MDI window.
 */
#include "datamodule/DocumentDrillDown.h"

#include "datamodule/TFormDM.h"
#include "platform/prompts/DialogRunner.h"

#include <QVariantMap>

namespace dm {

namespace {

// The refusal caption is separate from the entry text because the two can differ: JZPZ_ZB is found
// by "记帐凭证" but refused as "登记记帐凭证".
struct DrillDownEntry {
    const char* entry;     // "<head table>,<caption>"
    const char* menuItem;  // empty: no menu right is checked
    const char* caption;   // named by the refusal
    const char* window;    // window class
    bool modal;
};

// In the order they are tried.
const DrillDownEntry entries[] = {
    {"QCKCD_ZB,期初库存单", "ZT_SPKC", "期初库存单", "TFormQC_KCD", false},
    {"DHD_ZB,采购订货单", "CG_DHD", "采购订货单", "TFormCG_DHD", false},
    {"RKD_ZB,采购入库单", "CG_RKD", "采购入库单", "TFormCG_RKD", false},
    {"THD_ZB,采购退货单", "CG_THD", "采购退货单", "TFormCG_THD", false},
    {"XDD_ZB,销售订货单", "XS_DHD", "销售订货单", "TFormXS_DHD", false},
    {"XSD_ZB,销售出库单", "XS_XSD", "销售出库单", "TFormXS_XSD", false},
    {"XTD_ZB,销售退货单", "XS_THD", "销售退货单", "TFormXS_THD", false},
    {"BHD_ZB,销售补货单", "", "", "TFormXS_BHD", true},
    {"CLD_ZB,拆零单", "KC_CLD", "拆零单", "TFormKC_CLD", false},
    {"BSD_ZB,报损单", "KC_BSD", "报损单", "TFormKC_BSD", false},
    {"BYD_ZB,报溢单", "KC_BYD", "报溢单", "TFormKC_BYD", false},
    {"DBD_ZB,调拨单", "KC_DBD", "调拨单", "TFormKC_DBD", false},
    {"PDD_ZB,盘点单", "KC_PDD", "盘点单", "TFormKC_PDD", false},
    {"TZD_ZB,库存调整单", "KC_TZD", "库存调整单", "TFormKC_TZD", false},
    {"FKD_ZB,付款单", "JS_FKD", "付款单", "TFormJS_FKD", false},
    {"SKD_ZB,收款单", "JS_SKD", "收款单", "TFormJS_SKD", false},
    {"HXD_ZB,核销单", "JS_HXD", "核销单", "TFormJS_HXD", false},
    {"CZD_ZB,充值单", "", "", "TFormJS_CZD", true},
    {"SRD_ZB,收入单", "JS_SRD", "收入单", "TFormJS_SRD", false},
    {"ZCD_ZB,支出单", "JS_ZCD", "支出单", "TFormJS_ZCD", false},
    {"ZZD_ZB,取现.存款.转帐单", "JS_ZZD", "取现.存款.转帐单", "TFormJS_ZZD", true},
    {"FSD_ZB,待摊费用发生单", "JS_FSD", "待摊费用发生单", "TFormJS_FSD", false},
    {"TXD_ZB,待摊费用摊销单", "JS_TXD", "待摊费用摊销单", "TFormJS_TXD", false},
    {"DFD_ZB,兑现积分单", "", "", "TFormHY_DFD", true},
    {"JBD_ZB,交(接)班单", "", "", "TFormXS204", true},
    {"JZPZ_ZB,记帐凭证", "ZW_JZPZ", "登记记帐凭证", "TFormZW_Jzpz", false},
};

}  // namespace

void OpenDocumentByType(TFormDM& dm, const QString& key, const QString& number)
{
    if (key.isEmpty() || number.isEmpty())
        return;
    for (const DrillDownEntry& entry : entries) {
        // The match is a case-sensitive substring test, so table order settles a vague key: "退货单"
        // occurs in both the THD_ZB and XTD_ZB entries and opens the purchase return, which comes
        // first.
        if (!QString::fromUtf8(entry.entry).contains(key))
            continue;
        const QString item = QString::fromUtf8(entry.menuItem);
        // A missing right ends the call; later entries that also contain the key are not tried.
        if (!item.isEmpty() && dm.LacksMenuRight(item, QString::fromUtf8(entry.caption)))
            return;
        // Both kinds of window receive the document number under the argument name "number".
        const QVariantMap arguments{{QStringLiteral("number"), number}};
        const QString window = QString::fromLatin1(entry.window);
        if (entry.modal)
            ui::runDialogIfProvided(window, nullptr, arguments);
        else
            dm.OpenMdiWindow(window, arguments);
        return;
    }
}

}  // namespace dm
