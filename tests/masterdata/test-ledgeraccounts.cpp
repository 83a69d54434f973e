/*
 * Runs the chart of accounts in BM_KM through a LedgerAccounts object and checks both the dataset
 * it exposes and the rows that reach the table. A typical test selects a node, adds, removes or
 * extracts rows in the dataset, and then saves them. Statements run with exec bypass that object:
 * they prepare accounts beforehand, or act as another program writing between an edit and its
 * save. Expected messages are queued on the prompter before the call that raises them.
 */
#include "masterdata/LedgerAccounts.h"

#include "RegisterFixture.h"

using masterdata::LedgerAccounts;

namespace {

class Accounts : public mdtest::RegisterTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first because the next line reads module, which this class does not
        // fill itself.
        RegisterTest::SetUp();
        accounts = std::make_unique<LedgerAccounts>(module->MainConnection);
        accounts->open();
    }
    data::Dataset& rows() { return accounts->rows(); }
    // Reads the dataset's current row, so the result depends on the last addRow, locate or first.
    QString value(const char* name) { return rows().field(name).asString(); }
    // Writes an account straight to the table, with none of the checks or derived values of a
    // save. The caller must keep the arguments consistent: id is the comma-joined path of codes,
    // parent is the parent's ID (a class digit for a top account), and level starts at 0 below a
    // class.
    void addAccount(const QString& id, const QString& code, const QString& parent, int level)
    {
        exec("insert into BM_KM(ID,BM,MC,QC,FL,CC,FX,QY_FLAG) values(?,?,?,?,?,?,'借','T')",
             {id, code, "科目" + code, "科目" + code, parent, level});
    }

    std::unique_ptr<LedgerAccounts> accounts;
};

TEST_P(Accounts, AFreshChartHasItsFiveClasses)
{
    EXPECT_EQ(count("select count(*) from BM_KM where FL='*'"), 5);
    EXPECT_EQ(text("select MC from BM_KM where ID='3'"), "<<权益类>>");
    EXPECT_EQ(text("select FX from BM_KM where ID='4'"), "借");
    EXPECT_EQ(text("select FX from BM_KM where ID='5'"), "贷");
    // A second open on the same data must find the classes and add none. The count below has no FL
    // filter, so a stray row of another kind would show too.
    LedgerAccounts again(module->MainConnection);
    again.open();
    EXPECT_EQ(count("select count(*) from BM_KM"), 5);
}

TEST_P(Accounts, CodesPathsAndFullNamesFollowTheTree)
{
    ASSERT_TRUE(accounts->addRow());
    EXPECT_EQ(value("BM"), "1001");
    EXPECT_EQ(value("FX"), "借");
    rows().field("MC").setAsString("现金");
    // 1001 is still unsaved here, so the next number has to take pending rows into account, not
    // just the table.
    ASSERT_TRUE(accounts->addRow());
    EXPECT_EQ(value("BM"), "1002");
    rows().field("MC").setAsString("银行存款");
    prompter().expectMessage("保存成功！");
    ASSERT_TRUE(accounts->save());
    EXPECT_EQ(text("select ID from BM_KM where BM='1001'"), "1001");
    EXPECT_EQ(text("select QC from BM_KM where BM='1002'"), "银行存款");
    // The query selects CC itself, so the number compared is the stored level and not a count of
    // rows.
    EXPECT_EQ(count("select CC from BM_KM where BM='1002'"), 0);

    ASSERT_TRUE(accounts->selectNode("1001"));
    // Account 1001 is stored with level 0, while the selected level is 1: the level its new child
    // is saved with below.
    EXPECT_EQ(accounts->selectedLevel(), 1);
    ASSERT_TRUE(accounts->addRow());
    EXPECT_EQ(value("BM"), "1001001");
    rows().field("MC").setAsString("人民币");
    prompter().expectMessage("保存成功！");
    ASSERT_TRUE(accounts->save());
    // The ID is the parent's ID, a comma and the account's own code: 1001 and 1001001 give
    // 1001,1001001. Nodes are selected by this path, not by the bare code.
    EXPECT_EQ(text("select ID from BM_KM where BM='1001001'"), "1001,1001001");
    EXPECT_EQ(text("select QC from BM_KM where BM='1001001'"), "现金 - 人民币");
    EXPECT_EQ(count("select CC from BM_KM where BM='1001001'"), 1);
    // The node's code member holds the whole ID path, unlike the BM column.
    EXPECT_EQ(accounts->childrenOf("1001").front().code, "1001,1001001");
}

