/*
 * Sets up the shared print format window for documents by passing it the document kind and title.
 */
#include "admin/TFormPrintFormat_DJ.h"

namespace admin {

TFormPrintFormat_DJ::TFormPrintFormat_DJ(dm::TFormDM& module, QWidget* parent)
    : PrintFormatWindow(module, FormatKind::Documents,
                        QStringLiteral("单据打印格式设置 ( 全局打印格式 )"), parent)
{
    setObjectName(QStringLiteral("TFormPrintFormat_DJ"));
}

}  // namespace admin
