#pragma once

#include "platform/db/Database.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace security {
class SecretStore;
}

namespace accountsets {

// One GG_ZT row: an account set of the directory.
struct AccountSetRow {
    int XH = 0;
    QString MC;
    QDate RQ;
    int DBType = 0;          // 0 SQLite file, 1 PostgreSQL database
    QString DBName1;         // SQLite file
    QString DBName2;         // PostgreSQL database
    QString ServerName;      // host or address, optionally ",port"
    QString UserID;
    QString UserPass;        // kept in the secret store, never in the directory
    int TimeOut = 15;
    int Default = 0;
    int ZTType = 0;          // 0 head office, other values branch
    QString Detail;

    db::DatabaseKind kind() const
    {
        return DBType == 0 ? db::DatabaseKind::SQLite : db::DatabaseKind::PostgreSQL;
    }
};

// The account-set directory GG_ZT in data/zt.db, with the rules of its rows.
class AccountSetDirectory {
public:
    // Longest account-set name: with the date and occasion of a backup it still makes a file
    // name, 255 bytes, of Chinese characters.
    static constexpr int MaxNameLength = 50;

    AccountSetDirectory(db::Database& directory, security::SecretStore* secrets);

    // Adds the column ZTType, filled with 0, to a directory that lacks it.
    void ensureZTTypeColumn();
    // The rows ordered by XH (the manager) or by RQ (the login list).
    QList<AccountSetRow> rowsByPosition();
    QList<AccountSetRow> rowsByDate();
    // The row of an account set, its name compared without letter case.
    std::optional<AccountSetRow> find(const QString& name);

    // A new row: XH = count + 1, today, SQLite, "MyDB<date>.db" and "MyDB<date>".
    AccountSetRow newRow(const QDate& today, const QDate& workDate);
    // Writes a row (inserting it when `originalName` is empty); a row made the default clears
    // the mark on every other row. Refuses with db::Refusal an empty or duplicate name, one
    // longer than MaxNameLength and one holding "/", "\" or a control character.
    void save(const AccountSetRow& row, const QString& originalName = {});
    // Removes the directory entry only (never the database) and renumbers the rows 1..n.
    void remove(const QString& name);

    // The SQLite file of a row: a value without a folder lies in <home>/data/, another relative
    // one under <home>, and ".db" is appended when it has no "."; empty when DBName1 is empty.
    static QString sqliteFilePath(const AccountSetRow& row, const QString& homeFolder);
    // The password sent to the server: the MD5 digest of UserPass when the login name contains
    // "MD5" (letter case ignored unless `exactCase`), else UserPass itself.
    static QString serverPassword(const AccountSetRow& row, bool exactCase = false);
    // Host and port of ServerName ("host,port"; 5432 without a port).
    static QString serverHost(const QString& serverName);
    static int serverPort(const QString& serverName);
    // Empty when ServerName has no port or a port from 1 to 65535; else why it cannot be used
    // ("[服务器]的端口[<typed>]不是1到65535之间的整数！").
    static QString badPortText(const QString& serverName);

private:
    QList<AccountSetRow> rows(const QString& order);
    AccountSetRow read(const class QSqlQuery& query) const;

    db::Database& m_directory;
    security::SecretStore* m_secrets;
};

}  // namespace accountsets
