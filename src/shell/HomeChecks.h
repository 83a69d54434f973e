#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace shell {

// "程序目录<folder>不能写入！…" when the home folder takes no new file; nothing when it does.
std::optional<QString> unwritableHomeText(const QString& homeFolder);

// True when `path` is an account-set directory that can be read: a sound SQLite file with GG_ZT.
bool isReadableDirectory(const QString& path);

// The name a damaged directory is set aside under, in its folder: "zt.damaged-<yyyyMMdd>.db",
// with "-2", "-3", … when that name is taken.
QString setAsideName(const QString& path, const QDate& day);

// When data/zt.db of the home folder cannot be read, asks whether to set it aside (renamed with
// the date, never deleted) and start from the shipped directory, and does so on Yes. Answers
// whether the shipped directory took its place.
bool offerShippedDirectoryIfDamaged(const QString& homeFolder, const QString& shippedFolder);

}  // namespace shell
