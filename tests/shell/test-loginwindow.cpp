/*
 * Drives the login window with key and mouse events and checks what reaches the session and the
 * stored secrets. Each test builds the same chain in the same order: the fixture, a data module on
 * its home folder, a secret store in that folder, the login rules over both, and the window over
 * the rules. As locals are destroyed in reverse order, the window goes first and the fixture last.
 */
#include "datamodule/TFormDM.h"
#include "platform/security/PasswordHash.h"
#include "platform/security/SecretStore.h"
#include "shell/TFormLogin.h"
#include "support/AccountSetFixture.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

QPushButton* button(QWidget& window, const char* name)
{
    return window.findChild<QPushButton*>(QString::fromLatin1(name));
}

TEST(LoginWindow, FromTheAccountSetListToASuccessfulLogin)
{
    testsupport::AccountSetFixture fixture;
    // Code, display name and login name all differ, so the checks below show which one is used
    // where: liming is typed, 李明 reaches the session, and 007 is the key of the remembered
    // password.
    fixture.accountSet().exec("insert into BM_YG(BM,MC,DLMC,MM,QY_FLAG) values(?,?,?,?,'T')",
                              {"007", "李明", "liming", security::hashPassword("Pass1")});
    accountsets::AccountSetRow other = fixture.row();
    // A copy of the fixture's row keeps every other field valid; Default is set to 0 below so that
    // the fixture's own row stays the preselected one.
    other.MC = "分店";
    other.XH = 2;
    other.RQ = QDate(2025, 1, 1);
    other.Default = 0;
    fixture.addDirectoryRow(other);

    dm::TFormDM module(fixture.home());
    security::SecretStore secrets(QDir(fixture.home()).filePath("secrets.json"));
    shell::LoginRules rules(module, secrets);
    shell::TFormLogin window(rules, QString());
    window.show();

    // The default account set is chosen; the older one is listed first.
    EXPECT_EQ(window.ComboBox_ZT()->count(), 2);
    EXPECT_EQ(window.ComboBox_ZT()->currentText(), QStringLiteral("测试帐套"));
    EXPECT_EQ(window.LoginName()->currentText(), QStringLiteral("admin"));
    EXPECT_TRUE(window.windowTitle().contains(QStringLiteral("Ver15.1012")));

    test::ScriptedUi ui;
    // The message must be expected before the click, because it appears while the click is being
    // handled.
    ui.prompter().expectMessage("[登录密码]不正确,请重新填写!");
    window.LoginName()->setEditText("liming");
    QTest::keyClicks(window.Edit_Password(), "wrong");
    QTest::mouseClick(button(window, "btLogin"), Qt::LeftButton);
    EXPECT_TRUE(window.isVisible());
    ui.verify();

    window.Edit_Password()->clear();
    QTest::keyClicks(window.Edit_Password(), "Pass1");
    window.CheckBox_Password()->setChecked(true);
    QTest::keyClick(window.Edit_Password(), Qt::Key_Return);  // Enter on the password logs in
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(module.session().OperatorName, QStringLiteral("李明"));
    EXPECT_EQ(rules.rememberedPassword("007"), QStringLiteral("Pass1"));

    // The next start: the remembered password fills in for its own account set only.
    shell::TFormLogin again(rules, QString());
    again.show();
    // The lookup goes by the item's data, which holds the login name; findData gives -1 when
    // nothing matches, hence the check before the index is used.
    const int liming = again.LoginName()->findData(QStringLiteral("liming"));
    ASSERT_GE(liming, 0);
    // QComboBox emits activated only for a choice made by the user, so the test has to emit it
    // itself.
    Q_EMIT again.LoginName()->activated(liming);  // chosen from the drop-down
    EXPECT_EQ(again.Edit_Password()->text(), QStringLiteral("Pass1"));
    again.ComboBox_ZT()->setCurrentText(QStringLiteral("分店"));
    EXPECT_TRUE(again.Edit_Password()->text().isEmpty());
    again.ComboBox_ZT()->setCurrentText(QStringLiteral("测试帐套"));
    EXPECT_EQ(again.Edit_Password()->text(), QStringLiteral("Pass1"));
}

TEST(LoginWindow, HelpPanelOpensAroundTheMiddle)
{
    testsupport::AccountSetFixture fixture;
    dm::TFormDM module(fixture.home());
    security::SecretStore secrets(QDir(fixture.home()).filePath("secrets.json"));
    shell::LoginRules rules(module, secrets);
    shell::TFormLogin window(rules, QString());
    window.show();
    window.move(100, 200);
    const QRect closed = window.geometry();

    QTest::mouseClick(button(window, "btHelp"), Qt::LeftButton);
    const QRect open = window.geometry();
    const int grown = open.height() - closed.height();
    EXPECT_GT(grown, 40);
    // The window grows half upwards, with integer division: from top 200, a growth of 101 gives
    // 200 - 50 = 150. Closing must undo the same 50, or the geometry check below fails by a pixel.
    EXPECT_EQ(open.top(), closed.top() - grown / 2);
    EXPECT_EQ(button(window, "btHelp")->text(), QStringLiteral("帮助 <<"));

    QTest::mouseClick(button(window, "btHelp"), Qt::LeftButton);
    EXPECT_EQ(window.geometry(), closed);
    EXPECT_EQ(button(window, "btHelp")->text(), QStringLiteral("帮助 >>"));
}

TEST(LoginWindow, FunctionKeysMoveTheFocusAndExitCancels)
{
    testsupport::AccountSetFixture fixture;
    dm::TFormDM module(fixture.home());
    security::SecretStore secrets(QDir(fixture.home()).filePath("secrets.json"));
    shell::LoginRules rules(module, secrets);
    shell::TFormLogin window(rules, QStringLiteral("-前台销售"));
    window.show();
    // A widget reports hasFocus only inside the active window, so the focus checks below depend on
    // this call.
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(window.windowTitle().contains(QStringLiteral("-前台销售")));
    QTest::keyClick(&window, Qt::Key_F3);
    EXPECT_TRUE(window.Edit_Password()->hasFocus());
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_TRUE(window.ComboBox_ZT()->hasFocus());

    // Back from the account-set manager the password is again what is left to type.
    test::ScriptedUi ui;
    ui.dialogs().expect("TFormZT_Setup");
    QTest::mouseClick(button(window, "btZT"), Qt::LeftButton);
    ui.verify();
    EXPECT_TRUE(window.Edit_Password()->hasFocus());

    QTest::mouseClick(button(window, "btExit"), Qt::LeftButton);
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

}  // namespace
