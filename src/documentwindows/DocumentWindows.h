#pragma once

#include "masterdata/MasterDataWindows.h"

namespace ui {
class QtDialogRunner;
}

namespace documentwindows {

// Registers the document windows: the sales slip and the sales return as MDI windows (the
// argument "number" opens that document at once) and the manager-signed price change with the
// dialog runner (argument "number", the slip).
void registerDocumentWindows(const masterdata::WindowRegistrar& mdi, ui::QtDialogRunner* runner);

}  // namespace documentwindows
