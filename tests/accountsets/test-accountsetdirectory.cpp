#include "accountsets/AccountSetDirectory.h"
#include "accountsets/DirectoryBuilder.h"
#include "platform/security/SecretStore.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace accountsets;

namespace {

class Directory : public ::testing::Test {
protected:
    void SetUp() override
    {
        buildDirectory(TableCatalog::loadFolder(QStringLiteral(STOREKEEP_SOURCE_DIR "/data/catalog")),
                       folder.filePath("zt.db"));
        zt.open(db::ConnectionSettings::sqliteFile(folder.filePath("zt.db")));
    }
    AccountSetRow add(const QString& name, int isDefault = 0)
    {
        AccountSetRow row = directory.newRow(QDate(2026, 12, 21), QDate(2026, 12, 21));
        row.MC = name;
        row.Default = isDefault;
        directory.save(row);
        return row;
    }

    QTemporaryDir folder;
    db::Database zt{QStringLiteral("directory_test")};
    security::SecretStore secrets{folder.filePath("secrets.json")};
    AccountSetDirectory directory{zt, &secrets};
};

TEST_F(Directory, NewRowsGetTheirDefaults)
{
    const AccountSetRow first = directory.newRow(QDate(2026, 12, 21), QDate(2026, 12, 20));
    EXPECT_EQ(first.XH, 1);
    EXPECT_EQ(first.DBName1, QStringLiteral("MyDB20261220.db"));
    EXPECT_EQ(first.DBName2, QStringLiteral("MyDB20261220"));
    EXPECT_EQ(first.TimeOut, 15);
    EXPECT_EQ(directory.newRow(QDate(2026, 12, 21), QDate()).DBName2, QStringLiteral("MyDB18991230"));
    add("总店");
    EXPECT_EQ(directory.newRow(QDate(2026, 12, 21), QDate()).XH, 2);
}

TEST_F(Directory, OnlyOneRowIsTheDefaultAndDeletionRenumbers)
{
    add("一店", 1);
    add("二店", 1);
    add("三店");
    QList<AccountSetRow> rows = directory.rowsByPosition();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].Default, 0);
    EXPECT_EQ(rows[1].Default, 1);

    directory.remove("二店");
    rows = directory.rowsByPosition();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].XH, 1);
    EXPECT_EQ(rows[1].XH, 2);
    EXPECT_EQ(rows[1].MC, QStringLiteral("三店"));
}

TEST_F(Directory, NamesAreUniqueWithoutLetterCase)
{
    add("Shop");
    AccountSetRow again = directory.newRow(QDate(2026, 12, 21), QDate());
    again.MC = "SHOP";
    EXPECT_THROW(directory.save(again), db::Refusal);
    again.MC = "  ";
    EXPECT_THROW(directory.save(again), db::Refusal);
    EXPECT_TRUE(directory.find("shop").has_value());
}

TEST_F(Directory, ServerPasswordsStayOutOfTheDirectory)
{
    AccountSetRow row = add("总店");
    row.DBType = 1;
    row.UserPass = "s3cret";
    directory.save(row, row.MC);
    EXPECT_TRUE(zt.scalar("select UserPass from GG_ZT").toString().isEmpty());
    EXPECT_EQ(directory.find("总店")->UserPass, QStringLiteral("s3cret"));
}

TEST(DirectoryRules, PathsPortsAndTheMd5Login)
{
    AccountSetRow row;
    const struct { const char* value; const char* path; } paths[] = {
        {"shop", "/home/h/data/shop.db"},
        {"shop.db", "/home/h/data/shop.db"},
        // A relative folder is the home's, not the folder the program happened to start in.
        {"DATA\\2026\\shop", "/home/h/DATA/2026/shop.db"},
        {"./shop.db", "/home/h/shop.db"},
        {"backup/../data/shop", "/home/h/data/shop.db"},
        {"/srv/books.sqlite", "/srv/books.sqlite"},
        {"", ""},
    };
    for (const auto& p : paths) {
        row.DBName1 = QString::fromUtf8(p.value);
        EXPECT_EQ(AccountSetDirectory::sqliteFilePath(row, "/home/h"), QString::fromUtf8(p.path)) << p.value;
    }
    EXPECT_EQ(AccountSetDirectory::serverHost(" db.shop.lan ,6432"), QStringLiteral("db.shop.lan"));
    EXPECT_EQ(AccountSetDirectory::serverPort("db.shop.lan,6432"), 6432);
    EXPECT_EQ(AccountSetDirectory::serverPort("db.shop.lan"), 5432);

    row.UserPass = "abc";
    row.UserID = "shop_md5";
    EXPECT_EQ(AccountSetDirectory::serverPassword(row), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_EQ(AccountSetDirectory::serverPassword(row, true), QStringLiteral("abc"));
    row.UserID = "shop";
    EXPECT_EQ(AccountSetDirectory::serverPassword(row), QStringLiteral("abc"));
}

}  // namespace
