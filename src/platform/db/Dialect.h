#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace db {

// The account set's database engine; the numbers are the stored DBType values.
enum class DatabaseKind { SQLite = 0, PostgreSQL = 1 };

// Every difference between the two engines' SQL. Code asks the dialect instead of branching on
// the engine itself.
class Dialect {
public:
    static const Dialect& of(DatabaseKind kind);

    DatabaseKind kind() const { return m_kind; }
    QString driverName() const;

    // Expressions.
    QString currentTime() const;  // the server's local date and time
    QString yearOf(const QString& expression) const;
    QString monthOf(const QString& expression) const;
    QString dayOf(const QString& expression) const;
    QString hourOf(const QString& expression) const;
    // Whole days from `from` to `to` (positive when `to` is later), dates only.
    QString dayDifference(const QString& from, const QString& to) const;
    // The date part as "yyyy-MM-dd" text.
    QString dateText(const QString& expression) const;
    // Midnight at the start of the expression's day, `days` days later, as a date-time.
    QString dayStartOf(const QString& expression, int days = 0) const;
    QString concat(const QStringList& parts) const;
    // Appended after an order clause: " limit n", with " offset m" for m > 0 rows skipped first.
    QString limit(int rows, int skipped = 0) const;
    // Text to number; text columns compare numerically after this.
    QString toNumber(const QString& expression) const;
    // Rows of (column name, declared type) of the table bound as the only parameter. On
    // PostgreSQL a text column held to a width by textWidthCheck reads "citext(<width>)".
    QString columnTypesQuery() const;
    // Run in a transaction before choosing free codes of `table`: keeps other writers of the
    // table out until the commit. Empty on SQLite, whose write transactions hold the whole file.
    QString lockTableForWrites(const QString& table) const;
    // Appended to a select inside a transaction: locks the rows read until the commit
    // (" for update"). Empty on SQLite, whose write transactions hold the whole file.
    QString forUpdate() const;
    // The same for rows whose key must stay until the commit (" for key share"): other readers
    // and writers of other columns pass, a change of the key or a deletion waits. Empty on
    // SQLite.
    QString forKeyShare() const;
    // "<column>=?" for a bound "yyyy-MM-dd hh:mm:ss" text, whichever text form SQLite holds.
    QString sameDateTime(const QString& column) const;

    // "<column> like ?" for a bound "%text%" pattern of a typed text, letter case ignored as in
    // text compares, in the form searchIndex serves. "%" and "_" in the text stay wildcards; a
    // backslash is an ordinary character on both engines.
    QString containsMatch(const QString& column) const;
    // A code or flag column compared as the text it holds, letter case counting: the case-blind
    // compare of PostgreSQL's citext lowers both sides on every row, which a count over a large
    // table cannot afford. For columns whose values are digits or fixed letters.
    QString exactText(const QString& column) const;
    // The same test for a pattern made by literalContainsPattern, in which the typed "%", "_"
    // and "\" match only themselves.
    QString literalContainsMatch(const QString& column) const;
    static QString literalContainsPattern(const QString& text);
    // The index that lets containsMatch over `searched` columns of `table` avoid reading the table:
    // on SQLite in `key` order, holding `searched` and `covered` too, so a page of a filtered list
    // reads only the index and stops once full; on PostgreSQL a trigram index, which needs the
    // pg_trgm extension (the statement fails without it).
    QString searchIndex(const QString& name, const QString& table, const QString& key,
                        const QStringList& searched, const QStringList& covered) const;

    // DDL types.
    QString textType(int width) const;
    // The column constraint that holds a text column to `width` characters, so that no client
    // can store more (neither engine's text type does it by itself).
    QString textWidthCheck(const QString& column, int width) const;
    QString longTextType() const;
    QString numericType(int precision, int scale) const;
    QString integerType() const;
    QString identityType() const;
    QString dateTimeType() const;
    QString binaryType() const;
    QString currentTimeDefault() const;

private:
    explicit Dialect(DatabaseKind kind) : m_kind(kind) {}
    DatabaseKind m_kind;
};

// Dates travel as "yyyy-MM-dd hh:mm:ss" text on both engines.
QString dateTimeText(const QDateTime& value);
QString dateText(const QDate& value);
// Bounds of a date range that cover the whole of both days.
QString dayStart(const QDate& day);
QString dayEnd(const QDate& day);
// Reads a date-time column value whatever the engine returned (text or a date-time).
QDateTime toDateTime(const QVariant& value);

}  // namespace db
