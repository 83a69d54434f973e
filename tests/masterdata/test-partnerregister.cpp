/*
 * Runs the partner rules without a window: tests put rows into BM_WLDW with SQL, select a type,
 * edit through the register's dataset, and then check the dataset, the table or both. Removing and
 * editing touch only the dataset until save() writes them, so the two are often checked
 * separately. Dialogs are answered by the prompter, whose expected messages are queued before the
 * call that raises them. The register and the tests share the module's session, so a change of
 * operator takes effect on a register already built.
 */
#include "masterdata/PartnerRegister.h"

#include "RegisterFixture.h"

using masterdata::PartnerRegister;

namespace {

class Partners : public mdtest::RegisterTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the register is built on the fixture's module.
        RegisterTest::SetUp();
        partners = std::make_unique<PartnerRegister>(*module);
    }
    // An operator with only the given other rights.
    void logInAsClerk(const QString& otherRights)
    {
        // Held by reference, so the new operator also reaches the register that SetUp has already
        // built.
        auto& s = module->session();
        s.OperatorLoginName = QStringLiteral("clerk");
        s.OperatorCode = QStringLiteral("001");
        s.OtherRights = otherRights;
    }
    void addPartner(const QString& code, int type, const QString& name = QStringLiteral("某单位"))
    {
        // The values follow the column list, not this method's parameters: the name is bound
        // before the type.
        exec("insert into BM_WLDW(BM,MC,DWLX,QY_FLAG) values(?,?,?,'T')", {code, name, type});
    }
    data::Dataset& rows() { return partners->partners(); }
    QString value(const char* name) { return rows().field(name).asString(); }

    std::unique_ptr<PartnerRegister> partners;
};

// Suppliers come first, then members, then customers. With 'HY_SEE' alone the supplier type is
// passed over and members open first; with no rights at all only customers are left.
TEST_P(Partners, TypesFollowTheOperatorsRights)
{
    logInAsClerk("'HY_SEE'");
    EXPECT_FALSE(partners->mayShow(PartnerRegister::Supplier));
    EXPECT_TRUE(partners->mayShow(PartnerRegister::Member));
    EXPECT_EQ(partners->firstType(), PartnerRegister::Member);
    logInAsClerk("");
    EXPECT_EQ(partners->firstType(), PartnerRegister::Customer);
    EXPECT_TRUE(prompter().shown().empty());  // the checks are silent
}

