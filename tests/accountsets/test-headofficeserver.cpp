/*
 * Tests where the head-office connection settings are kept: server, user and database in an ini
 * file, the password in a separate secrets file. One test calls the read and write functions
 * directly, the other two drive the window that edits the same values. Each test works in its own
 * temporary folder and keeps the IniFile it hands to the code, which lets it look at what a save
 * has written.
 */
#include "accountsets/HeadOfficeServer.h"
#include "accountsets/TFormZT_JK_Database.h"
#include "platform/ini/IniFile.h"
#include "platform/security/SecretStore.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Reads the raw bytes past IniFile, so a password left anywhere in the file is seen. A file that
// cannot be opened gives an empty array.
QByteArray contents(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(HeadOfficeServer, PasswordStaysOutOfDefaultIni)
{
    QTemporaryDir home;
    const QString iniFile = home.filePath("Default.ini");
    const QString secretsFile = home.filePath("secrets.json");
    {
        // The inner scope closes the file, and so flushes it, before IniFile is given its name.
        QFile file(iniFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[JK]\nServer=10.0.0.5,1433\nUser=sa\nPassword=old-secret\nDbname=hq\n");
    }
    ini::IniFile ini(iniFile);
    security::SecretStore secrets(secretsFile);
    // A password an older program left in the ini file moves into the secrets file.
    const auto read = accountsets::readHeadOfficeServer(ini, secrets);
    EXPECT_EQ(read.server, "10.0.0.5,1433");
    EXPECT_EQ(read.user, "sa");
    EXPECT_EQ(read.password, "old-secret");
    EXPECT_EQ(read.database, "hq");
    // Reading has a side effect: the password is taken out of the ini file and stored under
    // JK/Password in the secrets, while the same call still returns it.
    EXPECT_FALSE(contents(iniFile).contains("old-secret"));
    EXPECT_EQ(secrets.read("JK", "Password"), "old-secret");
    EXPECT_EQ(QFile::permissions(secretsFile) & (QFile::ReadGroup | QFile::ReadOther), 0);

    // An empty user must be saved as empty and not leave sa behind. The key Password must be
    // absent afterwards, not merely blank.
    accountsets::writeHeadOfficeServer(ini, secrets, {"hq.example", "", "新密码", "shop"});
    EXPECT_FALSE(contents(iniFile).contains("Password"));
    const auto again = accountsets::readHeadOfficeServer(ini, secrets);
    EXPECT_EQ(again.server, "hq.example");
    EXPECT_EQ(again.user, "");
    EXPECT_EQ(again.password, "新密码");
    EXPECT_EQ(again.database, "shop");
}

TEST(HeadOfficeServer, WindowSavesOnlyOnSave)
{
    QTemporaryDir home;
    const QString iniFile = home.filePath("Default.ini");
    ini::IniFile ini(iniFile);
    const QString secretsFile = home.filePath("secrets.json");
    test::ScriptedUi ui;
    {
        // This window is destroyed before the ini file is checked, so neither reject() nor the
        // destructor may write.
        accountsets::TFormZT_JK_Database window(ini, secretsFile, nullptr);
        EXPECT_EQ(window.passwordEdit()->echoMode(), QLineEdit::Password);
        window.serverEdit()->setText("hq");
        window.passwordEdit()->setText("pw");
        window.reject();
    }
    EXPECT_FALSE(ini.SectionExists("JK"));

    accountsets::TFormZT_JK_Database window(ini, secretsFile, nullptr);
    // The hq typed into the cancelled window must not come back.
    EXPECT_EQ(window.serverEdit()->text(), "");
    window.serverEdit()->setText("hq");
    window.userEdit()->setText("branch");
    window.passwordEdit()->setText("pw");
    window.databaseEdit()->setText("shop");
    ui.prompter().expectMessage(QStringLiteral("保存成功！"), ui::Ok, QStringLiteral("提示："));
    window.btSaveClick();
    EXPECT_EQ(ini.ReadString("JK", "Server", {}), "hq");
    EXPECT_EQ(ini.ReadString("JK", "User", {}), "branch");
    EXPECT_EQ(ini.ReadString("JK", "Dbname", {}), "shop");
    EXPECT_FALSE(ini.ValueExists("JK", "Password"));

    // The ini file holds no password, so the pw shown here must have come from the secrets file.
    accountsets::TFormZT_JK_Database reopened(ini, secretsFile, nullptr);
    EXPECT_EQ(reopened.passwordEdit()->text(), "pw");

    // Enter moves to the next box; Shift+Enter does not.
    reopened.show();
    QApplication::setActiveWindow(&reopened);
    // A box has keyboard focus only in an active window, so the test waits before it sets the
    // focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&reopened));
    reopened.serverEdit()->setFocus();
    QTest::keyClick(reopened.serverEdit(), Qt::Key_Return);
    EXPECT_TRUE(reopened.userEdit()->hasFocus());
    QTest::keyClick(reopened.userEdit(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(reopened.userEdit()->hasFocus());
}

TEST(HeadOfficeServer, ASettingsFileThatCannotBeWrittenIsNamed)
{
    QTemporaryDir home;
    // A folder where the settings file should be: it cannot be written.
    const QString iniFile = home.filePath("Default.ini");
    // mkpath creates Default.ini itself as a folder, being the parent of x.
    ASSERT_TRUE(QDir().mkpath(iniFile + "/x"));
    ini::IniFile ini(iniFile);
    test::ScriptedUi ui;
    accountsets::TFormZT_JK_Database window(ini, home.filePath("secrets.json"), nullptr);
    window.serverEdit()->setText("hq");
    ui.prompter().expectMessage(QStringLiteral("保存失败！原因：设置文件%1无法写入")
                                    .arg(QDir::toNativeSeparators(iniFile)),
                                ui::Ok, QStringLiteral("提示："));
    window.btSaveClick();
}

}  // namespace
