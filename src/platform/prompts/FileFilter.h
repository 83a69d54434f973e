#pragma once

#include <QStringList>

namespace ui {

// Turns a file filter into Qt's name filters. Takes the original's form
// "Excel files (*.xls)|*.xls;*.xlsx|All (*.*)|*.*" (description, patterns, ...) as well as Qt's
// "Excel files (*.xls *.xlsx);;All (*)". In the original form the patterns after "|" count, and
// "*.*" means every file.
QStringList qtNameFilters(const QString& filter);

}  // namespace ui
