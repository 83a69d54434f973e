#pragma once

#include <QString>

namespace ui {

// Opens a document, folder or web address with the desktop's handler for it (the original's
// ShellExecute "open"). Paths may use "\". False when no handler could be started.
bool openDocument(const QString& pathOrUrl);

}  // namespace ui
