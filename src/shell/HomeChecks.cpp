/*
 * Checks the home folder at start-up and rescues it when its account-set directory data/zt.db no
 * longer opens. A probe file answers whether the folder can be written to, and a throw-away
 * database connection answers whether zt.db is sound. The rescue builds on that second check: it
 * picks a free name, asks the user, renames the database with its logs, installs the shipped data
 * and then checks the new file the same way.
 */
#include "shell/HomeChecks.h"

#include "platform/db/Database.h"
#include "platform/prompts/Prompter.h"
#include "shell/StartUp.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace shell {

namespace {

// Numbers the probe connections, so that two checks never open under the same connection name.
QAtomicInt probeSerial;

// The log files first: a log must never stay beside the file that takes the name.
const QStringList sqliteFiles{QStringLiteral("-wal"), QStringLiteral("-shm"), QString()};

}  // namespace

std::optional<QString> unwritableHomeText(const QString& homeFolder)
{
    // Qt replaces the XXXXXX with a unique ending and deletes the file when probe goes out of
    // scope, so nothing stays behind.
    QTemporaryFile probe(QDir(homeFolder).filePath(QStringLiteral(".write-test-XXXXXX")));
    if (probe.open())
        return std::nullopt;
    return QStringLiteral(
               "程序目录%1不能写入！请检查这个文件夹的权限，或用 --home 指定另一个文件夹。")
        .arg(QDir::toNativeSeparators(homeFolder));
}

bool isReadableDirectory(const QString& path)
{
    db::Database directory(
        QStringLiteral("directory_check_%1").arg(probeSerial.fetchAndAddRelaxed(1)));
    try {
        directory.open(db::ConnectionSettings::sqliteFile(path));
        return directory.scalar(QStringLiteral("pragma quick_check")).toString() ==
                   QLatin1String("ok") &&
               directory.hasTable(QStringLiteral("GG_ZT"));
    } catch (const db::Error&) {
        return false;
    }
}

QString setAsideName(const QString& path, const QDate& day)
{
    const QFileInfo file(path);
    const QString stem =
        QStringLiteral("%1.damaged-%2")
            .arg(file.completeBaseName(), day.toString(QStringLiteral("yyyyMMdd")));
    // A name like a.b.db splits into "a.b" and ".db", so the mark goes before the last ending
    // only.
    const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
    QString name = stem + suffix;
    for (int n = 2; QFileInfo::exists(file.dir().filePath(name)); ++n)
        name = QStringLiteral("%1-%2%3").arg(stem).arg(n).arg(suffix);
    return file.dir().filePath(name);
}

bool offerShippedDirectoryIfDamaged(const QString& homeFolder, const QString& shippedFolder)
{
    const QString path = QDir(homeFolder).filePath(QStringLiteral("data/zt.db"));
    // A missing zt.db is not damage, and without a shipped zt.db there is nothing to offer, so
    // both cases leave before the database is opened.
    if (!QFileInfo::exists(path) ||
        !QFileInfo::exists(QDir(shippedFolder).filePath(QStringLiteral("zt.db"))) ||
        isReadableDirectory(path))
        return false;
    const QString aside = setAsideName(path, QDate::currentDate());
    if (!ui::askYesNo(
            QStringLiteral("帐套目录文件%1已损坏，无法读取！\n\n要把它改名为%2保存起来，"
                           "改用系统自带的帐套目录吗？改用后请在登录窗口的[帐套]中重新配置帐套。")
                .arg(QDir::toNativeSeparators(path), QFileInfo(aside).fileName()),
            QStringLiteral("提示"), true))
        return false;
    // The file and its log go aside together; nothing is deleted.
    QStringList moved;
    // The ending is added after the whole name, as SQLite expects it, so the renamed database
    // still finds its own log.
    for (const QString& ending : sqliteFiles) {
        if (!QFileInfo::exists(path + ending))
            continue;
        if (!QFile::rename(path + ending, aside + ending)) {
            // Takes back the renames already done, so the database is not parted from its log.
            for (const QString& back : moved)
                QFile::rename(aside + back, path + back);
            ui::warn(QStringLiteral("改名失败！原因：无法把%1改名为%2")
                         .arg(QDir::toNativeSeparators(path + ending),
                              QDir::toNativeSeparators(aside + ending)));
            return false;
        }
        moved << ending;
    }
    installShippedData(homeFolder, shippedFolder);
    return isReadableDirectory(path);
}

}  // namespace shell
