#pragma once

#include <QString>

namespace security {

// Secrets the programs must send on (database logins, remembered login passwords, gateway
// passwords), kept out of the shared settings in one file readable only by its user. Values
// are never logged or shown.
class SecretStore {
public:
    explicit SecretStore(const QString& fileName);

    QString read(const QString& group, const QString& key) const;
    // An empty value removes the secret. Throws std::runtime_error when the file cannot be written.
    void write(const QString& group, const QString& key, const QString& value);
    void removeGroup(const QString& group);

    const QString& fileName() const { return m_fileName; }

private:
    QString m_fileName;
};

}  // namespace security
