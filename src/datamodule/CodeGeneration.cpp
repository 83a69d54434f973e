/*
 * Proposes the next free code for a code table. GetNextCode reads the largest code of a group,
 * chosen by the condition that groupCondition builds, counts it up with IncrementCodeText and
 * checks that the result is not taken. It only reads the table and does not reserve the code, and
 * an empty code tells the caller that none was found.
 */
#include "datamodule/CodeGeneration.h"

#include "datamodule/QueryHelpers.h"
#include "platform/db/Database.h"
#include "platform/db/LikePattern.h"

#include <QVariantList>

#include <stdexcept>

namespace dm {

namespace {

// An empty text with no parameters stands for the whole table.
struct GroupCondition {
    QString text;  // after the table name
    QVariantList params;
};

GroupCondition groupCondition(const QString& mode, const QString& value)
{
    const QString lower = mode.toLower();
    if (lower.isEmpty())
        return {};
    if (lower == QLatin1String("lx") || lower == QLatin1String("dwlx")) {
        // Numeric group columns: compare as numbers where the value is one.
        bool isNumber = false;
        // A value of "2" is bound as the number 2, while one that does not parse, such as "A1", is
        // bound as text.
        const qlonglong number = value.toLongLong(&isNumber);
        return {QStringLiteral(" where %1=?").arg(lower.toUpper()),
                {isNumber ? QVariant(number) : QVariant(value)}};
    }
    // The mode doubles as the column name, so only names on this fixed list get into the SQL text.
    static const char* const equalModes[] = {"fl", "ck", "dq", "smz", "cmz", "ssks"};
    for (const char* equal : equalModes)
        if (lower == QLatin1String(equal))
            return {QStringLiteral(" where %1=?").arg(lower.toUpper()), {value}};
    if (lower == QLatin1String("ssbm") || lower == QLatin1String("lb"))
        return {QStringLiteral(" where ") + db::likeEscaped(lower.toUpper()),
                {db::prefixPattern(value)}};
    throw std::invalid_argument("unknown next-code mode " + mode.toStdString());
}

}  // namespace

// Counts in text to keep leading zeros and to have no size limit: "0099" gives "0100". Empty text,
// or text with anything but 0 to 9, gives an empty result.
QString IncrementCodeText(const QString& digits)
{
    if (digits.isEmpty())
        return {};
    QString result = digits;
    for (const QChar c : result)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    qsizetype i = result.size() - 1;
    for (; i >= 0; --i) {
        if (result[i] != QLatin1Char('9')) {
            result[i] = QChar(result[i].unicode() + 1);
            break;
        }
        result[i] = QLatin1Char('0');
    }
    // The index runs below zero only if all digits were 9 and are now 0, so "99" has become "00"
    // and turns into "100".
    if (i < 0)
        result.prepend(QLatin1Char('1'));
    return result;
}

void GetNextCode(db::Database& database, QString& code, const QString& value,
                 const QString& firstCode, const QString& mode, const QString& table)
{
    const QString from = CheckedTableName(database, table);
    const GroupCondition group = groupCondition(mode, value);
    const QString incoming = code;
    QString previousBase;
    // A result another program saved meanwhile counts on from its new largest code; a result
    // held by a row outside the group (the largest code did not move) gives none.
    for (int round = 0; round < 100; ++round) {
        QString base = database
                           .scalar(QStringLiteral("select max(BM) from ") + from + group.text,
                                   group.params, QStringLiteral("读取最大编码"))
                           .toString();
        // The caller's code wins if it is larger as text or longer. The length matters because
        // "10" sorts before "9" as text.
        if (incoming > base || base.size() < incoming.size())
            base = incoming;
        if (base.isEmpty()) {
            // A value of "*" means the top level and is no prefix, so the first code stands alone;
            // otherwise "02" with "01" gives "0201".
            code = value == QLatin1String("*") ? firstCode : value + firstCode;
            return;
        }
        // An unchanged base would only lead to the same taken code again.
        if (round > 0 && base == previousBase)
            break;
        previousBase = base;
        QString next;
        // Only the part after the prefix is counted, so a carry cannot run into it: with the value
        // "01", "0199" becomes "01100" and not "0200".
        if (base.startsWith(value)) {
            const QString counted = IncrementCodeText(base.mid(value.size()));
            next = counted.isEmpty() ? QString() : value + counted;
        } else {
            next = IncrementCodeText(base);
        }
        // The check covers the whole table, not just the group. A base that cannot be counted up
        // skips it and ends the search with an empty code.
        if (next.isEmpty() || !database
                                   .scalar(QStringLiteral("select 1 from %1 where BM=?%2")
                                               .arg(from, database.dialect().limit(1)),
                                           {next}, QStringLiteral("检查编码"))
                                   .isValid()) {
            code = next;
            return;
        }
    }
    code.clear();
}

}  // namespace dm
