#include "DocumentFixture.h"

#include "support/TestDatabases.h"

#include <functional>

namespace {

using doctest::SlipLine;
using Slip = documents::SalesSlipDocument;

// Who changes the slip between this terminal's load and its action.
enum class By {
    Nobody,
    ThisConnection,
    ThisWindow,
    AnotherWindow,  // another window on this connection, which saves
    AnotherConnection,
    AnotherProgram,  // a plain connection of its own
};

// A slip held by this terminal while a second program, on its own connection to the same
// database, approves, un-approves, edits or deletes it.
class OtherTerminal : public doctest::DocumentTest {
public:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        other = std::make_unique<db::Database>(testsupport::nextConnectionName("other"));
        other->open(database().settings());
        otherSlip = std::make_unique<documents::SalesSlipDocument>(*module);
        otherSlip->useConnection(*other);
        setStock("G1", 10, 100, 10);
    }
    void TearDown() override
    {
        otherSlip.reset();
        other.reset();
        DocumentTest::TearDown();
    }

    // The other program opens the slip and runs one of its actions, which must succeed.
    void elsewhere(const std::function<bool(documents::SalesSlipDocument&)>& action,
                   const QString& told)
    {
        ASSERT_EQ(otherSlip->load("A1"), documents::LoadResult::Loaded);
        if (!told.isEmpty())
            prompter().expectMessage(told);
        ASSERT_TRUE(action(*otherSlip)) << prompter().shownTexts().join('|').toStdString();
        otherSlip->close();
    }
    void approveElsewhere()
    {
        elsewhere([](Slip& slip) { return slip.approve(); }, "审核通过成功！");
    }
    void unapproveElsewhere()
    {
        elsewhere([](Slip& slip) { return slip.unapprove(); }, "取消审核成功！");
    }
    void deleteElsewhere()
    {
        prompter().expectMessage("您确信要删除该单吗?", ui::Yes);
        elsewhere([](Slip& slip) { return slip.remove(); }, "删除成功！");
    }
    // The other program changes the quantity of the line to `quantity` and saves.
    void editElsewhere(double quantity)
    {
        elsewhere(
            [quantity](auto& slip) {
                slip.lines().first();
                slip.lines().edit();
                slip.lines().field("SL").setValue(quantity);
                slip.lines().field("JE").setValue(quantity * 15);
                slip.lines().field("XSCB").setValue(quantity * 10);
                slip.lines().post();
                return slip.save(true);
            },
            {});
    }

    // No slips, and the stock of G1 as at the start.
    void startOver()
    {
        exec("delete from XSD_JS");
        exec("delete from XSD_MX");
        exec("delete from XSD_ZB");
        exec("update KC_KCDTB set KCSL=10,KCJE=100,CBJJ=10");
    }
    // `sql` run by `by`; a window (`here`, or another one on this connection) makes its change
    // by `windowEdit` instead.
    void changeBy(By by, const char* sql, documents::SalesSlipDocument& here,
                  const std::function<void(documents::SalesSlipDocument&)>& windowEdit)
    {
        switch (by) {
        case By::Nobody:
            break;
        case By::ThisConnection:
            exec(QString::fromUtf8(sql));
            break;
        case By::ThisWindow:
            windowEdit(here);
            break;
        case By::AnotherWindow: {
            documents::SalesSlipDocument window(*module);
            ASSERT_EQ(window.load("A1"), documents::LoadResult::Loaded);
            windowEdit(window);
            ASSERT_TRUE(window.save(true)) << prompter().shownTexts().join('|').toStdString();
            break;
        }
        case By::AnotherConnection:
            other->exec(QString::fromUtf8(sql));
            break;
        case By::AnotherProgram:
            ASSERT_TRUE(
                testsupport::runAsAnotherProgram(database().settings(), {QString::fromUtf8(sql)}));
            break;
        }
    }

    using DocumentTest::prompter;

    std::unique_ptr<db::Database> other;
    std::unique_ptr<documents::SalesSlipDocument> otherSlip;
};

struct Case {
    const char* name;
    bool heldApproved;  // this terminal approved the slip before the other program acts
    std::function<void(OtherTerminal&)> meanwhile;
    // This terminal's action on its stale copy; false expected.
    std::function<bool(documents::SalesSlipDocument&)> action;
    const char* told;
    double stockAfter;       // G1
    const char* storedFlag;  // SH of A1 afterwards; "" when the slip is gone
    bool asksFirst = false;  // the delete question comes before the message
};

void editRemark(documents::SalesSlipDocument& slip)
{
    slip.head().edit();
    slip.head().field("BZ").setValue(QStringLiteral("本机备注"));
    slip.head().post();
}

