/*
 * Tests the functions that open a choice window and hand the result back through their parameters.
 * The windows are scripted: a test queues an answer, calls the function, then compares the
 * arguments sent and the outputs received. A table of cases takes the simple wrappers through OK,
 * cancel and a window that is not registered. The list pickers are tested on real datasets
 * instead, and their result runs the other way: a chooser returns true on OK, a picker returns
 * true when the list was cancelled.
 */
#include "datamodule/Choosers.h"
#include "platform/prompts/ScriptedPrompter.h"

#include "QueryHelpersFixture.h"
#include "platform/data/Dataset.h"

#include <functional>
#include <stdexcept>

namespace {

using dmtest::QueryHelpersTest;

// What a wrapper asked for and handed back, for one answer of its window.
struct Outcome {
    bool answer = false;
    QStringList outputs;
};

// One wrapper with its window, its scripted answer and what must come out. The three ChooserTest
// tests run on the same table, so a new wrapper needs only one more entry.
struct ChooserCase {
    const char* name;
    const char* window;
    QVariantMap values;  // the window's output values on OK
    // Makes its own variables on each call, so no test sees outputs left by another.
    std::function<Outcome()> call;
    QStringList expectedOutputs;  // after OK
    // Compared as a whole map: an argument missing or added by the wrapper fails the case.
    QVariantMap expectedArguments;
};

Outcome codeAndName(bool answer, const QString& code, const QString& name)
{
    return {answer, {code, name}};
}

std::vector<ChooserCase> chooserCases()
{
    return {
        {"Goods",
         "TFormChoiceSP",
         {{"codes", QStringList{"0001", "0002"}}},
         [] {
             // The same list goes in and out: it is sent as the options and on OK is replaced by
             // the chosen codes, so {"", "0"} becomes {"0001", "0002"}.
             QStringList list{"", "0"};
             const bool answer = dm::ChooseGoods(list);
             return Outcome{answer, list};
         },
         {"0001", "0002"},
         {{"options", QStringList{"", "0"}}}},
        {"GoodsWithStock",
         "TFormChoiceSP_KC",
         {{"codes", QStringList{"0003"}}},
         [] {
             QStringList list{"01", "LSJ", "XSD", "0"};
             const bool answer = dm::ChooseGoodsWithStock(list);
             return Outcome{answer, list};
         },
         {"0003"},
         {{"options", QStringList{"01", "LSJ", "XSD", "0"}}}},
        {"Partner",
         "TFormChoiceWldw",
         {{"code", "K1"}, {"name", "新华书店"}},
         [] {
             QString code, name;
             const bool answer = dm::ChoosePartner(code, name, QStringLiteral("KH"));
             return codeAndName(answer, code, name);
         },
         {"K1", "新华书店"},
         {{"kind", "KH"}}},
        {"Code",
         "TFormChoiceCode",
         {{"code", "01"}, {"name", "收货"}},
         [] {
             QString code, name;
             // The wrapper builds the window's caption itself, turning 摘要 into <<摘要>>选择, while
             // filter and table are passed on unchanged.
             const bool answer = dm::ChooseCode(code, name, QStringLiteral("摘要"),
                                                QStringLiteral("收"), QStringLiteral("BM_ZY"));
             return codeAndName(answer, code, name);
         },
         {"01", "收货"},
         {{"caption", "<<摘要>>选择"}, {"filter", "收"}, {"table", "BM_ZY"}}},
        {"AuxItem",
         "TFormChoiceFzhs",
         {{"code", "001"}, {"name", "李四"}},
         [] {
             // The code sent, 002, differs from the code returned, 001, so the output cannot be an
             // echo of the input.
             QString code, name;
             const bool answer =
                 dm::ChooseAuxItem(code, name, QStringLiteral("YG"), QStringLiteral("002"));
             return codeAndName(answer, code, name);
         },
         {"001", "李四"},
         {{"kind", "YG"}, {"code", "002"}}},
        {"LedgerAccount",
         "TFormChoiceKM",
         {{"ID", "1002,01,03"}, {"QC", "银行存款-工行-东城"}},
         [] {
             // The window returns the account as a path of codes, and only the last part is handed
             // back: "1002,01,03" gives 03. The name stays the full one.
             QString code, name;
             const bool answer =
                 dm::ChooseLedgerAccount(QStringLiteral("1"), QStringLiteral("工行"), code, name);
             return codeAndName(answer, code, name);
         },
         {"03", "银行存款-工行-东城"},
         {{"accountClass", "1"}, {"text", "工行"}}},
        {"LedgerAccountPath",
         "TFormChoiceKM",
         {{"ID", "1122,01"},
          {"QC", "应收账款-华东"},
          {"FZ_DW", "T"},
          {"FZ_BM", "T"},
          {"FZ_YG", "F"}},
         [] {
             // Here the whole path is wanted, so "1122,01" is split into two entries. FZ_DW and
             // FZ_BM are both "T", and the kind reported is BM. Path, name and kind are joined
             // into one list for the comparison.
             QStringList path;
             QString name, kind;
             const bool answer = dm::ChooseLedgerAccountPath(QStringLiteral("1"), path, name, kind);
             return Outcome{answer, path + QStringList{name, kind}};
         },
         {"1122", "01", "应收账款-华东", "BM"},
         {{"accountClass", "1"}}},
        {"Warehouse",
         "TFormChoiceCK",
         {{"code", "01"}, {"name", "总店"}},
         [] {
             QString code, name;
             const bool answer = dm::ChooseWarehouse(code, name);
             return codeAndName(answer, code, name);
         },
         {"01", "总店"},
         {}},
        {"Employee",
         "TFormChoiceYG",
         {{"code", "001"}, {"name", "李四"}},
         [] {
             QString code, name;
             const bool answer = dm::ChooseEmployee(code, name, QStringLiteral("营业员"),
                                                    QStringLiteral("李"), QStringLiteral("01"));
             return codeAndName(answer, code, name);
         },
         {"001", "李四"},
         {{"caption", "营业员"}, {"text", "李"}, {"warehouse", "01"}}},
        {"MemberCard",
         "TFormInputCard",
         {{"memberCode", "H001"}, {"cardNumber", "8800123"}},
         [] {
             QString member, card;
             const bool answer = dm::InputMemberCard(member, card);
             return codeAndName(answer, member, card);
         },
         {"H001", "8800123"},
         {}},
        {"QueryText",
         "TFormInputQuery",
         {{"text", "新的"}},
         [] {
             // The starting text is sent to the window as its "text" argument and is overwritten
             // on OK.
             QString text = QStringLiteral("旧的");
             const bool answer =
                 dm::InputQueryText(QStringLiteral("改名"), QStringLiteral("名称："), 1, text);
             return Outcome{answer, {text}};
         },
         {"新的"},
         {{"caption", "改名"}, {"prompt", "名称："}, {"mode", 1}, {"text", "旧的"}}},
    };
}

class ChooserTest : public ::testing::TestWithParam<ChooserCase> {
protected:
    // The test framework makes a new fixture object for each test, so the list of calls holds only
    // those of the current case.
    test::ScriptedUi ui;
};

TEST_P(ChooserTest, OkHandsTheChoiceBack)
{
    const ChooserCase& c = GetParam();
    ui.dialogs().expect(QString::fromUtf8(c.window), ui::Accepted, c.values);
    const Outcome outcome = c.call();
    EXPECT_TRUE(outcome.answer);
    EXPECT_EQ(outcome.outputs, c.expectedOutputs);
    // Must stop the test on failure, because front() on an empty list is undefined.
    ASSERT_EQ(ui.dialogs().calls().size(), 1u);
    EXPECT_EQ(ui.dialogs().calls().front().arguments, c.expectedArguments);
}

TEST_P(ChooserTest, CancelLeavesTheOutputsAlone)
{
    const ChooserCase& c = GetParam();
    // The values are scripted in spite of the cancel, so a wrapper that copied them without
    // looking at the answer would be caught.
    ui.dialogs().expect(QString::fromUtf8(c.window), ui::Rejected, c.values);
    const Outcome outcome = c.call();
    EXPECT_FALSE(outcome.answer);
    // This works only while the variables in a case's call start out different from its expected
    // outputs; a new case has to keep to that.
    EXPECT_NE(outcome.outputs, c.expectedOutputs);
}

// The windows of the areas that do not exist yet: nothing registered under any name.
class NoWindowsRegistered : public ui::DialogRunner {
public:
    // Throws when called, so a wrapper has to ask provides() before it runs a window.
    ui::DialogResult run(const QString& className, QObject*, const QVariantMap&) override
    {
        throw std::logic_error("no window registered as " + className.toStdString());
    }
    bool provides(const QString&) const override { return false; }
};

TEST_P(ChooserTest, AWindowNobodyRegisteredSaysSoAndAnswersFalse)
{
    NoWindowsRegistered none;
    ui::ScriptedPrompter prompter;
    // install() returns the object that was in place. It is kept because the prompter and the
    // runner made here live only until the end of this test.
    ui::Prompter* previousPrompter = ui::Prompter::install(&prompter);
    prompter.expectMessage(QStringLiteral("该功能尚未提供"));
    ui::DialogRunner* previous = ui::DialogRunner::install(&none);
    const Outcome outcome = GetParam().call();
    // Both are put back before the checks, in reverse order, so that no pointer to a local object
    // stays installed.
    ui::DialogRunner::install(previous);
    ui::Prompter::install(previousPrompter);
    EXPECT_FALSE(outcome.answer);
    EXPECT_TRUE(prompter.remaining().isEmpty()) << "the press was silent";
}

// The name becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Wrappers, ChooserTest, ::testing::ValuesIn(chooserCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChooserRules, CardDialogWithoutAMemberAndPictureWithoutGoods)
{
    test::ScriptedUi ui;
    // OK with an empty member code counts as no choice: the result is false and the caller's
    // member text stays as it was.
    ui.dialogs().expect(QStringLiteral("TFormInputCard"), ui::Accepted,
                        {{"memberCode", ""}, {"cardNumber", "8800999"}});
    QString member = QStringLiteral("kept");
    QString card;
    EXPECT_FALSE(dm::InputMemberCard(member, card));
    EXPECT_EQ(member, QStringLiteral("kept"));

    // No window for an empty goods code; the one for a code gets code and warehouse.
    dm::ShowGoodsPicture(QString(), QStringLiteral("01"));
    ui.dialogs().expect(QStringLiteral("TFormShowPicture"), ui::Accepted);
    dm::ShowGoodsPicture(QStringLiteral("0001"), QStringLiteral("01"));
    // One call is the card window and one the picture for 0001, so the empty goods code added
    // none.
    ASSERT_EQ(ui.dialogs().calls().size(), 2u);
    EXPECT_EQ(ui.dialogs().calls().back().arguments,
              (QVariantMap{{"code", "0001"}, {"warehouse", "01"}}));
}

class MatchListTest : public QueryHelpersTest {
protected:
    void addPartners()
    {
        // DWLX 2 marks the members H1 and H2. The four names begin with 王, so one "like" condition
        // can select them together.
        insertRows(QStringLiteral("BM_WLDW"), {"BM", "MC", "DWLX", "DZ"},
                   {{"H1", "王会员", 2, "东街"},
                    {"H2", "王二会员", 2, "西街"},
                    {"K1", "王记书店", 0, "南街"},
                    {"G1", "王氏出版", 1, "北街"}});
    }
    void openPartners(data::Dataset& partners, const QString& where)
    {
        // The sort by BM keeps the order of the lists compared below the same on the different
        // engines.
        partners.setSql(QStringLiteral("select * from BM_WLDW where ") + where +
                        QStringLiteral(" order by BM"));
        partners.setUpdateTable(QStringLiteral("BM_WLDW"), {QStringLiteral("BM")});
        partners.open();
    }
    // Reads by row number and makes no call to move the current row, which matters because the
    // pickers take the current row as the choice.
    static QStringList codes(data::Dataset& dataset)
    {
        QStringList result;
        for (int row = 0; row < dataset.recordCount(); ++row)
            result << dataset.displayTextAt(row, dataset.field(QStringLiteral("BM")).index());
        return result;
    }
};

TEST_P(MatchListTest, OneMatchingPartnerNeverOpensTheList)
{
    addPartners();
    data::Dataset partners(database());
    openPartners(partners, QStringLiteral("BM='K1'"));
    // No window is queued here. A single match counts as chosen, so the result is false and the
    // dataset stays as it is.
    EXPECT_FALSE(dm::PickPartnerFromList(*module, partners));
    EXPECT_EQ(codes(partners), QStringList{"K1"});
}

TEST_P(MatchListTest, HiddenMembersAreDroppedFromTheListOnly)
{
    addPartners();
    // This operator is not admin and has only the right 'SEE_GHS'. The query finds H1, H2 and K1,
    // of which the members H1 and H2 must not be listed.
    session().OperatorLoginName = QStringLiteral("zhang");
    session().OtherRights = QStringLiteral("'SEE_GHS'");
    data::Dataset partners(database());
    openPartners(partners, QStringLiteral("DWLX in (0,2)"));
    QStringList listed;
    // A function in place of a fixed answer runs at the moment the window would be open, so it can
    // look at the dataset as the user would see it.
    ui.dialogs().expect(QStringLiteral("TFormShowWLDW"), [&](const QVariantMap& arguments) {
        auto* shown = qobject_cast<data::Dataset*>(arguments.value("dataset").value<QObject*>());
        listed = codes(*shown);
        EXPECT_EQ(shown->field(QStringLiteral("DZ")).displayLabel(), QStringLiteral("地址"));
        EXPECT_FALSE(shown->field(QStringLiteral("DWLX")).isVisible());
        return ui::DialogResult{ui::Rejected, {}};
    });
    // Cancelled: true, and the query is reopened on the row current when the list closed.
    EXPECT_TRUE(dm::PickPartnerFromList(*module, partners));
    EXPECT_EQ(listed, QStringList{"K1"});
    EXPECT_EQ(codes(partners), QStringList{"K1"});
    // Dropping the members from the list must not delete them from the table, which still has its
    // four rows.
    EXPECT_EQ(database().scalar(QStringLiteral("select count(*) from BM_WLDW")).toInt(), 4);
}

TEST_P(MatchListTest, TheChosenPartnerIsReopened)
{
    addPartners();
    session().OperatorLoginName = QStringLiteral("admin");
    data::Dataset partners(database());
    openPartners(partners, QStringLiteral("MC like '王%'"));
    ui.dialogs().expect(QStringLiteral("TFormShowWLDW"), [&](const QVariantMap& arguments) {
        auto* shown = qobject_cast<data::Dataset*>(arguments.value("dataset").value<QObject*>());
        EXPECT_EQ(codes(*shown), (QStringList{"G1", "H1", "H2", "K1"}));
        // Stands for the user moving to a row. The answer below carries no values, so the picker
        // can learn the choice only from the dataset's current row.
        shown->locate(QStringLiteral("BM"), {QStringLiteral("H2")});
        return ui::DialogResult{ui::Accepted, {}};
    });
    EXPECT_FALSE(dm::PickPartnerFromList(*module, partners));
    // The query had found four partners; after the choice it holds only H2.
    EXPECT_EQ(codes(partners), QStringList{"H2"});
}

TEST_P(MatchListTest, GoodsMatchList)
{
    // The captions belong to the goods attributes in order, so the first one is expected as the
    // label of SX01.
    session().GoodsAttributeCaptions = {QStringLiteral("作者"), QStringLiteral("出版社"),
                                        QStringLiteral("版次"), QStringLiteral("开本")};
    insertRows(QStringLiteral("BM_SP"), {"BM", "MC", "LSJ"},
               {{"01", "红楼梦", 59.7}, {"02", "红岩", 30}});
    data::Dataset goods(database());
    goods.setSql(QStringLiteral("select BM,MC,SX01,JLDW,LSJ from BM_SP order by BM"));
    goods.open();
    // Unlike the partner list, this window returns the chosen code as a value, and the dataset is
    // then expected on that row.
    ui.dialogs().expect(QStringLiteral("TFormShowSP"), ui::Accepted, {{"BM", "02"}});
    EXPECT_FALSE(dm::PickGoodsFromList(session(), goods, QStringLiteral("LSJ")));
    EXPECT_TRUE(goods.isOpen());
    EXPECT_EQ(goods.field(QStringLiteral("BM")).asString(), QStringLiteral("02"));
    EXPECT_EQ(goods.field(QStringLiteral("SX01")).displayLabel(), QStringLiteral("作者"));
    EXPECT_EQ(goods.field(QStringLiteral("BM")).displayLabel(), QStringLiteral("商品编码"));
    EXPECT_EQ(ui.dialogs().calls().back().arguments.value("priceFields"), QStringLiteral("LSJ"));

    ui.dialogs().expect(QStringLiteral("TFormShowSP"), ui::Rejected);
    EXPECT_TRUE(dm::PickGoodsFromList(session(), goods, {}));
    // A cancelled goods list leaves the dataset closed, whereas a cancelled partner list is
    // reopened.
    EXPECT_FALSE(goods.isOpen());
}

INSTANTIATE_TEST_SUITE_P(Engines, MatchListTest, ::testing::ValuesIn(testsupport::availableKinds()),
                         dmtest::engineName);

}  // namespace
