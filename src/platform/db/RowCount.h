#pragma once

#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace db {

class Database;

// The count of `sql` (a "select count(*) ..." with bound `params`), remembered per connection
// until anything is written to the database: by this connection (committed, pending or rolled
// back) or committed by any other; on SQLite none is remembered within a transaction. Throws
// db::Error naming `purpose`.
qint64 countRows(Database& database, const QString& sql, const QVariantList& params,
                 const QString& purpose);
// The remembered count of `sql`, when it still holds.
std::optional<qint64> rememberedCount(Database& database, const QString& sql,
                                      const QVariantList& params);
// A count that may wait: the remembered count of `sql` at once; else, with `later`, none, and
// `*later` is set to count it (as countRows) when called; else counted now.
std::optional<qint64> countNowOrLater(Database& database, const QString& sql,
                                      const QVariantList& params, const QString& purpose,
                                      std::function<qint64()>* later);

}  // namespace db
