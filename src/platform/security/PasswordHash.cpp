#include "platform/security/PasswordHash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace security {

namespace {

constexpr int Iterations = 60000;
constexpr int HashBytes = 32;
const QString Prefix = QStringLiteral("pbkdf2-sha256");

QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password, salt,
                                              iterations, HashBytes);
}

bool constantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

QString hashPassword(const QString& password)
{
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    const QByteArray hash = pbkdf2(password.toUtf8(), salt, Iterations);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(Prefix)
        .arg(Iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool isPasswordHash(const QString& stored)
{
    return stored.startsWith(Prefix + QLatin1Char('$')) && stored.count(QLatin1Char('$')) == 3;
}

bool verifyPassword(const QString& typed, const QString& stored)
{
    if (!isPasswordHash(stored))
        return typed == stored;
    const QStringList parts = stored.split(QLatin1Char('$'));
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1 || iterations > 10'000'000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts.at(3).toLatin1());
    return constantTimeEqual(pbkdf2(typed.toUtf8(), salt, iterations), expected);
}

QString md5Hex(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

}  // namespace security
