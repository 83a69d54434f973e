#pragma once

#include <QString>

namespace data {
class Dataset;
class Field;
}  // namespace data
namespace db {
class Database;
}

namespace dm {

// The kind codes of AddField.
inline constexpr int TextFieldKind = 1;
inline constexpr int IntegerFieldKind = 3;
inline constexpr int DecimalFieldKind = 8;
inline constexpr int DateFieldKind = 9;
inline constexpr int DateTimeFieldKind = 11;

// Declares a field of `dataset` before it is opened (or made in memory): kind 1 text of `size`
// characters, 3 integer, 8 decimal with scale 4, 9 date (shown in the short date format), 11
// date-time (shown in the long format, or as a date when `size` is 10). The caption and a
// display width above 0 are set when given. Any other kind creates nothing and answers null.
data::Field* AddField(data::Dataset& dataset, const QString& fieldName, const QString& caption,
                      bool visible, int displayWidth, int size, int kind);

// Sets the summary ZY of a document head from the caption of its print format: the GG_PZ
// FullName of the first row whose ShortName begins with `shortName`, every "单" taken out, and
// "[" + extra + "]" after it when `extra` is given. The head goes into edit state first. Nothing
// happens when there is no such row. Database errors propagate.
void SetSummaryFromDocType(db::Database& database, const QString& shortName, data::Dataset& head,
                           const QString& extra = {});

}  // namespace dm