// A new code is the highest of its type plus one: 10009 gives 10010, 30005 gives 30006, and
// members, having none yet, start at 20001. A new member also gets the level with the highest ZK.
// Levels 2 and 3 tie at 98, ahead of level 1 with 90, and the lower code, 2, wins.
TEST_P(Partners, NewPartnersGetTheirTypesCodeAndDefaults)
{
    exec("insert into BM_HYJB(BM,MC,JG,ZK) values('1','金卡','会员价',90)");
    exec("insert into BM_HYJB(BM,MC,JG,ZK) values('3','普卡','零售价',98)");
    exec("insert into BM_HYJB(BM,MC,JG,ZK) values('2','银卡','批发价',98)");
    addPartner("10009", 1);
    addPartner("30005", PartnerRegister::Customer, "王五");
    struct Case {
        int type;
        const char* code;
        const char* level;
        const char* priceColumn;
        QVariant discount;
    };
    const Case cases[] = {
        {PartnerRegister::Supplier, "10010", "", "", QVariant()},
        {PartnerRegister::Member, "20001", "2", "批发价", 98.0},
        {PartnerRegister::Customer, "30006", "", "零售价", 100.0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(partners->selectType(c.type));
        ASSERT_TRUE(partners->addRow());
        EXPECT_EQ(value("BM"), c.code);
        EXPECT_EQ(value("HYJB"), c.level);
        EXPECT_EQ(value("SYJG"), c.priceColumn);
        // Compared as QVariant, so that a supplier's discount must be null and not merely 0.
        EXPECT_EQ(rows().field("SYZK").value(), c.discount) << c.type;
        EXPECT_EQ(rows().field("DWLX").asInt(), c.type);
        EXPECT_EQ(rows().field("XYTS").asInt(), 360);
        EXPECT_EQ(rows().field("DJRQ").asDateTime().date(), QDate(2026, 3, 15));
        // Drops the new row, so the next selectType has no unsaved change to deal with.
        rows().cancelUpdates();
    }
    // Without any level a new member falls back to 吊牌价 at 100.
    exec("delete from BM_HYJB");
    ASSERT_TRUE(partners->selectType(PartnerRegister::Member));
    ASSERT_TRUE(partners->addRow());
    EXPECT_EQ(value("SYJG"), "吊牌价");
    EXPECT_EQ(rows().field("SYZK").asDouble(), 100);
    rows().cancelUpdates();

    // Imported rows bring their own values: only the type and the in-use flag are set.
    partners->setImportMode(true);
    ASSERT_TRUE(partners->addRow());
    EXPECT_EQ(value("BM"), "");
    EXPECT_EQ(rows().field("DWLX").asInt(), PartnerRegister::Member);
    EXPECT_EQ(value("QY_FLAG"), "T");
    EXPECT_TRUE(rows().field("XYTS").isNull());
}

// One row without a code stops the whole save: the first row is complete, yet the table stays
// empty. Once the second row has a code, both are written.
TEST_P(Partners, SavingNeedsEveryCodeAndWritesTogether)
{
    ASSERT_TRUE(partners->selectType(PartnerRegister::Supplier));
    ASSERT_TRUE(partners->addRow());
    // Setting the name also fills JP with the initials of its characters.
    rows().field("MC").setText("新华书店");
    EXPECT_EQ(value("JP"), "XHSD");
    ASSERT_TRUE(partners->addRow());
    rows().field("BM").clear();
    prompter().expectMessage("当前行的[编码]还没有填呢！", ui::Ok, "提示：");
    EXPECT_FALSE(partners->save());
    EXPECT_EQ(count("select count(*) from BM_WLDW"), 0);
    rows().edit();
    // Two calls use up these answers: setting the taken code raises the first message, the later
    // save the second.
    prompter().expectMessage("该编码已存在!").expectMessage("保存成功！", ui::Ok, "提示：");
    rows().field("BM").setText("10001");  // taken by the unsaved first row
    rows().field("BM").setText("G01");
    EXPECT_TRUE(partners->save());
    EXPECT_EQ(count("select count(*) from BM_WLDW where DWLX=1"), 2);
}

// Seeing members is a right apart from changing them: 'HY_SEE' lets the clerk select the type,
// while saving and deleting are refused, each with its own message.
TEST_P(Partners, MembersNeedTheirRightsToBeSavedOrDeleted)
{
    addPartner("20001", PartnerRegister::Member);
    logInAsClerk("'HY_SEE'");
    // The refusals are expected to contain the MC texts of these two rows.
    exec("insert into GG_QX(BM,ZJF,MC) values('9901','HY_BJ','编辑会员资料权限')");
    exec("insert into GG_QX(BM,ZJF,MC) values('9902','HY_Delete','删除会员资料权限')");
    ASSERT_TRUE(partners->selectType(PartnerRegister::Member));
    rows().edit();
    rows().field("MC").setText("李四");
    prompter().expectMessageContaining("编辑会员资料权限", ui::Ok, "提示：");
    EXPECT_FALSE(partners->save());
    prompter().expectMessageContaining("删除会员资料权限");
    EXPECT_FALSE(partners->removeCurrent());
    // Without HY_BJ leaving the page drops the changes without asking.
    ASSERT_TRUE(partners->selectType(PartnerRegister::Customer));
    EXPECT_EQ(text("select MC from BM_WLDW where BM='20001'"), "某单位");
}

// GG_TB_MX names the columns that may hold a partner's code, here DWBM of RKD_ZB, and GG_TB_ZB
// gives the table the display name that the refusal quotes.
TEST_P(Partners, ASupplierUsedByADocumentStays)
{
    addPartner("10001", PartnerRegister::Supplier);
    exec("insert into GG_TB_ZB(ID,TableName,DisplayName) values('9001','RKD_ZB','采购入库单')");
    exec("insert into GG_TB_MX(TableName,XH,MC) values('RKD_ZB',1,'DWBM')");
    exec("insert into RKD_ZB(ID,DWBM) values('RK001','10001')");
    ASSERT_TRUE(partners->selectType(PartnerRegister::Supplier));
    prompter().expectMessage("该[往来单位]在[采购入库单]中已使用，不能删除！");
    EXPECT_FALSE(partners->removeCurrent());
    EXPECT_EQ(rows().recordCount(), 1);
}

// The check depends on the listed columns, not on the partner's type: 10002 is a supplier, yet a
// row in the customers' goods codes keeps it. Nothing names 10003, so it can go.
TEST_P(Partners, APartnerNamedAsLastSupplierOrByACustomersGoodsCodeStays)
{
    addPartner("10001", PartnerRegister::Supplier);
    addPartner("10002", PartnerRegister::Supplier);
    addPartner("10003", PartnerRegister::Supplier);
    exec("insert into GG_TB_ZB(ID,TableName,DisplayName) values('9001','BM_SP','商品资料')");
    exec(
        "insert into GG_TB_ZB(ID,TableName,DisplayName) values('9002','SP_KHSPBM','客户商品编码')");
    exec("insert into GG_TB_MX(TableName,XH,MC) values('BM_SP',1,'GHSBM')");
    exec("insert into GG_TB_MX(TableName,XH,MC) values('SP_KHSPBM',1,'KHBM')");
    exec("insert into BM_SP(BM,MC,LB,GHSBM,QY_FLAG) values('020001','铅笔','02','10001','T')");
    exec("insert into SP_KHSPBM(KHBM,SPBM,KHSPBM) values('10002','020001','A-1')");
    ASSERT_TRUE(partners->selectType(PartnerRegister::Supplier));
    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"10001", "该[往来单位]在[商品资料]中已使用，不能删除！"},
        {"10002", "该[往来单位]在[客户商品编码]中已使用，不能删除！"},
    };
    for (const Case& c : cases) {
        // removeCurrent acts on the current row, so the partner has to be located first.
        ASSERT_TRUE(rows().locate("BM", {c.code}));
        prompter().expectMessage(c.message);
        EXPECT_FALSE(partners->removeCurrent()) << c.code;
    }
    ASSERT_TRUE(rows().locate("BM", {"10003"}));
    EXPECT_TRUE(partners->removeCurrent());
}

