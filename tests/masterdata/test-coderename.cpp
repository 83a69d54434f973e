/*
 * Checks that the code of a saved row can be neither changed nor deleted while something else uses
 * it, for goods, categories, warehouses, partners, accounts, gift schemes, rights groups and
 * employees. The cases in usedCodes drive the first tests: setUp stores a case's rows, open builds
 * the matching register and hands back its rows and its save, and the test retypes the code. A
 * refusal is due on typing, on saving, and also when another connection takes the code into use
 * during the save. The last tests cover free codes and deletions.
 */
#include "masterdata/CodeRegister.h"
#include "masterdata/EmployeeRegister.h"
#include "masterdata/GiftSchemes.h"
#include "masterdata/GoodsRegister.h"
#include "masterdata/LedgerAccounts.h"
#include "masterdata/PartnerRegister.h"
#include "masterdata/TreeRegister.h"

#include "RegisterFixture.h"

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <utility>

namespace {

using masterdata::TreeRegister;

// One register showing a saved row whose code something uses.
struct UsedCode {
    const char* name;
    // The use of the code must be the last statement: setUp leaves it out when asked to, and the
    // tests with a second program run it later through setup.back().
    std::vector<const char*> setup;  // rows of the register and of what uses the code
    const char* code;                // the saved row's code
    const char* typed;               // a free code typed over it
    const char* table;               // the register table
    // Names the kind of row and the display name of the table that uses it, as SetUp stores it in
    // the catalog. The cases with a child row have a wording without a table.
    const char* refusal;             // the message of the refused rename
};

// The cases share one account set and reuse codes: 01 is a warehouse in one and a gift scheme in
// another, so setUp has to clear up between them. A use is not always a plain equal value. QX_CK
// holds the quoted list '01','02', with the quotes doubled for SQL, and warehouse 02 has to be
// found inside it.
const UsedCode usedCodes[] = {
    {"goods in a sales line",
     {"insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('02','文具','*',0,'T')",
      "insert into BM_SP(BM,MC,LB,QY_FLAG) values('020001','铅笔','02','T')",
      "insert into XSD_MX(ID,XH,SPBM) values('XS1',1,'020001')"},
     "020001",
     "020099",
     "BM_SP",
     "该[商品]在[销售出库单明细表]中已使用，不能修改编码！"},
    {"goods only in a bundle",
     {"insert into BM_SP(BM,MC,LB,QY_FLAG) values('020002','橡皮','02','T')",
      "insert into SP_KB(SPBM,XH,KBBM,KBSL) values('020009',1,'020002',1)"},
     "020002",
     "020098",
     "BM_SP",
     "该[商品]在[捆绑销售设置]中已使用，不能修改编码！"},
    {"category with a child category",
     {"insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('03','图书','*',0,'T')",
      "insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('0301','小说','03',1,'T')"},
     "03",
     "09",
     "BM_SPLB",
     "该[商品类别]已有下级，不能修改编码！"},
    {"category with goods",
     {"insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('04','文具','*',0,'T')",
      "insert into BM_SP(BM,MC,LB,QY_FLAG) values('040001','铅笔','04','T')"},
     "04",
     "09",
     "BM_SPLB",
     "该[商品类别]在[商品资料]中已使用，不能修改编码！"},
    {"warehouse with stock",
     {"insert into BM_CK(BM,MC,FL,CC,QY_FLAG) values('01','总店','*',0,'T')",
      "insert into KC_KCDTB(CKBM,SPBM,KCSL) values('01','020001',5)"},
     "01",
     "09",
     "BM_CK",
     "该[仓库]在[商品库存]中已使用，不能修改编码！"},
    {"warehouse with a child warehouse",
     {"insert into BM_CK(BM,MC,FL,CC,QY_FLAG) values('01','总店','*',0,'T')",
      "insert into BM_CK(BM,MC,FL,CC,QY_FLAG) values('0101','一楼','01',1,'T')"},
     "01",
     "09",
     "BM_CK",
     "该[仓库]已有下级，不能修改编码！"},
    {"warehouse in an operator's rights",
     {"insert into BM_CK(BM,MC,FL,CC,QY_FLAG) values('02','分店','*',0,'T')",
      "insert into BM_YG(BM,MC,QY_FLAG,QX_CK) values('002','王五','T','''01'',''02''')"},
     "02",
     "09",
     "BM_CK",
     "该[仓库]在[员工资料]中已使用，不能修改编码！"},
    {"customer of a sales slip",
     {"insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values('30001','张三',3,'T')",
      "insert into XSD_ZB(ID,DWBM) values('XS1','30001')"},
     "30001",
     "30099",
     "BM_WLDW",
     "该[往来单位]在[销售出库单主表]中已使用，不能修改编码！"},
    {"account with a child account",
     {"insert into BM_KM(ID,BM,MC,QC,FL,CC,FX,QY_FLAG) values('1001','1001','现金','现金','1',0,"
      "'借','T')",
      "insert into BM_KM(ID,BM,MC,QC,FL,CC,FX,QY_FLAG) values('1001,1001001','1001001','零用',"
      "'现金 - 零用','1001',1,'借','T')"},
     "1001",
     "1009",
     "BM_KM",
     "该[会计科目]已有下级，不能修改编码！"},
    {"account with an opening balance",
     {"insert into BM_KM(ID,BM,MC,QC,FL,CC,FX,QY_FLAG) values('1002','1002','银行存款',"
      "'银行存款','1',0,'借','T')",
      "insert into QCKMD_MX(ID,KMID) values('QC1','1002')"},
     "1002",
     "1009",
     "BM_KM",
     "该[会计科目]在[期初会计科目余额单明细]中已使用，不能修改编码！"},
    {"goods given by a gift scheme",
     {"insert into BM_SP(BM,MC,LB,QY_FLAG) values('020003','书签','02','T')",
      "insert into BM_ZPCX(BM,MC,LX,QY_FLAG,ZPBM,ZPSL) values('01','买书送书签','0','T','020003',"
      "1)"},
     "020003",
     "020097",
     "BM_SP",
     "该[商品]在[赠品促销方案]中已使用，不能修改编码！"},
    {"gift scheme of goods",
     {"insert into BM_ZPCX(BM,MC,LX,QY_FLAG) values('01','满十送一','0','T')",
      "insert into BM_SP(BM,MC,LB,QY_FLAG,ZPCX) values('020004','铅笔','02','T','01')"},
     "01",
     "09",
     "BM_ZPCX",
     "该[赠品促销方案]在[商品资料]中已使用，不能修改编码！"},
    {"customer an operator starts sales with",
     {"insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values('30002','门市',3,'T')",
      "insert into BM_YG(BM,MC,QY_FLAG,MRKH) values('001','李四','T','30002')"},
     "30002",
     "30098",
     "BM_WLDW",
     "该[往来单位]在[员工资料]中已使用，不能修改编码！"},
    {"rights group of an employee",
     {"insert into BM_QXZ(BM,MC,QY_FLAG) values('01','收银组','T')",
      "insert into BM_YG(BM,MC,QY_FLAG,QXZ) values('003','赵六','T','01')"},
     "01",
     "09",
     "BM_QXZ",
     "该[权限组]在[员工资料]中已使用，不能修改编码！"},
    {"customer of the account set's settings",
     {"insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values('30003','散客',3,'T')",
      "update GG_XTBL set DEFAULT_KH='30003'"},
     "30003",
     "30097",
     "BM_WLDW",
     "该[往来单位]在[系统参数]中已使用，不能修改编码！"},
    {"salesperson of a sales slip",
     {"insert into BM_YG(BM,MC,DLMC,QY_FLAG) values('004','钱七','QQ','T')",
      "insert into XSD_ZB(ID,JBRBM) values('XS1','004')"},
     "004",
     "009",
     "BM_YG",
     "该[员工]在[销售出库单主表]中已使用，不能修改编码！"},
    {"operator with column settings",
     {"insert into BM_YG(BM,MC,DLMC,QY_FLAG) values('005','孙八','SB','T')",
      "insert into GG_TB_GS(CZYBM,BBName,XH) values('005','FormZL_YG',1)"},
     "005",
     "009",
     "BM_YG",
     "该[员工]在[表栏设置]中已使用，不能修改编码！"},
    {"employee on a salary sheet",
     {"insert into BM_YG(BM,MC,DLMC,QY_FLAG) values('006','周九','ZJ','T')",
      "insert into GZ_MX(ND,YF,BM,MC) values('2026','12','006','周九')"},
     "006",
     "009",
     "BM_YG",
     "该[员工]在[工资表明细]中已使用，不能修改编码！"},
    {"operator with a label list",
     {"insert into BM_YG(BM,MC,DLMC,QY_FLAG) values('007','吴十','WS','T')",
      "insert into SP_TMDY(ID,XH,SPBM) values('007',1,'020001')"},
     "007",
     "009",
     "BM_YG",
     "该[员工]在[条码打印]中已使用，不能修改编码！"},
};

// SetUp runs once per test and fills the catalog that the search for uses reads. setUp, with a
// small s, runs once per case and fills the data.
class CodeRename : public mdtest::RegisterTest {
protected:
    void SetUp() override
    {
        RegisterTest::SetUp();
        // The catalog rows that tell which tables hold which codes.
        const std::vector<std::pair<const char*, const char*>> tables{
            {"XSD_MX", "销售出库单明细表"},
            {"XSD_ZB", "销售出库单主表"},
            {"KC_KCDTB", "商品库存"},
            {"QCKMD_MX", "期初会计科目余额单明细"},
            {"BM_SP", "商品资料"},
            {"SP_KB", "捆绑销售设置"},
            {"BM_ZPCX", "赠品促销方案"},
            {"BM_YG", "员工资料"},
            {"GG_XTBL", "系统参数"},
            {"GG_TB_GS", "表栏设置"},
            {"GZ_MX", "工资表明细"},
            {"SP_TMDY", "条码打印"}};
        // Counted up before use, so the rows get the IDs from 9001 on.
        int id = 9000;
        for (const auto& [table, name] : tables)
            exec("insert into GG_TB_ZB(ID,TableName,DisplayName) values(?,?,?)",
                 {QString::number(++id), table, name});
        // A table has to stand in both lists: XSD_MX with SPBM lets a use be found, and its entry
        // above gives the name for the message. BM_YG with BM is the employee's own code, which
        // must not count as a use of itself, or no employee could ever be renamed.
        const std::vector<std::pair<const char*, const char*>> columns{
            {"XSD_MX", "SPBM"}, {"KC_KCDTB", "SPBM"}, {"KC_KCDTB", "CKBM"},
            {"XSD_ZB", "DWBM"}, {"XSD_ZB", "CKBM"},   {"QCKMD_MX", "KMID"},
            {"SP_KB", "SPBM"},  {"SP_KB", "KBBM"},    {"BM_ZPCX", "ZPBM"},
            {"BM_SP", "ZPCX"},  {"BM_YG", "MRKH"},    {"GG_XTBL", "DEFAULT_KH"},
            {"BM_YG", "QX_CK"}, {"BM_YG", "QXZ"},      {"XSD_ZB", "JBRBM"},
            {"GG_TB_GS", "CZYBM"}, {"GZ_MX", "BM"},   {"SP_TMDY", "ID"},
            {"BM_YG", "BM"}};
        // Runs on through all the tables, from 1 to 19, and does not start again with each table.
        int position = 0;
        for (const auto& [table, column] : columns)
            exec("insert into GG_TB_MX(TableName,XH,MC) values(?,?,?)",
                 {table, ++position, column});
    }

