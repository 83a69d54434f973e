/*
 * Keeps the head office connection in two places: server, user and database name in the ini file,
 * the password in the secret store. Reading and writing both end with no Password key in the ini.
 */
#include "accountsets/HeadOfficeServer.h"

#include "platform/ini/IniFile.h"
#include "platform/security/SecretStore.h"

namespace accountsets {

namespace {

const QString section = QString::fromLatin1(HeadOfficeSection);
const QString passwordKey = QStringLiteral("Password");

}  // namespace

HeadOfficeServer readHeadOfficeServer(ini::IniFile& defaultIni, security::SecretStore& secrets)
{
    HeadOfficeServer settings;
    settings.server = defaultIni.ReadString(section, QStringLiteral("Server"), {});
    settings.user = defaultIni.ReadString(section, QStringLiteral("User"), {});
    settings.database = defaultIni.ReadString(section, QStringLiteral("Dbname"), {});
    settings.password = secrets.read(section, passwordKey);
    if (defaultIni.ValueExists(section, passwordKey)) {
        const QString legacy = defaultIni.ReadString(section, passwordKey, {});
        // A password already in the store wins; the ini's copy counts only when the store gives
        // none, yet its key is deleted either way.
        if (settings.password.isEmpty() && !legacy.isEmpty()) {
            // Stored before the key is deleted, so a write that throws leaves the old copy
            // readable.
            secrets.write(section, passwordKey, legacy);
            settings.password = legacy;
        }
        defaultIni.DeleteKey(section, passwordKey);
    }
    return settings;
}

void writeHeadOfficeServer(ini::IniFile& defaultIni, security::SecretStore& secrets,
                           const HeadOfficeServer& settings)
{
    // Goes first: if it throws, the ini keeps its former values.
    secrets.write(section, passwordKey, settings.password);
    defaultIni.WriteString(section, QStringLiteral("Server"), settings.server);
    defaultIni.WriteString(section, QStringLiteral("User"), settings.user);
    defaultIni.WriteString(section, QStringLiteral("Dbname"), settings.database);
    defaultIni.DeleteKey(section, passwordKey);
}

}  // namespace accountsets
