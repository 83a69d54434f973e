/*
 * Checks how employees are added, edited and saved, and that a saved employee can log in. The
 * tests share a fixture that builds one register on the test module; they work on its in-memory
 * rows and then read table BM_YG by SQL to see what was really written. A prompt has to be queued
 * before the call that shows it, because save and login raise their messages while they run. Rows
 * inserted or deleted by SQL play the part of another program working on the same tables.
 */
#include "masterdata/EmployeeRegister.h"

#include "RegisterFixture.h"
#include "platform/security/SecretStore.h"
#include "shell/LoginRules.h"

#include <QDir>

using masterdata::EmployeeRegister;

namespace {

class Employees : public mdtest::RegisterTest {
protected:
    void SetUp() override
    {
        // The base setup must come first: the register is built on the module, which the line
        // below dereferences.
        RegisterTest::SetUp();
        employees = std::make_unique<EmployeeRegister>(*module);
    }
    data::Dataset& rows() { return employees->employees(); }
    QString value(const char* name) { return rows().field(name).asString(); }

    std::unique_ptr<EmployeeRegister> employees;
};

TEST_P(Employees, ANewEmployeeGetsTheNextCodeAndALoginName)
{
    employees->open();
    ASSERT_TRUE(employees->addRow());
    EXPECT_EQ(value("BM"), "001");
    exec("insert into BM_YG(BM,MC,DLMC,QY_FLAG) values('009','赵六','ZL','T')");
    // Drops the unsaved 001 so that the reopened register counts on from the stored 009: 9 + 1 =
    // 10, padded to three digits as 010.
    rows().cancelUpdates();
    employees->open();
    ASSERT_TRUE(employees->addRow());
    // Entering the name also fills the login name with the pinyin initials: Zhang San gives ZS,
    // checked below.
    rows().field("MC").setText("张三");
    EXPECT_EQ(value("BM"), "010");
    rows().field("BM").setText("01234");  // employee codes are four characters
    EXPECT_EQ(value("BM"), "0123");
    EXPECT_EQ(value("DLMC"), "ZS");
    EXPECT_EQ(value("PrintFormatDJ"), "2");
    EXPECT_EQ(value("PrintFormatBB"), "2");
    // Changing one format field must leave the other at its default of 2.
    employees->setOwnFormats("PrintFormatDJ", true);
    EXPECT_TRUE(EmployeeRegister::showsOwnFormats(rows().field("PrintFormatDJ").value()));
    EXPECT_EQ(value("PrintFormatBB"), "2");
}

TEST_P(Employees, ALoginNameAndACodeAreRequired)
{
    employees->open();
    struct Case {
        const char* code;
        const char* login;
        const char* message;
    };
    // The second case leaves both fields blank and expects the message about the code, so the code
    // is checked before the login name.
    const Case cases[] = {
        {"001", "", "当前行[登录名称]还没有填呢！"},
        {"", "", "当前行[编码]还没有填呢！"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(employees->addRow());
        rows().field("BM").setAsString(c.code);
        rows().field("DLMC").setAsString(c.login);
        prompter().expectMessage(c.message, ui::Ok, "提示：");
        EXPECT_FALSE(employees->save());
        EXPECT_EQ(count("select count(*) from BM_YG"), 0);
        rows().cancelUpdates();
    }
}

TEST_P(Employees, ADefaultWarehouseAnotherProgramDeletedIsRefused)
{
    exec("insert into BM_CK(BM,MC,FL,CC,QY_FLAG) values('01','门市','*',0,'T')");
    exec("insert into BM_CK(BM,MC,FL,CC,QY_FLAG) values('02','仓库','*',0,'T')");
    // Employee 001 points at warehouse 09, which is never inserted. It stands for a warehouse lost
    // earlier, which must not block later edits of that employee.
    exec("insert into BM_YG(BM,MC,DLMC,MRCK,QY_FLAG) values('001','张三','ZS','09','T')");
    exec("insert into BM_YG(BM,MC,DLMC,MRCK,QY_FLAG) values('002','李四','LS','01','T')");
    const struct {
        const char* name;
        const char* employee;  // empty: a new one
    } cases[] = {{"new", ""}, {"changed", "002"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        employees->open();
        if (*c.employee) {
            ASSERT_TRUE(rows().locate("BM", {c.employee}));
            rows().edit();
        } else {
            ASSERT_TRUE(employees->addRow());
            rows().field("MC").setText("王五");
        }
        // Remembered because the cursor moves to employee 001 before the save; the refusal has to
        // bring it back to the row at fault.
        const QString code = value("BM");
        rows().field("MRCK").setAsString("02");  // from the list read when the window opened
        ASSERT_TRUE(rows().locate("BM", {"001"}));
        rows().edit();
        rows().field("DH").setAsString("5555");  // its warehouse was gone before: it may stay
        rows().post();
        exec("delete from BM_CK where BM='02'");

        prompter().expectMessage("默认仓库(门店)[02]已被其他用户删除，不能保存！", ui::Ok, "提示：");
        EXPECT_FALSE(employees->save());
        EXPECT_EQ(value("BM"), code);
        // The refusal covers the whole save: the valid phone change on 001 is held back together
        // with the bad warehouse.
        EXPECT_EQ(count("select count(*) from BM_YG where MRCK='02' or DH='5555'"), 0);
        EXPECT_TRUE(rows().hasChanges());

        rows().edit();
        rows().field("MRCK").setAsString("01");
        prompter().expectMessage("保存成功！");
        EXPECT_TRUE(employees->save());
        EXPECT_EQ(text("select MRCK from BM_YG where BM=?", {code}), "01");
        EXPECT_EQ(text("select DH from BM_YG where BM='001'"), "5555");
        // Restores the start for the second case. With DH still 5555 the count above would find
        // employee 001, and without warehouse 02 there would be nothing to delete.
        exec("update BM_YG set DH=null");
        exec("insert into BM_CK(BM,MC,FL,CC,QY_FLAG) values('02','仓库','*',0,'T')");
    }
}

TEST_P(Employees, OnlyTheAdministratorChangesTheDrawerFloat)
{
    employees->open();
    EXPECT_FALSE(rows().field("CSJE").isReadOnly());
    // The session changes before the second register is made and opened, so that one sees the
    // clerk while the first was opened under the fixture's own login.
    module->session().OperatorLoginName = QStringLiteral("clerk");
    EmployeeRegister clerks(*module);
    clerks.open();
    EXPECT_TRUE(clerks.employees().field("CSJE").isReadOnly());
}

TEST_P(Employees, TheLoginUsesThePasswordAndRightsSetHere)
{
    employees->open();
    ASSERT_TRUE(employees->addRow());
    rows().field("MC").setText("李明");
    rows().field("DLMC").setText("liming");
    employees->setPassword("Pass1");
    employees->setRights({"XS_XSD", "ZL_SP"}, {"XSD1"}, {"01"}, {"SEE_CB"});
    prompter().expectMessage("保存成功！");
    ASSERT_TRUE(employees->save());
    EXPECT_NE(text("select MM from BM_YG where BM='001'"), "Pass1");  // never stored as typed

    module->MainConnection.close();
    security::SecretStore secrets(QDir(fixture->home()).filePath("secrets.json"));
    module->setUpdateStarter([](const QString&) {});
    shell::LoginRules login(*module, secrets);
    ASSERT_EQ(login.ShowZT(), 0);
    prompter().expectMessage("[登录密码]不正确,请重新填写!");
    // Differs from the password set above only in the case of one letter, so the comparison has to
    // be case-sensitive.
    EXPECT_EQ(login.Login("liming", "pass1", false), shell::LoginRules::Outcome::Refused);
    ASSERT_EQ(login.Login("liming", "Pass1", false), shell::LoginRules::Outcome::Accepted);
    const auto& s = module->session();
    EXPECT_EQ(s.OperatorCode, "001");
    EXPECT_EQ(s.OperatorName, "李明");
    // The rights come back as one quoted, comma-separated text: the two menu keys given to
    // setRights become 'XS_XSD','ZL_SP'.
    EXPECT_EQ(s.MenuRights, "'XS_XSD','ZL_SP'");
    EXPECT_TRUE(module->HasMenuRight("ZL_SP"));
    EXPECT_EQ(s.WarehouseRights, "'01'");
    EXPECT_FALSE(module->LacksOtherRight(nullptr, "SEE_CB"));
    EXPECT_TRUE(module->LacksOtherRight(nullptr, "SPTZ"));
}

MASTERDATA_ON_BOTH_ENGINES(Employees);

}  // namespace