// The use of a partner is checked twice, on removal and again on saving, because a document can
// appear in between. After the refusal the table still has the row and the deletion is still
// pending in the dataset.
TEST_P(Partners, ASupplierNamedElsewhereBeforeItsDeletionIsSavedStays)
{
    addPartner("10001", PartnerRegister::Supplier);
    exec("insert into GG_TB_ZB(ID,TableName,DisplayName) values('9001','RKD_ZB','采购入库单')");
    exec("insert into GG_TB_MX(TableName,XH,MC) values('RKD_ZB',1,'DWBM')");
    ASSERT_TRUE(partners->selectType(PartnerRegister::Supplier));
    ASSERT_TRUE(partners->removeCurrent());
    // Another program saves a receipt from the supplier before the deletion is saved.
    exec("insert into RKD_ZB(ID,DWBM) values('RK001','10001')");
    prompter().expectMessage("该[往来单位]在[采购入库单]中已使用，不能删除！");
    EXPECT_FALSE(partners->save());
    EXPECT_EQ(count("select count(*) from BM_WLDW where BM='10001'"), 1);
    EXPECT_TRUE(rows().hasChanges());
}

TEST_P(Partners, FiltersMatchLiterallyAndTotalTheBalances)
{
    addPartner("30001", PartnerRegister::Customer, "张'三");
    addPartner("30002", PartnerRegister::Customer, "100%纯");
    addPartner("30003", PartnerRegister::Customer, "王五");
    // Three partners at 10.5 each make the 31.5 expected below.
    exec("update BM_WLDW set WLYE=10.5");
    struct Case {
        const char* field;
        const char* text;
        int rows;
    };
    const Case cases[] = {
        {"名称", "'", 1},
        {"全部", "') or ('1'='1", 0},
        {"编码", "3000", 3},
        {"简拼", "WW", 1},
    };
    // The SQL insert leaves JP unset, so the initials searched by the last case are written here.
    exec("update BM_WLDW set JP='WW' where BM='30003'");
    for (const Case& c : cases) {
        // The filter is set before selectType, which loads the rows it applies to.
        partners->setFilter(QString::fromUtf8(c.field), QString::fromUtf8(c.text));
        ASSERT_TRUE(partners->selectType(PartnerRegister::Customer));
        EXPECT_EQ(rows().recordCount(), c.rows) << c.field << " " << c.text;
    }
    partners->setFilter("全部", "");
    ASSERT_TRUE(partners->loadPage(1));
    EXPECT_EQ(partners->footerText(), "合计(记录:3)");
    EXPECT_DOUBLE_EQ(partners->balanceSum("WLYE"), 31.5);
    EXPECT_FALSE(rows().field("WLYE").isReadOnly());  // the administrator may type balances
    logInAsClerk("");
    // A second register is made after the change of operator, so both its construction and its
    // load see the clerk.
    PartnerRegister clerks(*module);
    ASSERT_TRUE(clerks.selectType(PartnerRegister::Customer));
    EXPECT_TRUE(clerks.partners().field("WLYE").isReadOnly());
}

// TEST_P only defines the tests; this runs them for the two engines.
MASTERDATA_ON_BOTH_ENGINES(Partners);

}  // namespace
