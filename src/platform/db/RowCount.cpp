#include "platform/db/RowCount.h"

#include "platform/db/Database.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlQuery>

#include <sqlite3.h>

namespace db {

namespace {

// Enough for the filters a user goes through; older ones are forgotten at once.
constexpr int RememberedAtMost = 256;

struct Remembered {
    QString version;
    qint64 count = 0;
};

struct Counts {
    QMutex mutex;
    QHash<QString, Remembered> byKey;
};
Counts& counts()
{
    static Counts all;
    return all;
}

// What the database has been through, as far as this connection can tell; empty when a count
// must not be remembered now.
QString writeVersion(Database& database)
{
    if (database.kind() == DatabaseKind::SQLite) {
        // Within a transaction its writes may still be rolled back, which no number tells.
        if (sqlite3_get_autocommit(database.sqliteHandle()) == 0)
            return {};
        // The rows this connection changed, and the commits of every other connection.
        QSqlQuery q = database.exec(QStringLiteral(
            "select total_changes(), (select data_version from pragma_data_version)"));
        q.next();
        return q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
    }
    // Every transaction that wrote and has ended lies below the snapshot's horizon: while no
    // other one was running when the count was taken and the horizon stays, nothing changed.
    // With writes of its own pending, the connection counts each time.
    QSqlQuery q = database.exec(
        QStringLiteral("select pg_current_xact_id_if_assigned() is null, "
                       "pg_snapshot_xmax(s), not exists (select from pg_snapshot_xip(s)) "
                       "from pg_current_snapshot() s"));
    q.next();
    if (!q.value(0).toBool())
        return {};
    return q.value(1).toString() + (q.value(2).toBool() ? QString() : QStringLiteral(":busy"));
}

QString keyOf(const Database& database, const QString& sql, const QVariantList& params)
{
    QString key = QString::number(database.openSerial()) + QLatin1Char('\n') + sql;
    for (const QVariant& value : params)
        key += QLatin1Char('\n') + QString::number(value.typeId()) + QLatin1Char(':') +
               value.toString();
    return key;
}

// A version a count may be remembered under: nothing pending, nothing running.
bool settled(const QString& version)
{
    return !version.isEmpty() && !version.endsWith(QStringLiteral(":busy"));
}

// The count remembered under `key`, when it was taken at the version `now`.
std::optional<qint64> remembered(const QString& key, const QString& now)
{
    if (!settled(now))
        return std::nullopt;
    QMutexLocker lock(&counts().mutex);
    const auto it = counts().byKey.constFind(key);
    if (it == counts().byKey.constEnd() || it->version != now)
        return std::nullopt;
    return it->count;
}

bool anyRemembered(const QString& key)
{
    QMutexLocker lock(&counts().mutex);
    return counts().byKey.contains(key);
}

}  // namespace

std::optional<qint64> rememberedCount(Database& database, const QString& sql,
                                      const QVariantList& params)
{
    const QString key = keyOf(database, sql, params);
    // Without a count under the key the database is not asked for its version.
    if (!anyRemembered(key))
        return std::nullopt;
    return remembered(key, writeVersion(database));
}

qint64 countRows(Database& database, const QString& sql, const QVariantList& params,
                 const QString& purpose)
{
    const QString key = keyOf(database, sql, params);
    const QString before = writeVersion(database);
    if (const std::optional<qint64> known = remembered(key, before))
        return *known;
    const qint64 count = database.scalar(sql, params, purpose).toLongLong();
    // Kept only when nothing was written while it was counted.
    if (settled(before) && writeVersion(database) == before) {
        QMutexLocker lock(&counts().mutex);
        if (counts().byKey.size() >= RememberedAtMost)
            counts().byKey.clear();
        counts().byKey.insert(key, {before, count});
    }
    return count;
}

std::optional<qint64> countNowOrLater(Database& database, const QString& sql,
                                      const QVariantList& params, const QString& purpose,
                                      std::function<qint64()>* later)
{
    if (!later)
        return countRows(database, sql, params, purpose);
    if (const std::optional<qint64> known = rememberedCount(database, sql, params))
        return known;
    *later = [&database, sql, params, purpose] {
        return countRows(database, sql, params, purpose);
    };
    return std::nullopt;
}

}  // namespace db
