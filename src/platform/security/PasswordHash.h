#pragma once

#include <QString>

namespace security {

// Operator and administrator passwords are stored as salted PBKDF2-HMAC-SHA256 hashes in the
// form "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>" (under 100 characters).
QString hashPassword(const QString& password);
// Compares a typed password with a stored one exactly (letter case counts). A stored value that
// is not a hash is a password of an older account set kept as typed; it is compared as text.
bool verifyPassword(const QString& typed, const QString& stored);
bool isPasswordHash(const QString& stored);

// The MD5 digest of a text as 32 upper-case hexadecimal characters (UTF-8 bytes).
QString md5Hex(const QString& text);

}  // namespace security
