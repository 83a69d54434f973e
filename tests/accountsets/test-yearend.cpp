// The year-end: what the carry-forward makes of stock, vouchers, open documents and members,
// its refusals, its rollback, and the clearing that follows it.
#include "accountsets/CatalogFixture.h"
#include "accountsets/TFormZT_JZ.h"
#include "accountsets/YearEndCarryForward.h"
#include "datamodule/TFormDM.h"
#include "support/ActingPrompter.h"
#include "support/ChildProcess.h"
#include "support/ScriptedUi.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <memory>

using accountsets::YearEndCarryForward;

namespace {

const QString caption = QStringLiteral("提示：");
const QString opening = QStringLiteral("2026-01-01 00:00:00");
// Name of the environment variable through which a parent test hands its request to a child
// process. Both sides use this constant.
const char* const childRequest = "STOREKEEP_TEST_YEAREND_CHILD";

// The operator who carries the year: the administrator, working early in 2026.
void logIn(dm::Session& s)
{
    // These values come back in the expected rows: the opening stock document carries the code 000
    // in ZDR and the name in SHR. The work date lies in the year after the one that is carried.
    s.OperatorCode = QStringLiteral("000");
    s.OperatorName = QStringLiteral("管理员");
    s.WorkDate = QDate(2026, 1, 3);
}

bool carryWithAnswers(dm::TFormDM& module)
{
    // The expected prompts are queued in the order in which they come up: the backup question
    // first, the success message last. Used by the parent's tests as well as by the child process.
    test::ScriptedUi ui;
    ui.prompter().expectMessage(
        QStringLiteral("为确保数据安全，在结转前应先备份[2025]年帐套，您确信已经备份了吗？"),
        ui::Yes, QStringLiteral("提示"));
    ui.prompter().expectMessage(QStringLiteral("帐套结转成功！"), ui::Ok, caption);
    return YearEndCarryForward(module).carryForward(QStringLiteral("2025"));
}

// The data module of a child process on "<home>|<engine>|<file or database>|<step>", the
// administrator logged in; none when this program is no child for `step`.
std::unique_ptr<dm::TFormDM> childModule(const char* step)
{
    // Reverses childRequestFor, so the order of the four parts must match there. None of them may
    // contain "|". With the variable unset the split yields a single part and the function returns
    // null.
    const QStringList request = qEnvironmentVariable(childRequest).split(QLatin1Char('|'));
    if (request.size() != 4 || request.at(3) != QLatin1String(step))
        return nullptr;
    auto module = std::make_unique<dm::TFormDM>(request.at(0));
    // The child opens a connection of its own to the parent's database, so the two compete as two
    // separate programs would.
    module->MainConnection.open(testsupport::settingsOfRequest(request.at(1), request.at(2)));
    dm::Session& s = module->session();
    logIn(s);
    s.OperatorLoginName = QStringLiteral("admin");
    s.AccountSetName = QStringLiteral("测试帐套");
    s.DatabaseType = module->MainConnection.kind();
    return module;
}

// The question before the clearing drops documents that were never approved.
QString unapprovedQuestion(int documents)
{
    // The count is a sum over several kinds of document, not over sales slips alone.
    return QStringLiteral("[2025]年及以前还有%1张单据没有审核，清理后将被删除"
                          "（清理前的备份中仍有）。您确信要继续清理吗？")
        .arg(documents);
}

bool clearWithAnswers(dm::TFormDM& module)
{
    // Scripts no question about unapproved documents, so it suits only account sets that have none
    // left in 2025 or earlier.
    test::ScriptedUi ui;
    ui.prompter().expectMessage(
        QStringLiteral("为确保数据安全，在清理2025年数据前，请您确认已经结转成功，继续吗？"),
        ui::Yes, QStringLiteral("提示"));
    ui.prompter().expectMessage(QStringLiteral("帐套清理成功！"), ui::Ok, caption);
    return YearEndCarryForward(module).clearYear(QStringLiteral("2025"));
}

// Run as child processes: carry 2025 forward, or clear it, in the parent's account set.
TEST(YearEndChild, CarriesTheYearOfItsParent)
{
    // In an ordinary run of the suite no request is set and the test skips itself. Started as a
    // child, a failed expectation turns into a nonzero exit code that the parent can check.
    const auto module = childModule("carry");
    if (!module)
        GTEST_SKIP() << "only run as the child of the year-end tests";
    EXPECT_TRUE(carryWithAnswers(*module));
}

TEST(YearEndChild, ClearsTheYearOfItsParent)
{
    const auto module = childModule("clear");
    if (!module)
        GTEST_SKIP() << "only run as the child of the year-end tests";
    EXPECT_TRUE(clearWithAnswers(*module));
}

// Builds on the catalogue account set, logs the operator in and puts the period into a known
// state. Helpers then read results back as text and fill a year whose rows each stand for one case
// of the carry-forward.
class YearEndTest : public catalogtest::CatalogAccountSet {
protected:
    YearEndTest()
    {
        logIn(module->session());
        // The starting period. The tests for rollback and killed runs compare against exactly
        // these numbers, 2025, 3 and 12, so change them together.
        exec("update GG_XTBL set QYND=2025,QYYF=3,DQYF=12");
    }

