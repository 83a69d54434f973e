/*
 * Exercises the life of a sales document from load through save and approval to deletion, mostly
 * with the sales slip and once with the sales return. A typical test loads a number, edits the
 * head and line datasets, queues the expected messages on prompter(), calls the document and then
 * reads the tables directly through stored(). The messages have to be queued before the call that
 * shows them. Several tests change rows behind an open document to play another terminal. The last
 * two tests use no fixture and check amount rules and table descriptions as plain values.
 */
#include "DocumentFixture.h"

#include "documents/OpenAmounts.h"
#include "support/ActingPrompter.h"
#include "support/TestDatabases.h"

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace {

using doctest::SlipLine;
using documents::DocumentState;
using documents::LoadResult;

// Shares its name with the class under test, which is therefore written documents::DocumentModel
// throughout; the unqualified name means this fixture.
class DocumentModel : public doctest::DocumentTest {};

TEST_P(DocumentModel, NewSlipTakesTheDefaultsAndOneEmptyLine)
{
    documents::SalesSlipDocument slip(*module);
    std::vector<DocumentState> states;
    QObject::connect(&slip, &documents::DocumentModel::stateChanged,
                     [&](DocumentState state) { states.push_back(state); });
    // An empty number opens nothing, while a number without a stored row starts a new slip. That
    // slip lives in memory only, which is why XSD_ZB is still empty further down.
    EXPECT_EQ(slip.load(""), LoadResult::Nothing);
    ASSERT_EQ(slip.load("N1"), LoadResult::Created);
    EXPECT_EQ(slip.state(), DocumentState::New);
    EXPECT_TRUE(slip.isNewDoc());
    const data::Dataset& h = slip.head();
    EXPECT_EQ(h.field("ID").asString(), "N1");
    EXPECT_EQ(h.field("ZDR").asString(), "管理员");
    EXPECT_EQ(h.field("SH").asString(), "F");
    EXPECT_EQ(h.field("DY").asString(), "F");
    EXPECT_DOUBLE_EQ(h.field("ZDZK").asDouble(), 100);
    EXPECT_EQ(h.field("CKBM").asString(), "01");
    EXPECT_EQ(h.field("CKMC").asString(), "门市");
    EXPECT_EQ(h.field("JSFSBM").asString(), "01");
    EXPECT_EQ(h.field("JSFSMC").asString(), "现金");
    EXPECT_EQ(h.field("JQH").asString(), "TILL1");
    EXPECT_EQ(h.field("LX").asString(), "零售");
    EXPECT_EQ(slip.lines().recordCount(), 1);
    EXPECT_TRUE(slip.hasUnsavedChanges());
    EXPECT_EQ(stored("select count(*) from XSD_ZB").toInt(), 0);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), DocumentState::New);

    const documents::StateControls controls = slip.controls();
    EXPECT_TRUE(controls.approve);
    EXPECT_FALSE(controls.unapprove);
    EXPECT_TRUE(controls.blueColumnsEditable);
}

