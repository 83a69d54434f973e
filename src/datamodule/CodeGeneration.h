#pragma once

#include <QString>

namespace db {
class Database;
}

namespace dm {

// The next code of a register, proposed for a new row of `table`:
// - the base is the largest BM of the group `value` chosen by `mode` (none: the whole table;
//   "lx", "dwlx": LX, DWLX equal to the value; "fl", "ck", "dq", "smz", "cmz", "ssks": FL, CK, DQ,
//   SMZ, CMZ, SSKS equal to it; "ssbm", "lb": SSBM, LB beginning with it, its "%" and "_"
//   taken literally), or the incoming `code`
//   (the grid's last row) when that is longer or greater;
// - with no base the result is `firstCode` under the value ("01" + "01" for the first child of
//   "01"; `firstCode` alone for the value "*");
// - a base beginning with the value is counted up after it, else counted up whole, keeping its
//   width with leading zeros ("0099" gives "0100", "99" gives "100");
// - a base that is not a number, and a result the table already holds, give an empty code: the
//   user types one.
// Throws std::invalid_argument for an unknown mode or a table the database lacks; database
// errors propagate.
void GetNextCode(db::Database& database, QString& code, const QString& value,
                 const QString& firstCode, const QString& mode, const QString& table);

// The decimal text one above `digits`, as wide as it was or one digit wider; empty when
// `digits` is empty or holds anything but the digits 0 to 9.
QString IncrementCodeText(const QString& digits);

}  // namespace dm