    QVariant value(const QString& sql, const QVariantList& params = {})
    {
        return module->MainConnection.scalar(sql, params);
    }
    // The rows of a query as "a|b|c" lines, numbers without trailing zeros; `sorted` for
    // orders the engines' collations do not share.
    std::string rows(const char* sql, bool sorted = false)
    {
        // Engines return the same value in different types and spellings. Nulls become "-",
        // numbers lose trailing zeros, and other text is cut to ten characters, which turns
        // "2026-01-01 00:00:00" into "2026-01-01".
        QStringList result;
        QSqlQuery q = module->MainConnection.exec(QString::fromUtf8(sql));
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                const QString text = v.toString();
                bool number = false;
                const double d = text.toDouble(&number);
                // Text counts as a number only if it contains a point: "10.00" becomes 10, while a
                // code such as "001" keeps its zeros.
                const bool numeric = v.typeId() != QMetaType::QString || text.contains(u'.');
                // QString::number keeps six significant digits by default, so expected amounts
                // should stay short: 1234567 would come out as 1.23457e+06.
                values << (v.isNull()          ? QStringLiteral("-")
                           : number && numeric ? QString::number(d)
                                               : text.left(10));
            }
            result << values.join(u'|');
        }
        if (sorted)
            result.sort();
        return result.join(u'\n').toStdString();
    }
    bool carry() { return carryWithAnswers(*module); }
    // The answers when 2025 turns out to be carried already.
    static void expectRefusedAsCarried(test::ScriptedUi& ui)
    {
        // The refusal comes after the backup question even for a year already carried, so both
        // prompts have to be queued.
        ui.prompter().expectMessage(
            QStringLiteral("为确保数据安全，在结转前应先备份[2025]年帐套，您确信已经备份了吗？"),
            ui::Yes, QStringLiteral("提示"));
        ui.prompter().expectMessage(QStringLiteral("[2025]年的帐套已经结转过，不能重复结转！"),
                                    ui::Ok, caption);
    }
    // What a child process needs to carry this account set forward.
    QString childRequestFor(const char* step = "carry") const
    {
        // Writes the parts in the order in which childModule reads them: home, engine, database,
        // step.
        return fixture.home() + QLatin1Char('|') +
               testsupport::databaseRequest(GetParam(), module->MainConnection.settings()) +
               QLatin1Char('|') + QLatin1String(step);
    }

    // Stock, accounts, vouchers, documents and members of 2025.
    void fillYear()
    {
        exec("insert into BM_CK(BM,MC) values('01','门市'),('02','仓库')");
        exec(
            "insert into BM_SP(BM,MC,SX01,JLDW) values('G1','红楼梦','人民文学','本'),"
            "('G2','三国演义',null,'本')");
        // Three kinds of stock row: G1 with quantity and value, G2 with no quantity but a value of
        // 5, and a row of zeros that leaves warehouse 02 without an opening document.
        exec(
            "insert into KC_KCDTB(CKBM,SPBM,KCSL,KCJE,CBJJ) values"
            "('01','G1',10,100,10),('01','G2',0,5,0),('02','G1',0,0,0)");
        // FZ_DW is T for 1131, and that account gets a sub-account per partner in the result; 1001
        // has F and gets none.
        exec(
            "insert into BM_KM(ID,BM,MC,FL,CC,FX,FZ_DW) values"
            "('1001','1001','现金','1',0,'借','F'),('1131','1131','应收账款','1',0,'借','T')");
        exec("insert into QCKMD_ZB(ID,RQ,SH) values('Q0','2025-01-01 00:00:00','T')");
        exec(
            "insert into QCKMD_MX(ID,KMID,FX,NC_JF,NC_DF,YE_JF,YE_DF) values"
            "('Q0','1001','借',100,0,100,0)");
        // P2 is not approved. Its amount of 999 is large enough to stand out if it ever slipped
        // into a balance.
        exec(
            "insert into JZPZ_ZB(ID,RQ,SH) values('P1','2025-05-01 00:00:00','T'),"
            "('P2','2025-06-01 00:00:00','F')");
        exec(
            "insert into JZPZ_MX(ID,XH,KM1BM,KM2BM,KMQC,JFJE,DFJE,DWBM) values"
            "('P1',1,'1001',null,'现金',30,0,null),('P1',2,'1001',null,'现金',0,50,null),"
            "('P1',3,'1131','001','新华书店',70,0,'001'),('P2',1,'1001',null,'现金',999,0,null)");
        // Only X1 qualifies as an open item: X2 has nothing outstanding, X3 is not approved and X4
        // belongs to 2024.
        exec(
            "insert into XSD_ZB(ID,RQ,DWBM,DWMC,WJS,SKQZ,SH,ZY) values"
            "('X1','2025-03-05 10:00:00','001','新华书店',120,'2025-04-05 00:00:00','T','春季'),"
            "('X2','2025-03-06 10:00:00','001','新华书店',0,null,'T',null),"
            "('X3','2025-03-07 10:00:00','001','新华书店',50,null,'F',null),"
            "('X4','2024-03-07 10:00:00','001','新华书店',60,null,'T',null)");
        // Both receipts are approved and have an open amount. They differ in BJ, and only S2, with
        // T, is carried as an advance receipt.
        exec(
            "insert into SKD_ZB(ID,RQ,DWBM,WJS,BJ,SH) values"
            "('S1','2025-02-01 00:00:00','001',40,'F','T'),('S2','2025-02-02 "
            "00:00:00','001',30,'T','T')");
        // Only H01 should give member items. H02 has used up its 100 and has no points or
        // turnover, H03 has balances but QY_FLAG is F, and partner 001 has zeros throughout.
        exec(
            "insert into BM_WLDW(BM,MC,QY_FLAG,CARD_CZ,CARD_XF,CARD_YE,LJXF,LJJF,DXJF,SYJF) values"
            "('001','新华书店','T',0,0,0,0,0,0,0),"
            "('H01','张三','T',500,320,180,900,90,20,70),"
            "('H02','李四','T',100,100,0,0,0,0,0),"
            "('H03','停用','F',500,0,500,10,0,0,5)");
    }
};

