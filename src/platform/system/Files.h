#pragma once

#include <QDateTime>
#include <QString>

namespace sys {

// A path from a setting or from the original's code with "\" read as "/".
QString withSlashes(const QString& path);

// A name that can only name a file directly in a folder: not empty, not "." or "..", without
// "/", "\" or NUL.
bool isPlainFileName(const QString& name);
// The path of the plain file name `name` in the existing `folder`; empty when the name is not
// plain or the path, its links resolved, would lie outside the folder (a link pointing out, or
// pointing nowhere). The file need not exist. For names taken from stored data or files.
QString pathInsideFolder(const QString& folder, const QString& name);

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