void editQuantity(documents::SalesSlipDocument& slip)
{
    slip.lines().first();
    slip.lines().edit();
    slip.lines().field("SL").setValue(3);
    slip.lines().post();
}

const std::vector<Case>& cases()
{
    static const Case table[] = {
        {"ApprovedElsewhereThenSavedHere", false, [](OtherTerminal& t) { t.approveElsewhere(); },
         [](Slip& slip) {
             editQuantity(slip);
             return slip.save(false);
         },
         "保存失败！原因：该单已由其他用户审核通过！", 6, "T"},
        {"ApprovedElsewhereThenApprovedHere", false, [](OtherTerminal& t) { t.approveElsewhere(); },
         [](Slip& slip) { return slip.approve(); },
         "审核通过失败！原因：该单已由其他用户审核通过或删除！", 6, "T"},
        {"DeletedElsewhereThenSavedHere", false, [](OtherTerminal& t) { t.deleteElsewhere(); },
         [](Slip& slip) {
             editQuantity(slip);
             return slip.save(false);
         },
         "保存失败！原因：该单已被其他用户删除！", 10, ""},
        {"DeletedElsewhereThenApprovedHere", false, [](OtherTerminal& t) { t.deleteElsewhere(); },
         [](Slip& slip) { return slip.approve(); },
         "审核通过失败！原因：该单已由其他用户审核通过或删除！", 10, ""},
        {"DeletedElsewhereThenDeletedHere", false, [](OtherTerminal& t) { t.deleteElsewhere(); },
         [](Slip& slip) { return slip.remove(); }, "删除失败！原因：该单已被其他用户删除！", 10, "",
         true},
        // Read again after another window's change: told, not closed without a word.
        {"DeletedElsewhereThenReloadedHere", false, [](OtherTerminal& t) { t.deleteElsewhere(); },
         [](Slip& slip) {
             slip.reload();
             return slip.isOpen();
         },
         "该单已被其他用户删除！", 10, ""},
        {"EditedElsewhereThenApprovedHere", false, [](OtherTerminal& t) { t.editElsewhere(6); },
         [](Slip& slip) { return slip.approve(); },
         "审核通过失败！原因：该单已被其他用户修改，请重新打开该单！", 10, "F"},
        {"EditedElsewhereThenSavedHere", false, [](OtherTerminal& t) { t.editElsewhere(6); },
         [](Slip& slip) {
             editQuantity(slip);
             return slip.save(false);
         },
         "保存失败！原因：该单已被其他用户修改，请重新打开该单！", 10, "F"},
        // Another column of the same line: the two edits would mix into one line.
        {"QuantityEditedElsewherePriceHere", false, [](OtherTerminal& t) { t.editElsewhere(6); },
         [](Slip& slip) {
             slip.lines().first();
             slip.lines().edit();
             slip.lines().field("DJ").setValue(12);
             slip.lines().field("JE").setValue(48);
             slip.lines().post();
             return slip.save(false);
         },
         "保存失败！原因：该单已被其他用户修改，请重新打开该单！", 10, "F"},
        {"EditedElsewhereThenSavedForAPrintHere", false,
         [](OtherTerminal& t) { t.editElsewhere(6); }, [](Slip& slip) { return slip.save(true); },
         "保存失败！原因：该单已被其他用户修改，请重新打开该单！", 10, "F"},
        {"UnapprovedElsewhereThenUnapprovedHere", true,
         [](OtherTerminal& t) { t.unapproveElsewhere(); },
         [](Slip& slip) { return slip.unapprove(); },
         "取消审核失败！原因：该单已由其他用户取消审核或删除！", 10, "F"},
        {"UnapprovedElsewhereThenRemarkSavedHere", true,
         [](OtherTerminal& t) { t.unapproveElsewhere(); },
         [](Slip& slip) {
             editRemark(slip);
             return slip.save(false);
         },
         "保存失败！原因：该单已由其他用户取消审核！", 10, "F"},
        {"ReapprovedWithOtherLinesElsewhereThenUnapprovedHere", true,
         [](OtherTerminal& t) {
             t.unapproveElsewhere();
             t.editElsewhere(6);
             t.approveElsewhere();
         },
         [](Slip& slip) { return slip.unapprove(); },
         "取消审核失败！原因：该单已被其他用户修改，请重新打开该单！", 4, "T"},
    };
    static const std::vector<Case> rows(std::begin(table), std::end(table));
    return rows;
}