TEST_P(Accounts, AtMostThreeLevels)
{
    addAccount("1001", "1001", "1", 0);
    addAccount("1001,1001001", "1001001", "1001", 1);
    addAccount("1001,1001001,1001001001", "1001001001", "1001,1001001", 2);
    // DWLX 1 makes this row one that the supplier extraction below picks up.
    exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values('10001','新华书店',1,'T')");
    ASSERT_TRUE(accounts->selectNode("1001,1001001"));
    EXPECT_TRUE(accounts->addRow());  // a third level is fine
    rows().cancelUpdates();
    ASSERT_TRUE(accounts->selectNode("1001,1001001,1001001001"));
    prompter().expectMessage("科目编码不能超过三级！", ui::Ok, "提示：");
    EXPECT_FALSE(accounts->addRow());
    // The refused call must leave no half-made row, so the single row counted after the extraction
    // is the extracted one.
    EXPECT_EQ(rows().recordCount(), 0);
    prompter().expectMessage("您确信要提取供货商吗?", ui::Yes, "提示");
    EXPECT_TRUE(accounts->extract(LedgerAccounts::Extract::Suppliers));  // extraction may
    EXPECT_EQ(rows().recordCount(), 1);
}

TEST_P(Accounts, RowsThatBreakTheRulesAreNotSaved)
{
    addAccount("1001", "1001", "1", 0);
    ASSERT_TRUE(accounts->selectNode("1001"));
    struct Case {
        const char* code;
        const char* side;
        const char* message;
    };
    // Each row breaks one rule under parent 1001: no balance side, a code that does not start with
    // the parent's 1001, and no code at all.
    const Case cases[] = {
        {"1001001", "", "当前行[余额方向]还没有填呢！"},
        {"2001001", "借", "当前行[编码]的前4位必须是[1001]！"},
        {"", "借", "当前行[编码]还没有填呢！"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(accounts->addRow());
        rows().field("BM").setAsString(c.code);
        rows().field("FX").setAsString(c.side);
        prompter().expectMessage(c.message, ui::Ok, "提示：");
        EXPECT_FALSE(accounts->save()) << c.code;
        // Six is the five classes plus account 1001, so nothing of the refused row was written.
        EXPECT_EQ(count("select count(*) from BM_KM"), 6);
        // Drops the refused row; otherwise it would still be pending when the next case adds its
        // own.
        rows().cancelUpdates();
    }
    ASSERT_TRUE(accounts->selectNode("2"));
    ASSERT_TRUE(accounts->addRow());
    // 23 does begin with the digit of class 2, yet it is refused, with a message of its own and
    // not the one about the prefix.
    rows().field("BM").setAsString("23");
    prompter().expectMessage("当前行[编码]不能为[23]！");
    EXPECT_FALSE(accounts->save());
}

TEST_P(Accounts, AnAccountTakenIntoUseElsewhereBeforeItsDeletionIsSavedStays)
{
    addAccount("1001", "1001", "1", 0);
    addAccount("1002", "1002", "1", 0);
    accounts->selectNode("1");
    const struct {
        const char* code;
        const char* meanwhile;  // another program's statement before the save
        const char* message;
    } cases[] = {
        {"1001", "insert into QCKMD_MX(ID,KMID) values('QC001','1001')",
         "当前科目在[期初科目余额单]中已使用，不能删除！"},
        {"1002",
         "insert into BM_KM(ID,BM,MC,QC,FL,CC,FX,QY_FLAG) "
         "values('1002,1002001','1002001','子','子','1002',1,'借','T')",
         "请先删除当前科目所属的子科目(明细科目)！"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(rows().locate("BM", {c.code}));
        // Removal succeeds because nothing uses the account yet, and it stays pending in the
        // dataset. The save therefore has to repeat the checks against the table as it is by then.
        ASSERT_TRUE(accounts->removeCurrent()) << c.code;
        exec(c.meanwhile);
        prompter().expectMessage(c.message, ui::Ok, "提示：");
        EXPECT_FALSE(accounts->save()) << c.code;
        EXPECT_EQ(count("select count(*) from BM_KM where BM=?", {c.code}), 1) << c.code;
        // Undoes the pending removal, so the next case does not save it along with its own.
        rows().cancelUpdates();
    }
}

TEST_P(Accounts, UsedAccountsAndParentsStay)
{
    addAccount("1001", "1001", "1", 0);
    addAccount("1001,1001001", "1001001", "1001", 1);
    addAccount("1002", "1002", "1", 0);
    addAccount("1003", "1003", "1", 0);
    exec("insert into QCKMD_MX(ID,KMID) values('QC001','1002')");
    // Class 1 lists its direct children 1001, 1002 and 1003; the sub-account 1001001 is not among
    // them, hence the three rows expected later.
    accounts->selectNode("1");
    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"1001", "请先删除当前科目所属的子科目(明细科目)！"},
        {"1002", "当前科目在[期初科目余额单]中已使用，不能删除！"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(rows().locate("BM", {c.code}));
        prompter().expectMessage(c.message, ui::Ok, "提示：");
        EXPECT_FALSE(accounts->removeCurrent());
    }
    // Clearing is all or nothing: 1001 has a sub-account, so 1003 stays as well, although it can
    // be removed alone at the end.
    prompter().expectMessage("您确信要清空科目吗?", ui::Yes).expectMessage(cases[0].message);
    EXPECT_FALSE(accounts->clearAccounts());
    EXPECT_EQ(rows().recordCount(), 3);
    EXPECT_FALSE(rows().hasChanges());
    ASSERT_TRUE(rows().locate("BM", {"1003"}));
    EXPECT_TRUE(accounts->removeCurrent());
}

// Vouchers, settlement methods and the accounting roles name accounts by code: such an account
// is not deleted, alone or by clearing, nor when it was named after its deletion was made.
TEST_P(Accounts, AccountsNamedElsewhereStay)
{
    // Registers the tables with the column that names an account. The display names are the ones
    // the expected messages carry.
    const struct {
        const char* table;
        const char* name;
        const char* column;
    } catalog[] = {{"JZPZ_MX", "记帐凭证明细", "KM2BM"},
                   {"BM_JSFS", "结算方式", "KMBM"},
                   {"GG_KM", "会计科目设置", "KMBM"}};
    int id = 9000;
    for (const auto& c : catalog) {
        exec("insert into GG_TB_ZB(ID,TableName,DisplayName) values(?,?,?)",
             {QString::number(++id), c.table, c.name});
        exec("insert into GG_TB_MX(TableName,XH,MC) values(?,?,?)", {c.table, id, c.column});
    }
    addAccount("1001", "1001", "1", 0);
    addAccount("1002", "1002", "1", 0);
    addAccount("1002,1002001", "1002001", "1002", 1);
    addAccount("1003", "1003", "1", 0);
    const struct {
        const char* node;
        const char* code;
        const char* naming;  // the statement that names the account
        const char* message;
    } cases[] = {
        {"1", "1001", "insert into BM_JSFS(BM,MC,KMBM) values('01','现金','1001')",
         "当前科目在[结算方式]中已使用，不能删除！"},
        {"1", "1003", "insert into GG_KM(ID,KMMC,KMBM) values(1,'库存商品','1003')",
         "当前科目在[会计科目设置]中已使用，不能删除！"},
        {"1002", "1002001",
         "insert into JZPZ_MX(ID,XH,KM1BM,KM2BM) values('PZ001',1,'1002','1002001')",
         "当前科目在[记帐凭证明细]中已使用，不能删除！"},
    };
    // Each case is refused twice: first by the save, as the naming row arrives after the removal,
    // then by removeCurrent itself, as that row is now in place.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(accounts->selectNode(c.node));
        ASSERT_TRUE(rows().locate("BM", {c.code}));
        ASSERT_TRUE(accounts->removeCurrent());
        exec(c.naming);  // by another program, before the save
        prompter().expectMessage(c.message, ui::Ok, "提示：");
        EXPECT_FALSE(accounts->save());
        EXPECT_EQ(count("select count(*) from BM_KM where BM=?", {c.code}), 1);
        rows().cancelUpdates();

        ASSERT_TRUE(rows().locate("BM", {c.code}));
        prompter().expectMessage(c.message, ui::Ok, "提示：");
        EXPECT_FALSE(accounts->removeCurrent());
        ui->verify();
    }
    // The last case leaves node 1002 selected, so clearing concerns its one sub-account, 1002001.
    prompter().expectMessage("您确信要清空科目吗?", ui::Yes).expectMessage(cases[2].message);
    EXPECT_FALSE(accounts->clearAccounts());  // under 1002: only the voucher's account
    EXPECT_EQ(rows().recordCount(), 1);
    EXPECT_FALSE(rows().hasChanges());
}

