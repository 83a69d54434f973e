/*
 * Converts description and pattern pairs separated by "|" into Qt name filters, and splits text
 * without "|" at ";;". A blank filter gives an empty list.
 */
#include "platform/prompts/FileFilter.h"

#include <QRegularExpression>

namespace ui {

QStringList qtNameFilters(const QString& filter)
{
    if (filter.trimmed().isEmpty())
        return {};
    if (!filter.contains(u'|'))
        return filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);

    static const QRegularExpression trailingPatterns(QStringLiteral(R"(\s*\([^()]*\)\s*$)"));
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Steps over pairs: "Excel files (*.xls)|*.xls;*.xlsx" becomes "Excel files (*.xls *.xlsx)".
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // An odd count leaves a last description without patterns. It is kept as it stands, while
        // the empty part after a closing "|" is dropped.
        if (i + 1 >= parts.size()) {
            if (!description.isEmpty())
                filters.append(description);
            break;
        }
        QStringList patterns;
        for (QString pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            pattern = pattern.trimmed();
            patterns.append(pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        }
        // Qt reads the patterns from the parentheses, so the description's own are replaced.
        description.remove(trailingPatterns);
        // With no description left the patterns name the filter, so "|*.db" gives "*.db (*.db)".
        if (description.isEmpty())
            description = patterns.join(u' ');
        filters.append(description + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return filters;
}

}  // namespace ui