TEST_P(YearEndTest, TheCarryForwardMakesTheOpeningDocumentsOfTheNextYear)
{
    fillYear();
    ASSERT_TRUE(carry());

    // Stock: one document for the warehouse with stock, none for the one with only zero rows.
    EXPECT_EQ(rows("select CKBM,ZSL,ZJE,ZY,ZDR,SHR,SH,RQ from QCKCD_ZB"),
              "01|10|105|年初结转|000|管理员|T|2026-01-01");
    // G2 keeps its line in spite of the zero quantity; without it the document total would be 100
    // and not 105.
    EXPECT_EQ(rows("select XH,SPBM,SPMC,SX01,JLDW,SL,DJ,JE from QCKCD_MX order by XH"),
              "1|G1|红楼梦|人民文学|本|10|10|100\n2|G2|三国演义|-|本|0|0|5");

    // Accounts: 100 + 30 - 50; the unapproved voucher counts for nothing; the receivable's
    // partner sub-account under its parent.
    EXPECT_EQ(rows("select KMID,KMBM,KMMC,FX,NC_JF,NC_DF,YE_JF,YE_DF,DWBM from QCKMD_MX where "
                   "ID in (select ID from QCKMD_ZB where RQ>='2026-01-01') order by KMID"),
              "1001|1001|现金|借|80|0|80|0|-\n1131|1131|应收账款|借|70|0|70|0|DWBM\n1131,001|001|  "
              "新华书店|借|70|0|70|0|001");

    // Partner items: approved open documents of 2025 and advance receipts only.
    EXPECT_EQ(rows("select M.XH,M.DJLX,M.DJID,M.DJRQ,M.KXLX,M.YJS,M.EJS,M.WJS,M.JSQZ,M.ZY "
                   "from QCWLD_MX M,QCWLD_ZB Z where M.ID=Z.ID and Z.ZY='年初结转-应收应付' "
                   "order by M.XH"),
              "1|销售出库单|X1|2025-03-05|应收账款|120|-|120|2025-04-05|春季\n2|收款单|S2|2025-02-"
              "02|预收账款|30|-|30|-|-");
    // For H01: 500 charged less 320 spent leaves 180, and 90 points less 20 used leaves 70. Each
    // kind has its own document, so the line number starts at 1 in all three. The lines are sorted
    // here because engines order Chinese text differently.
    EXPECT_EQ(rows("select Z.ZY,M.XH,M.DWBM,M.KXLX,M.YJS,M.EJS,M.WJS from QCWLD_MX M,QCWLD_ZB Z "
                   "where M.ID=Z.ID and Z.ZY<>'年初结转-应收应付'",
                   true),
              "年初结转-会员充值|1|H01|会员充值|500|320|180\n年初结转-会员积分|1|H01|会员积分|90|"
              "20|70\n年初结转-累计消费|1|H01|累计消费|-|-|900");

    // The period moves to January of the next year, in the row and in the session.
    EXPECT_EQ(rows("select QYND,QYYF,DQYF from GG_XTBL"), "2026|1|1");
    // The session keeps its own copy of the period; it has to follow the row, or the running
    // program would go on working in 2025.
    EXPECT_EQ(module->session().AccountingPeriod.year, 2026);
}

