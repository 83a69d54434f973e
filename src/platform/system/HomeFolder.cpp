/*
 * Chooses the home folder, creates and fills it, and turns paths from settings into files inside
 * it. The choice is made from arguments and environment before the object exists; after that the
 * path is fixed. filePath() is the centre: creating, restricting and filling all build their paths
 * with it, so they reuse an existing folder whose name differs only in letter case. It looks at
 * the disk on each call, so its answer can change as files appear.
 */
#include "platform/system/HomeFolder.h"

#include "platform/system/Error.h"
#include "platform/system/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>

namespace sys {

QStringList HomeFolder::subfolders()
{
    return {QStringLiteral("data"),          QStringLiteral("ShareDATA"),
            QStringLiteral("backup"),        QStringLiteral("PrintFormatDJ"),
            QStringLiteral("PrintFormatBB"), QStringLiteral("Navigator"),
            QStringLiteral("Sound")};
}

QString HomeFolder::resolvePath(const QStringList& arguments)
{
    const QString option = QStringLiteral("--home");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // A "--home" that comes last or has an empty value is passed over, and the search goes on.
        // The first usable option wins.
        if (arguments[i] == option && i + 1 < arguments.size() && !arguments[i + 1].isEmpty())
            return QDir(arguments[i + 1]).absolutePath();
        // The size test skips a bare "--home=", which has 7 characters where more than 7 are
        // needed.
        if (arguments[i].startsWith(option + u'=') && arguments[i].size() > option.size() + 1)
            return QDir(arguments[i].mid(option.size() + 1)).absolutePath();
    }
    const QString fromEnvironment = qEnvironmentVariable("STOREKEEP_HOME");
    if (!fromEnvironment.isEmpty())
        return QDir(fromEnvironment).absolutePath();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .absoluteFilePath(QStringLiteral("storekeep"));
}

HomeFolder HomeFolder::fromArguments(const QStringList& arguments)
{
    return HomeFolder(resolvePath(arguments));
}

// A relative path is made absolute once, here, so a later change of the working directory does not
// move the home folder.
HomeFolder::HomeFolder(const QString& path)
    : m_path(QDir::cleanPath(QDir(withSlashes(path)).absolutePath()))
{
}

void HomeFolder::create() const
{
    // Asked before mkpath(), after which the folder exists in either case. Only a new folder gets
    // its permissions set here.
    const bool isNew = !QFileInfo::exists(m_path);
    if (!QDir().mkpath(m_path))
        throw Error(QStringLiteral("cannot create the folder %1").arg(m_path));
    if (isNew)
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QString& name : subfolders()) {
        // An existing folder of another letter case ("DATA") is the same folder.
        const QString folder = filePath(name);
        if (!QDir().mkpath(folder))
            throw Error(QStringLiteral("cannot create the folder %1").arg(folder));
    }
}

bool HomeFolder::restrictToUser() const
{
    const QDir data(filePath(QStringLiteral("data")));
    // Without secrets the permissions are left alone, and that counts as success.
    const bool holdsSecrets =
        QFileInfo::exists(filePath(QStringLiteral("secrets.json"))) ||
        !data.entryList({QStringLiteral("*.db")}, QDir::Files | QDir::Hidden).isEmpty();
    if (!holdsSecrets)
        return true;
    // Qt reports the rights of the current user apart from those of the owner. Both sets must be
    // allowed, or a folder of mode 0700 would look too open.
    const QFile::Permissions userOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    bool ok = true;
    for (const QString& folder : {m_path, data.path()}) {
        if (!QFileInfo(folder).isDir())
            continue;
        if ((QFile::permissions(folder) & ~userOnly) == 0)
            continue;
        // setPermissions() stands before `&& ok` so that the second folder is still tried when the
        // first one failed.
        ok =
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
            ok;
    }
    return ok;
}

int HomeFolder::fillFrom(const QString& installedFolder) const
{
    const QDir source(installedFolder);
    int copied = 0;
    QDirIterator files(installedFolder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        // Going through filePath() puts a source file "Data/x" into an existing "data" folder and
        // does not make a second one.
        const QString to = filePath(source.relativeFilePath(from));
        if (QFileInfo::exists(to))
            continue;
        if (!QDir().mkpath(QFileInfo(to).absolutePath()))
            throw Error(QStringLiteral("cannot create the folder for %1").arg(to));
        if (copyFileIfAbsent(from, to)) {
            // QFile::copy() carries the source's permissions over, so a copy from a read-only
            // installation could not be written without this.
            QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
            ++copied;
        }
    }
    return copied;
}

QString HomeFolder::filePath(const QString& settingsPath) const
{
    // Blank text means the home folder itself.
    const QString given = withSlashes(settingsPath).trimmed();
    if (given.isEmpty())
        return m_path;
    if (QDir::isAbsolutePath(given))
        return QDir::cleanPath(given);

    // cleanPath() resolves inner "..", so "a/../b" is just "b", and any ".." left stands at the
    // front.
    const QStringList parts = QDir::cleanPath(given).split(u'/', Qt::SkipEmptyParts);
    QString path = m_path;
    bool matching = true;
    for (const QString& part : parts) {
        if (part == QLatin1String(".."))
            path = QFileInfo(path).path();
        else if (matching && !QFileInfo::exists(path + u'/' + part)) {
            // The folder is listed only when the exact spelling is missing, so an exact match wins
            // over one of another letter case.
            const QStringList names = QDir(path).entryList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            QString found;
            for (const QString& name : names) {
                if (name.compare(part, Qt::CaseInsensitive) == 0) {
                    found = name;
                    break;
                }
            }
            // Below a name that is not there nothing can be matched.
            matching = !found.isEmpty();
            // With only "data" present, "DATA/New/x.db" becomes "data/New/x.db": "New" is not
            // found, keeps its spelling and ends the matching for the parts below.
            path += u'/' + (matching ? found : part);
        } else {
            path += u'/' + part;
        }
    }
    return path;
}

}  // namespace sys