    // The rows of one case alone, with or without the last one, which uses the code.
    void setUp(const UsedCode& used, bool withUse)
    {
        // BM_SP is missing here on purpose of the cases: it is emptied only when goods are the
        // register, so goods codes must not repeat between the other cases.
        for (const char* table : {"XSD_MX", "XSD_ZB", "KC_KCDTB", "QCKMD_MX", "SP_KB", "BM_ZPCX",
                                  "BM_YG", "GG_TB_GS", "GZ_MX", "SP_TMDY"})
            exec(QStringLiteral("delete from %1").arg(table));
        // The settings row itself has to stay, because the case that uses it is an update and
        // needs a row to change.
        exec("update GG_XTBL set DEFAULT_KH=null");
        exec(QStringLiteral("delete from %1").arg(used.table));
        // Without the use the loop stops one short: of two statements only index 0 runs, since 1 +
        // 1 < 2 is false. Adding to i avoids size() - 1, which would wrap round for an empty list.
        for (std::size_t i = 0; i + (withUse ? 0 : 1) < used.setup.size(); ++i)
            exec(used.setup[i]);
    }

    // Opens the register of `table` on the rows that hold `code`; returns its rows and its save.
    data::Dataset& open(const QString& table, const QString& code, std::function<bool()>& save)
    {
        // The register of the case before is destroyed here together with its rows, so a reference
        // returned by an earlier call is no longer valid.
        goods.reset();
        tree.reset();
        partners.reset();
        accounts.reset();
        schemes.reset();
        groups.reset();
        employees.reset();
        data::Dataset* rows = nullptr;
        if (table == u"BM_SP") {
            goods = std::make_unique<masterdata::GoodsRegister>(*module);
            // Goods are shown by category, and the category is the first two characters of the
            // code: 020001 is looked for under 02.
            EXPECT_TRUE(goods->selectCategory(code.left(2), code.left(2)));
            rows = &goods->goods();
            save = [this] { return goods->save(); };
        } else if (table == u"BM_SPLB" || table == u"BM_CK") {
            // Categories and warehouses share one class and differ only in the kind.
            tree = std::make_unique<TreeRegister>(
                module->MainConnection, table == u"BM_CK" ? TreeRegister::Kind::Warehouses
                                                          : TreeRegister::Kind::GoodsCategories);
            tree->open();
            rows = &tree->rows();
            save = [this] { return tree->save(); };
        } else if (table == u"BM_WLDW") {
            partners = std::make_unique<masterdata::PartnerRegister>(*module);
            // Only one type of partner is shown at a time; the partners of the cases are stored
            // with DWLX 3 and appear under this one.
            EXPECT_TRUE(partners->selectType(masterdata::PartnerRegister::Customer));
            rows = &partners->partners();
            save = [this] { return partners->save(); };
        } else if (table == u"BM_QXZ") {
            groups = std::make_unique<masterdata::CodeRegister>(
                module->MainConnection, masterdata::CodeRegister::Table::RightsGroups);
            groups->open();
            rows = &groups->rows();
            save = [this] { return groups->save(); };
        } else if (table == u"BM_YG") {
            employees = std::make_unique<masterdata::EmployeeRegister>(*module);
            employees->open();
            rows = &employees->employees();
            save = [this] { return employees->save(); };
        } else if (table == u"BM_ZPCX") {
            schemes = std::make_unique<masterdata::GiftSchemeRegister>(*module);
            schemes->open();
            rows = &schemes->rows();
            save = [this] { return schemes->save(); };
        } else {
            // The accounts take whatever name is left, so a case on a further register table needs
            // a branch of its own above.
            accounts = std::make_unique<masterdata::LedgerAccounts>(module->MainConnection);
            accounts->open();
            rows = &accounts->rows();
            save = [this] { return accounts->save(); };
        }
        // Makes the wanted row the current one, on which the tests then edit. ASSERT_TRUE cannot
        // be used here, since it returns without a value.
        EXPECT_TRUE(rows->locate(QStringLiteral("BM"), {code}));
        return *rows;
    }