TEST_P(YearEndTest, AnEmptyYearStillGetsItsFourPartnerDocumentsAndNoAccountDocument)
{
    // An opening document without lines and an unapproved voucher: both exist in the year, yet
    // neither gives a balance to carry.
    exec("insert into QCKMD_ZB(ID,RQ,SH) values('Q0','2025-01-01 00:00:00','T')");
    exec("insert into JZPZ_ZB(ID,RQ,SH) values('P2','2025-06-01 00:00:00','F')");
    ASSERT_TRUE(carry());
    EXPECT_EQ(rows("select ZY,SH from QCWLD_ZB", true),
              "年初结转-会员充值|T\n年初结转-会员积分|T\n年初结转-应收应付|T\n年初结转-累计消费|T");
    // The single document is Q0 from the set-up, so none was added.
    EXPECT_EQ(value("select count(*) from QCKMD_ZB").toInt(), 1);
    EXPECT_EQ(value("select count(*) from QCKCD_ZB").toInt(), 0);
}

TEST_P(YearEndTest, ASecondCarryForwardOfTheYearIsRefused)
{
    fillYear();
    ASSERT_TRUE(carry());
    // Counted after the first run, so the refused second run is measured against the documents
    // that really exist.
    const int documents = value("select count(*) from QCWLD_ZB").toInt();
    test::ScriptedUi ui;
    expectRefusedAsCarried(ui);
    EXPECT_FALSE(YearEndCarryForward(*module).carryForward(QStringLiteral("2025")));
    EXPECT_EQ(value("select count(*) from QCWLD_ZB").toInt(), documents);
}

TEST_P(YearEndTest, AYearBeforeThePeriodIsRefusedAndThePeriodStays)
{
    fillYear();
    // 2024 lies before the period of 2025; once 2025 is carried, the period starts in 2026.
    for (const int period : {2025, 2026}) {
        SCOPED_TRACE(period);
        if (period == 2026) {
            ASSERT_TRUE(carry());
        }
        // Read after the possible carry-forward: 0 in the first pass and 4 in the second.
        const int documents = value("select count(*) from QCWLD_ZB").toInt();
        test::ScriptedUi ui;
        ui.prompter().expectMessage(
            QStringLiteral("为确保数据安全，在结转前应先备份[2024]年帐套，您确信已经备份了吗？"),
            ui::Yes, QStringLiteral("提示"));
        ui.prompter().expectMessage(
            QStringLiteral("帐套的会计期间已从[%1]年开始，不能再结转[2024]年！").arg(period),
            ui::Ok, caption);
        EXPECT_FALSE(YearEndCarryForward(*module).carryForward(QStringLiteral("2024")));
        EXPECT_EQ(value("select QYND from GG_XTBL").toInt(), period);
        EXPECT_EQ(value("select count(*) from QCWLD_ZB").toInt(), documents);
    }
}

TEST_P(YearEndTest, TwoProgramsCarryingForwardTogetherCarryTheYearOnce)
{
    fillYear();
    // A second program on the same account set carries the year forward while this one is
    // taking its backup, after this one had found the year not yet carried.
    QObject owner;
    // Makes sure that the child is started once, even if several progress steps mention the
    // backup.
    bool otherRan = false;
    const auto progress = [&](const QString& step, int) {
        if (otherRan || !step.contains(QStringLiteral("备份")))
            return;
        otherRan = true;
        QProcess* other = testsupport::startTestChild(
            childRequest, childRequestFor(),
            QStringLiteral("YearEndChild.CarriesTheYearOfItsParent"), &owner);
        // Waits inside the callback, so this program stays in its backup step until the other has
        // finished. A failed assertion leaves just the lambda, which is why otherRan and the
        // counts are checked again below.
        ASSERT_TRUE(other->waitForFinished(60000));
        EXPECT_EQ(other->exitCode(), 0);
    };
    test::ScriptedUi ui;
    // This run was past its first check when the other one finished. It therefore has to look
    // again after the backup and refuse as if the year had been carried before it started.
    expectRefusedAsCarried(ui);
    EXPECT_FALSE(YearEndCarryForward(*module).carryForward(QStringLiteral("2025"), progress));
    ui.verify();
    EXPECT_TRUE(otherRan);
    // One set of documents: four for partners, one for stock and one for accounts. A double run
    // would show 8, 2 and 2.
    EXPECT_EQ(value("select count(*) from QCWLD_ZB").toInt(), 4);
    EXPECT_EQ(value("select count(*) from QCKCD_ZB").toInt(), 1);
    EXPECT_EQ(value("select count(*) from QCKMD_ZB where RQ>='2026-01-01'").toInt(), 1);
    EXPECT_EQ(rows("select QYND,QYYF,DQYF from GG_XTBL"), "2026|1|1");
}