// Sub-accounts typed under an account that another program deleted meanwhile are not saved: no
// tree would show them.
TEST_P(Accounts, SubAccountsOfAnAccountDeletedElsewhereAreNotSaved)
{
    addAccount("1001", "1001", "1", 0);
    ASSERT_TRUE(accounts->selectNode("1001"));
    ASSERT_TRUE(accounts->addRow());
    rows().field("MC").setAsString("人民币");
    exec("delete from BM_KM where ID='1001'");
    prompter().expectMessage("上级科目[1001]已被其他用户删除，不能保存！", ui::Ok, "提示：");
    EXPECT_FALSE(accounts->save());
    EXPECT_EQ(count("select count(*) from BM_KM where FL='1001'"), 0);
    // The refused save keeps the typed row pending, so the input is not lost.
    EXPECT_TRUE(rows().hasChanges());
}

TEST_P(Accounts, OneAuxiliaryFlagAtATime)
{
    ASSERT_TRUE(accounts->addRow());
    rows().field("FZ_DW").setAsString("T");
    // Setting the second flag clears the first at once, before any save.
    rows().field("FZ_CK").setAsString("T");
    EXPECT_EQ(value("FZ_DW"), "F");
    EXPECT_EQ(value("FZ_CK"), "T");
    EXPECT_EQ(value("FZ_YG"), "F");
}

