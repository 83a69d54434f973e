#pragma once

#include <QString>

namespace ini {
class IniFile;
}
namespace security {
class SecretStore;
}

namespace accountsets {

// The head office's database server a branch exchanges with directly: section [JK] of
// Default.ini, the password in the user-only secrets file.
struct HeadOfficeServer {
    QString server;  // name, address or server-address account, optionally ",port"
    QString user;    // empty: the system login
    QString password;
    QString database;
};

inline constexpr const char* HeadOfficeSection = "JK";

// Reads the settings. A password an older program left in Default.ini is moved into the secrets
// file and removed from Default.ini.
HeadOfficeServer readHeadOfficeServer(ini::IniFile& defaultIni, security::SecretStore& secrets);
// Writes the settings as typed. Throws std::runtime_error when the secrets file cannot be written.
void writeHeadOfficeServer(ini::IniFile& defaultIni, security::SecretStore& secrets,
                           const HeadOfficeServer& settings);

}  // namespace accountsets
