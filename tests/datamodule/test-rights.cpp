/*
 * Checks how stored rights lists decide what an operator may do: documents, other rights, menus
 * and warehouses. The lists are session strings of quoted codes; tests set them with a login name,
 * then ask the module and compare its answer and the prompt it shows. Most refusals are tested
 * next to codes that nearly match, because a code must be compared whole. The warehouse filter is
 * judged by the rows a real query returns.
 */
#include "ModuleFixture.h"
#include "datamodule/Rights.h"

#include <QSqlQuery>

namespace {

using dmtest::ModuleFixture;

TEST(RightsCodes, TakesTheQuotedItems)
{
    // The text between two paired quotes is a code, and what lies outside the pairs, commas and
    // spaces included, is skipped. Empty quotes still count and give an empty code.
    struct {
        const char* list;
        QStringList codes;
    } cases[] = {
        {"'XSD1','XSD2'", {"XSD1", "XSD2"}},
        {"'A', 'B' ,'C'", {"A", "B", "C"}},
        {"", {}},
        {"XSD1,XSD2", {}},  // unquoted items grant nothing
        {"'A','B", {"A"}},  // an unpaired last quote is ignored
        {"'','X'", {"", "X"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dm::RightsCodes(QString::fromUtf8(c.list)), c.codes) << c.list;
}

class RightsTest : public ModuleFixture {
protected:
    void SetUp() override
    {
        ModuleFixture::SetUp();
        // GG_QX turns a right's code in ZJF into the name in MC that a refusal shows. Holding
        // SEE_GHS alone, it lets the tests ask for a code it does not know.
        exec(QStringLiteral("create table GG_QX(BM %1, MC %2, ZJF %1)")
                 .arg(dialect().textType(20), dialect().textType(100)));
        exec(QStringLiteral("insert into GG_QX(BM,MC,ZJF) values(?,?,?)"),
             {"01", QStringLiteral("查看供货商"), "SEE_GHS"});
        makeModule();
    }
    // Dereferences module, so it may be used only once makeModule has run.
    dm::Session& session() { return module->session(); }
};

TEST_P(RightsTest, DocumentRights)
{
    const QString refusal =
        QStringLiteral("对不起，您没有该单据的[%1]！\r\r请在[系统维护->权限设置->单据]中设置！");
    // The type is cut at its underscore and joined with a digit for the action: RKD_MX with "Not
    // OK" asks for RKD7, and XSD with "See" for XSD1. SD must be refused although it is part of
    // XSD1. Actions are case-sensitive, so "see" is unknown and gets a message of its own.
    struct {
        const char* rights;
        const char* type;
        const char* action;
        bool lacks;
        QString message;
    } cases[] = {
        {"'XSD1'", "XSD_ZB", "See", false, {}},
        {"'XSD1'", "XSD", "See", false, {}},
        {"'XSD1'", "XSD", "Add", true, refusal.arg(QStringLiteral("新增权"))},
        {"'XSD1'", "SD", "See", true, refusal.arg(QStringLiteral("查看权"))},
        {"'XSD1','RKD7'", "RKD_MX", "Not OK", false, {}},
        {"'XSD6'", "XSD", "Not OK", true, refusal.arg(QStringLiteral("反审权(取消审核权)"))},
        {"'XSD1'", "XSD", "see", true, QStringLiteral("权限错误！")},
        {"", "XSD", "Print", true, refusal.arg(QStringLiteral("打印权"))},
    };
    session().OperatorLoginName = QStringLiteral("zhang");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rights) + " " + c.type + " " + c.action);
        session().DocumentRights = QString::fromUtf8(c.rights);
        // An empty message means that no prompt may appear. Where one is expected, the empty
        // remaining() below proves that it was shown.
        if (!c.message.isEmpty())
            prompter.expectMessage(c.message, ui::Ok, QStringLiteral("提示："));
        EXPECT_EQ(module->LacksDocRight(QString::fromUtf8(c.type), QString::fromUtf8(c.action)),
                  c.lacks);
        EXPECT_TRUE(prompter.remaining().isEmpty());
    }
    for (const auto& shown : prompter.shown())
        EXPECT_EQ(shown.icon, ui::Icon::Warning);
}

TEST_P(RightsTest, OtherRightsNameTheMissingRightOnlyWithAnOwner)
{
    QObject owner;
    session().OperatorLoginName = QStringLiteral("zhang");
    session().OtherRights = QStringLiteral("'SEE_CB','HY_SEE'");

    EXPECT_FALSE(module->LacksOtherRight(&owner, QStringLiteral("SEE_CB")));
    EXPECT_TRUE(module->LacksOtherRight(nullptr, QStringLiteral("SEE_GHS")));  // silent
    // SEE is the beginning of a granted code, SEE_CB, and must not pass for it.
    EXPECT_TRUE(module->LacksOtherRight(nullptr, QStringLiteral("SEE")));

    prompter.expectMessage(
        QStringLiteral("对不起，您没有[查看供货商]！\r\r请在[系统维护->权限设置->其它]中设置！"),
        ui::Ok, QStringLiteral("提示："));
    EXPECT_TRUE(module->LacksOtherRight(&owner, QStringLiteral("SEE_GHS")));
    // A right the catalog does not know still refuses, with empty brackets.
    prompter.expectMessage(
        QStringLiteral("对不起，您没有[]！\r\r请在[系统维护->权限设置->其它]中设置！"));
    EXPECT_TRUE(module->LacksOtherRight(&owner, QStringLiteral("SEE_ALL_DJ")));
    EXPECT_EQ(prompter.shown().at(0).icon, ui::Icon::Warning);

    // The silent check needs no database; the one that speaks lets a database error through.
    module->MainConnection.close();
    EXPECT_TRUE(module->LacksOtherRight(nullptr, QStringLiteral("SEE_GHS")));
    // With an owner, the name of the right is read from GG_QX before the message is built. The
    // read fails on the closed connection, so no prompt is expected here.
    EXPECT_THROW(module->LacksOtherRight(&owner, QStringLiteral("SEE_GHS")), db::Error);
}

