#pragma once

#include "platform/db/Database.h"

#include <QString>

#include <functional>

namespace accountsets {

// Tells how far a long step is: its text and a percentage, -1 while the end is unknown.
using Progress = std::function<void(const QString& step, int percent)>;

// Writes a backup of the database `live` is connected to into `target`. The copy is made under
// "<target>.part" and renamed over `target` only when complete, so an older backup of that name
// survives a failed one. SQLite: VACUUM INTO, which copies every committed row (the write-ahead
// log included). PostgreSQL: pg_dump -Fc, its password in a temporary file of the user alone.
// Throws db::Error.
void writeBackup(db::Database& live, const QString& target, const Progress& progress = {});

// Refuses, before anything is touched, a file that is no complete backup of an account set of
// the engine `kind`. Throws db::Error with the reason.
void checkBackupFile(db::DatabaseKind kind, const QString& file);

// Replaces the contents of the database `live` is connected to by the backup `file`, all or
// nothing: SQLite through the backup API in one write transaction, PostgreSQL by pg_restore
// into a new database that is swapped in when complete (refused while other programs use the
// database). `live` is connected to the restored data afterwards, also after a failure.
// Throws db::Error.
void restoreBackup(db::Database& live, const QString& file, const Progress& progress = {});

// Refuses a restore while another program is connected to the database of `live`, before
// anything long is done; the restore itself checks again. Throws db::Error.
void refuseRestoreWhileInUse(db::Database& live);

// "数据库<name>正在被其他程序使用…": the refusal to restore a database in use.
QString restoreInUseText(const QString& name);

}  // namespace accountsets
