#pragma once

namespace ui {
class QtDialogRunner;
}

namespace masterdata {

// Registers the pickers and the goods windows the documents open through the data module's
// choosers (TFormChoiceSP, TFormChoiceSP_KC, TFormChoiceWldw, TFormChoiceCode, TFormChoiceYG,
// TFormChoiceCK, TFormChoiceKM, TFormChoiceFzhs, TFormShowSP, TFormShowWLDW, TFormSearchSP),
// each made on the data module of the process.
void registerPickerWindows(ui::QtDialogRunner& runner);

}  // namespace masterdata