TEST_P(RightsTest, MenuRights)
{
    session().OperatorLoginName = QStringLiteral("zhang");
    session().MenuRights = QStringLiteral("'XS_XSD','POS','QT_XS'");
    // The granted codes stand first, in the middle and last in the list, so each position is
    // covered.
    for (const char* granted : {"XS_XSD", "POS", "QT_XS"})
        EXPECT_TRUE(module->HasMenuRight(QString::fromUtf8(granted))) << granted;
    // XS, XSD and S_XSD are pieces of granted codes, and pos differs from POS in case alone.
    for (const char* missing : {"XS", "XSD", "S_XSD", "pos", "QT_TH"})
        EXPECT_FALSE(module->HasMenuRight(QString::fromUtf8(missing))) << missing;
}

TEST_P(RightsTest, TheAdministratorIsTheLoginNameAdminInAnyCase)
{
    QObject owner;
    for (const char* login : {"admin", "ADMIN", "AdMiN"}) {
        session().OperatorLoginName = QString::fromUtf8(login);
        EXPECT_FALSE(module->LacksDocRight(QStringLiteral("XSD_ZB"), QStringLiteral("Delete")));
        // For another operator an unknown action brings a prompt. Here none is expected, so the
        // administrator must be let through before the action is looked at.
        EXPECT_FALSE(module->LacksDocRight(QStringLiteral("XSD"), QStringLiteral("unknown")));
        EXPECT_FALSE(module->LacksOtherRight(&owner, QStringLiteral("SEE_CB")));
        EXPECT_TRUE(module->HasMenuRight(QStringLiteral("XT_Backup")));
        // An empty filter adds no condition, which means every warehouse.
        EXPECT_TRUE(module->GetWarehouseFilter(QStringLiteral("CKBM"), QStringLiteral("and"))
                        .text.isEmpty());
    }
    // The operator code alone does not make the administrator.
    session().OperatorLoginName = QStringLiteral("zhang");
    session().OperatorCode = QStringLiteral("admin");
    EXPECT_TRUE(module->LacksOtherRight(nullptr, QStringLiteral("SEE_CB")));
    EXPECT_FALSE(module->HasMenuRight(QStringLiteral("XT_Backup")));
}

TEST_P(RightsTest, WarehouseFilterSelectsTheOperatorsWarehousesInARealQuery)
{
    exec(QStringLiteral("create table KC(CKBM %1, SL %2)")
             .arg(dialect().textType(20), dialect().integerType()));
    // The codes %, 1 and 0% are there to expose matching by pattern or by part of a code; 0% as a
    // pattern would also take 01, 02 and 03.
    for (const char* code : {"01", "02", "03", "%", "1", "0%"})
        exec(QStringLiteral("insert into KC(CKBM,SL) values(?,1)"), {QString::fromUtf8(code)});
    // Reads the session anew at each call, so a case just sets WarehouseRights first. The filter
    // text is appended straight after a condition and must bring its own space and "and". The
    // query has no order, hence the sort.
    const auto codesSeen = [&] {
        const dm::SqlCondition filter =
            module->GetWarehouseFilter(QStringLiteral("K.CKBM"), QStringLiteral("and"));
        QSqlQuery q = module->MainConnection.exec(
            QStringLiteral("select K.CKBM from KC K where SL>0") + filter.text, filter.params);
        QStringList codes;
        while (q.next())
            codes << q.value(0).toString();
        codes.sort();
        return codes;
    };

    // A list with at least one code also lets the % row through; a list without codes selects
    // nothing, not even that row. In the fourth case the paired quotes enclose 01 and 1, and the
    // last quote has no partner. In the fifth they enclose 02 and a second text that matches no
    // row.
    struct {
        const char* rights;
        QStringList codes;
    } cases[] = {
        {"'01','03'", {"%", "01", "03"}},
        {"", {}},
        {"junk without quotes", {}},
        // A stored list that tries to widen the query only names codes.
        {"'01') or ('1'='1", {"%", "01", "1"}},
        {"'02''); delete from KC; --'", {"%", "02"}},
        {"'0%'", {"%", "0%"}},  // codes are compared, not matched as patterns
    };
    session().OperatorLoginName = QStringLiteral("zhang");
    for (const auto& c : cases) {
        session().WarehouseRights = QString::fromUtf8(c.rights);
        EXPECT_EQ(codesSeen(), c.codes) << c.rights;
    }
    // Six rows are still there, so the text with "delete" was compared as a value and not run.
    EXPECT_EQ(database().scalar(QStringLiteral("select count(*) from KC")).toInt(), 6);

    session().WarehouseRights.clear();
    const dm::SqlCondition none =
        module->GetWarehouseFilter(QStringLiteral("Z.CKBM"), QStringLiteral("or"));
    // The joining word is kept even when there are no codes. With "and" the false condition
    // empties the result; with "or" it adds no rows.
    EXPECT_EQ(none.text, QStringLiteral(" or 1=2 "));
    EXPECT_TRUE(none.params.isEmpty());

    session().OperatorLoginName = QStringLiteral("Admin");
    // WarehouseRights is still empty at this point, so the six rows come from the login name
    // alone.
    EXPECT_EQ(codesSeen().size(), 6);
}

INSTANTIATE_TEST_SUITE_P(Engines, RightsTest, ::testing::ValuesIn(testsupport::availableKinds()),
                         dmtest::kindName);

}  // namespace