TEST_P(DocumentModel, RightsDecideWhatANumberOpens)
{
    auto theirs = saveSlip("T1", {{"G1", 1, 10, 8}});
    theirs.reset();
    exec("update XSD_ZB set ZDR='周七' where ID='T1'");
    exec("insert into GG_QX(BM,ZJF,MC) values('0902','SEE_ALL_DJ','查看所有单据')");
    // A reference, so each change of rights below takes effect on the next load of the same slip
    // object.
    dm::Session& s = session();
    s.OperatorLoginName = "wang";
    s.OperatorName = "王五";
    documents::SalesSlipDocument slip(*module);

    s.DocumentRights = "'XSD1'";  // may see, may not add
    {
        // Behind the refusal the window shows nothing of the other maker's slip.
        const QString refusal =
            "对不起，您没有[查看所有单据]！\r\r请在[系统维护->权限设置->其它]中设置！";
        // Starts as true so that the test also fails if the callback never runs. The head is
        // looked at while the message is showing, since a check after load() returns could miss a
        // slip that was open for a moment.
        bool shownBehind = true;
        test::ActingPrompter acting(refusal, [&] { shownBehind = slip.head().isOpen(); });
        acting.expectMessage(refusal);
        EXPECT_EQ(slip.load("T1"), LoadResult::Refused);
        EXPECT_FALSE(shownBehind) << "the refused slip's head was open behind the message";
    }
    EXPECT_EQ(slip.state(), DocumentState::None);
    prompter().expectMessage(
        "对不起，您没有该单据的[新增权]！\r\r请在[系统维护->权限设置->单据]中设置！");
    // T2 is not stored, so opening it would mean adding it, and the rights string holds only XSD1.
    EXPECT_EQ(slip.load("T2"), LoadResult::Refused);

    s.OtherRights = "'SEE_ALL_DJ'";
    EXPECT_EQ(slip.load("T1"), LoadResult::Loaded);
    s.DocumentRights = "'XSD2'";  // may add, may not see: nothing opens
    prompter().expectMessage(
        "对不起，您没有该单据的[查看权]！\r\r请在[系统维护->权限设置->单据]中设置！");
    // T1 was open from the load before, yet nothing is open afterwards: a load stopped by the
    // missing view right does not leave the earlier slip standing. The result is Nothing here, not
    // Refused as for the missing right to add.
    EXPECT_EQ(slip.load("T1"), LoadResult::Nothing);
    EXPECT_FALSE(slip.isOpen());
    prompter().expectMessage("单据编号不能超过16个字符！");
    // Seventeen characters, one more than the limit.
    EXPECT_EQ(slip.load("12345678901234567"), LoadResult::Refused);
}

TEST_P(DocumentModel, AnAbandonedNewSlipLeavesItsSerial)
{
    documents::SalesSlipDocument slip(*module);
    // A new slip reads the server's date, which becomes the work date of its number.
    ASSERT_EQ(slip.load("X0"), LoadResult::Created);
    slip.close();
    const QString first = slip.newDocNo();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_EQ(slip.load(first), LoadResult::Created);
    slip.close();
    // Closing without a save uses up no serial, so the same number is offered again. Only the
    // stored slip below moves the counter on to 0002.
    EXPECT_EQ(slip.newDocNo(), first);

    auto saved = saveSlip(first, {{"G1", 1, 10, 8}});
    EXPECT_FALSE(saved->isNewDoc());
    EXPECT_EQ(saved->state(), DocumentState::Saved);
    const QString next = slip.newDocNo();
    EXPECT_NE(next, first);
    EXPECT_EQ(next.right(4), "0002");
}

// The same operator on two terminals takes the same next number: the slip saved second goes
// under the next free one instead of being lost, and reads, approves and refreshes under it.
TEST_P(DocumentModel, ASlipWhoseNumberWasStoredMeanwhileSavesUnderTheNextOne)
{
    setStock("G1", 10, 100, 10);
    documents::SalesSlipDocument mine(*module);
    ASSERT_EQ(mine.load("X0"), LoadResult::Created);  // the server's day becomes the work date
    mine.close();
    const QString number = mine.newDocNo();
    ASSERT_FALSE(number.isEmpty());
    ASSERT_EQ(mine.load(number), LoadResult::Created);
    fillSlip(mine, {{"G1", 2, 15, 20}, {"G1", 1, 15, 10}}, "C1", 0, 0);
    data::Dataset& cash = mine.settlements();
    cash.append();
    // The settlement row carries the old number too, so a renumbering save has to change it along
    // with the head and the lines.
    cash.field("ID").setValue(number);
    cash.field("XH").setValue(1);
    cash.field("BM").setValue("01");
    cash.field("MC").setValue("现金");
    cash.field("JSJE").setValue(0);
    cash.post();
    // Takes the number after mine was loaded under it, with different goods (G2), so that the
    // counts below can tell whose rows ended up where.
    auto theirs = saveSlip(number, {{"G2", 1, 10, 8}});

    const QString next = number.chopped(4) + "0002";
    prompter().expectMessage(
        QStringLiteral("单据编号[%1]已被其他单据使用，本单改用编号[%2]！").arg(number, next));
    prompter().expectMessage("保存成功！");
    ASSERT_TRUE(mine.save(false));
    EXPECT_EQ(mine.docNo(), next);
    EXPECT_EQ(stored("select count(*) from XSD_MX where ID=? and SPBM='G1'", {next}).toInt(), 2);
    EXPECT_EQ(stored("select count(*) from XSD_JS where ID=?", {next}).toInt(), 1);
    // The other slip must come through untouched: its single line, no settlement row gained from
    // mine, and its own total of 10.
    EXPECT_EQ(stored("select count(*) from XSD_MX where ID=?", {number}).toInt(), 1);
    EXPECT_EQ(stored("select count(*) from XSD_JS where ID=?", {number}).toInt(), 0);
    EXPECT_DOUBLE_EQ(stored("select ZJE from XSD_ZB where ID=?", {number}).toDouble(), 10);
    EXPECT_EQ(mine.newDocNo(), number.chopped(4) + "0003");

    prompter().expectMessage("审核通过成功！");
    ASSERT_TRUE(mine.approve());
    EXPECT_EQ(mine.head().field("ID").asString(), next);
    EXPECT_EQ(mine.head().field("SH").asString(), "T");
    EXPECT_EQ(stored("select SH from XSD_ZB where ID=?", {next}).toString(), "T");
    EXPECT_EQ(stored("select SH from XSD_ZB where ID=?", {number}).toString(), "F");
    // The two lines of 2 and 1 take 3 from the 10 in stock; the other slip is unapproved and takes
    // nothing.
    EXPECT_DOUBLE_EQ(stock("G1").quantity, 7);
}

