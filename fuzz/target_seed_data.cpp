// Seed data files (ShareDATA/<table>.dat), read for the tables of the catalog they hold.
#include "FuzzSupport.h"

#include "accountsets/DirectoryBuilder.h"
#include "accountsets/SeedFile.h"
#include "accountsets/TableCatalog.h"

#include <QAtomicInt>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

const accountsets::TableCatalog& catalog()
{
    static const accountsets::TableCatalog shipped =
        accountsets::TableCatalog::loadFolder(fuzz::sourceFile(QStringLiteral("data/catalog")));
    return shipped;
}

// The names of the tables a file holds, read as the harness, not as the reader under test.
QStringList tablesIn(const QString& path)
{
    static QAtomicInt serial;
    const QString name = QStringLiteral("fuzz_tables_%1").arg(serial.fetchAndAddRelaxed(1));
    QStringList tables;
    {
        QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        sql.setDatabaseName(path);
        sql.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (sql.open()) {
            QSqlQuery query(sql);
            if (query.exec(QStringLiteral("select name from sqlite_master where type='table' limit 3")))
                while (query.next())
                    tables << query.value(0).toString();
        }
        sql.close();
    }
    QSqlDatabase::removeDatabase(name);
    return tables;
}

// A seed file of BM_SP made by hand, with `extra` run after the table is filled.
QByteArray handMade(const QString& create, int rows, const QString& extra)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("BM_SP.dat"));
    {
        QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz_made"));
        sql.setDatabaseName(path);
        sql.open();
        QSqlQuery query(sql);
        query.exec(QStringLiteral("pragma application_id=%1").arg(accountsets::SeedApplicationId));
        query.exec(create);
        query.exec(QStringLiteral("begin"));
        for (int i = 0; i < rows; ++i)
            query.exec(QStringLiteral("insert into BM_SP(BM, MC) values('%1', '书%1')").arg(i));
        query.exec(QStringLiteral("commit"));
        if (!extra.isEmpty())
            query.exec(extra);
        sql.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fuzz_made"));
    return fuzz::readFile(path);
}

}  // namespace

std::vector<fuzz::Input> fuzz::seeds()
{
    QTemporaryDir folder;
    accountsets::buildSeedFiles(catalog(), sourceFile(QStringLiteral("data/seed")), folder.path());
    std::vector<Input> inputs;
    const QDir built(folder.path());
    for (const QString& name : built.entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name))
        inputs.push_back({name, readFile(built.filePath(name))});
    return inputs;
}

std::vector<fuzz::Input> fuzz::madeRegressions()
{
    const QString plain = QStringLiteral("create table BM_SP(BM, MC)");
    return {
        // Every row makes a text of 50 to 100 million characters when its generated column is
        // read (seconds per row); the column comes after the rows, so that making the file is
        // quick.
        {QStringLiteral("generated-column.dat"),
         handMade(plain, 100,
                  QStringLiteral("alter table BM_SP add column X as "
                                 "(length(printf('%.*c', 50000000 * length(BM), 'x')))"))},
        {QStringLiteral("trigger.dat"),
         handMade(plain, 3,
                  QStringLiteral("create trigger T after insert on BM_SP begin "
                                 "select randomblob(1000000000); end"))},
        {QStringLiteral("view.dat"),
         handMade(plain, 3, QStringLiteral("create view V as select * from BM_SP"))},
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::scratchFile(QStringLiteral("seed.dat"), fuzz::bytesOf(data, size));
    QStringList tables = tablesIn(path);
    if (tables.isEmpty())
        tables << QStringLiteral("BM_SP");
    for (const QString& table : tables) {
        const accountsets::CatalogTable* definition = catalog().find(table);
        try {
            (void)(definition ? accountsets::readSeedFile(path, *definition)
                              : accountsets::readSeedFile(path, table));
        } catch (const accountsets::CatalogError&) {
        }
    }
    return 0;
}
