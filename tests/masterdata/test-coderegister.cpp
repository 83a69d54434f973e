/*
 * Checks the one register class that serves several small code tables, chosen by its Table
 * argument. A test makes the register on a table, edits its rows in memory, then saves or pushes
 * them and reads the outcome from the database. Covered are the numbering of new rows, the checks
 * before a save, the question on closing, the update of members from their level, and the account
 * path of settlement methods.
 */
#include "masterdata/CodeRegister.h"

#include "RegisterFixture.h"

using masterdata::CodeRegister;
using Table = masterdata::CodeRegister::Table;

namespace {

class Codes : public mdtest::RegisterTest {
protected:
    // Replaces the register made before, whose unsaved rows go without a question. References to
    // it or to its rows must not be used afterwards.
    CodeRegister& make(Table table)
    {
        codes = std::make_unique<CodeRegister>(module->MainConnection, table);
        codes->open();
        return *codes;
    }
    // Needs a make() first, since codes is null until then.
    data::Dataset& rows() { return codes->rows(); }
    QString value(const char* name) { return rows().field(name).asString(); }

    std::unique_ptr<CodeRegister> codes;
};

TEST_P(Codes, FirstCodesAndTheirSuccessors)
{
    struct Case {
        Table table;
        const char* first;
    };
    const Case cases[] = {{Table::Positions, "01"},
                          {Table::RightsGroups, "01"},
                          {Table::RechargeTypes, "01"},
                          {Table::MemberLevels, "1"},
                          {Table::SettlementMethods, "1"}};
    for (const Case& c : cases) {
        make(c.table);
        ASSERT_TRUE(codes->addRow());
        // The caption tells which table of the loop failed.
        EXPECT_EQ(value("BM"), c.first) << codes->caption().toStdString();
        EXPECT_EQ(value("QY_FLAG"), "T");
    }
    exec("insert into BM_HYJB(BM,MC) values('9','九级')");
    // Made anew so that it reads the row just inserted: the successor of 9 is 10.
    make(Table::MemberLevels);
    ASSERT_TRUE(codes->addRow());
    EXPECT_EQ(value("BM"), "10");  // the width grows
    EXPECT_EQ(rows().field("ZK").asDouble(), 100);
    EXPECT_EQ(value("JG"), "零售价");
}

TEST_P(Codes, SavingChecksEveryRowThenWritesAll)
{
    make(Table::Positions);
    ASSERT_TRUE(codes->addRow());
    rows().field("MC").setAsString("店长");
    ASSERT_TRUE(codes->addRow());
    // setAsString skips the check that setText runs on typing, so the empty code is noticed only
    // by the save.
    rows().field("BM").setAsString("");
    prompter().expectMessage("当前行[编码]还没有填呢！", ui::Ok, "提示：");
    EXPECT_FALSE(codes->save());
    // The first row was complete, yet it is not stored either: the checks of all rows come before
    // the first write.
    EXPECT_EQ(count("select count(*) from BM_ZW"), 0);
    rows().edit();
    prompter().expectMessage("该编码已存在!", ui::Ok, "提示：");
    // 01 is the first row's code, so typing it brings the message; 05 is free and goes through.
    rows().field("BM").setText("01");
    rows().field("BM").setText("05");
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    EXPECT_TRUE(codes->save());
    EXPECT_EQ(count("select count(*) from BM_ZW"), 2);

    // Only marked for deletion until a save, which is why closing asks.
    rows().first();
    EXPECT_TRUE(codes->removeCurrent());
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::No, "提示");
    EXPECT_FALSE(codes->mayClose());
    make(Table::RechargeTypes);
    ASSERT_TRUE(codes->addRow());
    // The question has its own wording for this table.
    prompter().expectMessage("数据没有保存，您确信要退出吗", ui::Yes);
    EXPECT_TRUE(codes->mayClose());
}