// The whole year carried, or nothing of it, whenever the program doing it is killed.
TEST_P(YearEndTest, AKilledCarryForwardLeavesTheYearCarriedOrUntouched)
{
    fillYear();
    // Enough stock for the run to last a while.
    testsupport::insertRows(
        module->MainConnection, QStringLiteral("BM_SP"),
        {QStringLiteral("BM"), QStringLiteral("MC")}, 4000, [](int i) {
            return QVariantList{QStringLiteral("B%1").arg(i), QStringLiteral("图书%1").arg(i)};
        });
    // The rows go into warehouse 02, which otherwise has nothing to carry. In this test the stock
    // part therefore makes two documents, one per warehouse.
    testsupport::insertRows(
        module->MainConnection, QStringLiteral("KC_KCDTB"),
        {QStringLiteral("CKBM"), QStringLiteral("SPBM"), QStringLiteral("KCSL"),
         QStringLiteral("KCJE"), QStringLiteral("CBJJ")},
        4000, [](int i) {
            return QVariantList{QStringLiteral("02"), QStringLiteral("B%1").arg(i), 1, 2.5, 2.5};
        });
    const QString request = childRequestFor();
    // The number of sessions before a child exists. Waiting for it to return makes sure that the
    // server has ended a killed child's session before the state is read.
    const int ownSessions = testsupport::clientSessions(module->MainConnection);
    // "carried", "untouched" or what was found.
    const auto state = [&] {
        const QString counts =
            QStringLiteral("%1|%2|%3|%4")
                .arg(value(QStringLiteral("select count(*) from QCWLD_ZB")).toInt())
                .arg(value(QStringLiteral("select count(*) from QCWLD_MX")).toInt())
                .arg(value(QStringLiteral("select count(*) from QCKCD_ZB")).toInt())
                .arg(value(QStringLiteral("select count(*) from QCKMD_ZB")).toInt()) +
            QStringLiteral("|") +
            QString::fromStdString(rows("select QYND,QYYF,DQYF from GG_XTBL"));
        // Carried means 4 partner documents with 5 lines (two open items and three for H01), 2
        // stock documents, 2 account documents including Q0, and the new period. Untouched has Q0
        // alone and the old period. Another mixture is returned as it is, so that the failure
        // message shows what was left half done.
        return counts == QLatin1String("4|5|2|2|2026|1|1")    ? QStringLiteral("carried")
               : counts == QLatin1String("0|0|0|1|2025|3|12") ? QStringLiteral("untouched")
                                                              : counts;
    };
    const auto undo = [&] {
        for (const char* kind : {"QCWLD", "QCKCD", "QCKMD"}) {
            const QString prefix = QLatin1String(kind);
            // The lines go first because they are found through their head documents; with the
            // heads deleted the subselect would match nothing.
            module->MainConnection.exec(
                QStringLiteral("delete from %1_MX where ID in (select ID from %1_ZB where "
                               "RQ>='2026-01-01')")
                    .arg(prefix));
            // The date condition spares Q0, dated 2025, so the account count returns to the 1 that
            // the untouched state expects.
            module->MainConnection.exec(
                QStringLiteral("delete from %1_ZB where RQ>='2026-01-01'").arg(prefix));
        }
        exec("update GG_XTBL set QYND=2025,QYYF=3,DQYF=12");
    };

    QObject owner;
    const QString filter = QStringLiteral("YearEndChild.CarriesTheYearOfItsParent");
    // The helper gets everything it needs as functions: how to start a child, how to read the
    // state, the two states allowed, how to go back, and how to wait for the session to end.
    const int interrupted = testsupport::killHalfWay(
        12, {[&] { return testsupport::startTestChild(childRequest, request, filter, &owner); },
             state, QStringLiteral("carried"), QStringLiteral("untouched"), undo,
             [&] { testsupport::waitForClientSessions(module->MainConnection, ownSessions); }});
    // Requires more than three real interruptions; if the children mostly finished before being
    // killed, the test would prove nothing.
    EXPECT_GT(interrupted, 3);
}

