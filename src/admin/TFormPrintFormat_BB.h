#pragma once

#include "admin/PrintFormatWindow.h"

namespace admin {

// "业务报表打印格式设置 ( 全局打印格式 )": the global formats of the reports.
class TFormPrintFormat_BB : public PrintFormatWindow {
    Q_OBJECT

public:
    explicit TFormPrintFormat_BB(dm::TFormDM& module, QWidget* parent = nullptr);
};

}  // namespace admin
