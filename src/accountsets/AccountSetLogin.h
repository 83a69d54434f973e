#pragma once

#include "accountsets/AccountSetDirectory.h"

#include <QString>

namespace dm {
class TFormDM;
struct Session;
}  // namespace dm

namespace accountsets {

// The connection timeout of a row: its TimeOut, 15 seconds when below 1.
int connectionTimeout(const AccountSetRow& row);
// The progress text while a connection is made: the whole percent of the seconds passed out of
// the timeout ("6%" after one second of fifteen), "100%" once the time is up.
QString ConnectProgressText(int secondsPassed, int timeoutSeconds);

// Connects the data module's MainConnection to the account set of a directory row and sets the
// session's DatabaseName. A row without a usable database is told ("当前所选帐套…") and answers
// false; connection failures throw db::Error.
bool connectAccountSet(dm::TFormDM& dm, const AccountSetRow& row);

// Who logs in: the administrator ("000", "管理员") or an employee of BM_YG with his rights.
struct OperatorAccount {
    QString code;
    QString name;
    QString menuRights;
    QString documentRights;
    QString warehouseRights;
    QString otherRights;
    QString defaultWarehouse;
};

// Puts the operator who logged in into the session.
void applyOperator(dm::Session& session, const QString& loginName, const QString& password,
                   const OperatorAccount& account);

// Checks a login name and password against the connected account set. An employee is found by
// his login name DLMC, with `acceptEmployeeCode` by his code BM too. The first administrator
// login of a new account set sets the password; a password of an older account set (plain text,
// PBKDF2) is hashed anew once verified. Answers false for a wrong password; refusals (unknown
// name, employee no longer in use, an unfinished account set) throw db::Refusal with the text
// to show, other failures db::Error.
bool checkOperatorPassword(db::Database& db, const QString& loginName, const QString& password,
                           bool acceptEmployeeCode, OperatorAccount& account);

// A login typed into a login box, checked as checkOperatorPassword checks it (with the name
// trimmed). An empty name, a wrong password and a refusal are told and answer Refused; the wrong
// password that brings `wrongPasswords` to `endingWrongPasswords` is not told and answers
// TriesUsedUp. Other failures throw db::Error.
enum class TypedLogin { Accepted, Refused, TriesUsedUp };
TypedLogin checkTypedLogin(db::Database& db, const QString& loginName, const QString& password,
                           bool acceptEmployeeCode, int endingWrongPasswords, int& wrongPasswords,
                           OperatorAccount& account);

}  // namespace accountsets
