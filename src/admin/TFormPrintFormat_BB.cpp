/*
 * Sets up the shared print format window for reports by passing it the report kind and title.
 */
#include "admin/TFormPrintFormat_BB.h"

namespace admin {

TFormPrintFormat_BB::TFormPrintFormat_BB(dm::TFormDM& module, QWidget* parent)
    : PrintFormatWindow(module, FormatKind::Reports,
                        QStringLiteral("业务报表打印格式设置 ( 全局打印格式 )"), parent)
{
    setObjectName(QStringLiteral("TFormPrintFormat_BB"));
}

}  // namespace admin
