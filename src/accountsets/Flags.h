#pragma once

#include <QString>
#include <QVariant>

namespace accountsets {

// A 'T'/'F' column of the account set read as a tick ('T', "1" or "true", letter case ignored).
inline bool isTrueFlag(const QVariant& value)
{
    const QString text = value.toString().trimmed();
    return text.compare(QStringLiteral("T"), Qt::CaseInsensitive) == 0 ||
           text == QLatin1String("1") ||
           text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

}  // namespace accountsets
