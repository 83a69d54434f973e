#pragma once

#include <QString>

namespace db {
class Database;
}

namespace admin {

// The notice of the account set, GG_XTBL.MSG, shown on the counter-sale windows.
QString ReadNotice(db::Database& database);
// Writes the notice in one transaction while the stored one is still `asRead` (or `text`);
// otherwise throws db::Refusal. Database errors propagate with nothing written.
void WriteNotice(db::Database& database, const QString& text, const QString& asRead);

}  // namespace admin