TEST_P(OtherTerminal, AStaleCopyNeverOverwritesNorPostsTwice)
{
    for (const Case& row : cases()) {
        SCOPED_TRACE(row.name);
        startOver();
        exec("update BM_WLDW set YINSYE=0");
        auto slip = saveSlip("A1", {{"G1", 4, 15, 40}});
        if (row.heldApproved) {
            prompter().expectMessage("审核通过成功！");
            ASSERT_TRUE(slip->approve());
        }
        ASSERT_NO_FATAL_FAILURE(row.meanwhile(*this));
        const doctest::StockRow before = stock("G1");
        const QVariant storedQuantity = stored("select SL from XSD_MX where ID='A1'");

        if (row.asksFirst)
            prompter().expectMessage("您确信要删除该单吗?", ui::Yes);
        prompter().expectMessage(row.told);
        EXPECT_FALSE(row.action(*slip));
        ui.verify();

        EXPECT_DOUBLE_EQ(stock("G1").quantity, row.stockAfter);
        EXPECT_DOUBLE_EQ(stock("G1").quantity, before.quantity);
        EXPECT_EQ(stored("select SH from XSD_ZB where ID='A1'").toString(),
                  QString::fromLatin1(row.storedFlag));
        // What the other program stored stays as it stored it.
        EXPECT_EQ(stored("select SL from XSD_MX where ID='A1'").toDouble(),
                  storedQuantity.toDouble());
        EXPECT_EQ(stored("select count(*) from XSD_MX where ID='A1'").toInt(),
                  storedQuantity.isValid() ? 1 : 0);
        // The receivable follows the stored state alone: posted once while approved.
        const double receivable = stored("select YINSYE from BM_WLDW where BM='C1'").toDouble();
        EXPECT_DOUBLE_EQ(receivable, QString::fromLatin1(row.storedFlag) == "T"
                                         ? stored("select WJS from XSD_ZB where ID='A1'").toDouble()
                                         : 0);
    }
}

TEST_P(OtherTerminal, AnUnchangedCopyStillApprovesAndAFreshOneAfterARefusal)
{
    auto slip = saveSlip("A1", {{"G1", 4, 15, 40}});
    // Reading the slip elsewhere changes nothing.
    ASSERT_EQ(otherSlip->load("A1"), documents::LoadResult::Loaded);
    otherSlip->close();
    prompter().expectMessage("审核通过成功！");
    ASSERT_TRUE(slip->approve());
    EXPECT_DOUBLE_EQ(stock("G1").quantity, 6);
    prompter().expectMessage("取消审核成功！");
    ASSERT_TRUE(slip->unapprove());

    editElsewhere(6);
    prompter().expectMessage("审核通过失败！原因：该单已被其他用户修改，请重新打开该单！");
    EXPECT_FALSE(slip->approve());
    // Opened again, the slip approves with what the other program stored.
    ASSERT_EQ(slip->load("A1"), documents::LoadResult::Loaded);
    prompter().expectMessage("审核通过成功！");
    ASSERT_TRUE(slip->approve());
    EXPECT_DOUBLE_EQ(stock("G1").quantity, 4);
}

