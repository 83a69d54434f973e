/*
 * Generates data files from a table catalog: an SQLite directory database that describes the
 * catalog's tables, and one data file per seed text together with a list of them. The two builders
 * do not depend on each other but take table definitions from the same catalog. Bad input ends a
 * build with an exception.
 */
#include "accountsets/DirectoryBuilder.h"

#include "accountsets/SeedFile.h"
#include "accountsets/SeedList.h"
#include "platform/db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace accountsets {

namespace {
const QStringList directoryTables{QStringLiteral("GG_ZT"), QStringLiteral("GG_DL"),
                                  QStringLiteral("TB_ZB"), QStringLiteral("TB_MX")};
}

bool isDirectoryTable(const CatalogTable& table)
{
    return directoryTables.contains(table.TableName, Qt::CaseInsensitive);
}

void buildDirectory(const TableCatalog& catalog, const QString& path)
{
    // Checked before any file is touched; the find() results dereferenced below rely on it.
    for (const QString& name : directoryTables)
        if (!catalog.find(name))
            throw CatalogError(QStringLiteral("目录表%1不在表目录中").arg(name));

    // Built under a second name, so an existing directory stays in place until the new one is
    // complete. Remains of an interrupted build are removed first.
    const QString temporary = path + QStringLiteral(".new");
    QFile::remove(temporary);
    {
        db::Database directory(QStringLiteral("directory_builder"));
        directory.open(db::ConnectionSettings::sqliteFile(temporary, true));
        // Without write-ahead logging the finished database is a single file that can be renamed.
        // SQLite does not switch to or from that mode inside a transaction, hence the place before
        // it.
        directory.exec(QStringLiteral("pragma journal_mode=DELETE"));
        db::Transaction t(directory);
        for (const QString& name : directoryTables)
            directory.exec(GetSQL(*catalog.find(name), DdlStyle::SQLite), {},
                           QStringLiteral("创建目录表") + name);
        const auto flag = [](bool b) { return b ? QStringLiteral("T") : QStringLiteral("F"); };
        for (const CatalogTable& table : catalog.tables()) {
            // The directory's own tables are created above but not described in TB_ZB and TB_MX.
            if (isDirectoryTable(table))
                continue;
            directory.exec(QStringLiteral("insert into TB_ZB(ID,TableName,IsType,IsUse,IsExecute,IsEnd,"
                                          "UpDownFlag,BillName,DisplayName) values(?,?,?,?,?,?,?,?,?)"),
                           {table.ID, table.TableName, table.IsType, flag(table.IsUse),
                            flag(table.IsExecute), flag(table.IsEnd), table.UpDownFlag,
                            table.BillName, table.DisplayName});
            for (const CatalogColumn& c : table.columns)
                directory.exec(QStringLiteral("insert into TB_MX(TableName,XH,MC,LX,KD,XSW,AllowNull,MR,BZ)"
                                              " values(?,?,?,?,?,?,?,?,?)"),
                               {table.TableName, c.XH, c.MC, c.LX, c.KD, c.XSW, flag(c.AllowNull),
                                c.MR, c.caption});
        }
        t.commit();
        // Windows does not rename a file that is still open.
        directory.close();
    }
    // QFile::rename refuses an existing target.
    QFile::remove(path);
    if (!QFile::rename(temporary, path))
        throw CatalogError(QStringLiteral("无法写入%1").arg(path));
}

void buildSeedFiles(const TableCatalog& catalog, const QString& seedFolder, const QString& outputFolder)
{
    QDir().mkpath(outputFolder);
    const QDir seeds(seedFolder);
    QStringList written;
    // Sorted by name, so the seed list has the same order on each run.
    for (const QString& name : seeds.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        const QString table = QFileInfo(name).completeBaseName();
        const CatalogTable* definition = catalog.find(table);
        if (!definition)
            throw CatalogError(QStringLiteral("%1: 表目录中没有表%2").arg(name, table));
        QFile file(seeds.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw CatalogError(QStringLiteral("%1: 无法读取").arg(name));
        // From here on the catalog's spelling of the table name is used, not that of the file.
        const SeedRows rows = parseSeedText(QString::fromUtf8(file.readAll()), definition->TableName, name);
        writeSeedFile(QDir(outputFolder).filePath(definition->TableName + QStringLiteral(".dat")), rows,
                      *definition);
        written << definition->TableName;
    }
    // Written last: if a seed text fails, the exception leaves before the list is made.
    writeSeedList(outputFolder, written);
}

}  // namespace accountsets
