#pragma once

#include <QString>

namespace data {
class Dataset;
}

namespace files {

// Exports the visible fields of a dataset with TCovExcel: display labels as captions, every
// visible row from first to last. Dates are dates ("yyyy-mm-dd hh:mm:ss" for a date-time field
// whose tag is not 0, else "yyyy-mm-dd"), integers and floats numbers, everything else its
// display text. The dataset's controls are disabled meanwhile; its cursor is left where it was.
// Throws ExportError.
void exportDataset(data::Dataset& dataset, const QString& fileName, const QString& title,
                   const QString& titleFontName, int titleFontSize);

}  // namespace files
