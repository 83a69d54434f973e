#include "accountsets/ServerAddressConfig.h"

#include "platform/ini/IniFile.h"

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
    for (const QString& word :
         ini->ReadString(section, QStringLiteral("DomainWords"), QString()).split(QLatin1Char(','), Qt::SkipEmptyParts))
        settings.domainWords << word.trimmed();
    const int seconds = ini->ReadInteger(section, QStringLiteral("TimeoutSeconds"), 10);
    settings.timeout = std::chrono::milliseconds(1000 * (seconds > 0 ? seconds : 10));
    return settings;
}

}  // namespace accountsets
