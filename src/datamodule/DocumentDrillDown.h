#pragma once

#include <QString>

namespace dm {

class TFormDM;

// Opens the window of a business document on its number, from a list row that stands for it.
// `key` names the document type: a head table ("XSD_ZB"), a caption ("销售出库单") or the whole
// entry text ("XSD_ZB,销售出库单"); the first entry of the drill-down table containing it
// decides. The window's menu right is checked first (read again from the database). An MDI
// window is the main menu's instance: shown when it is open, made otherwise, and moved to the
// number; a modal one is made with the number, shown and freed. An empty key or number, or a
// key no entry contains, does nothing. Database errors reading the rights propagate.
void OpenDocumentByType(TFormDM& dm, const QString& key, const QString& number);

}  // namespace dm
