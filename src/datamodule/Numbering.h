#pragma once

#include "datamodule/Session.h"

#include <QString>

#include <functional>

namespace db {
class Database;
}

namespace dm {

class TFormDM;

// Document numbers are yymmdd of the work date, the operator code, the station code and a
// four-digit serial counted per operator, document type and day in GG_LSH (YGBM, DJLX, RQ as
// "yyyyMMdd", LSH the last serial saved). Types are codes such as "XSD"; the document's head
// table is <type>_ZB. Database errors propagate as db::Error; a type that is not a plain code
// is refused with db::Error before any SQL runs.

// The highest serial of a day; a number past it is refused.
inline constexpr int LastDocSerial = 9999;

// yymmdd of the work date + operator code + station code.
QString DocNoPrefix(const Session& session);

// The number the next new document of `type` would get: the operator's last saved serial of
// today + 1, passing over numbers that <type>_ZB already holds under the same prefix (another
// operator and station can make it). The first request of a day resets the operator's row of
// that type to today at 0. Writes nothing else: an abandoned document gives its number again.
// Throws db::Refusal when today's serials are used up.
void GetNewDocNo(db::Database& database, const Session& session, const QString& type,
                 QString& number);
void GetNewDocNo(TFormDM& module, const QString& type, QString& number);

// Stores the serial (last four characters) of a number just saved as the operator's last
// serial of today; a tail that is not a number is ignored. Never lowers the serial.
void SaveDocNo(db::Database& database, const Session& session, const QString& type,
               const QString& number);
void SaveDocNo(TFormDM& module, const QString& type, const QString& number);

// The number beside `current` for the previous/next buttons: direction "prior" or "next".
// Empty for an empty current number. The nearest stored number of <type>_ZB in that direction
// (only the operator's own documents without SEE_ALL_DJ, only the operator's warehouses for
// types kept per warehouse); when there is none, the serial of today's prefix is stepped
// (prior from 0001 gives 9999, next from 9999 gives 0001), next from another day's number gives
// today's 0001 and prior from it shows "不好意思，前面已经没有单据了！" and keeps the number.
// The result need not exist yet.
void GetAdjacentDocNo(db::Database& database, const Session& session, const QString& type,
                      const QString& current, const QString& direction, QString& number);
void GetAdjacentDocNo(TFormDM& module, const QString& type, const QString& current,
                      const QString& direction, QString& number);

// Takes the next serial of today for a new document inside the caller's transaction and
// answers the number: GG_LSH is advanced in one statement, so the row stays locked until the
// caller commits and no other terminal of the operator can take the same serial. The number is
// the next one free for the prefix in <type>_ZB, and the counter moves up to it. Throws
// db::Refusal when today's serials are used up.
QString ReserveDocNo(db::Database& database, const Session& session, const QString& type);

// Writes a new document under a number reserved inside the caller's transaction: `write` gets
// the number, puts it into the head and lines and writes them. When the number was stored
// meanwhile (another terminal whose operator and station make the same prefix), the write is
// undone to a savepoint and retried with the next free number, as often as it takes: a save
// never fails for a number clash. Answers the number the document was saved under, which may
// differ from the one the window showed. Other errors propagate.
using DocumentWriter = std::function<void(const QString& number)>;
QString SaveUnderNewDocNo(db::Database& database, const Session& session, const QString& type,
                          const DocumentWriter& write);

}  // namespace dm