TEST_P(YearEndTest, AKilledClearingLeavesTheYearClearedOrUntouched)
{
    fillYear();
    // The clearing refuses a year that has not been carried, so the children could not start
    // without this.
    ASSERT_TRUE(carry());
    // Every document approved: the clearing asks nothing more.
    exec("update XSD_ZB set SH='T'");
    exec("update JZPZ_ZB set SH='T'");
    // A document of the new year with one line. It acts as the control: its line is the last
    // number in the state and must remain 1 throughout.
    exec("insert into XSD_ZB(ID,RQ,SH) values('X5','2026-01-01 00:00:00','T')");
    exec("insert into XSD_MX(ID,XH,SPBM) values('X5',1,'G1')");
    // Enough documents of the closed year for the clearing to last a while.
    constexpr int documents = 3000;
    // Serves both as the first filling and as the way back after a completed clearing. It relies
    // on the B documents being gone; run on top of existing ones it would repeat their numbers.
    const auto fill = [&] {
        testsupport::insertRows(module->MainConnection, QStringLiteral("XSD_ZB"),
                                {QStringLiteral("ID"), QStringLiteral("RQ"), QStringLiteral("SH")},
                                documents, [](int i) {
                                    return QVariantList{QStringLiteral("B%1").arg(i),
                                                        QStringLiteral("2025-06-01 10:00:00"),
                                                        QStringLiteral("T")};
                                });
        testsupport::insertRows(
            module->MainConnection, QStringLiteral("XSD_MX"),
            {QStringLiteral("ID"), QStringLiteral("XH"), QStringLiteral("SPBM")}, 2 * documents,
            [](int i) {
                return QVariantList{QStringLiteral("B%1").arg(i / 2), i % 2 + 1,
                                    QStringLiteral("G1")};
            });
    };
    fill();
    const auto state = [&] {
        // Counts the B documents only, so it does not matter that the other documents of 2025
        // disappear with the first clearing that succeeds.
        const QString counts =
            QStringLiteral("%1|%2|%3")
                .arg(
                    value(QStringLiteral("select count(*) from XSD_ZB where ID like 'B%'")).toInt())
                .arg(
                    value(QStringLiteral("select count(*) from XSD_MX where ID like 'B%'")).toInt())
                .arg(value(QStringLiteral("select count(*) from XSD_MX where ID='X5'")).toInt());
        return counts == QLatin1String("0|0|1")         ? QStringLiteral("cleared")
               : counts == QLatin1String("3000|6000|1") ? QStringLiteral("untouched")
                                                        : counts;
    };
    const QString request = childRequestFor("clear");
    const int ownSessions = testsupport::clientSessions(module->MainConnection);
    QObject owner;
    const QString filter = QStringLiteral("YearEndChild.ClearsTheYearOfItsParent");
    const int interrupted = testsupport::killHalfWay(
        10, {[&] { return testsupport::startTestChild(childRequest, request, filter, &owner); },
             state, QStringLiteral("cleared"), QStringLiteral("untouched"), fill,
             [&] { testsupport::waitForClientSessions(module->MainConnection, ownSessions); }});
    EXPECT_GT(interrupted, 2);
    // Whatever a killed clearing left behind, the next one goes through.
    EXPECT_TRUE(clearWithAnswers(*module));
    EXPECT_EQ(state(), QStringLiteral("cleared"));
}

TEST_P(YearEndTest, AFailureRollsEverythingBack)
{
    fillYear();
    // The partner items are written last: their table refuses every row.
    exec(GetParam() == db::DatabaseKind::SQLite
             ? "create trigger refuse before insert on QCWLD_MX begin select raise(abort,'no'); end"
             : "alter table QCWLD_MX add constraint refuse check (XH < 0)");
    test::ScriptedUi ui;
    ui.prompter().expectMessage(
        QStringLiteral("为确保数据安全，在结转前应先备份[2025]年帐套，您确信已经备份了吗？"),
        ui::Yes, QStringLiteral("提示"));
    ui.prompter().expectMessageContaining(QStringLiteral("帐套结转失败！原因："));
    EXPECT_FALSE(YearEndCarryForward(*module).carryForward(QStringLiteral("2025")));
    // Stock and account documents are written before the failure, so their absence shows that the
    // whole run is a single transaction. The one account document left is Q0.
    EXPECT_EQ(value("select count(*) from QCKCD_ZB").toInt(), 0);
    EXPECT_EQ(value("select count(*) from QCKCD_MX").toInt(), 0);
    EXPECT_EQ(value("select count(*) from QCKMD_ZB").toInt(), 1);
    EXPECT_EQ(value("select count(*) from QCWLD_ZB").toInt(), 0);
    EXPECT_EQ(rows("select QYND,QYYF,DQYF from GG_XTBL"), "2025|3|12");
    // The data were backed up before the attempt.
    EXPECT_EQ(QDir(QDir(fixture.home()).filePath(QStringLiteral("backup")))
                  .entryList({QStringLiteral("*结转前*.bak")}, QDir::Files)
                  .size(),
              1);
}

