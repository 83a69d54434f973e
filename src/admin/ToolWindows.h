#pragma once

#include "masterdata/MasterDataWindows.h"

namespace admin {

// Registers the MDI windows TFormPrintFormat_DJ, TFormPrintFormat_BB, TFormSystemLog and
// TFormRjyl through `mdi`, and the modal TFormPrintFormat_ALL, TFormSetupXPFormat, the report
// designer ("ReportDesigner", argument "FileName"), TFormCheckError, TFormUserManager,
// TFormAbout, TFormMsg, TFormInputQuery and TFormChart with the dialog runner.
void registerToolWindows(const masterdata::WindowRegistrar& mdi, ui::QtDialogRunner* runner);

}  // namespace admin
