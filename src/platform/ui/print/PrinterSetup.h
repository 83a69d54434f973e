#pragma once

#include "platform/print/PrinterChoice.h"

class QPrinter;
class QWidget;

namespace ui {
class QtDialogRunner;
}

namespace print {

// The window class of 打印设置: Qt's printer dialog with its page setup, started from the current
// choice and handing the new one back (PrinterChoice::toValues).
inline constexpr const char* kPrinterSetupWindow = "PrinterSetup";

void registerPrinterSetup(ui::QtDialogRunner& runner);

// Shows the printer setup through the dialog runner; on OK the answer becomes the current
// choice. True when it was accepted.
bool runPrinterSetup(QWidget* owner);

// Sets up a print job on the current choice: its queue (when still installed) or its file,
// duplex and colour.
void applyPrinterChoice(QPrinter& job);

// True when the current choice can print: it writes a file, or some queue is installed.
bool printerAvailable();

}  // namespace print