// Two terminals save the same new number at the same moment: the other program's insert is
// still open when this save looks at the number, and commits while this save waits to write.
// This slip then goes under the next number too, instead of failing.
TEST_P(DocumentModel, ASlipWhoseNumberIsStoredWhileItSavesTakesTheNextOne)
{
    documents::SalesSlipDocument mine(*module);
    ASSERT_EQ(mine.load("X0"), LoadResult::Created);  // the server's day becomes the work date
    mine.close();
    const QString number = mine.newDocNo();
    ASSERT_EQ(mine.load(number), LoadResult::Created);
    fillSlip(mine, {{"G1", 2, 15, 20}}, "C1", 0, 0);

    // Fixes the order of events: the save starts only once the other insert has been made, and the
    // pause before the commit keeps that transaction open meanwhile. Declared before the thread,
    // the promise also outlives it, as the lambda refers to it.
    std::promise<void> inserted;
    std::jthread other([&, settings = database().settings()] {
        db::Database connection(testsupport::nextConnectionName("other"));
        connection.open(settings);
        // Immediate mode takes SQLite's write lock at the start, so the save in the test thread
        // has to wait for this commit.
        db::Transaction transaction(connection, db::Transaction::Mode::Immediate);
        connection.execute("insert into XSD_ZB(ID,ZDR,SH) values(?,'管理员','F')", {number});
        inserted.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        transaction.commit();
    });
    inserted.get_future().wait();
    const QString next = number.chopped(4) + "0002";
    prompter().expectMessage(
        QStringLiteral("单据编号[%1]已被其他单据使用，本单改用编号[%2]！").arg(number, next));
    const bool saved = mine.save(true);
    // Joined before the assertions, so that the other program's commit is complete when the tables
    // are read. No success message was queued for save(true), only the one about the new number.
    other.join();
    ASSERT_TRUE(saved) << prompter().shownTexts().join('|').toStdString();
    EXPECT_EQ(mine.docNo(), next);
    EXPECT_EQ(stored("select count(*) from XSD_MX where ID=?", {next}).toInt(), 1);
    EXPECT_EQ(stored("select count(*) from XSD_MX where ID=?", {number}).toInt(), 0);
    EXPECT_EQ(stored("select ZDR from XSD_ZB where ID=?", {next}).toString(), "管理员");
}

// One way to spoil a slip that would otherwise save: change makes the damage, message is the
// refusal expected, and focus names the field that should be asked for. An empty focus stands for
// a refusal that names no field.
struct SaveCheckCase {
    const char* name;
    std::function<void(documents::SalesSlipDocument&)> change;
    const char* message;
    const char* focus;
};

