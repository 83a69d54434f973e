/*
 * Covers password hashing and the file that keeps secrets. A stored password is judged by two
 * separate questions: verifyPassword() tells whether the typed text matches, and needsRehash()
 * tells whether the stored form is out of date. Older and damaged forms go through both, so that
 * old accounts still open and can then be given a new hash.
 */
#include "platform/security/PasswordHash.h"
#include "platform/security/SecretStore.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace security;

namespace {

TEST(PasswordHash, StoredFormIsSaltedArgon2idAndComparedExactly)
{
    const QString stored = hashPassword(QStringLiteral("Shop2026"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$"))) << stored.toStdString();
    EXPECT_TRUE(isPasswordHash(stored));
    EXPECT_FALSE(needsRehash(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("Shop2026")));
    EXPECT_LT(stored.size(), 100);
    EXPECT_NE(stored, hashPassword(QStringLiteral("Shop2026")));  // a new salt each time

    // Letter case and a trailing space count: nothing is folded or trimmed before comparing.
    const struct { const char* typed; bool accepted; } cases[] = {
        {"Shop2026", true}, {"shop2026", false}, {"Shop2026 ", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(verifyPassword(QString::fromUtf8(c.typed), stored), c.accepted) << c.typed;
    EXPECT_TRUE(verifyPassword(QStringLiteral("密码"), hashPassword(QStringLiteral("密码"))));
}

TEST(PasswordHash, OlderFormsStillCompareAndAskForANewHash)
{
    // The two results are independent. A wrong password against an old form is refused and the
    // form is still reported as old, because needsRehash() sees only the stored text. Damaged
    // forms give false instead of an exception, and are not mistaken for plain text.
    const QString pbkdf2 = testsupport::olderPbkdf2Hash(QStringLiteral("Old1"));
    const struct {
        QString typed;
        QString stored;
        bool accepted;
        bool rehash;
    } cases[] = {
        {"123", "123", true, true},  // plain text of an old account set
        {"1234", "123", false, true},
        {"", "", true, false},  // no password at all
        {"Old1", pbkdf2, true, true},
        {"old1", pbkdf2, false, true},
        {"x", "pbkdf2-sha256$0$AA==$AA==", false, true},
        {"x", "pbkdf2-sha256$99999999$AA==$AA==", false, true},
        {"x", "$argon2id$v=19$m=65536,t=2,p=1$broken", false, true},
        // Argon2id below the interactive limits is hashed again at the next login.
        {"",
         "$argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
         "4uRl3oHp5b5uGT1OB8vVoTtB2JTaKeVY8o7DKjZ5O3k",
         false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(verifyPassword(c.typed, c.stored), c.accepted) << c.stored.toStdString();
        EXPECT_EQ(needsRehash(c.stored), c.rehash) << c.stored.toStdString();
    }
}

TEST(PasswordHash, Md5IsUpperCaseHex)
{
    // Digits are compared with their letter case, so a lower-case digest would fail.
    EXPECT_EQ(md5Hex(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
}

TEST(SecretStore, SecretsSurviveInAUserOnlyFile)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("secrets.json"));
    SecretStore store(file);
    store.write(QStringLiteral("accountset:shop"), QStringLiteral("UserPass"), QStringLiteral("p@ss"));
    // A second store opened on the same path must find the value, which proves it came from the
    // file and not from the first object's memory.
    EXPECT_EQ(SecretStore(file).read(QStringLiteral("accountset:shop"), QStringLiteral("UserPass")),
              QStringLiteral("p@ss"));
    // Only the read bits of group and others are picked out; the owner's bits do not matter here.
    EXPECT_EQ(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther), 0);
    // Writing an empty value leaves nothing to read back under that key.
    store.write(QStringLiteral("accountset:shop"), QStringLiteral("UserPass"), QString());
    EXPECT_TRUE(store.read(QStringLiteral("accountset:shop"), QStringLiteral("UserPass")).isEmpty());
}

}  // namespace
