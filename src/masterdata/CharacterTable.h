#pragma once

#include "platform/data/Dataset.h"

namespace db {
class Database;
}

namespace masterdata {

// The rules of the character table "拼音首字": the rows of GG_HZ (a character outside the common
// set and its first letter) in batch mode, written without checks.
class CharacterTable {
public:
    explicit CharacterTable(db::Database& database);

    data::Dataset& rows() { return m_rows; }
    void open();
    bool addRow();
    bool removeCurrent();
    // Writes every pending change in one transaction and reads the table again, so that new
    // rows know their row numbers.
    bool save();
    bool mayClose() const;

private:
    data::Dataset m_rows;
};

}  // namespace masterdata