TEST_P(Codes, MemberLevelsReachTheirMembers)
{
    exec("insert into BM_HYJB(BM,MC,JG,ZK) values('1','金卡','会员价',85)");
    // Two members, one on level 1 and one without a level; the second must keep its values.
    exec("insert into BM_WLDW(BM,DWLX,HYJB,SYZK,SYJG) values('20001',2,'1',100,'零售价')");
    exec("insert into BM_WLDW(BM,DWLX,SYZK,SYJG) values('20002',2,100,'零售价')");
    make(Table::MemberLevels);
    rows().edit();
    rows().field("ZK").setText("80");  // unsaved values are pushed
    prompter()
        .expectMessage("您确信要更新会员资料中的[适用价格]和[适用折扣]吗?", ui::Yes, "提示")
        .expectMessage("更新成功！");
    EXPECT_TRUE(codes->pushLevels());
    // The level was inserted with 85, so 80 shows that the members took the value from the unsaved
    // row.
    EXPECT_EQ(count("select SYZK from BM_WLDW where BM='20001'"), 80);
    EXPECT_EQ(text("select SYJG from BM_WLDW where BM='20001'"), "会员价");
    EXPECT_EQ(count("select SYZK from BM_WLDW where BM='20002'"), 100);
}

TEST_P(Codes, SettlementMethodsTakeTheirAccountsPath)
{
    exec("insert into BM_KM(ID,BM,MC,QC,FL,CC) values('1002','1002','银行存款','银行存款','1',0)");
    exec(
        "insert into BM_KM(ID,BM,MC,QC,FL,CC) values('1002,1002001','1002001','工行',"
        "'银行存款 - 工行','1002',1)");
    // ID is the path of codes from the top account down, joined by commas, and QC the path of
    // names. The rules checked below split this path into its levels.
    exec(
        "insert into BM_KM(ID,BM,MC,QC,FL,CC) values('1002,1002001,1002001001','1002001001',"
        "'城东','银行存款 - 工行 - 城东','1002,1002001',2)");
    exec("insert into BM_KM(ID,BM,MC,FL,CC) values('1','1','<<资产类>>','*',-1)");
    make(Table::SettlementMethods);
    const auto choices = codes->accountChoices();
    ASSERT_EQ(choices.size(), 3);  // the class root is no account
    // The account at depth 2 is indented by four spaces.
    EXPECT_EQ(choices[2].caption, "    城东");

    ASSERT_TRUE(codes->addRow());
    EXPECT_EQ(rows().field("LX").asInt(), 0);
    EXPECT_EQ(CodeRegister::settlementTypeName(rows().field("LX").value()), "现金");
    EXPECT_EQ(CodeRegister::settlementTypeName(7), "");
    // The path picker's choice is taken as it is; the drop-down's rule does not run again.
    codes->setAccountPath("工行(选)", {"1002", "1002001"});
    EXPECT_EQ(value("KMBM"), "1002001");
    EXPECT_EQ(value("KMQC"), "工行(选)");
    // A path of two codes: the last becomes the account and the third level stays empty.
    EXPECT_EQ(value("KM3BM"), "");
    // The drop-down writes the code into KMBM; the rest follows from the account.
    rows().field("KMBM").setValue("1002001001");
    EXPECT_EQ(value("KMBM"), "1002001001");
    // The ID 1002,1002001,1002001001 is spread over the three level fields, top account first.
    EXPECT_EQ(value("KM1BM"), "1002");
    EXPECT_EQ(value("KM2BM"), "1002001");
    EXPECT_EQ(value("KM3BM"), "1002001001");
    EXPECT_EQ(value("KMQC"), "银行存款 - 工行 - 城东");

    // A type of 0 is valid, as the new row showed; a missing one is not.
    rows().field("LX").clear();
    prompter().expectMessage("当前行[结算方式类型]还没有填呢！", ui::Ok, "提示：");
    EXPECT_FALSE(codes->save());
    rows().edit();
    rows().field("LX").setValue(9);
    prompter().expectMessage("保存成功！");
    EXPECT_TRUE(codes->save());
    // With type 9 the account's code and name are stored empty, while the code of the third level
    // is kept.
    EXPECT_EQ(text("select KMBM from BM_JSFS where BM='1'"), "");
    EXPECT_EQ(text("select KMQC from BM_JSFS where BM='1'"), "");
    EXPECT_EQ(text("select KM3BM from BM_JSFS where BM='1'"), "1002001001");
}

MASTERDATA_ON_BOTH_ENGINES(Codes);

}  // namespace