    // After open exactly one of these is set. They are members because the save functions capture
    // this and reach the register through them: a save kept from an earlier open may find its
    // pointer null.
    std::unique_ptr<masterdata::GoodsRegister> goods;
    std::unique_ptr<TreeRegister> tree;
    std::unique_ptr<masterdata::PartnerRegister> partners;
    std::unique_ptr<masterdata::LedgerAccounts> accounts;
    std::unique_ptr<masterdata::GiftSchemeRegister> schemes;
    std::unique_ptr<masterdata::CodeRegister> groups;
    std::unique_ptr<masterdata::EmployeeRegister> employees;
};

TEST_P(CodeRename, ACodeInUseIsNeverRenamed)
{
    for (const UsedCode& used : usedCodes) {
        // All cases run in one test, so a failure needs the case's name to be told apart.
        SCOPED_TRACE(used.name);
        setUp(used, true);
        std::function<bool()> save;
        data::Dataset& rows = open(used.table, used.code, save);

        // Typed over in the grid: refused at once.
        rows.edit();
        prompter().expectMessage(used.refusal, ui::Ok, "提示：");
        rows.field("BM").setText(used.typed);
        // The refused typing is taken back at once, and the field shows the stored code again.
        EXPECT_EQ(rows.field("BM").asString(), used.code);

        // Changed by any other path: the save refuses it and writes nothing.
        rows.field("BM").setAsString(used.typed);
        rows.post();
        prompter().expectMessage(used.refusal, ui::Ok, "提示：");
        EXPECT_FALSE(save());
        // Old code once and new code not at all: the refused save has changed nothing in the
        // table.
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where BM=?").arg(used.table),
                        {used.code}),
                  1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where BM=?").arg(used.table),
                        {used.typed}),
                  0);
        // Drops the refused change, which the failed save has left in the rows.
        rows.cancelUpdates();
        // Checked inside the loop, while the trace still names the case.
        ui->verify();
    }
}