TEST_P(Accounts, ExtractingTwiceAddsNoDuplicates)
{
    addAccount("1122", "1122", "1", 0);
    exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values('30001','张三',3,'T')");
    exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values('20001','李四',2,'T')");
    // With QY_FLAG F this customer must not be extracted, which leaves two rows out of three.
    exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values('30002','停用',3,'F')");
    ASSERT_TRUE(accounts->selectNode("1122"));
    prompter()
        .expectMessage("您确信要提取客户吗?", ui::Yes)
        .expectMessage("您确信要提取客户吗?", ui::Yes);
    ASSERT_TRUE(accounts->extract(LedgerAccounts::Extract::Customers));
    // The first extraction is not saved yet, so duplicates have to be recognised among the pending
    // rows.
    ASSERT_TRUE(accounts->extract(LedgerAccounts::Extract::Customers));
    ASSERT_EQ(rows().recordCount(), 2);
    rows().first();
    // The code joins the account's and the customer's: 1122 and 20001 give 112220001. It comes
    // first although 30001 was inserted earlier.
    EXPECT_EQ(value("BM"), "112220001");
    EXPECT_EQ(value("MC"), "李四");
    EXPECT_EQ(value("FL"), "1122");
    prompter().expectMessage("保存成功！");
    ASSERT_TRUE(accounts->save());
    EXPECT_EQ(text("select ID from BM_KM where BM='112230001'"), "1122,112230001");
}

// TEST_P bodies run only for the parameters an instantiation supplies, so without this line none
// of the tests above would run.
MASTERDATA_ON_BOTH_ENGINES(Accounts);

}  // namespace