TEST_P(DocumentModel, SaveChecksComeInOrderWithTheirMessages)
{
    auto clearHead = [](const char* field) {
        // The lambda keeps only the pointer, so the names passed in have to be string literals,
        // which last as long as the program.
        return [field](documents::SalesSlipDocument& slip) {
            slip.head().edit();
            slip.head().field(QLatin1String(field)).clear();
            slip.head().post();
        };
    };
    const SaveCheckCase cases[] = {
        {"Customer", clearHead("DWBM"), "还没有填写[客户]呢！", "DWBM"},
        {"Warehouse", clearHead("CKBM"), "还没有填写[仓库]呢！", "CKBM"},
        {"Employee", clearHead("JBRBM"), "还没有填写[经办人]呢！", "JBRBM"},
        {"Method", clearHead("JSFSBM"), "还没有填写[结算方式]呢！", "JSFSBM"},
        {"StoredValueForWalkIn",
         [](documents::SalesSlipDocument& slip) {
             slip.head().edit();
             // Only the kind of settlement changes, not its code. Kind 2 is refused for C1, an
             // ordinary customer.
             slip.head().field("JSFSLX").setValue(2);
             slip.head().post();
         },
         "普通客户不能使用[储值卡]结算方式！", "JSFSBM"},
        {"ZeroQuantity",
         [](documents::SalesSlipDocument& slip) {
             // The valid G1 line stays, so the refusal comes from the added line alone: it names
             // goods but has quantity 0 and is no gift.
             slip.lines().append();
             slip.lines().field("SPBM").setValue("G2");
             slip.lines().field("SL").setValue(0);
             slip.lines().post();
         },
         "当前行的[数量]还没有填写呢！", ""},
        {"NoLines",
         [](documents::SalesSlipDocument& slip) {
             slip.lines().first();
             slip.lines().edit();
             // The slip still has its one line, but without a goods code that line counts as
             // empty, and the slip as having none.
             slip.lines().field("SPBM").clear();
             slip.lines().post();
         },
         "还没有填写商品明细呢！", ""},
    };
    for (const SaveCheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        documents::SalesSlipDocument slip(*module);
        // Created is returned in each round only because no earlier round stored S1; a save that
        // slipped through would give Loaded here.
        ASSERT_EQ(slip.load("S1"), LoadResult::Created);
        fillSlip(slip, {{"G1", 1, 10, 8}}, "C1", 0, 0);
        QString focused;
        QObject::connect(&slip, &documents::DocumentModel::focusRequested,
                         [&](const QString& field) { focused = field; });
        c.change(slip);
        prompter().expectMessage(QString::fromUtf8(c.message), ui::Ok, "提示：");
        EXPECT_FALSE(slip.save(false));
        // When no signal arrives focused stays a null QString, which compares equal to the empty
        // string of the cases without a field.
        EXPECT_EQ(focused, QString::fromUtf8(c.focus));
        EXPECT_EQ(slip.state(), DocumentState::New);
        EXPECT_EQ(stored("select count(*) from XSD_ZB").toInt(), 0);
    }
}

TEST_P(DocumentModel, SaveDropsEmptyLinesKeepsGiftsAndRenumbers)
{
    documents::SalesSlipDocument slip(*module);
    ASSERT_EQ(slip.load("S1"), LoadResult::Created);
    // The second line has no goods code and is dropped, so G2 and G3 move up to 2 and 3. G2 passes
    // with quantity 0 because its last value marks it as a gift, and a negative quantity such as
    // G3's is accepted.
    fillSlip(slip, {{"G1", 2, 10, 16}, {"", 0, 0, 0}, {"G2", 0, 0, 0, true}, {"G3", -1, 10, -8}},
             "C1", 0, 0);
    prompter().expectMessage("保存成功！");
    ASSERT_TRUE(slip.save(false));
    QSqlQuery q = database().exec("select XH,SPBM from XSD_MX where ID='S1' order by XH");
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + ":" + q.value(1).toString();
    EXPECT_EQ(rows, QStringList({"1:G1", "2:G2", "3:G3"}));
    EXPECT_EQ(stored("select SH from XSD_ZB where ID='S1'").toString(), "F");
}