TEST_P(YearEndTest, TheYearBoxIsChecked)
{
    const struct {
        const char* typed;
        const char* message;
    } cases[] = {
        {"", "请先填写[结转数据所属年度]!"},
        {"20x5", "[结转数据所属年度]的值[20x5]不是有效的年份！"},
        {"1200", "[结转数据所属年度]的值[1200]不是有效的年份！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        test::ScriptedUi ui;
        ui.prompter().expectMessage(QString::fromUtf8(c.message), ui::Ok, caption);
        // A single prompt is queued, so a bad year has to be refused before the backup question.
        // The clearing must answer with the same message.
        EXPECT_FALSE(YearEndCarryForward(*module).carryForward(QString::fromUtf8(c.typed)));
        ui.prompter().expectMessage(QString::fromUtf8(c.message), ui::Ok, caption);
        EXPECT_FALSE(YearEndCarryForward(*module).clearYear(QString::fromUtf8(c.typed)));
    }
}

TEST_P(YearEndTest, TheClearingNeedsTheCarryForwardAndKeepsWhatIsStillOpen)
{
    fillYear();
    exec(
        "insert into FSD_ZB(ID,RQ) values('F1','2025-01-01 00:00:00'),('F2','2025-01-01 "
        "00:00:00')");
    // F1 has nothing left in WTX. F2 has one line at 0 and one at 12, so it shows whether a
    // document is kept as a whole or line by line.
    exec("insert into FSD_MX(ID,XH,WTX) values('F1',1,0),('F2',1,0),('F2',2,12)");
    {
        test::ScriptedUi ui;
        // Without a carry-forward the refusal comes at once, before the confirming question.
        ui.prompter().expectMessage(QStringLiteral("[2025]年的帐套还没有结转，请先结转再清理！"),
                                    ui::Ok, caption);
        EXPECT_FALSE(YearEndCarryForward(*module).clearYear(QStringLiteral("2025")));
        EXPECT_EQ(value("select count(*) from XSD_ZB").toInt(), 4);
    }
    ASSERT_TRUE(carry());
    const QString question =
        QStringLiteral("为确保数据安全，在清理2025年数据前，请您确认已经结转成功，继续吗？");
    {
        test::ScriptedUi ui;
        ui.prompter().expectMessage(question, ui::No, QStringLiteral("提示"));
        EXPECT_FALSE(YearEndCarryForward(*module).clearYear(QStringLiteral("2025")));
        // Still X1 to X4: answering No must leave the data as they are.
        EXPECT_EQ(value("select count(*) from XSD_ZB").toInt(), 4);
    }
    // The new year has begun meanwhile: its documents are no business of the clearing.
    exec("insert into XSD_ZB(ID,RQ,SH) values('X5','2026-01-01 00:00:00','T')");
    // Gives lines to a document of each year, so the clearing has to delete X1's line and leave
    // both of X5's.
    exec("insert into XSD_MX(ID,XH,SPBM) values('X1',1,'G1'),('X5',1,'G1'),('X5',2,'G2')");
    exec("insert into XSD_JS(ID,XH,BM) values('X1',1,'01'),('X5',1,'01')");
    // Not approved either, but dated 2026, so it must not be added to the count in the question.
    exec("insert into JZPZ_ZB(ID,RQ,SH) values('P3','2026-01-02 08:00:00','F')");
    exec("insert into JZPZ_MX(ID,XH,KM1BM) values('P3',1,'1001')");
    // The unapproved slip X3, voucher P2 and deferred expense F1 would go unseen; F2 stays.
    {
        test::ScriptedUi ui;
        ui.prompter().expectMessage(question, ui::Yes, QStringLiteral("提示"));
        ui.prompter().expectMessage(unapprovedQuestion(3), ui::No, QStringLiteral("提示"));
        EXPECT_FALSE(YearEndCarryForward(*module).clearYear(QStringLiteral("2025")));
        // The four old slips plus X5. Refusing the second question has to be as harmless as
        // refusing the first.
        EXPECT_EQ(value("select count(*) from XSD_ZB").toInt(), 5);
    }
    test::ScriptedUi ui;
    ui.prompter().expectMessage(question, ui::Yes, QStringLiteral("提示"));
    ui.prompter().expectMessage(unapprovedQuestion(3), ui::Yes, QStringLiteral("提示"));
    ui.prompter().expectMessage(QStringLiteral("帐套清理成功！"), ui::Ok, caption);
    ASSERT_TRUE(YearEndCarryForward(*module).clearYear(QStringLiteral("2025")));
    EXPECT_EQ(value("select count(*) from SKD_ZB").toInt(), 0);
    // X1 goes although 120 is still outstanding on it: that amount lives on in the opening partner
    // document.
    EXPECT_EQ(rows("select ID from XSD_ZB"), "X5");
    EXPECT_EQ(rows("select ID,XH from XSD_MX order by XH"), "X5|1\nX5|2");
    EXPECT_EQ(rows("select ID from XSD_JS"), "X5");
    EXPECT_EQ(rows("select ID from JZPZ_ZB"), "P3");
    EXPECT_EQ(rows("select ID from JZPZ_MX"), "P3");
    // Deferred expenses with something left to amortise stay, with all their lines.
    EXPECT_EQ(rows("select ID from FSD_ZB"), "F2");
    // Both lines of F2, including the one with 0.
    EXPECT_EQ(value("select count(*) from FSD_MX").toInt(), 2);
    // Opening documents before the new year go; the carried ones stay.
    EXPECT_EQ(value("select count(*) from QCKMD_ZB where ID='Q0'").toInt(), 0);
    EXPECT_EQ(value("select count(*) from QCKMD_MX where ID='Q0'").toInt(), 0);
    // These documents are dated in the new year and hold the balances of the deleted ones; losing
    // them would lose the carried amounts.
    EXPECT_EQ(value("select count(*) from QCWLD_ZB").toInt(), 4);
    EXPECT_EQ(value("select count(*) from QCKCD_MX").toInt(), 2);
}

// Older SQLite files and imported tables hold dates in other spellings; each is cleared by its
// day, not by how its text sorts.
TEST_P(YearEndTest, TheClearingJudgesEveryDateSpellingByItsDay)
{
    // Run on an account set without the filled year; the clearing needs just the fact that the
    // year was carried.
    ASSERT_TRUE(carry());
    // As text, "2026-01-01" sorts before "2026-01-01 00:00:00" because it is its beginning, so a
    // plain text comparison with that moment would delete NEW1. The last second of 2025, written
    // with a T, still has to go.
    exec(
        "insert into XSD_ZB(ID,RQ,SH) values('OLD1','2025-12-31T23:59:59','T'),"
        "('OLD2','2025-12-31','T'),('NEW1','2026-01-01','T'),('NEW2','2026-01-01T08:00:00','T')");
    exec("insert into XSD_MX(ID,XH,SPBM) values('OLD2',1,'G1'),('NEW1',1,'G1')");
    ASSERT_TRUE(clearWithAnswers(*module));
    EXPECT_EQ(rows("select ID from XSD_ZB", true), "NEW1\nNEW2");
    EXPECT_EQ(rows("select ID from XSD_MX"), "NEW1");
}

TEST_P(YearEndTest, TheWindowStartsOnLastYearAndOpensTheBackup)
{
    test::ScriptedUi ui;
    accountsets::TFormZT_JZ window(*module, nullptr);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("帐套年终结转"));
    // The year before the session's work date of 2026-01-03.
    EXPECT_EQ(window.yearEdit()->text(), QStringLiteral("2025"));
    ui.dialogs().expect(QStringLiteral("TFormZT_Backup"), ui::Accepted);
    // The button is found by its object name; if that is renamed, findChild returns null and the
    // click fails.
    window.findChild<QPushButton*>(QStringLiteral("btBackup"))->click();
    EXPECT_TRUE(ui.dialogs().remaining().isEmpty());
    ui.prompter().expectMessage(QStringLiteral("请先填写[结转数据所属年度]!"), ui::Ok, caption);
    // The year is read from the box at the click, so an emptied box has to lead to the message and
    // not to the initial 2025.
    window.yearEdit()->clear();
    window.findChild<QPushButton*>(QStringLiteral("btCarryForward"))->click();
}

