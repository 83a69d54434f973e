/*
 * Builds a working home folder in a fixed order: the directory file from the catalog, the account
 * set's database, its tables, its one GG_XTBL row, and last the directory row that points to it.
 * The tables are created from the catalog as read back from the directory file, not from the
 * source folder. Directory connections are opened for one step each, while the account set's own
 * connection stays open until destruction.
 */
#include "support/AccountSetFixture.h"

#include "accountsets/AccountSetCreation.h"
#include "accountsets/DirectoryBuilder.h"
#include "platform/security/SecretStore.h"
#include "support/TestDatabases.h"

#include <QDir>
#include <QUuid>

#include <stdexcept>

namespace testsupport {

AccountSetFixture::AccountSetFixture(db::DatabaseKind kind, const QString& name)
{
    QDir(m_home.path()).mkpath(QStringLiteral("data"));
    const auto catalog =
        accountsets::TableCatalog::loadFolder(QStringLiteral(STOREKEEP_SOURCE_DIR "/data/catalog"));
    accountsets::buildDirectory(catalog, directoryFile());

    m_row.XH = 1;
    m_row.MC = name;
    m_row.RQ = QDate(2026, 1, 1);
    m_row.Default = 1;
    m_accountSet = std::make_unique<db::Database>(nextConnectionName("fixture_accountset"));
    db::ConnectionSettings settings;
    if (kind == db::DatabaseKind::SQLite) {
        m_row.DBName1 = QStringLiteral("fixture.db");
        settings = db::ConnectionSettings::sqliteFile(
            QDir(m_home.path()).filePath(QStringLiteral("data/fixture.db")), true);
    } else {
        const auto server = postgresServer();
        if (!server)
            throw std::runtime_error("no PostgreSQL server");
        // Mixed case, as users type names: the server keeps the unquoted name in lower case.
        m_postgresDatabase = QStringLiteral("FxShop_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        db::Database admin(nextConnectionName("fixture_admin"));
        admin.open(*server);
        accountsets::createPostgresDatabase(admin, m_postgresDatabase, false);
        settings = *server;
        // A connection takes the database name literally, while the server folded the unquoted
        // one, so "FxShop_" has to become "fxshop_" here. The directory row below keeps the mixed
        // case.
        settings.database = m_postgresDatabase.toLower();
        m_row.DBType = 1;
        m_row.DBName2 = m_postgresDatabase;
        m_row.ServerName = server->host + QStringLiteral(",") + QString::number(server->port);
        m_row.UserID = server->user;
    }
    m_accountSet->open(settings);
    // The lambda's scope ends the directory connection before the tables are created; the catalog
    // is all that leaves it.
    const auto directoryCatalog = [&] {
        db::Database zt(nextConnectionName("fixture_zt"));
        zt.open(db::ConnectionSettings::sqliteFile(directoryFile()));
        return accountsets::loadCatalogFromDirectory(zt);
    }();
    if (!accountsets::CreateTable(*m_accountSet, directoryCatalog, 0))
        throw std::runtime_error("account set not created");
    m_accountSet->exec(QStringLiteral("insert into GG_XTBL(SoftVersion,DWMC) values(?,?)"),
                       {QStringLiteral("Ver15.1012"), QStringLiteral("新华书店")});
    addDirectoryRow(m_row);
}

AccountSetFixture::~AccountSetFixture()
{
    // Our own session has to end before the database can be dropped; "with (force)" ends sessions
    // others still hold.
    m_accountSet.reset();
    if (!m_postgresDatabase.isEmpty()) {
        try {
            db::Database admin(nextConnectionName("fixture_admin"));
            admin.open(*postgresServer());
            // Unquoted like the name at creation, so the server folds both to the same lower-case
            // name. A database error is swallowed because a destructor must not throw.
            admin.exec(QStringLiteral("drop database if exists %1 with (force)").arg(m_postgresDatabase));
        } catch (const db::Error&) {
        }
    }
}

QString AccountSetFixture::directoryFile() const
{
    return QDir(m_home.path()).filePath(QStringLiteral("data/zt.db"));
}

void AccountSetFixture::addDirectoryRow(accountsets::AccountSetRow row)
{
    db::Database zt(nextConnectionName("fixture_zt"));
    zt.open(db::ConnectionSettings::sqliteFile(directoryFile()));
    // The secrets file lies in the temporary home too and is removed with it.
    security::SecretStore secrets(QDir(m_home.path()).filePath(QStringLiteral("secrets.json")));
    accountsets::AccountSetDirectory(zt, &secrets).save(row);
}

}  // namespace testsupport