TEST_P(DocumentModel, ALineGoodsItemAnotherProgramRecodedOrDeletedIsNotSaved)
{
    // Nothing named G2 or G3 yet, so the goods register could give one another code and delete
    // the other while the slips showed them.
    auto slip = saveSlip("S1", {{"G1", 1, 10, 8}});
    slip->lines().append();
    slip->lines().field("SPBM").setValue("G2");
    slip->lines().field("SL").setValue(1);
    slip->lines().post();
    // Renames the goods after the line was posted in the slip but before it is stored, so only a
    // lookup at save time can notice.
    exec("update BM_SP set BM='G7' where BM='G2'");
    prompter().expectMessage(
        "保存失败！原因：商品[G2]已不存在，可能已被其他用户删除，请重新选择商品！");
    EXPECT_FALSE(slip->save(false));
    // The line stored earlier is still the only one: the refused save wrote nothing of the new
    // line.
    EXPECT_EQ(stored("select count(*) from XSD_MX where ID='S1'").toInt(), 1);

    documents::SalesSlipDocument fresh(*module);
    ASSERT_EQ(fresh.load("S2"), LoadResult::Created);
    // The message below names G3, the last of the three, so G9 and the lower-case g1 before it
    // must count as found.
    fillSlip(fresh, {{"G9", 1, 10, 8}, {"g1", 1, 10, 8}, {"G3", 1, 10, 8}}, "C1", 0, 0);
    exec("delete from BM_SP where BM='G3'");
    prompter().expectMessage(
        "保存失败！原因：商品[G3]已不存在，可能已被其他用户删除，请重新选择商品！");
    EXPECT_FALSE(fresh.save(false));
    EXPECT_EQ(stored("select count(*) from XSD_ZB where ID='S2'").toInt(), 0);

    // A line as stored is not looked up again: an old slip naming goods gone long ago saves.
    slip->lines().last();
    // The refused G2 line is still in the open slip and has to go, or the next save would be
    // refused for it again. After that, G1 is deleted from the register while its stored line gets
    // a new quantity.
    slip->lines().remove();
    exec("delete from BM_SP where BM='G1'");
    slip->lines().first();
    slip->lines().edit();
    slip->lines().field("SL").setValue(2);
    slip->lines().post();
    prompter().expectMessage("保存成功！");
    EXPECT_TRUE(slip->save(false));
    EXPECT_EQ(stored("select SL from XSD_MX where ID='S1'").toInt(), 2);
}

TEST_P(DocumentModel, AHeadChangedElsewhereRefusesTheSave)
{
    auto slip = saveSlip("S1", {{"G1", 1, 10, 8}});
    exec("update XSD_ZB set ZJE=99 where ID='S1'");  // another terminal, same stored row
    slip->head().edit();
    // The slip read 10, the table now holds 99 and this edit wants 12. The save has to notice that
    // the row is no longer as it was read, or 12 would silently replace the other terminal's 99.
    slip->head().field("ZJE").setValue(12);
    slip->head().post();
    // Only the fixed beginning is compared; the reason that follows it is left open.
    prompter().expectMessageContaining("保存失败！原因：");
    EXPECT_FALSE(slip->save(false));
    EXPECT_DOUBLE_EQ(stored("select ZJE from XSD_ZB where ID='S1'").toDouble(), 99);
}

TEST_P(DocumentModel, AColumnAddedToItsTablesShowsInTheNextLoadAndTheSlipStillApproves)
{
    exec("insert into KC_KCDTB(CKBM,SPBM,KCSL,KCJE,CBJJ) values('01','G1',10,100,10)");
    for (const char* table : {"XSD_ZB", "XSD_MX", "XSD_JS"}) {
        SCOPED_TRACE(table);
        const QString number = QStringLiteral("S_%1").arg(QString::fromLatin1(table));
        // Saved before the column exists, so the slip is an old row that gains a column, not one
        // written with it.
        saveSlip(number, {{"G1", 1, 10, 10}}, "C1", 10);
        exec("insert into XSD_JS(ID,XH,BM,MC,JSJE) values(?,1,'01','现金',10)", {number});
        exec(QStringLiteral("alter table %1 add EXTRA varchar(10)").arg(table));
        exec(QStringLiteral("update %1 set EXTRA='新列' where ID=?").arg(table), {number});
        // A fresh document loaded after the change. The statements select all columns, so EXTRA
        // should appear among the fields without being named anywhere in the document's
        // description.
        documents::SalesSlipDocument slip(*module);
        ASSERT_EQ(slip.load(number), documents::LoadResult::Loaded);
        data::Dataset& read = QString::fromLatin1(table) == "XSD_ZB"   ? slip.head()
                              : QString::fromLatin1(table) == "XSD_MX" ? slip.lines()
                                                                       : slip.settlements();
        ASSERT_NE(read.findField("EXTRA"), nullptr);
        EXPECT_EQ(read.field("EXTRA").asString(), "新列");
        prompter().expectMessage("审核通过成功！");
        EXPECT_TRUE(slip.approve());
        // Puts the table back, so that the next round tests a single altered table.
        exec(QStringLiteral("alter table %1 drop column EXTRA").arg(table));
    }
}