TEST_P(YearEndTest, TheHourglassShowsOnlyWhileAStepWorks)
{
    fillYear();
    accountsets::TFormZT_JZ window(*module, nullptr);
    const QString question =
        QStringLiteral("为确保数据安全，在结转前应先备份[2025]年帐套，您确信已经备份了吗？");
    // Starts as true so that the test fails if the question never comes up and the callback does
    // not run.
    bool busyAtTheQuestion = true;
    // The callback runs when the question is asked, the one moment at which the cursor can be seen
    // from outside the carry-forward.
    test::ActingPrompter prompter(
        question, [&] { busyAtTheQuestion = QApplication::overrideCursor() != nullptr; });
    prompter.expectMessage(question, ui::Yes, QStringLiteral("提示"));
    prompter.expectMessage(QStringLiteral("帐套结转成功！"), ui::Ok, caption);
    window.findChild<QPushButton*>(QStringLiteral("btCarryForward"))->click();
    EXPECT_TRUE(prompter.remaining().isEmpty());
    EXPECT_FALSE(busyAtTheQuestion);
    // Null means that no override is left on the stack; one set too many would keep the hourglass
    // for the whole application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(value("select count(*) from QCWLD_ZB").toInt(), 4);
}

// Repeats the year-end tests for each available engine. The child tests above are plain ones,
// since they learn their engine from the request.
INSTANTIATE_TEST_SUITE_P(Engines, YearEndTest, ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

}  // namespace
