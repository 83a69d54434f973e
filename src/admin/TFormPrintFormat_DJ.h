#pragma once

#include "admin/PrintFormatWindow.h"

namespace admin {

// "单据打印格式设置 ( 全局打印格式 )": the global formats of the documents.
class TFormPrintFormat_DJ : public PrintFormatWindow {
    Q_OBJECT

public:
    explicit TFormPrintFormat_DJ(dm::TFormDM& module, QWidget* parent = nullptr);
};

}  // namespace admin
