/*
 * Builds LIKE tests and bound patterns in which wildcard characters of a code match literally.
 */
#include "platform/db/LikePattern.h"

namespace db {

QString likeEscaped(const QString& column)
{
    return column + QStringLiteral(" like ? escape '!'");
}

QString escapedForLike(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == u'!' || c == u'%' || c == u'_')
            escaped += u'!';
        escaped += c;
    }
    return escaped;
}

QString prefixPattern(const QString& code)
{
    // The code "0_" gives "0!_%"; an empty code gives "%", which matches every non-null value.
    return escapedForLike(code) + u'%';
}

}  // namespace db
