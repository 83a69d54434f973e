#pragma once

#include <QDateTime>
#include <QString>

namespace sys {

// A path from a setting or from the original's code with "\" read as "/".
QString withSlashes(const QString& path);

// Copies `source` to `target` when `target` does not exist; false, with nothing done, when it
// does. The target's folder must exist. Throws sys::Error when the copy fails.
bool copyFileIfAbsent(const QString& source, const QString& target);

enum class FileTime { Created = 0, LastWritten = 1, LastAccessed = 2 };

// The original's zero date-time, 1899-12-30 00:00.
QDateTime zeroDateTime();

// A file's time in local time, cut to even seconds as the old file-system dates were;
// zeroDateTime() when the file does not exist. Where the file system keeps no creation time,
// Created answers the last write.
QDateTime fileTime(const QString& path, FileTime kind);

}  // namespace sys
