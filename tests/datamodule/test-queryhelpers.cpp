/*
 * Exercises the dm query helpers on real tables: code checks, name lookups, search conditions,
 * partner and goods searches, and the lists behind warehouses, employees and ledger accounts. A
 * test fills the tables with insertRows, sets the session where rights matter, calls a helper and
 * compares the dataset, output argument or prompt. Several tests then read the table again,
 * because list helpers decorate rows in memory and must leave the stored data alone. Session state
 * and open datasets carry over between steps of one test, so the order of those steps matters.
 */
#include "datamodule/QueryHelpers.h"

#include "QueryHelpersFixture.h"
#include "platform/data/Dataset.h"

#include <QDir>

#include <stdexcept>

namespace {

using dmtest::QueryHelpersTest;

// Collects the display text of one column in dataset order, so a comparison checks the order of
// rows as well as their content. Rows are addressed by index without calling a navigation method;
// an empty dataset gives an empty list.
QStringList column(data::Dataset& query, const QString& name)
{
    QStringList values;
    for (int row = 0; row < query.recordCount(); ++row)
        values << query.displayTextAt(row, query.field(name).index());
    return values;
}

class QueryHelpers : public QueryHelpersTest {
protected:
    // Code and name follow from the login, compared without regard to case: "Admin" gets 000 and
    // 管理员, another login gets 007 and 张三. DefaultWarehouse is not reset here, so it survives a
    // change of operator within a test.
    void logInAs(const QString& login, const QString& warehouses, const QString& otherRights)
    {
        session().OperatorLoginName = login;
        session().OperatorCode = login.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0
                                     ? QStringLiteral("000")
                                     : QStringLiteral("007");
        session().OperatorName = login.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0
                                     ? QStringLiteral("管理员")
                                     : QStringLiteral("张三");
        session().WarehouseRights = warehouses;
        session().OtherRights = otherRights;
    }
};

TEST_P(QueryHelpers, CodeInUseIsFoundThroughTheColumnCatalog)
{
    insertRows(QStringLiteral("GG_TB_ZB"), {"ID", "TableName", "DisplayName"},
               {{"1", "XSD_MX", "销售单明细"}, {"2", "RKD_MX", "采购入库单明细"}});
    // A catalog table the account set does not hold is passed over.
    insertRows(
        QStringLiteral("GG_TB_MX"), {"TableName", "XH", "MC"},
        {{"XSD_MX", 3, "SPBM"}, {"RKD_MX", 3, "SPBM"}, {"GONE_MX", 1, "SPBM"}, {"BM_SP", 1, "BM"}});
    // G2 stands in RKD_MX under SPBM. G9 stands only in BM_SP, whose catalog row names the column
    // BM, so a search for SPBM must not count it as used.
    insertRows(QStringLiteral("RKD_MX"), {"ID", "XH", "SPBM"}, {{"R1", 1, "G2"}});
    insertRows(QStringLiteral("BM_SP"), {"BM"}, {{"G9"}});

    EXPECT_FALSE(dm::IsCodeInUse(database(), QStringLiteral("SPBM"), QStringLiteral("G9"),
                                 QStringLiteral("商品")));
    // The prompt has to be expected before the call that shows it. Its text joins the caption
    // passed in, 商品, with the DisplayName that GG_TB_ZB holds for RKD_MX.
    ui.prompter().expectMessage(QStringLiteral("该[商品]在[采购入库单明细]中已使用，不能删除！"),
                                ui::Ok, QStringLiteral("提示："));
    EXPECT_TRUE(dm::IsCodeInUse(database(), QStringLiteral("SPBM"), QStringLiteral("G2"),
                                QStringLiteral("商品")));
    // A column name cannot be bound as a parameter, so text that is more than a name has to end in
    // an exception before it can become part of a statement.
    EXPECT_THROW(dm::IsCodeInUse(database(), QStringLiteral("SPBM=SPBM or 1"), QStringLiteral("G2"),
                                 QStringLiteral("商品")),
                 std::invalid_argument);
}

TEST_P(QueryHelpers, CodesAndNamesOfARegister)
{
    insertRows(QStringLiteral("BM_CK"), {"BM", "MC"}, {{"01", "总店"}, {"O'1", "外库"}});
    QString name = QStringLiteral("old");
    // One variable runs through these lookups. Because "99" follows a hit, its empty result shows
    // that a miss clears the output instead of leaving 外库. The code O'1 checks that a quote inside
    // a value does not break the query.
    const std::pair<const char*, const char16_t*> lookups[] = {
        {"01", u"总店"}, {"O'1", u"外库"}, {"99", u""}, {"", u""}};
    for (const auto& [code, expected] : lookups) {
        dm::LookupName(database(), QStringLiteral("BM_CK"), QString::fromUtf8(code), name);
        EXPECT_EQ(name, QString::fromUtf16(expected)) << code;
    }
    // Errors are swallowed.
    dm::LookupName(database(), QStringLiteral("BM_CK where 1=1 --"), QStringLiteral("01"), name);
    EXPECT_EQ(name, QString());

    EXPECT_FALSE(dm::CodeExists(database(), QStringLiteral("BM_CK"), QStringLiteral("02")));
    ui.prompter().expectMessage(QStringLiteral("该编码已存在!"), ui::Ok, QStringLiteral("提示："));
    EXPECT_TRUE(dm::CodeExists(database(), QStringLiteral("BM_CK"), QStringLiteral("O'1")));

    // The account is found by a part of KMMC: 存款 lies within 银行存款 and yields its KMBM, 1002. The
    // later search for 应收 finds nothing and must clear that 1002.
    insertRows(QStringLiteral("GG_KM"), {"ID", "KMMC", "KMBM"},
               {{1, "现金", "1001"}, {2, "银行存款", "1002"}});
    QString account;
    dm::FindLedgerAccountCode(database(), QStringLiteral("存款"), account);
    EXPECT_EQ(account, QStringLiteral("1002"));
    dm::FindLedgerAccountCode(database(), QStringLiteral("应收"), account);
    EXPECT_EQ(account, QString());
}

TEST_P(QueryHelpers, TopMemberLevelHasTheHighestDiscount)
{
    // With no levels stored, price and discount are overwritten with 吊牌价 and 100, but level keeps
    // what the caller put in. A caller that needs a known level must therefore set it first.
    QString level = QStringLiteral("kept");
    QString price;
    double discount = 0;
    dm::GetTopMemberLevel(database(), level, price, discount);
    EXPECT_EQ(level, QStringLiteral("kept"));
    EXPECT_EQ(price, QStringLiteral("吊牌价"));
    EXPECT_EQ(discount, 100);

    // Codes 03 and 02 tie at 90; 02 is expected although 03 is inserted first, so insertion order
    // must not settle the tie.
    insertRows(QStringLiteral("BM_HYJB"), {"BM", "JG", "ZK"},
               {{"03", "会员价", 90}, {"02", "批发价", 90}, {"01", "吊牌价", 80}});
    // Code 00 sorts before the others but gets no ZK here. It must not be taken ahead of the rows
    // with 90.
    exec(QStringLiteral("insert into BM_HYJB(BM,JG) values('00','吊牌价')"));
    dm::GetTopMemberLevel(database(), level, price, discount);
    EXPECT_EQ(level, QStringLiteral("02"));
    EXPECT_EQ(price, QStringLiteral("批发价"));
    EXPECT_EQ(discount, 90);
}

// One call of BuildPartnerCondition and the text it should give. For 全部, kind 1 adds CARD and
// STATE and kind 2 adds SR to the seven common columns; a non-empty alias is put before each
// column with a dot. An item that is not known gives an empty condition, so a caller must be ready
// for text it cannot simply append after "and".
struct ConditionCase {
    const char* name;
    const char16_t* item;
    int kind;
    const char* alias;
    const char* expected;
};

class PartnerConditionTest : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(PartnerConditionTest, ColumnsOfTheItem)
{
    const ConditionCase& c = GetParam();
    dm::SqlCondition condition;
    // The search text holds a quote and a percent sign to show that it travels as a bound value.
    // It is wrapped to %5'%% with its own percent sign unescaped, so that sign still works as a
    // wildcard.
    dm::BuildPartnerCondition(QString::fromUtf16(c.item), QStringLiteral("5'%"),
                              QString::fromUtf8(c.alias), condition, c.kind);
    EXPECT_EQ(condition.text, QString::fromUtf8(c.expected));
    // Placeholders are filled by position, so each needs its own copy of the value: seven for 全部
    // with kind 0. The unknown item has neither placeholders nor values, and the loop below then
    // does nothing.
    EXPECT_EQ(condition.params.size(), condition.text.count(u'?'));
    for (const QVariant& value : condition.params)
        EXPECT_EQ(value.toString(), QStringLiteral("%5'%%"));
}

INSTANTIATE_TEST_SUITE_P(
    Items, PartnerConditionTest,
    ::testing::Values(
        ConditionCase{"All", u"全部", 0, "",
                      "BM like ? or MC like ? or DZ like ? or DH like ? or SJ like ? or CZ like ? "
                      "or JP like ?"},
        ConditionCase{"AllMembersWithCards", u"全部", 1, "W",
                      "W.BM like ? or W.MC like ? or W.DZ like ? or W.DH like ? or W.SJ like ? "
                      "or W.CZ like ? or W.JP like ? or W.CARD like ? or W.STATE like ?"},
        ConditionCase{"AllWithBirthdays", u"全部", 2, "",
                      "BM like ? or MC like ? or DZ like ? or DH like ? or SJ like ? or CZ like ? "
                      "or JP like ? or SR like ?"},
        ConditionCase{"Phone", u"电话", 0, "", "DH like ?"},
        ConditionCase{"Card", u"卡号", 1, "A", "A.CARD like ?"},
        ConditionCase{"Unknown", u"邮编", 0, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(QueryHelpers, PartnerAndGoodsSearches)
{
    // O'Neil occurs under both DWLX values, so the searches below also show that the last argument
    // separates the two groups: 0 gives the K codes, 1 gives G1.
    insertRows(QStringLiteral("BM_WLDW"), {"BM", "MC", "DWLX", "DH"},
               {{"K1", "O'Neil书店", 0, "5551"},
                {"K2", "新华书店", 0, "6662"},
                {"G1", "O'Neil出版社", 1, "5553"}});
    data::Dataset partners(database());
    dm::SearchPartners(QStringLiteral("名称"), QStringLiteral("O'Neil"), partners, 0);
    EXPECT_EQ(column(partners, QStringLiteral("BM")), QStringList{"K1"});
    // Empty search text lifts the text condition but not the DWLX one, so G1 stays out.
    dm::SearchPartners(QStringLiteral("全部"), QString(), partners, 0);
    EXPECT_EQ(column(partners, QStringLiteral("BM")), (QStringList{"K1", "K2"}));
    // A typed pattern stays as typed.
    dm::SearchPartners(QStringLiteral("电话"), QStringLiteral("5_5"), partners, 1);
    // The underscore acts as a wildcard for one character, so 5_5 matches the start of 5553.
    // Escaped, it would match nothing here.
    EXPECT_EQ(column(partners, QStringLiteral("BM")), QStringList{"G1"});

    session().GoodsAttributeCaptions = {QStringLiteral("作者"), QStringLiteral("出版社"),
                                        QStringLiteral("版次"), QStringLiteral("开本")};
    // Four captions are set but just the first three become search fields; 开本 is left out and 货位编号
    // closes the list.
    EXPECT_EQ(dm::FillGoodsSearchFields(session()),
              (QStringList{"全部", "编码", "条码", "名称", "简拼", "作者", "出版社", "版次",
                           "货位编号"}));
    std::vector<QVariantList> goods;
    // Padding to two digits gives B01 to B60, so text order equals number order. Odd numbers get
    // 鲁迅 and even ones 老舍, thirty rows each.
    for (int i = 1; i <= 60; ++i)
        goods.push_back({QStringLiteral("B%1").arg(i, 2, 10, QLatin1Char('0')),
                         i % 2 ? QStringLiteral("鲁迅") : QStringLiteral("老舍")});
    insertRows(QStringLiteral("BM_SP"), {"BM", "SX01"}, goods);
    data::Dataset list(database());
    dm::SearchGoods(session(), QStringLiteral("全部"), QString(), list, 0);
    // The search without text stops at 50 of the 60 rows. The author search below matches the 30
    // odd rows and stays under that limit.
    EXPECT_EQ(list.recordCount(), 50);
    dm::SearchGoods(session(), QStringLiteral("作者"), QStringLiteral("鲁"), list, 0);
    EXPECT_EQ(list.recordCount(), 30);
    EXPECT_EQ(column(list, QStringLiteral("BM")).first(), QStringLiteral("B01"));
    // Mode 1 filters what is open, without reading again.
    exec(QStringLiteral("delete from BM_SP"));
    // The table is empty by now, so these rows can come only from the open list of 30 odd codes.
    // B1 matches B11 to B19 but not B01. The empty text that follows lifts the filter and brings
    // back the 30 rows.
    dm::SearchGoods(session(), QStringLiteral("编码"), QStringLiteral("B1"), list, 1);
    EXPECT_EQ(column(list, QStringLiteral("BM")), (QStringList{"B11", "B13", "B15", "B17", "B19"}));
    dm::SearchGoods(session(), QStringLiteral("编码"), QString(), list, 1);
    EXPECT_EQ(list.recordCount(), 30);
}

TEST_P(QueryHelpers, WarehouseListIndentsInMemoryAndFollowsTheRights)
{
    // CC is the depth used for indenting: 0101 has 1 and is shown with four leading spaces. 02 has
    // QY_FLAG F and must stay out of the lists.
    insertRows(QStringLiteral("BM_CK"), {"BM", "MC", "CC", "QY_FLAG"},
               {{"01", "总店", 0, "T"},
                {"0101", "一分店", 1, "T"},
                {"02", "旧库", 0, "F"},
                {"03", "仓库", 0, "T"}});
    // The rights name 0101 but not its parent 01, so the child must appear without the parent row.
    logInAs(QStringLiteral("zhang"), QStringLiteral("'0101','03'"), {});
    data::Dataset warehouses(database());
    // Naming an update table makes the dataset able to write back. Without it, the checks below
    // that nothing is pending and BM_CK is unchanged would prove little.
    warehouses.setUpdateTable(QStringLiteral("BM_CK"), {QStringLiteral("BM")});
    dm::OpenWarehouseList(*module, warehouses, QStringLiteral("ALL"));
    EXPECT_EQ(column(warehouses, QStringLiteral("BM")), (QStringList{"%", "0101", "03"}));
    EXPECT_EQ(column(warehouses, QStringLiteral("MC")),
              (QStringList{"全部", "    一分店", "仓库"}));
    // MZ carries the name without indentation, for use where MC would bring its leading spaces
    // along; it is empty in the added % row.
    EXPECT_EQ(column(warehouses, QStringLiteral("MZ")), (QStringList{"", "一分店", "仓库"}));
    // The default is the first real warehouse of the list, not the % row that stands before it.
    EXPECT_EQ(session().DefaultWarehouse, QStringLiteral("0101"));
    EXPECT_EQ(warehouses.recNo(), 1);
    EXPECT_FALSE(dm::HasUnsavedChanges(warehouses));
    // The indentation and the % row must exist in memory only, so the stored name has no spaces
    // and no row with code % is found.
    EXPECT_EQ(database().scalar(QStringLiteral("select MC from BM_CK where BM='0101'")).toString(),
              QStringLiteral("一分店"));
    EXPECT_FALSE(database().scalar(QStringLiteral("select 1 from BM_CK where BM='%'")).isValid());

    // The modes "QX" and "DR" list every warehouse in use.
    dm::OpenWarehouseList(*module, warehouses, QStringLiteral("QX"));
    EXPECT_EQ(column(warehouses, QStringLiteral("BM")), (QStringList{"01", "0101", "03"}));

    logInAs(QStringLiteral("li"), QString(), {});
    // An operator without warehouse rights keeps just the 全部 row. DefaultWarehouse still holds
    // 0101 from the earlier login, since a value already set is not replaced.
    dm::OpenWarehouseList(*module, warehouses, QStringLiteral("ALL"));
    EXPECT_EQ(column(warehouses, QStringLiteral("MC")), QStringList{"全部"});
    EXPECT_EQ(session().DefaultWarehouse, QStringLiteral("0101"));

    // A list of every warehouse opened first gives no default outside the operator's rights.
    const struct {
        const char* login;
        const char* rights;
        const char* mode;
        const char* defaultWarehouse;
    } firsts[] = {{"zhang", "'03'", "QX", "03"},       {"zhang", "'03'", "DR", "03"},
                  {"zhang", "", "QX", ""},             {"zhang", "'03'", "ALL", "03"},
                  {"Admin", "", "QX", "01"}};
    for (const auto& f : firsts) {
        SCOPED_TRACE(f.mode);
        logInAs(QString::fromLatin1(f.login), QString::fromLatin1(f.rights), {});
        // A default that is already set is kept, so without this reset a case would see the result
        // of the one before it. With rights to '03' in mode QX the list begins at 01, yet the
        // default must be 03; the administrator, who needs no rights list, gets 01.
        session().DefaultWarehouse.clear();
        dm::OpenWarehouseList(*module, warehouses, QString::fromLatin1(f.mode));
        EXPECT_EQ(session().DefaultWarehouse, QString::fromLatin1(f.defaultWarehouse));
    }
}

TEST_P(QueryHelpers, EmployeeAndLedgerAccountLists)
{
    insertRows(QStringLiteral("BM_YG"), {"BM", "MC"}, {{"001", "李四"}});
    data::Dataset employees(database());
    employees.setSql(QStringLiteral("select BM,MC from BM_YG order by BM"));
    logInAs(QStringLiteral("zhang"), {}, {});
    dm::OpenEmployeeList(session(), employees);
    EXPECT_EQ(column(employees, QStringLiteral("MC")), QStringList{"李四"});
    // For the administrator, the name that logInAs sets is added as a last row although BM_YG does
    // not hold it. It must not count as a pending change, or it could be written to the table.
    logInAs(QStringLiteral("Admin"), {}, {});
    dm::OpenEmployeeList(session(), employees);
    EXPECT_EQ(column(employees, QStringLiteral("MC")), (QStringList{"李四", "管理员"}));
    EXPECT_EQ(employees.pendingCount(), 0);

    // KMID in the detail rows refers to the full ID, such as 1002,01, and not to BM. The 5 in
    // NC_JF is there to show that amounts are added to a stored value.
    insertRows(QStringLiteral("BM_KM"), {"ID", "BM", "MC", "CC", "NC_JF"},
               {{"1001", "1001", "现金", 0, 5},
                {"1002", "1002", "银行存款", 0, 0},
                {"1002,01", "01", "工行", 1, 0}});
    // Only Q1 counts for 2026: Q2 has SH F and Q3 belongs to 2025. Their details of 1000 and 2000
    // would stand out in the sums if either were read.
    insertRows(QStringLiteral("QCKMD_ZB"), {"ID", "RQ", "SH"},
               {{"Q1", "2026-01-01 00:00:00", "T"},
                {"Q2", "2026-01-01 00:00:00", "F"},
                {"Q3", "2025-01-01 00:00:00", "T"}});
    insertRows(QStringLiteral("QCKMD_MX"),
               {"ID", "KMID", "FX", "NC_JF", "NC_DF", "LJ_JF", "LJ_DF", "YE_JF", "YE_DF"},
               {{"Q1", "1001", "借", 100, 30, 10, 0, 80, 0},
                {"Q1", "1002,01", "贷", 20, 20, 0, 0, 0, 50},
                {"Q2", "1001", "借", 1000, 0, 0, 0, 0, 0},
                {"Q3", "1001", "借", 2000, 0, 0, 0, 0, 0}});
    data::Dataset accounts(database());
    accounts.setSql(QStringLiteral("select * from BM_KM order by ID"));
    dm::OpenLedgerAccountList(accounts, QStringLiteral("fc"), QStringLiteral("2026"));
    EXPECT_EQ(column(accounts, QStringLiteral("MC")), (QStringList{"现金", "银行存款", "  工行"}));
    accounts.moveTo(0);
    // 105 is the stored 5 plus the 100 of Q1. NC is 70, from 100 - 30 of the document alone, so
    // the stored 5 does not enter it; YE is 80 - 0.
    EXPECT_EQ(accounts.field(QStringLiteral("NC_JF")).asDouble(), 105);
    EXPECT_EQ(accounts.field(QStringLiteral("LJ_JF")).asDouble(), 10);
    EXPECT_EQ(accounts.field(QStringLiteral("NC")).asDouble(), 70);
    EXPECT_EQ(accounts.field(QStringLiteral("YE")).asDouble(), 80);
    accounts.moveTo(2);
    // This account has FX 贷, so debit is taken from credit: NC is 20 - 20 and YE is 50 - 0.
    EXPECT_TRUE(accounts.field(QStringLiteral("NC")).isNull());  // 0 is not written
    EXPECT_EQ(accounts.field(QStringLiteral("YE")).asDouble(), 50);
    // recNo counts from 1 while moveTo counts from 0, so moveTo(2) gives 3.
    EXPECT_EQ(accounts.recNo(), 3);
    accounts.first();
    EXPECT_EQ(accounts.pendingCount(), 0);
    // The list showed 105 for this account, but the table must still hold 5; otherwise opening the
    // list again would add the 100 twice.
    EXPECT_EQ(
        database().scalar(QStringLiteral("select NC_JF from BM_KM where ID='1001'")).toDouble(), 5);
}

TEST_P(QueryHelpers, ListsOfDistinctValuesAndShortCodes)
{
    insertRows(QStringLiteral("BM_CK"), {"BM", "MC", "CC", "QY_FLAG"},
               {{"01", "总店", 0, "T"},
                {"02", "", 0, "T"},
                {"03", "总店", 0, "T"},
                {"A1", "仓库", 0, "T"},
                {"04", "旧库", 1, "T"}});
    // The expression starts at the column, without "select", and its ? is filled from the list
    // passed last. Of the rows below, 02 has an empty name, 03 repeats 总店 and 04 fails CC=0, which
    // leaves two names.
    const QString expression = QStringLiteral("MC from BM_CK where QY_FLAG=? and CC=0 order by MC");
    QStringList items =
        dm::FillComboDistinct(database(), expression, QStringLiteral("ALL"), {QStringLiteral("T")});
    // An assertion that stops the test is needed here, because first() and begin() + 1 below
    // require a filled list.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.first(), QStringLiteral("全部"));
    // Compared as a set, since the order of Chinese names depends on the collation of the engine.
    EXPECT_EQ(QSet<QString>(items.begin() + 1, items.end()), (QSet<QString>{"总店", "仓库"}));
    EXPECT_EQ(dm::FillDBComboDistinct(database(), expression, {QStringLiteral("T")}).size(), 2);

    data::Dataset codes(database());
    codes.setSql(QStringLiteral("select BM,MC from BM_CK order by BM"));
    codes.open();
    // Case is ignored and the dataset moves to the row found, which the next check reads. A
    // trailing space is not trimmed, so "A1 " finds nothing.
    EXPECT_TRUE(dm::LocateShortCode(QStringLiteral("a1"), codes));
    EXPECT_EQ(codes.field(QStringLiteral("BM")).asString(), QStringLiteral("A1"));
    EXPECT_FALSE(dm::LocateShortCode(QStringLiteral("A1 "), codes));
    EXPECT_FALSE(dm::LocateShortCode(QStringLiteral("09"), codes));

    EXPECT_FALSE(dm::HasUnsavedChanges(codes));
    codes.setUpdateTable(QStringLiteral("BM_CK"), {QStringLiteral("BM")});
    codes.setUpdateMode(data::Dataset::UpdateMode::Batch);
    codes.edit();
    codes.field(QStringLiteral("MC")).setValue(QStringLiteral("新名"));
    // The check has a side effect: it ends the open edit, as isEditing shows afterwards, and so
    // counts a change that had not been posted. In batch mode the change then waits in the
    // dataset. Closing drops it, and a closed dataset reports no changes.
    EXPECT_TRUE(dm::HasUnsavedChanges(codes));
    EXPECT_FALSE(codes.isEditing());
    codes.close();
    EXPECT_FALSE(dm::HasUnsavedChanges(codes));

    QString stripped;
    dm::StripAliases(QStringLiteral("Z.RQ,M.SL,Z.ID"), stripped);
    EXPECT_EQ(stripped, QStringLiteral("RQ,SL,ID"));
}

TEST_P(QueryHelpers, BarcodeLibraryIsTheOneTheSettingsName)
{
    // SQLite creates a missing database file but not a missing directory, so the path must exist
    // before open.
    QDir(accountSet->home()).mkpath(QStringLiteral("data"));
    {
        // The inner block ends the life of this connection before CheckBarcode needs the same
        // file.
        db::Database library(QStringLiteral("test-queryhelpers-codebar"));
        library.open(db::ConnectionSettings::sqliteFile(
            accountSet->home() + QStringLiteral("/data/DB_Codebar.db"), true));
        library.exec(QStringLiteral("create table CodeBar(TM text, MC text, LSJ real)"));
        library.exec(QStringLiteral("insert into CodeBar values('9787020002207','红楼梦',59.7)"));
    }
    // Only BM is filled, so the name and price checked at the end must come from the library row.
    insertRows(QStringLiteral("BM_SP"), {"BM"}, {{"0001"}});
    data::Dataset goods(database());
    goods.setSql(QStringLiteral("select BM,TM,MC,LSJ from BM_SP"));
    goods.open();
    // CheckBarcode writes the values it finds into the current row, so the dataset is put into
    // edit mode first. The code with its last digit missing must not match the 13 digits stored.
    goods.edit();
    EXPECT_FALSE(
        dm::CheckBarcode(*module, goods, QStringLiteral("BM_SP"), QStringLiteral("978702000220")));
    EXPECT_TRUE(
        dm::CheckBarcode(*module, goods, QStringLiteral("BM_SP"), QStringLiteral("9787020002207")));
    EXPECT_EQ(goods.field(QStringLiteral("MC")).asString(), QStringLiteral("红楼梦"));
    EXPECT_EQ(goods.field(QStringLiteral("LSJ")).asDouble(), 59.7);
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryHelpers, ::testing::ValuesIn(testsupport::availableKinds()),
                         dmtest::engineName);

}  // namespace