TEST_P(DocumentModel, SavingAnApprovedSlipWritesOnlyTheRemark)
{
    exec("insert into KC_KCDTB(CKBM,SPBM,KCSL,KCJE,CBJJ) values('01','G1',10,100,10)");
    auto slip = saveSlip("S1", {{"G1", 1, 10, 10}});
    prompter().expectMessage("审核通过成功！");
    ASSERT_TRUE(slip->approve());
    // Meanwhile a voucher and a receipt were booked on it.
    exec("update XSD_ZB set PZH='记-7',EJS=10,WJS=0 where ID='S1'");
    // These edits put back the figures from before the booking, as a terminal holding old data
    // would. Saving must store BZ and ignore the rest, or the voucher number and the receipt of 10
    // would be lost. Unlike an unapproved slip, this one is not refused because its row changed
    // elsewhere.
    data::Dataset& h = slip->head();
    h.edit();
    h.field("BZ").setValue("送货上门");
    h.field("WJS").setValue(10);
    h.field("EJS").setValue(0);
    h.field("PZH").clear();
    h.post();
    prompter().expectMessage("保存成功！");
    ASSERT_TRUE(slip->save(false));
    EXPECT_EQ(stored("select BZ from XSD_ZB where ID='S1'").toString(), "送货上门");
    EXPECT_EQ(stored("select PZH from XSD_ZB where ID='S1'").toString(), "记-7");
    EXPECT_DOUBLE_EQ(stored("select EJS from XSD_ZB where ID='S1'").toDouble(), 10);
    EXPECT_DOUBLE_EQ(stored("select WJS from XSD_ZB where ID='S1'").toDouble(), 0);
}

TEST_P(DocumentModel, DeleteAsksThenRemovesEveryRow)
{
    auto slip = saveSlip("S1", {{"G1", 1, 10, 8}});
    // Inserted behind the open slip, so a delete limited to the rows the slip held when it was
    // saved would leave this one over.
    exec("insert into XSD_JS(ID,XH,BM,JSJE) values('S1',1,'01',10)");
    prompter().expectMessage("您确信要删除该单吗?", ui::No);
    // Answering No makes remove() return false and leaves the row in place; no further message is
    // queued for that case.
    EXPECT_FALSE(slip->remove());
    EXPECT_EQ(stored("select count(*) from XSD_ZB").toInt(), 1);
    prompter().expectMessage("您确信要删除该单吗?", ui::Yes).expectMessage("删除成功！");
    EXPECT_TRUE(slip->remove());
    EXPECT_EQ(slip->state(), DocumentState::None);
    for (const char* table : {"XSD_ZB", "XSD_MX", "XSD_JS"})
        EXPECT_EQ(stored(QStringLiteral("select count(*) from %1").arg(table)).toInt(), 0)
            << table;
}

TEST_P(DocumentModel, RecalcPauseRestoresTheSwitch)
{
    documents::SalesSlipDocument slip(*module);
    EXPECT_TRUE(slip.recalcEnabled());
    {
        documents::DocumentModel::RecalcPause pause(slip);
        EXPECT_FALSE(slip.recalcEnabled());
        {
            documents::DocumentModel::RecalcPause inner(slip);
        }
        // The inner pause found the switch off and puts back what it found. If it simply turned
        // recalculation on, the outer pause would end too early.
        EXPECT_FALSE(slip.recalcEnabled());
    }
    EXPECT_TRUE(slip.recalcEnabled());
}