TEST_P(CodeRename, ACodeAnotherProgramTakesIntoUseWhileSavingIsKept)
{
    for (const UsedCode& used : usedCodes) {
        SCOPED_TRACE(used.name);
        // Everything but the use, so that typing the new code is accepted at first.
        setUp(used, false);
        std::function<bool()> save;
        data::Dataset& rows = open(used.table, used.code, save);
        rows.edit();
        rows.field("BM").setText(used.typed);  // nothing uses the code yet
        ASSERT_EQ(rows.field("BM").asString(), used.typed);
        rows.post();

        // Another program saves its use of the old code once the rows were checked.
        bool taken = false;
        // The signal comes from the dataset during save(), which lets the test act in the middle
        // of it. The use is stored over the account set's connection, apart from the one that is
        // saving.
        const QMetaObject::Connection hook =
            QObject::connect(&rows, &data::Dataset::rowsReset, [&] {
                // exchange returns the old value, false only the first time. A later reset finds
                // true and does not insert the same row again.
                if (!std::exchange(taken, true))
                    exec(used.setup.back());
            });
        prompter().expectMessage(used.refusal, ui::Ok, "提示：");
        // The check on typing found no use, so the save can refuse only if it looks again after
        // the point where the hook runs.
        EXPECT_FALSE(save());
        // The hook refers to variables of this round and must not fire on the reset of a later
        // step.
        QObject::disconnect(hook);
        // If the save never sent the signal, nothing was taken into use and the refusal would
        // prove nothing.
        EXPECT_TRUE(taken);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where BM=?").arg(used.table),
                        {used.code}),
                  1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where BM=?").arg(used.table),
                        {used.typed}),
                  0);
        EXPECT_EQ(rows.field("BM").asString(), used.typed);  // still there to be typed back
        rows.cancelUpdates();
        ui->verify();
    }
}

