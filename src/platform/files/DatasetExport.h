#pragma once

#include <QString>

#include <vector>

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

// A field of the dataset by its index and the caption over its column.
struct ExportedField {
    int index = -1;
    QString caption;
};

// The same export of the given fields, in the order given, whether visible or not.
void exportDataset(data::Dataset& dataset, const std::vector<ExportedField>& fields,
                   const QString& fileName, const QString& title, const QString& titleFontName,
                   int titleFontSize);

}  // namespace files