TEST_P(DocumentModel, ReturnRefusesPayingBackMoreThanIsDue)
{
    documents::SalesReturnDocument ret(*module);
    ASSERT_EQ(ret.load("R1"), LoadResult::Created);
    // One piece at 10 makes 10 due, and paying back 15 exceeds it. The refusal is shown although
    // save(true) is used.
    fillSlip(ret, {{"G1", 1, 10, 8}}, "C1", 15, 0);
    QString focused;
    QObject::connect(&ret, &documents::DocumentModel::focusRequested,
                     [&](const QString& field) { focused = field; });
    prompter().expectMessage("[本次现付]不能大于[应付]！");
    EXPECT_FALSE(ret.save(true));
    EXPECT_EQ(focused, "XJS");
}

INSTANTIATE_TEST_SUITE_P(Engines, DocumentModel,
                         ::testing::ValuesIn(testsupport::availableKinds()), dmtest::engineName);

struct AmountCase {
    double due;
    double received;
    // QVariant and not double, because a field left without a value must be told apart from a
    // zero.
    QVariant paid, unsettled, change;
};

TEST(OpenAmounts, ReceivedAndPaidNowRules)
{
    // Receiving 120 for 100 settles 100 and gives 20 change, with no unsettled value at all. Exact
    // payment leaves an unsettled 0.0 but no change. Below that, the remainder is unsettled: 30
    // received leaves 70, and nothing received leaves the full 100.
    const AmountCase received[] = {
        {100, 120, 100.0, QVariant(), 20.0},
        {100, 100, 100.0, 0.0, QVariant()},
        {100, 30, 30.0, 70.0, QVariant()},
        {100, 0, 0.0, 100.0, QVariant()},
    };
    for (const AmountCase& c : received) {
        const documents::OpenAmounts a = documents::ReceivedAmounts(c.due, c.received);
        EXPECT_EQ(a.paid, c.paid) << c.received;
        EXPECT_EQ(a.settled, c.paid) << c.received;
        EXPECT_EQ(a.unsettled, c.unsettled) << c.received;
        EXPECT_EQ(a.change, c.change) << c.received;
    }
    // Paying 20 of 50 now leaves 30 open, and this direction has no change to give.
    const documents::OpenAmounts back = documents::PaidNowAmounts(50, 20);
    EXPECT_EQ(back.unsettled, 30.0);
    EXPECT_EQ(back.settled, 20.0);
    EXPECT_TRUE(back.change.isNull());
    EXPECT_DOUBLE_EQ(documents::DueAmount(100.1, 0.1), 100);
    // An excess of 0.001 is taken for rounding and does not count as settled elsewhere, while 15
    // against 10 does.
    EXPECT_FALSE(documents::SettledByOthers(10.001, 10));
    EXPECT_TRUE(documents::SettledByOthers(15, 10));
}

TEST(DocumentTypes, DescribeTheirTables)
{
    const documents::DocumentType& slip = documents::SalesSlipType();
    EXPECT_EQ(slip.code, "XSD");
    // The document number is bound to the question mark. Lines and settlements are ordered by XH,
    // so they come back in the sequence in which a save numbered them.
    EXPECT_EQ(slip.headSql(), "select * from XSD_ZB where ID=?");
    EXPECT_EQ(slip.lineSql(), "select * from XSD_MX where ID=? order by XH");
    EXPECT_EQ(slip.settlementSql(), "select * from XSD_JS where ID=? order by XH");
    EXPECT_EQ(slip.caption, "销售出库单");
    const documents::DocumentType& ret = documents::SalesReturnType();
    EXPECT_EQ(ret.headTable, "XTD_ZB");
    EXPECT_EQ(ret.iniSection, "XTD");
    EXPECT_EQ(ret.printTitle, "销售退货单");
    const documents::DocumentType& price = documents::PriceChangeType();
    EXPECT_FALSE(price.hasSettlements());
    // A type without a settlement table yields empty text here, so callers have to ask
    // hasSettlements() before running the statement.
    EXPECT_TRUE(price.settlementSql().isEmpty());
    EXPECT_EQ(price.gridName, "XS_QDYH");
    EXPECT_EQ(price.caption, "店长签单优惠");
}

}  // namespace