TEST_P(CodeRename, ARenameWaitsForAProgramSavingAUseOfTheOldCode)
{
    // The queries below name BM_SP and XSD_MX, so this case has to stay first in the list.
    const UsedCode& used = usedCodes[0];  // goods that a sales line is about to name
    setUp(used, false);
    std::function<bool()> save;
    data::Dataset& rows = open(used.table, used.code, save);
    rows.edit();
    rows.field("BM").setText(used.typed);
    rows.post();

    // Another program saving a slip holds the goods row, as a slip's save does, then its line.
    std::promise<void> written;
    // The thread opens its own connection and gets the settings by value, so it shares no Database
    // object with the test. What it captures by reference outlives it, as it is joined below.
    std::jthread other([&, settings = accountSet().settings()] {
        db::Database connection(testsupport::nextConnectionName("other"));
        connection.open(settings);
        db::Transaction transaction(connection);
        // Locks the goods row against a change of its key until the commit; the dialect supplies
        // the engine's own clause. This lock is what the rename has to wait for.
        connection.scalar(QStringLiteral("select 1 from BM_SP where BM=?") +
                              connection.dialect().forKeyShare(),
                          {QString::fromLatin1(used.code)});
        connection.execute(QString::fromUtf8(used.setup.back()));
        // Told after the line is written but before it is committed: the lock is held, and the use
        // is not yet there for others to read.
        written.set_value();
        // Gives the test time to reach the lock inside save(). With an immediate commit the rename
        // might never have to wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        transaction.commit();
    });
    // Without this wait the rename could be through before the other program has its lock.
    written.get_future().wait();
    prompter().expectMessage(used.refusal, ui::Ok, "提示：");
    // Blocks until the commit and then has to find the new line. A save that looked for uses only
    // before waiting would rename the goods and leave the line with a code that is gone.
    const bool saved = save();
    // Joined before the counts, so that the other program's work is finished when they are taken.
    other.join();
    EXPECT_FALSE(saved);
    EXPECT_EQ(count("select count(*) from BM_SP where BM=?", {used.code}), 1);
    EXPECT_EQ(count("select count(*) from XSD_MX where SPBM=?", {used.code}), 1);
}

TEST_P(CodeRename, ACodeNothingUsesCanBeRetyped)
{
    exec("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('02','文具','*',0,'T')");
    exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values('020001','铅笔','02','T')");
    exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values('020002','橡皮','02','T')");
    // The use belongs to 020002; a neighbouring code in the same table must not hold back 020001.
    exec("insert into XSD_MX(ID,XH,SPBM) values('XS1',1,'020002')");
    std::function<bool()> save;
    // The rows are inserted by hand above, so setUp is not needed; the account set is new for this
    // test.
    data::Dataset& rows = open("BM_SP", "020001", save);
    rows.edit();
    rows.field("BM").setText("020009");
    EXPECT_EQ(rows.field("BM").asString(), "020009");
    rows.field("BM").setText("020001");  // back to its own code: not "already there"
    EXPECT_EQ(rows.field("BM").asString(), "020001");
    rows.field("BM").setText("020009");
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    EXPECT_TRUE(save());
    // The name has moved along with the code: the row was updated in place.
    EXPECT_EQ(text("select MC from BM_SP where BM='020009'"), "铅笔");
}

