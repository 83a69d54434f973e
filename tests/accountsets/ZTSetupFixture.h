#pragma once

#include "accountsets/AccountSetCreation.h"
#include "accountsets/DirectoryBuilder.h"
#include "accountsets/SeedFile.h"
#include "accountsets/SeedList.h"
#include "accountsets/ZTSetupRules.h"
#include "datamodule/TFormDM.h"
#include "platform/security/SecretStore.h"
#include "support/TestDatabases.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

namespace ztsetup {

// A home folder with the directory built from the real catalog, the data module, and either a
// few seed files of its own (two demo goods, a demo partner and one rights row every account set
// gets) or the shipped seed files.
class Home {
public:
    enum class Seeds { Small, Shipped };

    explicit Home(const QString& defaultIni = {}, Seeds seeds = Seeds::Small)
    {
        const QDir home(m_home.path());
        home.mkpath(QStringLiteral("data"));
        home.mkpath(QStringLiteral("ShareDATA"));
        if (!defaultIni.isEmpty()) {
            QFile ini(home.filePath(QStringLiteral("Default.ini")));
            if (ini.open(QIODevice::WriteOnly))
                ini.write(defaultIni.toUtf8());
        }
        catalog = accountsets::TableCatalog::loadFolder(
            QStringLiteral(STOREKEEP_SOURCE_DIR "/data/catalog"));
        accountsets::buildDirectory(catalog, home.filePath(QStringLiteral("data/zt.db")));
        if (seeds == Seeds::Shipped) {
            const QDir shipped(QStringLiteral(STOREKEEP_BINARY_DIR "/data/ShareDATA"));
            const QStringList files{QStringLiteral("*.dat"),
                                    QString::fromLatin1(accountsets::SeedListFile)};
            for (const QString& name : shipped.entryList(files, QDir::Files))
                QFile::copy(shipped.filePath(name), file(QStringLiteral("ShareDATA/") + name));
        } else {
            writeSeed("BM_SP", {"BM", "MC"}, {{"0001", "红楼梦"}, {"0002", "围城"}});
            writeSeed("BM_WLDW", {"BM", "MC"}, {{"001", "新华书店"}});
            writeSeed("GG_QX", {"BM", "ZJF", "MC"}, {{"01", "SEE_CB", "查看成本"}});
            accountsets::writeSeedList(
                file(QStringLiteral("ShareDATA")),
                {QStringLiteral("BM_SP"), QStringLiteral("BM_WLDW"), QStringLiteral("GG_QX")});
        }

        module = std::make_unique<dm::TFormDM>(m_home.path());
        module->ZTConnection.open(
            db::ConnectionSettings::sqliteFile(home.filePath(QStringLiteral("data/zt.db"))));
        secrets =
            std::make_unique<security::SecretStore>(home.filePath(QStringLiteral("secrets.json")));
        rules = std::make_unique<accountsets::ZTSetupRules>(*module, secrets.get());
    }

    ~Home()
    {
        rules.reset();
        module.reset();
        if (m_databases.isEmpty())
            return;
        try {
            db::Database admin(QStringLiteral("ztsetup_cleanup"));
            admin.open(*testsupport::postgresServer());
            for (const QString& name : m_databases)
                admin.exec(QStringLiteral("drop database if exists %1 with (force)").arg(name));
        } catch (const db::Error&) {
            // The throwaway cluster takes what is left with it.
        }
    }

    QString path() const { return m_home.path(); }
    QString file(const QString& relative) const { return QDir(m_home.path()).filePath(relative); }

    // A directory row of the engine with a database name of its own.
    accountsets::AccountSetRow row(db::DatabaseKind kind,
                                   const QString& name = QStringLiteral("书店"))
    {
        accountsets::AccountSetRow r = rules->newRow();
        r.MC = name;
        const QString database =
            QStringLiteral("Shop_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        placeOn(r, kind, database);
        if (kind == db::DatabaseKind::PostgreSQL)
            m_databases << database << accountsets::buildingDatabaseName(database);
        return r;
    }

    // Points a row at data/shop.db or at the PostgreSQL database `database` of the test server.
    static void placeOn(accountsets::AccountSetRow& r, db::DatabaseKind kind,
                        const QString& database)
    {
        r.DBName1 = QStringLiteral("shop.db");
        if (kind == db::DatabaseKind::PostgreSQL) {
            const auto server = testsupport::postgresServer();
            r.DBType = 1;
            r.DBName2 = database;
            r.ServerName = server->host + QLatin1Char(',') + QString::number(server->port);
            r.UserID = server->user;
            r.UserPass = server->password;
        }
    }

    // The catalog rows of the directory, those of the tables not in use too.
    int directoryTables()
    {
        return module->ZTConnection.scalar(QStringLiteral("select count(*) from TB_ZB")).toInt();
    }

    // The rows of a seed file of the home folder.
    int seedRows(const QString& table) const
    {
        const QString path = file(QStringLiteral("ShareDATA/") + table + QStringLiteral(".dat"));
        return int(accountsets::readSeedFile(path, table).rows.size());
    }

    int count(const QString& table)
    {
        return module->MainConnection.scalar(QStringLiteral("select count(*) from ") + table)
            .toInt();
    }

    accountsets::TableCatalog catalog;
    std::unique_ptr<dm::TFormDM> module;
    std::unique_ptr<security::SecretStore> secrets;
    std::unique_ptr<accountsets::ZTSetupRules> rules;

private:
    void writeSeed(const char* table, QStringList columns, QList<QVariantList> rows)
    {
        accountsets::SeedRows seed{QString::fromLatin1(table), columns, rows};
        accountsets::writeSeedFile(file(QStringLiteral("ShareDATA/") + seed.table + ".dat"), seed,
                                   *catalog.find(seed.table));
    }

    QTemporaryDir m_home;
    QStringList m_databases;
};

}  // namespace ztsetup
