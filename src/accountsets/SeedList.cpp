/*
 * Writes and reads the text list of seed tables in a ShareDATA folder. Both sides get the path
 * from listPath. Names are written as given and upper-cased on reading, so a lookup in the
 * returned set must use upper case too.
 */
#include "accountsets/SeedList.h"

#include "platform/db/Error.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace accountsets {

namespace {

// A real list names a few hundred tables at most.
constexpr qint64 maxListBytes = 64 * 1024;

QString listPath(const QString& folder)
{
    return QDir(folder).filePath(QString::fromLatin1(SeedListFile));
}

}  // namespace

void writeSeedList(const QString& shareDataFolder, const QStringList& tables)
{
    // QSaveFile writes to a temporary file and replaces the list only on commit, so a failed write
    // leaves the old list in place. Write errors also surface at commit.
    QSaveFile file(listPath(shareDataFolder));
    if (!file.open(QIODevice::WriteOnly))
        throw db::Error(QStringLiteral("写入种子数据清单"), file.errorString());
    file.write("# seed files every new account set loads\n");
    for (const QString& table : tables)
        file.write(table.toUtf8() + '\n');
    if (!file.commit())
        throw db::Error(QStringLiteral("写入种子数据清单"), file.errorString());
}

QSet<QString> readSeedList(const QString& shareDataFolder)
{
    const QString path = QDir::toNativeSeparators(listPath(shareDataFolder));
    const QString purpose = QStringLiteral("读取种子数据清单");
    QFile file(listPath(shareDataFolder));
    if (!file.exists())
        throw db::Error(purpose, QStringLiteral("种子数据清单%1不存在！").arg(path));
    if (file.size() > maxListBytes)
        throw db::Error(purpose, QStringLiteral("种子数据清单%1过大！").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw db::Error(purpose, QStringLiteral("种子数据清单%1无法读取！").arg(path));
    QSet<QString> tables;
    // Trimming drops the carriage return of Windows line ends, and the set merges names that
    // differ only in case.
    for (const QByteArray& line : file.read(maxListBytes).split('\n')) {
        const QString name = QString::fromUtf8(line).trimmed();
        if (!name.isEmpty() && !name.startsWith(QLatin1Char('#')))
            tables.insert(name.toUpper());
    }
    return tables;
}

}  // namespace accountsets
