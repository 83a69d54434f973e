#pragma once

#include "sales/SalesLine.h"

#include <QVariant>

#include <functional>

namespace data {
class Dataset;
}

namespace sales {

// A line of the values of its columns by name (a null value keeps the default): goods, text
// columns, quantities, prices, cost, flags ('T') and ZKJE.
SalesLine salesLineFromValues(const std::function<QVariant(const char* column)>& value);

// The values of a line dataset's row (XSD_MX and the line tables like it); fields the dataset
// lacks stay at their defaults.
SalesLine readSalesLine(const data::Dataset& lines, int row);
// Every row of the open line dataset, in order.
SalesLines readSalesLines(const data::Dataset& lines);

// Writes the lines back into the line dataset row by row: a row is edited only where a value
// differs, missing rows are appended and rows beyond the lines removed; the current row stays
// (or becomes the last one). Fields the dataset lacks are passed over. Field-change events fire
// for the values written, so the caller turns its recalculation switch off around it.
void writeSalesLines(const SalesLines& values, data::Dataset& lines);

}  // namespace sales
