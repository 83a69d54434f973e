/*
 * Exercises the list of account sets stored in a directory database, together with the rules that
 * turn its fields into paths, hosts, ports and passwords. Each fixture test builds a fresh SQLite
 * directory and opens it; rows come from newRow, receive a name and are written by save. A row
 * that already exists is saved with the name under which it was read as second argument, which
 * lets save notice that it has gone. Passwords take a separate way through the secret store and
 * come back with find.
 */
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
        // The file must be built before it is opened, because the tests expect the directory's
        // tables in it.
        buildDirectory(TableCatalog::loadFolder(QStringLiteral(STOREKEEP_SOURCE_DIR "/data/catalog")),
                       folder.filePath("zt.db"));
        zt.open(db::ConnectionSettings::sqliteFile(folder.filePath("zt.db")));
    }
    // Saves a new row as the next account set. The dates are fixed, so the defaults derived from
    // them do not depend on the day of the run.
    AccountSetRow add(const QString& name, int isDefault = 0)
    {
        AccountSetRow row = directory.newRow(QDate(2026, 12, 21), QDate(2026, 12, 21));
        row.MC = name;
        row.Default = isDefault;
        directory.save(row);
        return row;
    }

    // The order of these members matters: the folder supplies the path of the secret store, and
    // directory refers to both zt and secrets, so it is built last and destroyed first.
    QTemporaryDir folder;
    db::Database zt{QStringLiteral("directory_test")};
    security::SecretStore secrets{folder.filePath("secrets.json")};
    AccountSetDirectory directory{zt, &secrets};
};

TEST_F(Directory, NewRowsGetTheirDefaults)
{
    const AccountSetRow first = directory.newRow(QDate(2026, 12, 21), QDate(2026, 12, 20));
    EXPECT_EQ(first.XH, 1);
    // The database names take the second date, not the first: 2026-12-20 gives MyDB20261220, with
    // .db added for the file name.
    EXPECT_EQ(first.DBName1, QStringLiteral("MyDB20261220.db"));
    EXPECT_EQ(first.DBName2, QStringLiteral("MyDB20261220"));
    EXPECT_EQ(first.TimeOut, 15);
    // A null date counts as 1899-12-30, the zero day of Delphi dates, and so still gives a
    // complete name.
    EXPECT_EQ(directory.newRow(QDate(2026, 12, 21), QDate()).DBName2, QStringLiteral("MyDB18991230"));
    add("总店");
    EXPECT_EQ(directory.newRow(QDate(2026, 12, 21), QDate()).XH, 2);
}

TEST_F(Directory, OnlyOneRowIsTheDefaultAndDeletionRenumbers)
{
    add("一店", 1);
    // Saving a second default takes the mark away from the first row, so at most one default
    // remains.
    add("二店", 1);
    add("三店");
    QList<AccountSetRow> rows = directory.rowsByPosition();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].Default, 0);
    EXPECT_EQ(rows[1].Default, 1);

    // Removing position 2 closes the gap: 三店 moves from 3 to 2.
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
    // A name of blanks counts as empty and is refused as well.
    again.MC = "  ";
    EXPECT_THROW(directory.save(again), db::Refusal);
    EXPECT_TRUE(directory.find("shop").has_value());
}

// The name goes into the account set's backup file names: a folder in it, or a name too long
// for a file, would make every automatic backup fail.
TEST_F(Directory, NamesThatCannotBePartOfAFileNameAreRefused)
{
    // Exactly at the limit, which counts characters rather than bytes: 50 of these take 150 bytes
    // in UTF-8 and are still accepted.
    const QString longest(AccountSetDirectory::MaxNameLength, QChar(u'书'));
    const struct {
        QString name;
        const char* refusal;  // none: written
    } cases[] = {
        {"总店/门市", "[帐套名称]不能含有“/”、“\\”或控制字符！"},
        {"总店\\门市", "[帐套名称]不能含有“/”、“\\”或控制字符！"},
        {"../../etc", "[帐套名称]不能含有“/”、“\\”或控制字符！"},
        {"总店\n门市", "[帐套名称]不能含有“/”、“\\”或控制字符！"},
        {longest + u'店', "[帐套名称]不能超过50个字符！"},
        {QString(10000, QChar(u'x')), "[帐套名称]不能超过50个字符！"},
        {longest, nullptr},
        {"O'Brien \"书店\" ..", nullptr},
    };
    for (const auto& c : cases) {
        // Shortened because one of the names has 10000 characters.
        SCOPED_TRACE(c.name.left(60).toStdString());
        AccountSetRow row = directory.newRow(QDate(2026, 12, 21), QDate());
        row.MC = c.name;
        if (!c.refusal) {
            directory.save(row);
            EXPECT_TRUE(directory.find(c.name));
            continue;
        }
        try {
            directory.save(row);
            ADD_FAILURE() << "the name was written";
        } catch (const db::Refusal& refusal) {
            EXPECT_EQ(refusal.text(), QString::fromUtf8(c.refusal));
        }
        // A refusal must leave no row behind, so the name cannot be found afterwards.
        EXPECT_FALSE(directory.find(c.name));
    }
}

