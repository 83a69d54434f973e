/*
 * Checks the data module against the available database engines, above all how LoadSystemSettings
 * fills the session from the account-set tables, the operator's row and Default.ini. The fixture
 * creates and fills the tables; a test then alters them, makes the module, presets session fields
 * and loads. A preset value that survives the load shows that a step was not reached or found
 * nothing. The session belongs to the module, so it can be used only between making and resetting
 * the module. Further tests cover the server date, closing, logging, the choice of the machine
 * address and the rule of one module at a time.
 */
#include "ModuleFixture.h"

#include "datamodule/PrintFormats.h"
#include "platform/devices/PortPaths.h"
#include "support/PseudoTerminal.h"

#include <QSqlQuery>

namespace {

using dmtest::ModuleFixture;

// The few account-set tables the settings load reads, with one parameter row.
class SettingsTest : public ModuleFixture {
protected:
    void SetUp() override
    {
        ModuleFixture::SetUp();
        const db::Dialect& d = dialect();
        const QString text = d.textType(100);
        const QString flag = d.textType(1);
        const QString number = d.integerType();
        QString pageSizes;
        // Each piece starts with its own comma, which is why %5 follows the ForcePage column below
        // without one.
        for (int i = 1; i <= 9; ++i)
            pageSizes += QStringLiteral(", PageSize%1 %2").arg(i).arg(number);
        exec(QStringLiteral("create table GG_XTBL(DWMC %1, DWJC %1, DZ %1, DH %1, DEFAULT_GHS %1,"
                            " DEFAULT_KH %1, JF %2, BJ_AUTO %3, BJ_DATE %4, TS_AUTO %3,"
                            " JG_AUTO %3, QR_DBD %3, ALLOW_FKC %3, LIMIT_GHS %3, Adv_Word %1,"
                            " Adv_FontName %1, Adv_FontSize %4, Adv_FontColor %1, ForcePage %3"
                            "%5, QYBJ %3, QYND %4, QYYF %4, DQYF %4, SoftVersion %1)")
                 .arg(text, d.numericType(18, 4), flag, number, pageSizes));
        // The Adv_ columns and PageSize2 to PageSize8 stay null on purpose: the tests expect
        // defaults for the first group and 0 for the page size in between. SoftVersion holds the
        // program's own version, so a plain load is not refused.
        exec(QStringLiteral("insert into GG_XTBL(DWMC,DWJC,DZ,DH,DEFAULT_GHS,DEFAULT_KH,JF,"
                            "BJ_AUTO,BJ_DATE,TS_AUTO,JG_AUTO,QR_DBD,ALLOW_FKC,LIMIT_GHS,ForcePage,"
                            "PageSize1,PageSize9,QYBJ,QYND,QYYF,DQYF,SoftVersion)"
                            " values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
             {QStringLiteral("澜汇书店有限公司"),
              QStringLiteral("澜汇书店"),
              QStringLiteral("中山路1号"),
              "0571-1234",
              "G001",
              "K001",
              2.5,
              "T",
              7,
              "F",
              "T",
              "F",
              "T",
              "F",
              "T",
              40,
              90,
              "T",
              2024,
              1,
              3,
              QString::fromLatin1(dm::ProgramVersion)});
        exec(QStringLiteral("create table GG_SX(SX01 %1, SX02 %1, SX03 %1, SX04 %1)").arg(text));
        exec(QStringLiteral("insert into GG_SX(SX01,SX02,SX03,SX04) values(?,?,?,?)"),
             {QStringLiteral("作者"), QStringLiteral("出版社"), QStringLiteral("版次"),
              QStringLiteral("开本")});
        // Two operators cover both sources of the default customer: 001 brings its own MRKH, K009,
        // while 002 has an empty one and falls back to DEFAULT_KH.
        exec(QStringLiteral("create table BM_YG(BM %1, MC %1, MRKH %1)").arg(text));
        exec(QStringLiteral("insert into BM_YG(BM,MC,MRKH) values(?,?,?)"),
             {"001", QStringLiteral("张三"), "K009"});
        exec(QStringLiteral("insert into BM_YG(BM,MC,MRKH) values(?,?,?)"),
             {"002", QStringLiteral("李四"), ""});
        exec(
            QStringLiteral("create table GG_TB_XS(XH %1, XM %2, XSW %1, FW %2)").arg(number, text));
        // FW lists field names with a comma on both sides of each. The row with SL sets the
        // quantity places to 3, DJ the price places to 2 and BCJF the points places to 1. The JE
        // row holds 4, yet the amount places stay 2 without an ini entry, as they come from JD in
        // Default.ini.
        const struct {
            int xsw;
            const char* fw;
        } decimals[] = {{3, ",SL,KCSL,"}, {2, ",DJ,JJ,"}, {1, ",BCJF,"}, {4, ",JE,"}};
        int xh = 0;
        for (const auto& row : decimals)
            exec(QStringLiteral("insert into GG_TB_XS(XH,XM,XSW,FW) values(?,?,?,?)"),
                 {++xh, "x", row.xsw, QString::fromUtf8(row.fw)});
        // These two rows are what SalesSlipCount counts. Several tests expect 2 even after another
        // part of the load stopped early, which shows that the count does not depend on that part.
        exec(QStringLiteral("create table XSD_ZB(ID %1)").arg(text));
        exec(QStringLiteral("insert into XSD_ZB(ID) values('A'),('B')"));
    }

    // The reference points into the module, so it must not be used after module.reset() or before
    // a module is made.
    dm::Session& session() { return module->session(); }
    // Makes the module for operator 001 without the cost right.
    dm::TFormDM& makeOperatorModule(const QByteArray& ini = {})
    {
        // The operator fields can be set only once the module exists, and must be set before
        // loading, which looks up the operator's customer by OperatorCode and derives CostHidden
        // from OtherRights.
        makeModule(ini);
        session().OperatorLoginName = QStringLiteral("zhang");
        session().OperatorCode = QStringLiteral("001");
        session().OtherRights = QStringLiteral("'SEE_GHS'");
        return *module;
    }
    // Reads the stored row instead of the session, to show what loading wrote back. The column
    // name goes into the statement as it is, so pass a plain column name.
    QVariant parameter(const char* column)
    {
        return database().scalar(QStringLiteral("select %1 from GG_XTBL").arg(column));
    }
};

TEST_P(SettingsTest, LoadsTheAccountSetParameters)
{
    dm::TFormDM& dm = makeOperatorModule();
    // Preset to a value no row supplies, so the 0 expected below proves that loading resets the
    // places when ZK is missing instead of leaving the field alone.
    session().DiscountDecimals = 5;
    dm.LoadSystemSettings();
    const dm::Session& s = session();

    EXPECT_EQ(s.CompanyName, QStringLiteral("澜汇书店有限公司"));
    EXPECT_EQ(s.CompanyShortName, QStringLiteral("澜汇书店"));
    EXPECT_EQ(s.CompanyAddress, QStringLiteral("中山路1号"));
    EXPECT_EQ(s.CompanyPhone, QStringLiteral("0571-1234"));
    EXPECT_EQ(s.DefaultSupplier, QStringLiteral("G001"));
    EXPECT_EQ(s.DefaultCustomer, QStringLiteral("K009")) << "the operator's MRKH wins";
    EXPECT_DOUBLE_EQ(s.AmountPerPoint, 2.5);
    EXPECT_TRUE(s.ReturnAlertOnStart);
    EXPECT_EQ(s.ReturnAlertDays, 7);
    EXPECT_FALSE(s.WarnBelowCost);
    EXPECT_TRUE(s.AutoSalePrice);
    EXPECT_FALSE(s.ConfirmTransfers);
    EXPECT_TRUE(s.AllowNegativeStock);
    EXPECT_FALSE(s.LimitGoodsBySupplier);
    EXPECT_TRUE(s.ForcePaging);
    // PageSizes counts from 0 and the columns from 1: index 0 is PageSize1 with 40, index 8 is
    // PageSize9 with 90. Index 4 is the null PageSize5 and reads as 0.
    EXPECT_EQ(s.PageSizes[0], 40);
    EXPECT_EQ(s.PageSizes[4], 0);
    EXPECT_EQ(s.PageSizes[8], 90);
    EXPECT_TRUE(s.AccountingPeriod.activated);
    EXPECT_EQ(s.AccountingPeriod.year, 2024);
    EXPECT_EQ(s.AccountingPeriod.firstMonth, 1);
    EXPECT_EQ(s.AccountingPeriod.currentMonth, 3);
    EXPECT_EQ(s.GoodsAttributeCaptions[0], QStringLiteral("作者"));
    EXPECT_EQ(s.GoodsAttributeCaptions[3], QStringLiteral("开本"));
    EXPECT_EQ(s.QuantityDecimals, 3);
    EXPECT_EQ(s.PriceDecimals, 2);
    EXPECT_EQ(s.PointsDecimals, 1);
    EXPECT_EQ(s.DiscountDecimals, 0) << "no row for ZK";
    EXPECT_TRUE(s.CostHidden);
    EXPECT_EQ(s.SalesSlipCount, 2);
    EXPECT_FALSE(dm.programEndRequested());

    // The empty advertising text got its defaults.
    EXPECT_EQ(parameter("Adv_Word").toString(),
              QStringLiteral("质量第一.信誉至上.用心服务.顾客满意!"));
    EXPECT_EQ(parameter("Adv_FontName").toString(), QStringLiteral("华文新魏"));
    EXPECT_EQ(parameter("Adv_FontSize").toInt(), 18);
    EXPECT_EQ(parameter("Adv_FontColor").toString(), QStringLiteral("clGreen"));
}

TEST_P(SettingsTest, EdgeValuesOfTheParameters)
{
    // With a text already in Adv_Word, loading must leave the advertising columns as they are; the
    // checks on the text and the font name would catch defaults written over them.
    exec(QStringLiteral("update GG_XTBL set JF=0, Adv_Word=?, Adv_FontName='宋体'"),
         {QStringLiteral("好书在此")});
    dm::TFormDM& dm = makeOperatorModule();
    session().OperatorCode = QStringLiteral("002");  // empty MRKH
    // Both codes contain the letters SEE_CB, so a plain substring search would wrongly grant the
    // cost right. The quotes around each code are what mark its ends.
    session().OtherRights = QStringLiteral("'XSEE_CB','SEE_CB2'");
    dm.LoadSystemSettings();

    EXPECT_DOUBLE_EQ(session().AmountPerPoint, 1) << "0 money per point is stored as 1";
    EXPECT_EQ(session().DefaultCustomer, QStringLiteral("K001"));
    EXPECT_TRUE(session().CostHidden) << "only the whole code SEE_CB grants costs";
    EXPECT_EQ(parameter("Adv_Word").toString(), QStringLiteral("好书在此"));
    EXPECT_EQ(parameter("Adv_FontName").toString(), QStringLiteral("宋体"));

    session().OtherRights = QStringLiteral("'SEE_GHS','SEE_CB'");
    // A second load on the same module must work out the right afresh: CostHidden was true and has
    // to turn false now that the whole code is in the list.
    dm.LoadSystemSettings();
    EXPECT_FALSE(session().CostHidden);
}

TEST_P(SettingsTest, ALaterAccountSetVersionRefusesThisProgram)
{
    // The turning point lies between Ver15.1012, which is accepted, and Ver15.1013. Ver09.1231
    // shows that the part before the dot ranks first, since 1231 alone would be the larger number.
    // An empty text, or one without the Ver prefix, refuses nothing.
    struct {
        const char* version;
        bool refused;
    } cases[] = {
        {"", false},           {"Ver15.1012", false}, {"Ver15.1011", false},
        {"Ver09.1231", false}, {"16.0101", false},  // not a version text
        {"Ver15.1013", true},  {"Ver16.0101", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        exec(QStringLiteral("update GG_XTBL set SoftVersion=?"), {QString::fromUtf8(c.version)});
        // The module of the previous round has to go first, because constructing a second TFormDM
        // while one exists throws.
        module.reset();
        dm::TFormDM& dm = makeOperatorModule();
        QStringList started;
        // Records the path in place of starting an updater, so the test can count the starts and
        // compare the path.
        dm.setUpdateStarter([&](const QString& path) { started << path; });
        // The supplier is read after the version check and the company name before it. On a
        // refusal this marker therefore survives while CompanyName is filled.
        session().DefaultSupplier = QStringLiteral("before");
        // The expected message must be queued before the load, because the prompt is raised and
        // answered inside LoadSystemSettings.
        if (c.refused)
            prompter.expectMessage(
                QStringLiteral("当前软件版本过低！\r为了保证数据的一致性，请您升级到最新版本。"),
                ui::Ok, QStringLiteral("升级提示"));

        dm.LoadSystemSettings();

        EXPECT_TRUE(prompter.remaining().isEmpty());
        EXPECT_EQ(dm.programEndRequested(), c.refused);
        EXPECT_EQ(started.size(), c.refused ? 1 : 0);
        EXPECT_EQ(session().CompanyName, QStringLiteral("澜汇书店有限公司"));
        EXPECT_EQ(session().SalesSlipCount, 2);
        if (c.refused) {
            EXPECT_EQ(started.value(0), session().ProgramFolder + QStringLiteral("AutoUpdate"));
            EXPECT_EQ(prompter.shown().back().icon, ui::Icon::Warning);
            EXPECT_EQ(session().DefaultSupplier, QStringLiteral("before"))
                << "nothing after the version is loaded";
        } else {
            EXPECT_EQ(session().DefaultSupplier, QStringLiteral("G001"));
        }
    }
}

// Without a parameter row the load also skips the decimals: GG_TB_XS still offers 3 for
// quantities, yet the preset 4 stays. The sales slips are counted all the same.
TEST_P(SettingsTest, AnEmptyParameterTableLeavesTheFields)
{
    exec(QStringLiteral("delete from GG_XTBL"));
    dm::TFormDM& dm = makeOperatorModule();
    session().CompanyName = QStringLiteral("旧名");
    session().DefaultCustomer = QStringLiteral("K777");
    session().QuantityDecimals = 4;
    session().AmountPerPoint = 3;
    dm.LoadSystemSettings();

    EXPECT_EQ(session().CompanyName, QStringLiteral("旧名"));
    EXPECT_EQ(session().DefaultCustomer, QStringLiteral("K777"));
    EXPECT_EQ(session().QuantityDecimals, 4);
    EXPECT_DOUBLE_EQ(session().AmountPerPoint, 3);
    EXPECT_EQ(session().SalesSlipCount, 2);
}

TEST_P(SettingsTest, DatabaseErrorsWhileLoadingAreSwallowed)
{
    // GG_SX missing: what was read before it stays loaded, what comes after keeps its value,
    // and the cost right is still applied.
    exec(QStringLiteral("drop table GG_SX"));
    dm::TFormDM& dm = makeOperatorModule();
    session().QuantityDecimals = 4;
    session().DefaultCustomer = QStringLiteral("K777");
    dm.LoadSystemSettings();

    EXPECT_EQ(session().CompanyName, QStringLiteral("澜汇书店有限公司"));
    EXPECT_EQ(session().AccountingPeriod.year, 2024);
    // K001 comes from the parameter row, which was read before the failure and replaced K777. The
    // operator's own K009 would be read after GG_SX and is not reached.
    EXPECT_EQ(session().DefaultCustomer, QStringLiteral("K001"));
    EXPECT_EQ(session().QuantityDecimals, 4);
    EXPECT_TRUE(session().CostHidden);
    EXPECT_EQ(session().SalesSlipCount, 2);
}

TEST_P(SettingsTest, AnAccountSetWithoutPeriodColumnsStillLoads)
{
    // The replacement table has no QYBJ, QYND, QYYF or DQYF and no Adv_Font columns, and holds its
    // values as text. So "0.5" and "3" must be converted on reading. Adv_Word is filled because an
    // empty one makes loading write defaults, here into font columns that do not exist.
    exec(QStringLiteral("drop table GG_XTBL"));
    exec(QStringLiteral("create table GG_XTBL(DWMC %1, DWJC %1, DZ %1, DH %1, SoftVersion %1,"
                        " DEFAULT_GHS %1, DEFAULT_KH %1, ALLOW_FKC %1, LIMIT_GHS %1, BJ_AUTO %1,"
                        " BJ_DATE %1, TS_Auto %1, JG_Auto %1, QR_DBD %1, JF %1, ForcePage %1,"
                        " PageSize1 %1, PageSize2 %1, PageSize3 %1, PageSize4 %1, PageSize5 %1,"
                        " PageSize6 %1, PageSize7 %1, PageSize8 %1, PageSize9 %1, Adv_Word %1)")
             .arg(dialect().textType(50)));
    exec(QStringLiteral("insert into GG_XTBL(DWMC,JF,BJ_DATE,Adv_Word) values(?,?,?,?)"),
         {QStringLiteral("老账套"), "0.5", "3", "ad"});
    dm::TFormDM& dm = makeOperatorModule();
    dm.LoadSystemSettings();

    EXPECT_EQ(session().CompanyName, QStringLiteral("老账套"));
    EXPECT_DOUBLE_EQ(session().AmountPerPoint, 0.5);
    EXPECT_EQ(session().ReturnAlertDays, 3);
    EXPECT_FALSE(session().AccountingPeriod.activated);
    EXPECT_EQ(session().QuantityDecimals, 3) << "loading goes on after the period";
}

TEST_P(SettingsTest, DeviceSettingsOfDefaultIni)
{
    {
        // Without any ini text the load has to supply the defaults checked here. The block ends
        // the reference s before module.reset() destroys the session it points into.
        makeOperatorModule().LoadSystemSettings();
        const dm::Session& s = session();
        EXPECT_EQ(s.PictureStorageMode, 0);
        EXPECT_EQ(s.DrawerBaud, QStringLiteral("9600"));
        EXPECT_EQ(s.AmountDecimals, 2);
        EXPECT_EQ(s.TicketBrackets[0], QStringLiteral("["));
        EXPECT_EQ(s.TicketBrackets[1], QStringLiteral("]"));
        EXPECT_FALSE(s.AllowBeep);
        EXPECT_TRUE(s.DisplayType.isEmpty());
    }
    module.reset();
    // JD=5 stands in another section and must not win over JD=1. The section is written in lower
    // case here and as [Public] in other tests, so its letter case must not matter. The empty
    // SeparatorL falls back to "[", while SeparatorR takes all that follows the equals sign.
    makeOperatorModule(
        "[Other]\nJD=5\n[public]\nSRF=Pinyin\nJSFS=01\nFS=1\nQXFS=COM2\n"
        "QXBTL=4800\nQXSTR=27,112\nGXType=无顾显\nGXPort=COM3\nCardType=M1\n"
        "CardPort=COM4\nJD=1\nSeparatorL=\nSeparatorR=>>\nAllow_Beep=1\n")
        .LoadSystemSettings();
    const dm::Session& s = session();
    EXPECT_EQ(s.InputMethodName, QStringLiteral("Pinyin"));
    EXPECT_EQ(s.DefaultSettlementMethod, QStringLiteral("01"));
    EXPECT_EQ(s.PictureStorageMode, 1);
    EXPECT_EQ(s.DrawerPort, QStringLiteral("COM2"));
    EXPECT_EQ(s.DrawerBaud, QStringLiteral("4800"));
    EXPECT_EQ(s.DrawerCommand, QStringLiteral("27,112"));
    EXPECT_TRUE(s.DisplayType.isEmpty()) << "无顾显 means no display";
    EXPECT_EQ(s.DisplayPort, QStringLiteral("COM3"));
    EXPECT_EQ(s.CardReaderType, QStringLiteral("M1"));
    EXPECT_EQ(s.CardReaderPort, QStringLiteral("COM4"));
    EXPECT_EQ(s.AmountDecimals, 1);
    EXPECT_EQ(s.TicketBrackets[0], QStringLiteral("["));
    EXPECT_EQ(s.TicketBrackets[1], QStringLiteral(">>"));
    EXPECT_TRUE(s.AllowBeep);
}

TEST_P(SettingsTest, DecimalPlacesOutOfRangeAreBoundedToTheStoredFour)
{
    // A hand-edited Default.ini or a damaged GG_TB_XS row: amounts were rounded to nothing or
    // shown with more places than a number keeps.
    const struct {
        // Both sources are bounded to 0 through 4: 9 becomes 4, -1 becomes 0, and 3 passes
        // unchanged. The largest and smallest int check that the bounding itself does not
        // overflow.
        const char* jd;
        int xsw;
        int expected;
    } cases[] = {{"2147483647", 2147483647, 4}, {"9", 9, 4},  {"-1", -1, 0},
                 {"-2147483648", -99, 0},      {"3", 3, 3},  {"junk", 0, 2}};
    for (const auto& c : cases) {
        // The update has no where clause, so the quantity, price and points rows share the value
        // and one expected number serves all three.
        exec(QStringLiteral("update GG_TB_XS set XSW=?"), {c.xsw});
        makeOperatorModule(QByteArray("[Public]\nJD=") + c.jd + '\n').LoadSystemSettings();
        const dm::Session& s = session();
        EXPECT_EQ(s.AmountDecimals, c.expected) << c.jd;
        // The two sources part in the last case only: "junk" is no number, so the amount places
        // take their default 2, while a stored 0 is a valid value and stays 0.
        const int stored = c.xsw == 0 ? 0 : c.expected;
        for (int places : {s.QuantityDecimals, s.PriceDecimals, s.PointsDecimals})
            EXPECT_EQ(places, stored) << c.xsw;
        module.reset();
    }
}

TEST_P(SettingsTest, DrawerOnADeviceNamedInDefaultIniIsReached)
{
    test::PseudoTerminal terminal;
    ASSERT_TRUE(terminal.isOpen());
    const QString device =
        terminal.linkAs(home.filePath("dev"), QStringLiteral("ttyUSB%1").arg(getpid() % 1000));
    ASSERT_FALSE(device.isEmpty());
    dm::TFormDM& dm =
        makeOperatorModule("[Public]\nQXFS=" + device.toUtf8() + "\nQXBTL=19200\nQXSTR=01\n");
    dm.LoadSystemSettings();
    EXPECT_TRUE(devices::PortPaths::current().libraryFolders().contains(session().ProgramFolder));

    // Reading the bytes from the terminal's other end proves that the port named by QXFS was
    // opened and written to, not merely that the call returned true.
    EXPECT_TRUE(dm::OpenCashDrawer(dm));
    EXPECT_EQ(terminal.read().toHex(' '), "1b 70 07");
    // The folder list is kept by PortPaths::current() and not by the module, so it is emptied
    // here; otherwise later code would still search this test's folder.
    devices::PortPaths::current().setLibraryFolders({});
}

TEST_P(SettingsTest, ServerDateAndClosing)
{
    dm::TFormDM& dm = makeModule();
    // The work date is compared with the moment the call returned, not with a second clock
    // reading, so a run across midnight does not fail.
    const QDateTime now = dm.ReadServerDate();
    ASSERT_TRUE(now.isValid());
    EXPECT_EQ(session().WorkDate, now.date());
    EXPECT_EQ(dm.GetWorkDateText(), now.date().toString(QStringLiteral("yyyyMMdd")));

    // The scratch queries run on MainConnection and close with the module.
    for (data::Dataset* query : {&dm.SQL_1, &dm.SQL_4, &dm.SQL_DM_1, &dm.SQL_DM_2}) {
        // Of the rows A and B one differs from the bound "A", so a count of 1 shows that the
        // parameter reached the statement.
        query->setSql(QStringLiteral("select count(*) as N from XSD_ZB where ID<>?"), {"A"});
        query->open();
        EXPECT_EQ(query->field(QStringLiteral("N")).value().toInt(), 1);
    }
    dm.CloseDataModule();
    EXPECT_FALSE(dm.SQL_1.isOpen());
    EXPECT_FALSE(dm.SQL_DM_2.isOpen());
    EXPECT_FALSE(dm.MainConnection.isOpen());
    // After closing, the ini is gone and ReadServerDate throws. This differs from
    // LoadSystemSettings and WriteLog, which swallow database errors.
    EXPECT_EQ(dm.DefaultIni(), nullptr);
    EXPECT_THROW(dm.ReadServerDate(), db::Error);
}

TEST_P(SettingsTest, WriteLogAddsALineAndNeverReports)
{
    exec(QStringLiteral("create table GG_LOG(BM %1, MC %1, LOGIN_TIME %2, CONTENT %1,"
                        " COMPUTER_NAME %1, COMPUTER_IP %1)")
             .arg(dialect().textType(255), dialect().dateTimeType()));
    dm::TFormDM& dm = makeOperatorModule();
    session().OperatorName = QStringLiteral("张三");
    session().MachineName = QStringLiteral("till-1");
    session().MachineAddress = QStringLiteral("192.168.1.20");
    // Taken from the database server, like the logged time is expected to be, so a few seconds of
    // tolerance are enough.
    const QDateTime before = database().serverNow();
    dm.WriteLog(QStringLiteral("进入系统(后台)"));
    dm.WriteLog(QStringLiteral("it's \"quoted\"');--"));

    // The rows come back by content, not in the order written: "it's" starts with a Latin letter
    // and sorts before the Chinese text, so the second log line is read first.
    QSqlQuery q = database().exec(QStringLiteral(
        "select BM,MC,LOGIN_TIME,CONTENT,COMPUTER_NAME,COMPUTER_IP from GG_LOG order by CONTENT"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("it's \"quoted\"');--"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("001"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("张三"));
    EXPECT_LE(std::abs(db::toDateTime(q.value(2)).secsTo(before)), 5);
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("进入系统(后台)"));
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("till-1"));
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("192.168.1.20"));
    // Ends the open select before the table is dropped, since an engine such as SQLite refuses to
    // drop a table that a running query still reads.
    q.finish();

    exec(QStringLiteral("drop table GG_LOG"));
    // Two failures are tried in turn: first the table is missing, then the connection is closed.
    // Neither may reach the caller, so a lost log line cannot stop the work being logged.
    EXPECT_NO_THROW(dm.WriteLog(QStringLiteral("lost")));
    dm.CloseDataModule();
    EXPECT_NO_THROW(dm.WriteLog(QStringLiteral("lost")));
}

INSTANTIATE_TEST_SUITE_P(Engines, SettingsTest, ::testing::ValuesIn(testsupport::availableKinds()),
                         dmtest::kindName);

TEST(MachineAddress, IsTheLastAddressOfTheHost)
{
    struct {
        QStringList addresses;
        const char* address;
    } cases[] = {
        {{}, "0.0.0.0"},
        {{"192.168.1.5"}, "192.168.1.5"},
        {{"192.168.1.5", "10.0.0.7"}, "10.0.0.7"},
        {{"192.168.1.5", "127.0.0.1"}, "192.168.1.5"},
        {{"127.0.0.1"}, "127.0.0.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dm::MachineAddressOf(c.addresses), QString::fromUtf8(c.address))
            << c.addresses.join(u',').toStdString();
}

TEST(DataModule, ThereIsOneAtATime)
{
    QTemporaryDir home;
    EXPECT_EQ(dm::TFormDM::current(), nullptr);
    {
        dm::TFormDM first(home.path());
        EXPECT_EQ(dm::TFormDM::current(), &first);
        // The folder gains a trailing slash, which lets other code append a file name directly, as
        // the AutoUpdate path does.
        EXPECT_EQ(first.session().ProgramFolder, home.path() + u'/');
        // The failed construction must leave current() on the first module. Leaving the block then
        // destroys that module and clears current() again.
        EXPECT_THROW(dm::TFormDM second(home.path()), std::logic_error);
        EXPECT_EQ(dm::TFormDM::current(), &first);
        first.ReadHostInfo();
        EXPECT_FALSE(first.session().MachineName.isEmpty());
    }
    EXPECT_EQ(dm::TFormDM::current(), nullptr);
}

}  // namespace
