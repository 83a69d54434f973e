/*
 * Tests the operator switch, the password change and the lock screen against an account set, once
 * per available database engine. SetUp fills the staff table and logs liming in, so a session is
 * open before any test body runs. The tests then act on that shared session, through the rules
 * directly or through the dialogs, and check the session, the stored rows and the log. Expected
 * messages are scripted on a ScriptedUi before the action that raises them, and verify() is called
 * once they should have been shown.
 */
#include "datamodule/TFormDM.h"
#include "platform/security/PasswordHash.h"
#include "platform/security/SecretStore.h"
#include "shell/LoginRules.h"
#include "shell/OperatorDialogs.h"
#include "support/AccountSetFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using Outcome = shell::OperatorSwitch::Outcome;

namespace {

// Key by key as typed, Chinese too.
void typeKeys(QWidget* edit, const QString& text)
{
    // The text goes in through the edit's own key handling, at the cursor or over a selection.
    // setText would replace the old content and so hide whether the edit was made ready for
    // retyping.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// An account set with a cashier who may see costs, a stock keeper who may not and an employee
// no longer in use; the cashier logged in.
class OperatorDialogs : public ::testing::TestWithParam<db::DatabaseKind> {
protected:
    void SetUp() override
    {
        // Comes first, since the database, the home folder of the module and the secrets file all
        // belong to it.
        fixture = std::make_unique<testsupport::AccountSetFixture>(GetParam());
        db::Database& db = fixture->accountSet();
        const QString insert = QStringLiteral(
            "insert into BM_YG(BM,MC,DLMC,MM,QY_FLAG,QX_CD,QX_DJ,QX_CK,QX_QT,MRCK) "
            "values(?,?,?,?,?,?,?,?,?,?)");
        // SEE_CB in QX_QT goes with seeing costs: CostHidden is false for this operator and true
        // for 009, who lacks it.
        db.exec(insert, {"007", "李明", "liming", security::hashPassword("Pass1"), "T",
                         "'XS_XSD'", "'XSD1'", "'01'", "'SEE_CB'", "01"});
        // MM is left empty rather than hashed, and an empty password then logs this operator in.
        db.exec(insert, {"009", "赵强", "zhao", "", "T", "'ZL_SP'", "", "'02'", "", "02"});
        // QY_FLAG F makes this the employee no longer in use. The password is a valid one, so a
        // refusal must come from the flag.
        db.exec(insert, {"008", "王芳", "wangfang", security::hashPassword("Old8"), "F", "", "",
                         "", "", ""});
        // The administrator's password is kept in GG_XTBL, not in a staff row.
        db.exec("update GG_XTBL set AdminPassword=?", {security::hashPassword("Admin1")});
        module = std::make_unique<dm::TFormDM>(fixture->home());
        // Replaces the update starter with one that does nothing, so no test starts an update.
        module->setUpdateStarter([](const QString&) {});
        secrets = std::make_unique<security::SecretStore>(
            QDir(fixture->home()).filePath("secrets.json"));
        rules = std::make_unique<shell::LoginRules>(*module, *secrets);
        // A fatal failure here or at the login below keeps the test body from running without a
        // session.
        ASSERT_EQ(rules->ShowZT(), 0);
        // Lives only as long as SetUp; each test creates its own for the messages it expects.
        test::ScriptedUi ui;
        ASSERT_EQ(rules->Login("liming", "Pass1", false), shell::LoginRules::Outcome::Accepted);
    }
    void TearDown() override
    {
        // Released in reverse order of creation: the rules were built on the module, and the
        // module on the home folder of the fixture, which goes last with the members.
        rules.reset();
        module.reset();
    }

    dm::Session& session() { return module->session(); }
    // Reads the row itself rather than the session, which keeps the login password after a change.
    QString storedPassword(const char* code)
    {
        return fixture->accountSet()
            .scalar("select MM from BM_YG where BM=?", {QString::fromLatin1(code)})
            .toString();
    }
    // Counts over the whole log, whoever the operator was.
    int logLines(const char* content)
    {
        return fixture->accountSet()
            .scalar("select count(*) from GG_LOG where CONTENT=?", {QString::fromUtf8(content)})
            .toInt();
    }

    std::unique_ptr<testsupport::AccountSetFixture> fixture;
    std::unique_ptr<dm::TFormDM> module;
    std::unique_ptr<security::SecretStore> secrets;
    std::unique_ptr<shell::LoginRules> rules;
};

TEST_P(OperatorDialogs, RefusedSwitchesLeaveTheOperatorAndTheThirdWrongPasswordEndsSilently)
{
    test::ScriptedUi ui;
    shell::OperatorSwitch change(*module);
    // The first three refusals do not count as wrong passwords. The last two do, although they are
    // for different names: zhao is the first miss, ADMIN the second, and the try after the loop
    // the third. ADMIN also shows that the administrator's name is matched in any case while the
    // password is not, since admin1 fails against Admin1.
    const struct {
        const char* name;
        const char* password;
        const char* message;
    } refusals[] = {{"  ", "x", "[登录名称]还没有填写呢!"},
                    {"nobody", "x", "[登录名称]不存在,请重新填写!"},
                    {"wangfang", "Old8", "员工[王芳]已停止使用!"},
                    {"zhao", "x", "[登录密码]不正确,请重新填写!"},
                    {"ADMIN", "admin1", "[登录密码]不正确,请重新填写!"}};
    for (const auto& r : refusals) {
        ui.prompter().expectMessage(QString::fromUtf8(r.message), ui::Ok, QStringLiteral("提示"));
        EXPECT_EQ(change.tryLogin(QString::fromUtf8(r.name), r.password), Outcome::Refused);
    }
    // An empty password counts as a miss too when one is set. No message is scripted for this try.
    EXPECT_EQ(change.tryLogin("admin", ""), Outcome::ThirdWrongPassword) << "no message";
    ui.verify();

    EXPECT_EQ(session().OperatorCode, QStringLiteral("007"));
    EXPECT_EQ(session().OperatorLoginName, QStringLiteral("liming"));
    EXPECT_EQ(session().LoginPassword, QStringLiteral("Pass1"));
    EXPECT_EQ(session().MenuRights, QStringLiteral("'XS_XSD'"));
    EXPECT_FALSE(session().CostHidden);
    // A refused switch must not log the current operator out.
    EXPECT_EQ(logLines("退出系统(后台)"), 0);
}

TEST_P(OperatorDialogs, ASwitchTakesTheNewOperatorsRightsAndLogsBoth)
{
    test::ScriptedUi ui;
    shell::OperatorSwitch change(*module);
    EXPECT_EQ(change.tryLogin("009", ""), Outcome::Switched) << "by code, an empty password";
    EXPECT_EQ(session().OperatorCode, QStringLiteral("009"));
    EXPECT_EQ(session().OperatorName, QStringLiteral("赵强"));
    // Holds the name as it was typed, here the code 009 and not zhao.
    EXPECT_EQ(session().OperatorLoginName, QStringLiteral("009"));
    EXPECT_EQ(session().LoginPassword, QString());
    EXPECT_EQ(session().MenuRights, QStringLiteral("'ZL_SP'"));
    EXPECT_EQ(session().WarehouseRights, QStringLiteral("'02'"));
    EXPECT_EQ(session().DefaultWarehouse, QStringLiteral("02"));
    EXPECT_TRUE(session().CostHidden);
    EXPECT_EQ(logLines("退出系统(后台)"), 1);
    // Limited to 009, so that a line from the login in SetUp cannot be counted.
    EXPECT_EQ(fixture->accountSet()
                  .scalar("select count(*) from GG_LOG where CONTENT=? and BM='009'",
                          {QStringLiteral("进入系统(后台)")})
                  .toInt(),
              1);

    // The same object can switch again after a success.
    EXPECT_EQ(change.tryLogin("Admin", "Admin1"), Outcome::Switched);
    EXPECT_EQ(session().OperatorCode, QStringLiteral("000"));
    EXPECT_EQ(session().OperatorName, QStringLiteral("管理员"));
    EXPECT_FALSE(session().CostHidden);
}

TEST_P(OperatorDialogs, PasswordChangeChecksTheOldOneAndStoresTheNewHashed)
{
    test::ScriptedUi ui;
    // One row per check: the old password must match in case and may not be left out, the new one
    // may not be empty even when both entries agree, and the confirmation must match in case. The
    // message title has a colon here, unlike the one of the switch.
    const struct {
        const char* old;
        const char* fresh;
        const char* confirmation;
        const char* message;
    } refusals[] = {{"pass1", "New", "New", "[原密码]错，请重新填写！"},
                    {"", "New", "New", "[原密码]错，请重新填写！"},
                    {"Pass1", "", "", "[新密码]还没有填写呢！"},
                    {"Pass1", "New", "new", "[新密码]与[验证密码]不一致！，请重新填写！"}};
    for (const auto& r : refusals) {
        ui.prompter().expectMessage(QString::fromUtf8(r.message), ui::Ok, QStringLiteral("提示："));
        EXPECT_FALSE(shell::ChangeOperatorPassword(*module, r.old, r.fresh, r.confirmation));
    }
    // None of the refusals may have touched the stored hash.
    EXPECT_TRUE(security::verifyPassword("Pass1", storedPassword("007")));

    ui.prompter().expectMessage("密码更改成功！", ui::Ok, QStringLiteral("提示："));
    EXPECT_TRUE(shell::ChangeOperatorPassword(*module, "Pass1", "书店12", "书店12"));
    ui.verify();
    const QString stored = storedPassword("007");
    EXPECT_TRUE(security::isPasswordHash(stored));
    EXPECT_TRUE(security::verifyPassword("书店12", stored));
    EXPECT_EQ(session().LoginPassword, QStringLiteral("Pass1")) << "the lock keeps the login's";

    // Another program changed it meanwhile: the old password read here is overwritten nowhere.
    ui.prompter().expectMessage("[原密码]错，请重新填写！", ui::Ok);
    fixture->accountSet().exec("update BM_YG set MM=? where BM='007'",
                               {security::hashPassword("Other")});
    EXPECT_FALSE(shell::ChangeOperatorPassword(*module, "书店12", "Mine", "Mine"));
    EXPECT_TRUE(security::verifyPassword("Other", storedPassword("007")));
}

TEST_P(OperatorDialogs, AnEmptyPasswordAndTheAdministratorsChangeAlike)
{
    test::ScriptedUi ui;
    shell::OperatorSwitch change(*module);
    // ChangeOperatorPassword takes no operator and works on the one in the session, so each
    // account has to be switched to first. The empty old password then matches the empty MM of
    // 009.
    ASSERT_EQ(change.tryLogin("zhao", ""), Outcome::Switched);
    ui.prompter().expectMessage("密码更改成功！", ui::Ok);
    EXPECT_TRUE(shell::ChangeOperatorPassword(*module, "", "Z9", "Z9"));
    EXPECT_TRUE(security::verifyPassword("Z9", storedPassword("009")));

    ASSERT_EQ(change.tryLogin("admin", "Admin1"), Outcome::Switched);
    ui.prompter().expectMessage("密码更改成功！", ui::Ok);
    // The new password may equal the old one. For the administrator it is stored in GG_XTBL.
    EXPECT_TRUE(shell::ChangeOperatorPassword(*module, "Admin1", "Admin1", "Admin1"));
    EXPECT_TRUE(security::verifyPassword(
        "Admin1", fixture->accountSet().scalar("select AdminPassword from GG_XTBL").toString()));
}

TEST_P(OperatorDialogs, TheLockOpensOnlyOnTheLoginPassword)
{
    test::ScriptedUi ui;
    shell::TFormLockScreen lock(nullptr);
    lock.show();
    // Empty, wrong in case, and right but for a trailing space: the lock neither folds case nor
    // trims.
    for (const char* wrong : {"", "pass1", "Pass1 "}) {
        ui.prompter().expectMessage("密码错,请重新填写！", ui::Ok, QStringLiteral("提示："));
        lock.password()->setText(QString::fromUtf8(wrong));
        lock.okButton()->click();
        EXPECT_TRUE(lock.isVisible()) << wrong;
    }
    ui.verify();

    // Escape, closing the window and rejecting do not pass it.
    QTest::keyClick(&lock, Qt::Key_Escape);
    // QDialog would hide itself on reject, which Escape also leads to, so the lock has to refuse
    // each of these ways itself.
    lock.reject();
    EXPECT_FALSE(lock.close());
    // A new event starts out accepted, so the lock must ignore it explicitly for the check to
    // hold.
    QCloseEvent event;
    QApplication::sendEvent(&lock, &event);
    EXPECT_FALSE(event.isAccepted());
    EXPECT_TRUE(lock.isVisible());

    lock.password()->setText("Pass1");
    QTest::keyClick(lock.password(), Qt::Key_Return);
    EXPECT_FALSE(lock.isVisible());
    EXPECT_EQ(lock.result(), QDialog::Accepted);
}

TEST_P(OperatorDialogs, TheLockTakesThePasswordTypedAgainAfterAWrongOne)
{
    test::ScriptedUi ui;
    shell::TFormLockScreen lock(nullptr);
    lock.show();
    ui.prompter().expectMessage("密码错,请重新填写！", ui::Ok, QStringLiteral("提示："));
    typeKeys(lock.password(), "pass1");
    QTest::keyClick(lock.password(), Qt::Key_Return);
    // Nothing clears the edit in between. If the lock did not make the old text give way, the edit
    // would hold pass1Pass1 and this try would fail too.
    typeKeys(lock.password(), "Pass1");
    QTest::keyClick(lock.password(), Qt::Key_Return);
    ui.verify();
    EXPECT_EQ(lock.result(), QDialog::Accepted);
}

// The keys typed at the switch open the lock again, whatever the password holds; a password
// typed too long is cut at the twelfth character in both windows alike.
TEST_P(OperatorDialogs, TheLockOpensOnTheKeysTypedAtTheSwitch)
{
    // In the fourth row thirteen characters are typed and the stored password has the first
    // twelve, so m must be dropped at the switch and again at the lock.
    const struct {
        const char* typed;
        const char* stored;
    } passwords[] = {{" a b ", " a b "},
                     {"it's \"x\"", "it's \"x\""},
                     {"abcdefghijkl", "abcdefghijkl"},
                     {"abcdefghijklm", "abcdefghijkl"},
                     {"书店的密码", "书店的密码"}};
    test::ScriptedUi ui;
    for (const auto& p : passwords) {
        SCOPED_TRACE(p.typed);
        const QString typed = QString::fromUtf8(p.typed);
        // Sets the password for this pass before the dialog opens. From the second pass on, 009
        // switches to itself, which is accepted as well.
        fixture->accountSet().exec("update BM_YG set MM=? where BM='009'",
                                   {security::hashPassword(QString::fromUtf8(p.stored))});
        shell::TFormReLogin dialog(nullptr);
        dialog.show();
        dialog.loginName()->setText("zhao");
        typeKeys(dialog.password(), typed);
        dialog.okButton()->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);

        // Opens on the password the switch left in the session, so spaces and quotes must come
        // through both windows unchanged.
        shell::TFormLockScreen lock(nullptr);
        lock.show();
        typeKeys(lock.password(), typed);
        QTest::keyClick(lock.password(), Qt::Key_Return);
        EXPECT_EQ(lock.result(), QDialog::Accepted);
        ui.verify();
    }
}

// Enter moves to 确定 and presses it; after a wrong password the keys go to the password again.
TEST_P(OperatorDialogs, TheSwitchTakesThePasswordTypedAgainAfterAWrongOne)
{
    test::ScriptedUi ui;
    shell::TFormReLogin dialog(nullptr);
    dialog.show();
    dialog.loginName()->setText("liming");
    ui.prompter().expectMessage("[登录密码]不正确,请重新填写!", ui::Ok, QStringLiteral("提示"));
    dialog.password()->setFocus();
    for (const char* typed : {"wrong", "Pass1"}) {
        // Focus is set once, before the loop. On the second pass the keys go wherever the dialog
        // left it, so they reach the password only if the failed try moved focus back there.
        // Asking the dialog for its focus widget works even when its window is not the active one.
        typeKeys(dialog.focusWidget(), typed);
        // The first Return only moves to the button, and the second one tries the password.
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
        ASSERT_EQ(dialog.focusWidget(), dialog.okButton());
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    }
    ui.verify();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Switching to the operator already logged in counts as a switch.
    EXPECT_EQ(session().OperatorCode, QStringLiteral("007"));
}

TEST_P(OperatorDialogs, TheSwitchDialogClosesOnASwitchOrTheThirdWrongPassword)
{
    test::ScriptedUi ui;
    {
        shell::TFormReLogin dialog(nullptr);
        dialog.show();
        dialog.loginName()->setText("liming");
        for (int attempt = 1; attempt <= 3; ++attempt) {
            // The first two misses show a message; the third closes the dialog without one, as
            // rejected.
            if (attempt < 3)
                ui.prompter().expectMessage("[登录密码]不正确,请重新填写!", ui::Ok);
            dialog.password()->setText("wrong");
            dialog.okButton()->click();
        }
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // A new dialog counts afresh, so the three misses above do not carry over. The password is
    // left empty, which is right for 009.
    shell::TFormReLogin dialog(nullptr);
    dialog.show();
    dialog.loginName()->setText("zhao");
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(session().OperatorCode, QStringLiteral("009"));
}

// Creates every test above once per available engine and puts the engine's name into the test
// name, so a failure shows where it happened.
INSTANTIATE_TEST_SUITE_P(Engines, OperatorDialogs,
                         ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

}  // namespace
