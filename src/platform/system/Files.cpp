/*
 * Checks names and paths, copies files without overwriting, and reads file times. A refused path
 * comes back as an empty string and a missing file as the zero date, while a failed copy throws.
 */
#include "platform/system/Files.h"

#include "platform/system/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sys {

QString withSlashes(const QString& path)
{
    QString result = path;
    result.replace(u'\\', u'/');
    return result;
}

bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(0));
}

QString pathInsideFolder(const QString& folder, const QString& name)
{
    if (!isPlainFileName(name) || folder.isEmpty())
        return {};
    // Links in the folder's own path are resolved here, so that it can be compared with the
    // resolved file path below. The result is empty when the folder does not exist.
    const QString base = QFileInfo(folder).canonicalFilePath();
    if (base.isEmpty())
        return {};
    const QFileInfo info(base + u'/' + name);
    // exists() follows links and is false for one that points nowhere; isSymLink() catches that
    // case, and its empty canonical path is then refused.
    if (info.isSymLink() || info.exists()) {
        const QString resolved = info.canonicalFilePath();
        // The parent must be the folder itself: with base /a, a link to /a/b/x is refused as well.
        if (resolved.isEmpty() || QFileInfo(resolved).absolutePath() != base)
            return {};
    }
    return QDir(folder).filePath(name);
}

bool copyFileIfAbsent(const QString& source, const QString& target)
{
    if (QFileInfo::exists(target))
        return false;
    QFile file(source);
    if (!file.copy(target)) {
        throw Error(QStringLiteral("cannot copy %1 to %2: %3")
                        .arg(source, target, file.errorString()));
    }
    return true;
}

QDateTime zeroDateTime()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QDateTime fileTime(const QString& path, FileTime kind)
{
    const QFileInfo info(path);
    if (!info.exists())
        return zeroDateTime();
    QDateTime time;
    switch (kind) {
    case FileTime::Created:
        // birthTime() is invalid where no creation time is kept.
        time = info.birthTime();
        if (!time.isValid())
            time = info.lastModified();
        break;
    case FileTime::LastWritten:
        time = info.lastModified();
        break;
    case FileTime::LastAccessed:
        time = info.lastRead();
        break;
    }
    time = time.toLocalTime();
    const QTime clock = time.time();
    // Clearing the lowest bit makes the seconds even (13 becomes 12, 12 stays); milliseconds are
    // dropped.
    return QDateTime(time.date(), QTime(clock.hour(), clock.minute(), clock.second() & ~1));
}

}  // namespace sys
