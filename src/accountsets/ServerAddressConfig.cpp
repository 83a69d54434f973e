/*
 * Fills the lookup settings from the ini section, with the struct's own defaults as fallback for
 * missing keys.
 */
#include "accountsets/ServerAddressConfig.h"

#include "platform/ini/IniFile.h"

#include <algorithm>

namespace accountsets {

ServerAddressSettings loadServerAddressSettings(const ini::IniFile* ini)
{
    ServerAddressSettings settings;
    if (!ini)
        return settings;
    const QString section = QStringLiteral("Hostmate");
    settings.ServiceHost = ini->ReadString(section, QStringLiteral("ServiceHost"), settings.ServiceHost);
    settings.lookupHost = ini->ReadString(section, QStringLiteral("LookupHost"), settings.lookupHost);
    settings.namespaceUri = ini->ReadString(section, QStringLiteral("NamespaceUri"), settings.namespaceUri);
    // "a, b,,c" gives a, b and c. A part of blanks alone is trimmed to an empty word, which the
    // domain test skips.
    for (const QString& word :
         ini->ReadString(section, QStringLiteral("DomainWords"), QString()).split(QLatin1Char(','), Qt::SkipEmptyParts))
        settings.domainWords << word.trimmed();
    // A typed value past ten minutes would leave the user waiting, or overflow.
    const int seconds = ini->ReadInteger(section, QStringLiteral("TimeoutSeconds"), 10);
    // Zero or a negative number falls back to 10 seconds, and 900 is cut to 600.
    settings.timeout = std::chrono::seconds(seconds > 0 ? std::min(seconds, 600) : 10);
    return settings;
}

}  // namespace accountsets