// Lines changed after this terminal loaded the slip, whichever way: the approval refuses and
// posts nothing. A change elsewhere in the database leaves the slip approvable.
TEST_P(OtherTerminal, LinesChangedAfterTheLoadAnyWayRefuseTheApproval)
{
    const char* changeLine = "update XSD_MX set SL=2,JE=30,XSCB=20 where ID='A1' and XH=2";
    const char* addLine = "insert into XSD_MX(ID,XH,SPBM,SL,DJ,JE,XSCB,ZP) "
                          "values('A1',3,'G1',1,15,15,10,'F')";
    const char* removeLine = "delete from XSD_MX where ID='A1' and XH=2";
    const char* otherTable = "update BM_WLDW set BZ='备注' where BM='C1'";
    const struct {
        const char* name;
        By by;
        const char* sql;  // none: the other window changes line 2's quantity and saves
        bool refused;
    } rows[] = {
        {"ChangedOnThisConnection", By::ThisConnection, changeLine, true},
        {"AddedOnThisConnection", By::ThisConnection, addLine, true},
        {"RemovedOnThisConnection", By::ThisConnection, removeLine, true},
        {"ChangedInAnotherWindow", By::AnotherWindow, nullptr, true},
        {"ChangedByAnotherConnection", By::AnotherConnection, changeLine, true},
        {"AddedByAnotherConnection", By::AnotherConnection, addLine, true},
        {"RemovedByAnotherConnection", By::AnotherConnection, removeLine, true},
        {"ChangedByAnotherProgram", By::AnotherProgram, changeLine, true},
        {"AddedByAnotherProgram", By::AnotherProgram, addLine, true},
        {"RemovedByAnotherProgram", By::AnotherProgram, removeLine, true},
        {"OtherRowsChangedOnThisConnection", By::ThisConnection, otherTable, false},
        {"OtherRowsChangedByAnotherProgram", By::AnotherProgram, otherTable, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        startOver();
        auto slip = saveSlip("A1", {{"G1", 4, 15, 40}, {"G1", 1, 15, 10}});
        ASSERT_EQ(slip->load("A1"), documents::LoadResult::Loaded);
        ASSERT_NO_FATAL_FAILURE(changeBy(row.by, row.sql, *slip, [](Slip& window) {
            window.lines().moveTo(1);
            window.lines().edit();
            window.lines().field("SL").setValue(2);
            window.lines().post();
        }));
        prompter().expectMessage(row.refused
                                     ? "审核通过失败！原因：该单已被其他用户修改，请重新打开该单！"
                                     : "审核通过成功！");
        EXPECT_EQ(slip->approve(), !row.refused);
        ui.verify();
        EXPECT_DOUBLE_EQ(stock("G1").quantity, row.refused ? 10 : 5);
        EXPECT_EQ(stored("select SH from XSD_ZB where ID='A1'").toString(),
                  row.refused ? "F" : "T");
    }
}

// The head changed after this terminal loaded the slip: its content refuses the approval, a
// field written elsewhere (printed, settled) does not. Whichever way, the approved head holds
// the row as stored, value and type, as a fresh read of it.
TEST_P(OtherTerminal, AHeadChangedAfterTheLoadRefusesTheApprovalOrShowsAfterIt)
{
    const char* changeContent = "update XSD_ZB set BZ='改过' where ID='A1'";
    const char* printed = "update XSD_ZB set DY='T' where ID='A1'";
    const struct {
        const char* name;
        By by;
        const char* sql;  // none: the window changes the remark (and saves, approving)
        bool refused;
        const char* printedAfter;
    } rows[] = {
        {"Unchanged", By::Nobody, nullptr, false, "F"},
        {"ContentChangedOnThisConnection", By::ThisConnection, changeContent, true, "F"},
        {"ContentChangedInAnotherWindow", By::AnotherWindow, nullptr, true, "F"},
        {"ContentChangedByAnotherConnection", By::AnotherConnection, changeContent, true, "F"},
        {"ContentChangedByAnotherProgram", By::AnotherProgram, changeContent, true, "F"},
        {"PrintedOnThisConnection", By::ThisConnection, printed, false, "T"},
        {"PrintedByAnotherConnection", By::AnotherConnection, printed, false, "T"},
        {"PrintedByAnotherProgram", By::AnotherProgram, printed, false, "T"},
        {"RemarkChangedInThisWindow", By::ThisWindow, nullptr, false, "F"},
    };
    for (const bool loaded : {true, false}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (loaded ? " (loaded)" : " (as saved)"));
            startOver();
            auto slip = saveSlip("A1", {{"G1", 4, 15, 40}});
            // Loaded, the window holds the row as stored; as saved, the values it wrote.
            if (loaded) {
                ASSERT_EQ(slip->load("A1"), documents::LoadResult::Loaded);
            }
            ASSERT_EQ(slip->head().field("DY").asString(), "F");
            ASSERT_NO_FATAL_FAILURE(changeBy(row.by, row.sql, *slip, editRemark));
            prompter().expectMessage(
                row.refused ? "审核通过失败！原因：该单已被其他用户修改，请重新打开该单！"
                            : "审核通过成功！");
            EXPECT_EQ(slip->approve(), !row.refused);
            ui.verify();
            EXPECT_DOUBLE_EQ(stock("G1").quantity, row.refused ? 10 : 6);
            EXPECT_EQ(stored("select SH from XSD_ZB where ID='A1'").toString(),
                      row.refused ? "F" : "T");
            if (row.refused)
                continue;
            EXPECT_EQ(slip->head().field("DY").asString(), QLatin1String(row.printedAfter));
            data::Dataset fresh(database());
            fresh.setSql(QStringLiteral("select * from XSD_ZB where ID='A1'"));
            fresh.open();
            ASSERT_EQ(fresh.recordCount(), 1);
            for (int i = 0; i < fresh.fieldCount(); ++i) {
                const QString name = fresh.fieldAt(i).name();
                const QVariant expected = fresh.fieldAt(i).value();
                const QVariant held = slip->head().field(name).value();
                EXPECT_EQ(held, expected) << name.toStdString();
                EXPECT_EQ(held.typeId(), expected.typeId()) << name.toStdString();
            }
            EXPECT_FALSE(slip->hasUnsavedChanges());
            // Un-approved and approved again without a read in between, it still posts once.
            prompter().expectMessage("取消审核成功！");
            ASSERT_TRUE(slip->unapprove());
            prompter().expectMessage("审核通过成功！");
            ASSERT_TRUE(slip->approve());
            EXPECT_DOUBLE_EQ(stock("G1").quantity, 6);
            EXPECT_EQ(slip->head().field("SH").asString(), "T");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, OtherTerminal, ::testing::ValuesIn(testsupport::availableKinds()),
                         dmtest::engineName);

}  // namespace