// A row another program deleted or renamed since it was read is not written again, and the
// refusal says why.
TEST_F(Directory, ARowAnotherProgramDeletedOrRenamedIsNotWritten)
{
    const struct {
        const char* what;
        const char* change;
    } cases[] = {
        {"deleted", "delete from GG_ZT where MC='总店'"},
        {"renamed", "update GG_ZT set MC='旗舰店' where MC='总店'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left, so both cases start from one freshly added row.
        zt.exec("delete from GG_ZT");
        AccountSetRow row = add("总店");
        // A second connection to the same file plays the other program; row keeps the state read
        // before the change.
        db::Database other(QStringLiteral("directory_other"));
        other.open(db::ConnectionSettings::sqliteFile(folder.filePath("zt.db")));
        other.exec(QString::fromUtf8(c.change));
        other.close();
        row.Detail = "门市";
        try {
            directory.save(row, row.MC);
            ADD_FAILURE() << "the row was written";
        } catch (const db::Refusal& refusal) {
            EXPECT_EQ(refusal.text(),
                      QStringLiteral("帐套[总店]已被其他程序删除或改名，请退出[帐套管理]后重新打开！"));
        }
        // Neither case may bring the old name back, as an insert in place of the update would.
        EXPECT_FALSE(directory.find("总店"));
    }
}

TEST_F(Directory, ServerPasswordsStayOutOfTheDirectory)
{
    AccountSetRow row = add("总店");
    row.DBType = 1;
    row.UserPass = "s3cret";
    // Saved under its existing name, so this updates the row added above.
    directory.save(row, row.MC);
    // The column stays empty in the file, while find fills UserPass from the secret store.
    EXPECT_TRUE(zt.scalar("select UserPass from GG_ZT").toString().isEmpty());
    EXPECT_EQ(directory.find("总店")->UserPass, QStringLiteral("s3cret"));
}

TEST(DirectoryRules, PathsPortsAndTheMd5Login)
{
    AccountSetRow row;
    // A bare name goes into the data folder, a relative path starts at the home folder, and an
    // absolute one stays. Backslashes become slashes, .db is added only where there is no
    // extension, and an empty value stays empty.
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
    // Server and port share one field, separated by a comma. Blanks around the host are trimmed,
    // and without a port PostgreSQL's usual 5432 applies.
    EXPECT_EQ(AccountSetDirectory::serverHost(" db.shop.lan ,6432"), QStringLiteral("db.shop.lan"));
    EXPECT_EQ(AccountSetDirectory::serverPort("db.shop.lan,6432"), 6432);
    EXPECT_EQ(AccountSetDirectory::serverPort("db.shop.lan"), 5432);

    row.UserPass = "abc";
    // A user name ending in _md5 makes the login send the MD5 of the password in upper-case hex;
    // passing true asks for the plain password even then.
    row.UserID = "shop_md5";
    EXPECT_EQ(AccountSetDirectory::serverPassword(row), QStringLiteral("90DAD17FCFF9DC007EECF3757E79146E"));
    EXPECT_EQ(AccountSetDirectory::serverPassword(row, true), QStringLiteral("abc"));
    row.UserID = "shop";
    EXPECT_EQ(AccountSetDirectory::serverPassword(row), QStringLiteral("abc"));
}

}  // namespace
