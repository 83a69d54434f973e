#include "platform/security/PasswordHash.h"
#include "platform/security/SecretStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace security;

namespace {

TEST(PasswordHash, StoredFormIsSaltedAndComparedExactly)
{
    const QString stored = hashPassword(QStringLiteral("Shop2026"));
    EXPECT_TRUE(isPasswordHash(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("Shop2026")));
    EXPECT_LT(stored.size(), 100);
    EXPECT_NE(stored, hashPassword(QStringLiteral("Shop2026")));  // a new salt each time

    const struct { const char* typed; bool accepted; } cases[] = {
        {"Shop2026", true}, {"shop2026", false}, {"Shop2026 ", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(verifyPassword(QString::fromUtf8(c.typed), stored), c.accepted) << c.typed;
}

TEST(PasswordHash, OlderPlainPasswordsStillCompareAsText)
{
    EXPECT_TRUE(verifyPassword(QStringLiteral("123"), QStringLiteral("123")));
    EXPECT_FALSE(verifyPassword(QStringLiteral("1234"), QStringLiteral("123")));
    EXPECT_FALSE(verifyPassword(QStringLiteral("x"), QStringLiteral("pbkdf2-sha256$0$AA==$AA==")));
}

TEST(PasswordHash, Md5IsUpperCaseHex)
{
    EXPECT_EQ(md5Hex(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
}

TEST(SecretStore, SecretsSurviveInAUserOnlyFile)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("secrets.json"));
    SecretStore store(file);
    store.write(QStringLiteral("accountset:shop"), QStringLiteral("UserPass"), QStringLiteral("p@ss"));
    EXPECT_EQ(SecretStore(file).read(QStringLiteral("accountset:shop"), QStringLiteral("UserPass")),
              QStringLiteral("p@ss"));
    EXPECT_EQ(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther), 0);
    store.write(QStringLiteral("accountset:shop"), QStringLiteral("UserPass"), QString());
    EXPECT_TRUE(store.read(QStringLiteral("accountset:shop"), QStringLiteral("UserPass")).isEmpty());
}

}  // namespace