TEST_P(CodeRename, AnEmployeeNothingUsesCanBeRenamed)
{
    // Another operator's rows, and a code of another register that equals this one.
    exec("insert into BM_YG(BM,MC,DLMC,QY_FLAG) values('001','李四','LS','T')");
    // The column settings, the salary sheet and the slip below all name 002, so 001 stays free
    // although its tables are in use.
    exec("insert into BM_YG(BM,MC,DLMC,QY_FLAG) values('002','王五','WW','T')");
    exec("insert into GG_TB_GS(CZYBM,BBName,XH) values('002','FormZL_YG',1)");
    exec("insert into GZ_MX(ND,YF,BM,MC) values('2026','12','002','王五')");
    exec("insert into XSD_ZB(ID,JBRBM) values('XS1','002')");
    std::function<bool()> save;
    data::Dataset& rows = open("BM_YG", "001", save);
    rows.edit();
    rows.field("BM").setText("008");
    EXPECT_EQ(rows.field("BM").asString(), "008");
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    EXPECT_TRUE(save());
    EXPECT_EQ(text("select MC from BM_YG where BM='008'"), "李四");
    // Renamed and not copied: nothing is left under the old code.
    EXPECT_EQ(count("select count(*) from BM_YG where BM='001'"), 0);
    ui->verify();
}

TEST_P(CodeRename, ADeletionChecksTheStoredCodeNotTheTypedOne)
{
    exec("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('02','文具','*',0,'T')");
    exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values('020001','铅笔','02','T')");
    exec("insert into XSD_MX(ID,XH,SPBM) values('XS1',1,'020001')");
    std::function<bool()> save;
    data::Dataset& rows = open("BM_SP", "020001", save);
    rows.edit();
    // The field now reads 020099, which nothing uses. A deletion that checked this value would
    // remove goods that the sales line still names by 020001.
    rows.field("BM").setAsString("020099");  // retyped, not yet posted
    prompter().expectMessage("该[商品]在[销售出库单明细表]中已使用，不能删除！", ui::Ok, "提示：");
    EXPECT_FALSE(goods->removeCurrent());
    // The same check once more with the change posted, as the stored code must count in both
    // states of the row.
    rows.post();
    prompter().expectMessage("该[商品]在[销售出库单明细表]中已使用，不能删除！", ui::Ok, "提示：");
    EXPECT_FALSE(goods->removeCurrent());
    // The refusal leaves the row in the list as well as in the table.
    EXPECT_EQ(rows.recordCount(), 1);
    EXPECT_EQ(count("select count(*) from BM_SP where BM='020001'"), 1);
}

TEST_P(CodeRename, ARowNeverSavedIsDeletedWithoutAnyCheck)
{
    exec("insert into BM_SPLB(BM,MC,FL,CC,QY_FLAG) values('01','图书','*',0,'T')");
    exec("insert into BM_SP(BM,MC,LB,QY_FLAG) values('010001','小说','01','T')");
    exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values('30001','张三',3,'T')");
    // A new customer has no stored code. Looking for uses of a missing code could hit this slip,
    // whose customer is missing too.
    exec("insert into XSD_ZB(ID,DWBM) values('XS1','')");  // a slip without a customer

    TreeRegister categories(module->MainConnection, TreeRegister::Kind::GoodsCategories);
    categories.open();
    ASSERT_TRUE(categories.addRow());
    categories.rows().post();  // posted, never saved: it has no stored code
    EXPECT_TRUE(categories.removeCurrent());
    // Adding and removing cancel each other out, so nothing remains to be saved.
    EXPECT_FALSE(categories.rows().hasChanges());

    masterdata::PartnerRegister customers(*module);
    ASSERT_TRUE(customers.selectType(masterdata::PartnerRegister::Customer));
    ASSERT_TRUE(customers.addRow());
    customers.partners().post();
    EXPECT_TRUE(customers.removeCurrent());
    // Only the stored customer 30001 is left.
    EXPECT_EQ(customers.partners().recordCount(), 1);
}

MASTERDATA_ON_BOTH_ENGINES(CodeRename);

}  // namespace
