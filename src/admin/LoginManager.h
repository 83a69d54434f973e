#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace db {
class Database;
}

namespace admin {

// The database logins of an account set on PostgreSQL: a login role per user, granted the
// account set's owner role "<database>_owner", which holds every right on the account set's
// tables. A login's sessions in the account set's database work as the owner role, so that what
// one login creates (an upgrade's tables, the search indexes) belongs to the role of all. Names
// reach the server quoted as identifiers; passwords only as SCRAM-SHA-256 verifiers made here,
// so no password crosses the connection or lands in a server log.
class LoginManager {
public:
    // `connection`: the account-set database, connected as a role that may create roles.
    explicit LoginManager(db::Database& connection);

    // Longest login name or password the dialog takes.
    static constexpr int MaxLength = 12;

    // A login whose name contains "MD5" (letter case as typed) gets the MD5 digest of the
    // typed password as its server password.
    static bool usesDigest(const QString& loginName);
    static QString serverPassword(const QString& loginName, const QString& typed);
    // The verifier PostgreSQL stores for a password:
    // "SCRAM-SHA-256$<iterations>:<salt>$<StoredKey>:<ServerKey>" (base64 parts).
    static QString scramVerifier(const QString& password, const QByteArray& salt,
                                 int iterations = 4096);

    QString ownerRole() const;

    // The checks and messages of "新建[&N]"; makes the login, the owner role when it is not
    // there yet, and the grant in one transaction. Answers whether the login was made.
    bool createLogin(const QString& loginName, const QString& password, const QString& repeat);
    // The checks and messages of "修改[&M]": the old password is tried against the server
    // first, and only logins of this account set are changed.
    bool changePassword(const QString& loginName, const QString& oldPassword,
                        const QString& newPassword, const QString& repeat);
    // Hands the account set's objects to the owner role, so that any login may change them in
    // an upgrade, and lets logins whose sessions do not work as the owner role yet (made
    // before, or their database restored) do so. Failures are told.
    bool adoptLogins();

private:
    bool roleExists(const QString& role);
    void ensureOwnerRole();
    void workAsOwnerRole(const QString& login);
    void handOverObjects();
    // The first column of a query that takes the owner role as its one parameter.
    QStringList column(const QString& sql);

    db::Database& m_connection;
};

}  // namespace admin
