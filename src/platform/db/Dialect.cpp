/*
 * Builds the pieces of SQL that differ between SQLite and PostgreSQL, and turns dates into
 * database text and back. The Dialect methods mostly branch on the engine kind and return text
 * without running anything; column names and expressions are pasted in as SQL, while values stay
 * "?" for the caller to bind. Some pieces work in pairs and must change together, such as a search
 * condition with its pattern or index, and the width check with the catalog query that reads it
 * back. The free functions at the end write fixed-width local times, and toDateTime reads them
 * back, going from the strict form to looser ones.
 */
#include "platform/db/Dialect.h"

#include <QRegularExpression>
#include <QVariant>

namespace db {

const Dialect& Dialect::of(DatabaseKind kind)
{
    // Both objects are built on first use and live until the program ends, so callers may keep the
    // reference.
    static const Dialect sqlite(DatabaseKind::SQLite);
    static const Dialect postgres(DatabaseKind::PostgreSQL);
    return kind == DatabaseKind::SQLite ? sqlite : postgres;
}

QString Dialect::driverName() const
{
    return m_kind == DatabaseKind::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
}

QString Dialect::currentTime() const
{
    // SQLite's 'now' is UTC, hence 'localtime'. PostgreSQL's localtimestamp stands still within a
    // transaction and follows the session's time zone.
    return m_kind == DatabaseKind::SQLite ? QStringLiteral("datetime('now','localtime')")
                                          : QStringLiteral("localtimestamp(0)");
}

QString Dialect::yearOf(const QString& e) const
{
    return m_kind == DatabaseKind::SQLite
               ? QStringLiteral("cast(strftime('%Y',%1) as integer)").arg(e)
               : QStringLiteral("cast(extract(year from %1) as integer)").arg(e);
}

QString Dialect::monthOf(const QString& e) const
{
    // strftime gives text such as '03'; the cast makes it the number 3, so comparisons with
    // integers work alike on both engines.
    return m_kind == DatabaseKind::SQLite
               ? QStringLiteral("cast(strftime('%m',%1) as integer)").arg(e)
               : QStringLiteral("cast(extract(month from %1) as integer)").arg(e);
}

QString Dialect::dayOf(const QString& e) const
{
    return m_kind == DatabaseKind::SQLite
               ? QStringLiteral("cast(strftime('%d',%1) as integer)").arg(e)
               : QStringLiteral("cast(extract(day from %1) as integer)").arg(e);
}

QString Dialect::hourOf(const QString& e) const
{
    return m_kind == DatabaseKind::SQLite
               ? QStringLiteral("cast(strftime('%H',%1) as integer)").arg(e)
               : QStringLiteral("cast(extract(hour from %1) as integer)").arg(e);
}

QString Dialect::dayDifference(const QString& from, const QString& to) const
{
    // Counts calendar days, not spans of 24 hours: both sides lose their time of day first, so
    // from 2024-01-31 23:00 to 2024-02-01 01:00 is 1. The result is negative when `to` is the
    // earlier day.
    return m_kind == DatabaseKind::SQLite
               ? QStringLiteral("cast(julianday(date(%2)) - julianday(date(%1)) as integer)")
                     .arg(from, to)
               : QStringLiteral("(cast(%2 as date) - cast(%1 as date))").arg(from, to);
}

QString Dialect::dateText(const QString& e) const
{
    return m_kind == DatabaseKind::SQLite ? QStringLiteral("substr(%1,1,10)").arg(e)
                                          : QStringLiteral("to_char(%1,'YYYY-MM-DD')").arg(e);
}

QString Dialect::dayStartOf(const QString& e, int days) const
{
    if (m_kind == DatabaseKind::SQLite) {
        const QString day = QStringLiteral("substr(%1,1,10)").arg(e);
        // A negative number brings its own sign, so only the others get a "+": 1 gives '+1 day',
        // -1 gives '-1 day'. Cutting to ten characters beforehand drops the time, so the result
        // falls on midnight.
        const QString shifted = QStringLiteral("datetime(%1,'%2%3 day')")
                                    .arg(day, days < 0 ? QString() : QStringLiteral("+"))
                                    .arg(days);
        // SQLite has no day after 9999-12-31 (its datetime gives null there); the last second
        // stands in for it, so that "until 9999-12-31" still means for ever.
        if (days <= 0)
            return shifted;
        return QStringLiteral("coalesce(%1,case when date(%2) is not null "
                              "then '9999-12-31 23:59:59' end)")
            .arg(shifted, day);
    }
    return QStringLiteral("cast(cast(%1 as date) + %2 as timestamp)").arg(e).arg(days);
}

// A null part makes the whole result null on both engines, so callers wrap nullable columns
// themselves.
QString Dialect::concat(const QStringList& parts) const
{
    // Both engines take the standard operator; cast on PostgreSQL keeps numbers joinable.
    if (m_kind == DatabaseKind::SQLite)
        return parts.join(QStringLiteral("||"));
    QStringList cast;
    for (const QString& p : parts)
        cast << QStringLiteral("cast(%1 as text)").arg(p);
    return cast.join(QStringLiteral("||"));
}

QString Dialect::limit(int rows, int skipped) const
{
    // Starts with a space so that it can be appended to a finished select: limit(20, 40) gives "
    // limit 20 offset 40".
    QString text = QStringLiteral(" limit %1").arg(rows);
    if (skipped > 0)
        text += QStringLiteral(" offset %1").arg(skipped);
    return text;
}

QString Dialect::toNumber(const QString& e) const
{
    // Text that is no number fails the statement on PostgreSQL, whereas SQLite reads its leading
    // digits or gives 0.
    return m_kind == DatabaseKind::SQLite ? QStringLiteral("cast(%1 as real)").arg(e)
                                          : QStringLiteral("cast(%1 as numeric)").arg(e);
}

QString Dialect::columnTypesQuery() const
{
    if (m_kind == DatabaseKind::SQLite)
        return QStringLiteral("select name, type from pragma_table_info(?)");
    // The width of a citext column is the bound of its textWidthCheck.
    return QStringLiteral(
        "select a.attname, format_type(a.atttypid, a.atttypmod) || coalesce(("
        "select '(' || substring(pg_get_constraintdef(c.oid) from '<= *\\(*([0-9]+)') || ')'"
        " from pg_constraint c where c.conrelid = a.attrelid and c.contype = 'c'"
        " and c.conkey = array[a.attnum] and pg_get_constraintdef(c.oid) like '%char_length%'"
        " limit 1), '')"
        " from pg_attribute a where a.attrelid = to_regclass(lower(?))"
        " and a.attnum > 0 and not a.attisdropped order by a.attnum");
}

QString Dialect::sameDateTime(const QString& column) const
{
    // datetime() brings both sides to one form, so a stored '2024-01-05' equals a bound
    // '2024-01-05 00:00:00'. A plain index on the column does not serve this comparison.
    return m_kind == DatabaseKind::SQLite ? QStringLiteral("datetime(%1)=datetime(?)").arg(column)
                                          : column + QStringLiteral("=?");
}

QString Dialect::lockTableForWrites(const QString& table) const
{
    // SQLite has a single writer for the whole database, so there is no table lock to take; the
    // empty text means there is no statement to run.
    if (m_kind == DatabaseKind::SQLite)
        return {};
    // Holds off other writers and other takers of this lock until the transaction ends, while
    // plain reads go on. It has to run inside a transaction.
    return QStringLiteral("lock table %1 in share row exclusive mode").arg(table);
}

QString Dialect::forUpdate() const
{
    if (m_kind == DatabaseKind::SQLite)
        return {};
    return QStringLiteral(" for update");
}

QString Dialect::forKeyShare() const
{
    if (m_kind == DatabaseKind::SQLite)
        return {};
    // Weaker than "for update": the rows cannot be deleted or have their key changed, but other
    // columns may still be updated.
    return QStringLiteral(" for key share");
}

QString Dialect::containsMatch(const QString& column) const
{
    if (m_kind == DatabaseKind::SQLite)
        return column + QStringLiteral(" like ?");
    // citext's own LIKE lowers both sides on every row and no index serves it. "ilike" over the
    // text is "lower(text) like lower(pattern)" and the trigram index over the text serves it.
    // Without "escape ''" a typed backslash would escape the next character.
    return QStringLiteral("%1::text ilike ? escape ''").arg(column);
}

QString Dialect::exactText(const QString& column) const
{
    if (m_kind == DatabaseKind::SQLite)
        return column;
    return column + QStringLiteral("::text");
}

// Goes with literalContainsPattern(), which escapes with the same backslash. In containsMatch() a
// typed "%" or "_" works as a wildcard instead.
QString Dialect::literalContainsMatch(const QString& column) const
{
    if (m_kind == DatabaseKind::SQLite)
        return column + QStringLiteral(" like ? escape '\\'");
    return QStringLiteral("%1::text ilike ? escape '\\'").arg(column);
}

QString Dialect::literalContainsPattern(const QString& text)
{
    QString escaped = text;
    // The backslash must be doubled first; done later, it would also double those added before "%"
    // and "_". The text 50%_a becomes %50\%\_a%, and an empty text becomes %%, which matches every
    // value that is not null.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QString Dialect::searchIndex(const QString& name, const QString& table, const QString& key,
                             const QStringList& searched, const QStringList& covered) const
{
    if (m_kind == DatabaseKind::SQLite) {
        QStringList columns = QStringList{key} + searched + covered;
        // A column may be both searched and covered, so repeats are removed. With all the columns
        // in the index, SQLite can test the rows without reading the table.
        columns.removeDuplicates();
        return QStringLiteral("create index %1 on %2(%3)")
            .arg(name, table, columns.join(QLatin1Char(',')));
    }
    QStringList expressions;
    // The expression must stay the same as the "::text" one in containsMatch(), or the planner
    // cannot use the index. gin_trgm_ops comes from the pg_trgm extension; key and covered columns
    // play no part here.
    for (const QString& column : searched)
        expressions << QStringLiteral("(%1::text) gin_trgm_ops").arg(column);
    return QStringLiteral("create index %1 on %2 using gin (%3)")
        .arg(name, table, expressions.join(QLatin1Char(',')));
}

QString Dialect::textType(int width) const
{
    // Text compares ignore letter case, as the original databases did.
    if (m_kind == DatabaseKind::SQLite)
        return QStringLiteral("varchar(%1) COLLATE NOCASE").arg(width);
    // citext takes no width, so the bound is kept by textWidthCheck(). SQLite does not enforce the
    // number in varchar either.
    return QStringLiteral("citext");
}

QString Dialect::textWidthCheck(const QString& column, int width) const
{
    // columnTypesQuery() finds the PostgreSQL width by looking for "char_length" and the number
    // after "<=", so this wording must not change alone.
    return m_kind == DatabaseKind::SQLite
               ? QStringLiteral("check (length(%1) <= %2)").arg(column).arg(width)
               : QStringLiteral("check (char_length(%1) <= %2)").arg(column).arg(width);
}

QString Dialect::longTextType() const
{
    return m_kind == DatabaseKind::SQLite ? QStringLiteral("text COLLATE NOCASE")
                                          : QStringLiteral("citext");
}

QString Dialect::numericType(int precision, int scale) const
{
    return QStringLiteral("numeric(%1,%2)").arg(precision).arg(scale);
}

QString Dialect::integerType() const
{
    return QStringLiteral("integer");
}

QString Dialect::identityType() const
{
    // On SQLite the column numbers itself only when the caller declares it as "integer primary
    // key". "By default" lets PostgreSQL accept given numbers too, but those do not advance its
    // sequence.
    return m_kind == DatabaseKind::SQLite
               ? QStringLiteral("integer")
               : QStringLiteral("integer generated by default as identity");
}

QString Dialect::dateTimeType() const
{
    return m_kind == DatabaseKind::SQLite ? QStringLiteral("datetime")
                                          : QStringLiteral("timestamp(0)");
}

QString Dialect::binaryType() const
{
    return m_kind == DatabaseKind::SQLite ? QStringLiteral("blob") : QStringLiteral("bytea");
}

QString Dialect::currentTimeDefault() const
{
    // SQLite requires the parentheses around a default that is an expression.
    return m_kind == DatabaseKind::SQLite ? QStringLiteral("default (datetime('now','localtime'))")
                                          : QStringLiteral("default localtimestamp(0)");
}

QString dateTimeText(const QDateTime& value)
{
    // Fixed width with leading zeros, so comparing the texts orders them by time. Milliseconds are
    // dropped.
    return value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString dateText(const QDate& value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd"));
}

QString dayStart(const QDate& day)
{
    return dateText(day) + QStringLiteral(" 00:00:00");
}

QString dayEnd(const QDate& day)
{
    // The last whole second, meant for inclusive bounds on times stored without fractions.
    return dateText(day) + QStringLiteral(" 23:59:59");
}

namespace {

// "yyyy-MM-dd hh:mm:ss" at the start of the text, read by hand (the general parser costs a
// lot per value); null when the text has another form or no such day and time.
QDateTime plainDateTime(const QString& text)
{
    // Guards the fixed positions read below. Anything after the 19th character, such as a fraction
    // of a second, is ignored.
    if (text.size() < 19)
        return {};
    const auto digits = [&text](int from, int count, int& value) {
        value = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c - u'0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u' ' || text.at(13) != u':' ||
        text.at(16) != u':' || !digits(0, 4, year) || !digits(5, 2, month) ||
        !digits(8, 2, day) || !digits(11, 2, hour) || !digits(14, 2, minute) ||
        !digits(17, 2, second))
        return {};
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return {};
    const QDateTime at(date, time);
    // A local time the clock skips is left to the parser.
    return at.isValid() && at.time() == time ? at : QDateTime();
}

// Year, month and day with "-", "/" or "." between them and no leading zeros needed, as a
// clerk types them, then an optional time; the whole text must match.
QDateTime typedDateTime(const QString& text)
{
    // The \2 demands the same separator twice: 2024/3/5 matches, 2024/3-5 does not. Missing
    // seconds are captured as empty text, which toInt() turns into 0, so "2024/3/5 9:07" means
    // 09:07:00.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})([-/.])(\d{1,2})\2(\d{1,2})(?: +(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    const QDate date(match.captured(1).toInt(), match.captured(3).toInt(),
                     match.captured(4).toInt());
    const QTime time = match.captured(5).isEmpty()
                           ? QTime(0, 0)
                           : QTime(match.captured(5).toInt(), match.captured(6).toInt(),
                                   match.captured(7).toInt());
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

}  // namespace

// Answers an invalid QDateTime for null and for text that no form fits, so callers check
// isValid().
QDateTime toDateTime(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString text = value.toString().trimmed();
    if (const QDateTime plain = plainDateTime(text); plain.isValid())
        return plain;
    // The cut to 19 characters also removes a zone suffix, so "2024-03-05T09:07:00Z" is read as
    // local time.
    QDateTime parsed = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text.left(19), Qt::ISODate);
    if (!parsed.isValid()) {
        const QDate day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid())
            parsed = day.startOfDay();
    }
    // Comes last because it is the loosest form; it gets the whole text, and "2024/3/5" is read
    // here.
    if (!parsed.isValid())
        parsed = typedDateTime(text);
    return parsed;
}

}  // namespace db
