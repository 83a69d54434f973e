#pragma once

#include "accountsets/AccountSetCreation.h"
#include "accountsets/AccountSetDirectory.h"
#include "accountsets/ServerAddress.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace dm {
class TFormDM;
}
namespace security {
class SecretStore;
}

namespace accountsets {

// The work of the account-set manager apart from its widgets: connecting to and creating the
// database of a directory row, compaction and log clearing, and the information lines. Every
// operation answers true on success; on failure it has already told the user why. The data
// module's MainConnection is left on whatever was last created or connected, or closed.
class ZTSetupRules {
public:
    // Works on the directory of the data module's ZTConnection, which must be open.
    ZTSetupRules(dm::TFormDM& dm, security::SecretStore* secrets);
    ~ZTSetupRules();

    AccountSetDirectory& directory() { return *m_directory; }
    // A new directory row with the defaults, dated today and named by the session's work date.
    AccountSetRow newRow() const;

    // The SQLite file of a row: checks and resolves its path and closes MainConnection; with
    // `open` it connects MainConnection to the file, which must exist.
    bool ConnectAccessDB(const AccountSetRow& row, bool open);
    // Creates the SQLite account set of a row, complete or not at all (its tables and seed rows,
    // the demo goods, partners and employees only when `demo`). An existing file is replaced
    // only when the user agrees and no other connection holds it.
    bool CreateAccessDB(const AccountSetRow& row, bool demo);
    // Connects MainConnection to the PostgreSQL server of a row. Mode 0: the maintenance
    // database "postgres"; 1: the account-set database; both need a login that may create
    // databases. Mode 2: the account-set database with any login.
    bool ConnectSQLServerDB(const AccountSetRow& row, int mode);
    // Creates the PostgreSQL account set of a row after asking, complete or not at all; an
    // existing database is replaced only when the user agrees and nobody else is connected to
    // it. Creation from any client is fine: the server keeps the files.
    bool CreateSQLServerDB(const AccountSetRow& row, bool demo);

    // Creates the account set of a row and connects MainConnection to it; says
    // "<caption>成功！" at the end.
    bool btCreateClick(const AccountSetRow& row, bool demo, const QString& caption);
    // The SQLite compaction (VACUUM) of the row's file, after asking.
    bool compactDatabase(const AccountSetRow& row);
    // The PostgreSQL counterpart of log truncation: CHECKPOINT and VACUUM, after asking.
    bool clearDatabaseLog(const AccountSetRow& row);

    // "计算机名：", "本  地IP：" and "互联网IP：" lines of this computer: its first and second
    // address, loopback addresses left out unless there is no other.
    static QStringList informationLines(const QString& hostName, const QStringList& addresses);
    QStringList informationLines() const;
    // The folder new SQLite account sets go to: <home>/data.
    QString dataFolder() const;
    // Default.ini [Public] CM_MAX.
    int sizeMatrixColumns() const;

    // Ctrl+/ on a PostgreSQL row: with a lookup service configured, the row's server resolved
    // to its current address ("您的服务器IP:<address>"); nothing otherwise.
    std::optional<QString> serverAddressText(const AccountSetRow& row) const;

private:
    QString checkedFilePath(const AccountSetRow& row, const QString& emptyMessage) const;
    bool checkedServerFields(const AccountSetRow& row, int mode) const;
    // Whether another directory row names the database of `row`; tells so.
    bool databaseOfAnotherSet(const AccountSetRow& row, const QString& shown) const;
    bool mayCreateDatabases();
    AccountSetContent content(bool demo);

    dm::TFormDM& m_dm;
    std::unique_ptr<AccountSetDirectory> m_directory;
};

// A login name that can go to the server as it is: a letter or "_" first, then letters,
// digits and "_", ".", "@", "-"; at most 63 characters.
bool isSafeLoginName(const QString& name);
// A SQLite file name without NUL characters and without ".." components.
bool isSafeFilePath(const QString& path);

}  // namespace accountsets
