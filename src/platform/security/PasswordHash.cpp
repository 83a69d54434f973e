/*
 * Makes and checks stored passwords in three forms, told apart by their text alone: Argon2id
 * strings, PBKDF2 strings of four fields, and everything else, which is compared as plain text.
 * New hashes are made only as Argon2id. The form tests come before any parsing, and verifyPbkdf2
 * relies on them for its field count. After verifyPassword succeeds, a caller can ask needsRehash
 * and store a new hashPassword result, which moves older forms over one at a time.
 */
#include "platform/security/PasswordHash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QStringList>

#include <sodium.h>

#include <stdexcept>

namespace security {

namespace {

const QString Pbkdf2Prefix = QStringLiteral("pbkdf2-sha256");
const QString Argon2idPrefix = QStringLiteral(crypto_pwhash_argon2id_STRPREFIX);

void initialiseSodium()
{
    // Safe to call more than once and from several threads.
    if (sodium_init() < 0)
        throw std::runtime_error("密码加密库不能初始化");
}

bool isPbkdf2(const QString& stored)
{
    // Exactly three "$" means four fields, so verifyPbkdf2 can read fields 1 to 3 without checking
    // the list's size.
    return stored.startsWith(Pbkdf2Prefix + QLatin1Char('$')) &&
           stored.count(QLatin1Char('$')) == 3;
}

bool isArgon2id(const QString& stored)
{
    // crypto_pwhash_STRBYTES counts the closing NUL, so a string of that many characters is
    // already too long to be a hash.
    return stored.startsWith(Argon2idPrefix) && stored.size() < crypto_pwhash_STRBYTES;
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    // The sizes must match first, because sodium_memcmp takes one length for both buffers. It
    // takes the same time wherever the bytes differ.
    return a.size() == b.size() &&
           sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

bool verifyPbkdf2(const QByteArray& typed, const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    // The upper bound keeps a damaged count from blocking the login for a very long time.
    if (!ok || iterations < 1 || iterations > 10'000'000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts.at(3).toLatin1());
    // An empty digest must be refused: the derived key would be empty too, and any typed password
    // would match.
    if (expected.isEmpty() || expected.size() > 64)
        return false;
    // The stored digest sets the length of the derived key: 32 stored bytes ask for a 32-byte key.
    return sameBytes(QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, typed, salt,
                                                        iterations, expected.size()),
                     expected);
}

}  // namespace

QString hashPassword(const QString& password)
{
    initialiseSodium();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Each call draws a new salt and writes it into the result with the limits. The same password
    // therefore gives different strings, which only verifyPassword can compare.
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("内存不足，不能加密密码");
    return QString::fromLatin1(out);
}

bool isPasswordHash(const QString& stored)
{
    return isArgon2id(stored) || isPbkdf2(stored);
}

bool verifyPassword(const QString& typed, const QString& stored)
{
    const QByteArray bytes = typed.toUtf8();
    if (isArgon2id(stored)) {
        initialiseSodium();
        const QByteArray hash = stored.toLatin1();
        return crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                        static_cast<unsigned long long>(bytes.size())) == 0;
    }
    if (isPbkdf2(stored))
        return verifyPbkdf2(bytes, stored);
    return sameBytes(bytes, stored.toUtf8());
}

bool needsRehash(const QString& stored)
{
    if (stored.isEmpty())
        return false;
    if (!isArgon2id(stored))
        return true;
    initialiseSodium();
    // A non-zero answer covers both limits that differ from these and a string libsodium cannot
    // parse.
    return crypto_pwhash_str_needs_rehash(stored.toLatin1().constData(),
                                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0;
}

QString md5Hex(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

}  // namespace security
