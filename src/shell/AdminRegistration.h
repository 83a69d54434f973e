#pragma once

namespace ui {
class QtDialogRunner;
}

namespace shell {

// Registers the administration windows (rights setup, SQL console, start page, column and
// hot-key settings) with the main window's registry and the dialog runner, tied to TFormMain's
// menu rights and start-page codes; and the operator's switch, password change and screen lock.
void registerAdminWindows(ui::QtDialogRunner* runner);

}  // namespace shell
