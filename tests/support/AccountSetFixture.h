#pragma once

#include "accountsets/AccountSetDirectory.h"
#include "platform/db/Database.h"

#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// A temporary home folder with the directory data/zt.db built from the real catalog and one
// account set created from it (SQLite file, or a PostgreSQL database when asked and a server is
// named), with one GG_XTBL row. Seeds are not loaded; tests add the rows they need.
class AccountSetFixture {
public:
    explicit AccountSetFixture(db::DatabaseKind kind = db::DatabaseKind::SQLite,
                               const QString& name = QStringLiteral("测试帐套"));
    ~AccountSetFixture();

    QString home() const { return m_home.path(); }
    QString directoryFile() const;
    // The account set's own connection, for setting up rows.
    db::Database& accountSet() { return *m_accountSet; }
    const accountsets::AccountSetRow& row() const { return m_row; }
    // Adds another directory row (no database behind it unless the test makes one).
    void addDirectoryRow(accountsets::AccountSetRow row);

private:
    QTemporaryDir m_home;
    accountsets::AccountSetRow m_row;
    std::unique_ptr<db::Database> m_accountSet;
    QString m_postgresDatabase;
};

}  // namespace testsupport
