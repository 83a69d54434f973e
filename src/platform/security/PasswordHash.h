#pragma once

#include <QString>

namespace security {

// Operator and administrator passwords are stored as Argon2id hashes made by libsodium at its
// interactive limits ("$argon2id$v=19$m=...", under 100 characters). Throws std::runtime_error
// when the hash cannot be made (the memory it needs is not there).
QString hashPassword(const QString& password);
// Compares a typed password with a stored one exactly (letter case counts). Older account sets
// hold salted PBKDF2 hashes ("pbkdf2-sha256$...") or the password as typed; both still compare.
bool verifyPassword(const QString& typed, const QString& stored);
// True for a stored password in one of the hash forms above.
bool isPasswordHash(const QString& stored);
// True when a stored, non-empty password should be hashed again after it was verified: it is
// plain text, PBKDF2, or Argon2id below the current limits.
bool needsRehash(const QString& stored);

// The MD5 digest of a text as 32 upper-case hexadecimal characters (UTF-8 bytes).
QString md5Hex(const QString& text);

}  // namespace security
