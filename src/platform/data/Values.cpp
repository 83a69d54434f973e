/*
 * Turns the loosely typed values of rows into the kind of their field, and orders, equates and
 * pattern-matches them. Values come in through convert, or through fromDatabase, which calls it
 * and keeps what does not convert; compare therefore expects a field's own storage type first and
 * falls back to numbers, dates and finally text when the types are mixed. The functions share no
 * state and can be called in any order, but the direct reads of a variant's storage rely on its
 * type having been checked just before.
 */
#include "platform/data/Values_p.h"

#include "platform/db/Dialect.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace data::values {

namespace {

// Reads the string inside the variant without a copy. The caller must have checked that the type
// is QString, since the cast itself checks nothing, and the variant must outlive the reference.
const QString& stringRef(const QVariant& value)
{
    return *static_cast<const QString*>(value.constData());
}

int sign(double a, double b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// Letter case ignored; only characters that differ are folded, which keeps long shared prefixes
// (and Chinese text, which has no case) cheap.
int compareCaseless(QStringView a, QStringView b)
{
    // Only the common length is walked; if no difference turns up there, the shorter text sorts
    // first, so "AB" comes before "abc".
    const qsizetype n = std::min(a.size(), b.size());
    const QChar* pa = a.data();
    const QChar* pb = b.data();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = pa[i].unicode();
        char16_t y = pb[i].unicode();
        if (x == y)
            continue;
        // ASCII letters are folded by adding 32, which spares the Unicode lookup. If either
        // character is outside ASCII, both go through the lookup, so that the two sides are folded
        // alike.
        if (x < 128 && y < 128) {
            if (x >= u'A' && x <= u'Z')
                x = char16_t(x + 32);
            if (y >= u'A' && y <= u'Z')
                y = char16_t(y + 32);
        } else {
            x = QChar::toCaseFolded(x);
            y = QChar::toCaseFolded(y);
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Spaces around the flag are ignored. A false result does not mean the text says false: "x" is
// neither true nor false, which is why convert asks textIsFalse as well.
bool textIsTrue(const QString& text)
{
    const QString t = text.trimmed();
    return t.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1");
}

namespace {
bool textIsFalse(const QString& text)
{
    const QString t = text.trimmed();
    return t.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0");
}
}  // namespace

// Booleans count as numbers, so true compares equal to 1. Text made of digits does not count;
// compare parses that itself.
bool isNumberType(const QVariant& value)
{
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Bool:
            return true;
        default:
            return false;
    }
}

// The common types are read straight from the variant's storage, each cast matching its case
// label; the rest go through Qt's conversion. Integers beyond 2^53 may lose their last digits as a
// double.
double number(const QVariant& value)
{
    switch (value.typeId()) {
        case QMetaType::Double:
            return *static_cast<const double*>(value.constData());
        case QMetaType::LongLong:
            return double(*static_cast<const qlonglong*>(value.constData()));
        case QMetaType::Int:
            return *static_cast<const int*>(value.constData());
        case QMetaType::Bool:
            return *static_cast<const bool*>(value.constData()) ? 1 : 0;
        default:
            return value.toDouble();
    }
}

QString shortestNumber(double value)
{
    // Fifteen digits hide binary rounding noise: 0.1 + 0.2 gives "0.3". Large values switch to an
    // exponent, so 1e15 becomes "1e+15".
    QString text = QString::number(value, 'g', 15);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString text(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
        case QMetaType::QString:
            return stringRef(value);
        case QMetaType::Double:
        case QMetaType::Float:
            return shortestNumber(value.toDouble());
        // These words differ from the "T"/"F" that convert writes into text fields; textIsTrue and
        // textIsFalse read both forms.
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::QDateTime:
            return db::dateTimeText(value.toDateTime());
        case QMetaType::QDate:
            return db::dateText(value.toDate());
        case QMetaType::QByteArray:
            return QString::fromUtf8(value.toByteArray());
        default:
            return value.toString();
    }
}

namespace {

// Whether a number rounds to a 64-bit integer (std::llround of a larger one is undefined).
bool fitsInteger(double d)
{
    // The bound lies a little below 2^63, about 9.223e18, so the rounded result stays in range.
    // Infinity and NaN are refused by the first test.
    return std::isfinite(d) && std::fabs(d) < 9.2e18;
}

}  // namespace

// A null result has two meanings, told apart by ok: with true the value was null or blank, with
// false it could not be converted. Text and memo fields keep blank text as it is; the number,
// boolean and date kinds turn it into null.
QVariant convert(const QVariant& value, FieldKind kind, bool* ok)
{
    *ok = true;
    if (!value.isValid() || value.isNull())
        return {};
    const int type = value.typeId();
    switch (kind) {
        case FieldKind::Text:
        case FieldKind::Memo:
            if (type == QMetaType::QString)
                return value;
            if (type == QMetaType::Bool)
                return value.toBool() ? QStringLiteral("T") : QStringLiteral("F");
            return text(value);
        case FieldKind::Integer: {
            if (type == QMetaType::LongLong)
                return value;
            if (type == QMetaType::Double || type == QMetaType::Float) {
                const double d = value.toDouble();
                if (!fitsInteger(d)) {
                    *ok = false;
                    return {};
                }
                // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
                return qlonglong(std::llround(d));
            }
            if (type == QMetaType::QString) {
                const QString t = value.toString().trimmed();
                if (t.isEmpty())
                    return {};
                // Parsed as a whole number first, because a detour through double would change
                // long ones: "9007199254740993" would end in 2. Only text such as "2.5" or "1e3"
                // takes the second attempt, giving 3 and 1000.
                qlonglong n = t.toLongLong(ok);
                if (*ok)
                    return n;
                const double d = t.toDouble(ok);
                if (*ok && fitsInteger(d))
                    return qlonglong(std::llround(d));
                *ok = false;
                return {};
            }
            if (isNumberType(value))
                return value.toLongLong();
            *ok = false;
            return {};
        }
        case FieldKind::Float: {
            // Not a number and infinity are no amounts: sums and rounding would carry them on.
            if (type == QMetaType::Double) {
                if (std::isfinite(value.toDouble()))
                    return value;
                *ok = false;
                return {};
            }
            if (type == QMetaType::QString) {
                const QString t = value.toString().trimmed();
                if (t.isEmpty())
                    return {};
                const double d = t.toDouble(ok);
                *ok = *ok && std::isfinite(d);
                return *ok ? QVariant(d) : QVariant();
            }
            if (isNumberType(value))
                return number(value);
            *ok = false;
            return {};
        }
        case FieldKind::Boolean:
            if (type == QMetaType::Bool)
                return value;
            if (type == QMetaType::QString) {
                const QString t = value.toString();
                if (t.trimmed().isEmpty())
                    return {};
                // Text that is neither a true nor a false flag fails instead of counting as false.
                if (textIsTrue(t))
                    return true;
                if (textIsFalse(t))
                    return false;
                *ok = false;
                return {};
            }
            if (isNumberType(value))
                return number(value) != 0;
            *ok = false;
            return {};
        case FieldKind::DateTime: {
            if (type == QMetaType::QDateTime)
                return value;
            // Blank text means no date here, so it is caught before the parse below could report
            // it as a failure.
            if (type == QMetaType::QString && value.toString().trimmed().isEmpty())
                return {};
            const QDateTime at = db::toDateTime(value);
            if (!at.isValid()) {
                *ok = false;
                return {};
            }
            return at;
        }
        case FieldKind::Binary:
            if (type == QMetaType::QByteArray)
                return value;
            if (type == QMetaType::QString)
                return value.toString().toUtf8();
            *ok = false;
            return {};
    }
    *ok = false;
    return {};
}

// Text "12" read for an integer field becomes 12, while "abc" stays a string. A field can
// therefore hold a value of another type than its kind, and compare has to cope with that.
QVariant fromDatabase(const QVariant& value, FieldKind kind)
{
    if (value.isNull())
        return {};
    bool ok = false;
    QVariant converted = convert(value, kind, &ok);
    return ok ? converted : value;
}

// The switch handles pairs stored in the kind's own type; a break leaves it for the mixed-type
// steps below, whose order matters: numbers, then dates, then text.
int compare(const QVariant& a, const QVariant& b, FieldKind kind)
{
    const bool aNull = a.isNull();
    const bool bNull = b.isNull();
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    const int ta = a.typeId();
    const int tb = b.typeId();
    switch (kind) {
        case FieldKind::Text:
        case FieldKind::Memo:
            if (ta == QMetaType::QString && tb == QMetaType::QString)
                return compareCaseless(stringRef(a), stringRef(b));
            break;
        case FieldKind::Integer:
            if (ta == QMetaType::LongLong && tb == QMetaType::LongLong) {
                const qlonglong x = *static_cast<const qlonglong*>(a.constData());
                const qlonglong y = *static_cast<const qlonglong*>(b.constData());
                // Compared as integers, since two large neighbours could become equal as doubles.
                return x < y ? -1 : (y < x ? 1 : 0);
            }
            break;
        case FieldKind::DateTime:
            if (ta == QMetaType::QDateTime && tb == QMetaType::QDateTime) {
                const QDateTime& x = *static_cast<const QDateTime*>(a.constData());
                const QDateTime& y = *static_cast<const QDateTime*>(b.constData());
                // Date and time apart: the local-time offset lookup of a whole compare is slow.
                const QDate dx = x.date();
                const QDate dy = y.date();
                if (dx != dy)
                    return dx < dy ? -1 : 1;
                const QTime hx = x.time();
                const QTime hy = y.time();
                return hx < hy ? -1 : (hy < hx ? 1 : 0);
            }
            break;
        case FieldKind::Binary:
            if (ta == QMetaType::QByteArray && tb == QMetaType::QByteArray)
                return a.toByteArray().compare(b.toByteArray());
            break;
        // No path of their own is needed: doubles and booleans are both number types and are
        // settled right after the switch.
        case FieldKind::Float:
        case FieldKind::Boolean:
            break;
    }
    if (isNumberType(a) && isNumberType(b))
        return sign(number(a), number(b));
    // Exactly one side is a number here, so the other is parsed: 10 against the text "9.5" gives
    // 1, where a text compare would put "10" first. If the parse fails, as for "abc", the later
    // steps decide.
    if (isNumberType(a) || isNumberType(b)) {
        bool okA = true;
        bool okB = true;
        const double x = isNumberType(a) ? number(a) : a.toString().trimmed().toDouble(&okA);
        const double y = isNumberType(b) ? number(b) : b.toString().trimmed().toDouble(&okB);
        if (okA && okB)
            return sign(x, y);
    }
    // One date-time is enough to try both sides as dates; if either does not convert, the text
    // compare below decides.
    if (ta == QMetaType::QDateTime || tb == QMetaType::QDateTime) {
        const QDateTime x = db::toDateTime(a);
        const QDateTime y = db::toDateTime(b);
        if (x.isValid() && y.isValid())
            return x < y ? -1 : (y < x ? 1 : 0);
    }
    return compareCaseless(text(a), text(b));
}

// Stricter than compare: "a" and "A" are different here, so a change of letter case alone counts
// as a change. Across types, integer 1 equals double 1.0 and also the text "1", while null equals
// only null.
bool same(const QVariant& a, const QVariant& b)
{
    const bool aNull = a.isNull();
    const bool bNull = b.isNull();
    if (aNull || bNull)
        return aNull == bNull;
    if (a.typeId() == b.typeId())
        return a == b;
    if (isNumberType(a) && isNumberType(b))
        return number(a) == number(b);
    return text(a) == text(b);
}

// The whole value must match, not a part of it. Only the value's characters are folded here, so an
// upper-case letter left in the pattern would match nothing.
bool like(QStringView value, QStringView pattern)
{
    // Greedy matching with one backtrack point per '%': linear for the usual patterns.
    qsizetype v = 0;
    qsizetype p = 0;
    qsizetype starPattern = -1;
    qsizetype starValue = 0;
    const qsizetype vn = value.size();
    const qsizetype pn = pattern.size();
    while (v < vn) {
        if (p < pn) {
            const QChar pc = pattern[p];
            // Tested before the literal comparison, so these characters are wildcards even where
            // the value holds the same character. The run starts out empty and grows only after a
            // mismatch.
            if (pc == u'%' || pc == u'*') {
                starPattern = p++;
                starValue = v;
                continue;
            }
            if (pc == u'_' || pc == value[v].toCaseFolded()) {
                ++p;
                ++v;
                continue;
            }
        }
        if (starPattern < 0)
            return false;
        // The latest wildcard takes one more character and matching resumes behind it. With "%ab"
        // on "aab", the first "a" matches but the next "a" is not "b", so the run grows to "a" and
        // the remaining "ab" fits. Earlier wildcards need no retry, as their shortest match leaves
        // the most text for the rest.
        p = starPattern + 1;
        v = ++starValue;
    }
    // The value is used up, so what is left of the pattern may only be wildcards matching nothing:
    // "a%" fits "a", but "a_" does not.
    while (p < pn && (pattern[p] == u'%' || pattern[p] == u'*'))
        ++p;
    return p == pn;
}

}  // namespace data::values
