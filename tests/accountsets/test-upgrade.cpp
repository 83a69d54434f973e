/*
 * Tests the upgrade of an account set: built-in and custom scripts, the version stamp, the sorting
 * of print format files, the script file reader, the version comparison and the window around
 * them. The parameterised tests put old or odd rows into an account set, run DatabaseUpgrade
 * through the data module, then check both the returned report and the tables. The reader and
 * comparison tests need no database. The window tests drive the form with scripted answers, which
 * have to be queued before the click that asks for them. Message texts are compared literally, so
 * a change of wording breaks them.
 */
#include "accountsets/DatabaseUpgrade.h"
#include "accountsets/TFormZT_Setup.h"
#include "accountsets/TFormZT_UpdateDB.h"
#include "datamodule/TFormDM.h"
#include "platform/data/Dataset.h"
#include "platform/ui/QtDialogRunner.h"
#include "support/AccountSetFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <memory>

using accountsets::DatabaseUpgrade;
using accountsets::TFormZT_UpdateDB;
using accountsets::UpgradeReport;

namespace {

const QString ours = QString::fromLatin1(dm::ProgramVersion);

// An account set with the data module connected to it as operator `login`.
class UpgradeTest : public ::testing::TestWithParam<db::DatabaseKind> {
protected:
    // The test parameter picks the engine. The fixture has to exist before the body runs, because
    // the module takes its home folder and its connection settings from it.
    UpgradeTest() : fixture(GetParam())
    {
        module = std::make_unique<dm::TFormDM>(fixture.home());
        module->MainConnection.open(fixture.accountSet().settings());
        module->session().OperatorLoginName = QStringLiteral("Admin");
    }

    db::Database& database() { return module->MainConnection; }
    void exec(const QString& sql, const QVariantList& params = {}) { database().exec(sql, params); }
    QVariant scalar(const QString& sql) { return database().scalar(sql); }

    // Columns and rows of the tables the upgrade touches.
    QStringList snapshot()
    {
        // Each table gives one line with its column names, followed by its rows, so a second run
        // that adds a column or touches a value shows up as a difference between two snapshots.
        QStringList lines;
        for (const char* table :
             {"GG_XTBL", "GG_TB_XS", "BM_JSFS", "GG_QX", "BM_SP", "BM_KM", "BM_YG", "GG_PZ"}) {
            const QString name = QString::fromLatin1(table);
            lines << name + QLatin1Char(':') + database().columns(name).join(QLatin1Char(','));
            QSqlQuery rows = database().exec(QStringLiteral("select * from %1").arg(name));
            QStringList values;
            while (rows.next()) {
                QStringList row;
                // A null is written as a marker of its own; otherwise a change from null to an
                // empty string would go unnoticed.
                for (int i = 0; i < rows.record().count(); ++i)
                    row << (rows.value(i).isNull() ? QStringLiteral("<null>")
                                                   : rows.value(i).toString());
                values << row.join(QLatin1Char('|'));
            }
            // The select has no order by, so the engine may return the rows in a different order
            // after an update. Sorting keeps the comparison to content.
            values.sort();
            lines << values;
        }
        return lines;
    }

    // Members are destroyed in reverse order, so the module and its connections go before the
    // account set they are open on. Keep the fixture declared first.
    testsupport::AccountSetFixture fixture;
    std::unique_ptr<dm::TFormDM> module;
};

// Seeds one row for each repair checked below and keeps some rows that must survive it, then runs
// the same script again on the repaired data.
TEST_P(UpgradeTest, BuiltInScriptFixesOldValuesAndASecondRunChangesNothing)
{
    exec(
        QStringLiteral("update GG_XTBL set SoftVersion=null,QR_DBD=null,ForcePage='',"
                       "PageSize1=0,PageSize9=null"));
    // The three FW values cover the cases of a comma-delimited list: empty becomes ",", a list
    // without its closing comma gains one (",DJ,JHJ" to ",DJ,JHJ,"), and ",JE," is already closed
    // and stays as it is.
    exec(QStringLiteral("insert into GG_TB_XS(XH,XM,XSW,FW) values(1,'数量',2,'')"));
    exec(QStringLiteral("insert into GG_TB_XS(XH,XM,XSW,FW) values(2,'单价',2,',DJ,JHJ')"));
    exec(QStringLiteral("insert into GG_TB_XS(XH,XM,XSW,FW) values(3,'金额',2,',JE,')"));
    exec(QStringLiteral("insert into BM_JSFS(BM,MC) values('01','充值卡')"));
    exec(QStringLiteral("insert into BM_JSFS(BM,MC) values('02','积分兑现金')"));
    exec(QStringLiteral(
        "insert into GG_QX(BM,MC,ZJF) values('90','修改当前日期','ChangeCurrentRQ')"));
    // The counterpart of row 90: it has to remain, which shows that the clean-up removes a
    // particular right and not the whole table.
    exec(QStringLiteral("insert into GG_QX(BM,MC,ZJF) values('91','查看成本','SEE_CB')"));

    DatabaseUpgrade upgrade(*module);
    const UpgradeReport first = upgrade.run(accountsets::builtInUpgradeScript(), false);
    EXPECT_TRUE(first.failedLines.isEmpty()) << first.failedLines.size();
    EXPECT_TRUE(first.failedSteps.isEmpty()) << first.failedSteps.join(',').toStdString();
    EXPECT_TRUE(first.stamped);
    EXPECT_EQ(accountsets::upgradeResultText(first), QStringLiteral("帐套升级成功！"));

    EXPECT_EQ(scalar(QStringLiteral("select SoftVersion from GG_XTBL")).toString(), ours);
    EXPECT_EQ(scalar(QStringLiteral("select QR_DBD from GG_XTBL")).toString(), "F");
    EXPECT_EQ(scalar(QStringLiteral("select ForcePage from GG_XTBL")).toString(), "F");
    EXPECT_EQ(scalar(QStringLiteral("select PageSize1 from GG_XTBL")).toInt(), 30);
    EXPECT_EQ(scalar(QStringLiteral("select PageSize9 from GG_XTBL")).toInt(), 30);
    EXPECT_EQ(scalar(QStringLiteral("select FW from GG_TB_XS where XH=1")).toString(), ",");
    EXPECT_EQ(scalar(QStringLiteral("select FW from GG_TB_XS where XH=2")).toString(), ",DJ,JHJ,");
    EXPECT_EQ(scalar(QStringLiteral("select FW from GG_TB_XS where XH=3")).toString(), ",JE,");
    EXPECT_EQ(scalar(QStringLiteral("select MC from BM_JSFS where BM='01'")).toString(), "储值卡");
    // An invalid variant here means that the query found no row, so the entry was deleted and not
    // merely renamed.
    EXPECT_FALSE(scalar(QStringLiteral("select BM from BM_JSFS where BM='02'")).isValid());
    EXPECT_FALSE(scalar(QStringLiteral("select BM from GG_QX where BM='90'")).isValid());
    EXPECT_TRUE(scalar(QStringLiteral("select BM from GG_QX where BM='91'")).isValid());

    // Taken after the first run, so it holds the repaired state. The second run may not alter it
    // and has no stamp to write, since the stored version already equals the program's.
    const QStringList before = snapshot();
    const UpgradeReport second = upgrade.run(accountsets::builtInUpgradeScript(), false);
    EXPECT_TRUE(second.failedLines.isEmpty());
    EXPECT_TRUE(second.failedSteps.isEmpty());
    EXPECT_FALSE(second.stamped);
    EXPECT_EQ(snapshot(), before);
}

// Null, empty and lower versions are raised to the program's; equal or higher ones stay, and so
// does a text that is no version number.
TEST_P(UpgradeTest, VersionStampOnlyGoesUp)
{
    // The program version has to lie above Ver15.999 and below or at Ver15.1013 for these rows to
    // hold. Ver9.1 and Ver15.999 would sort after it as text, so they also show that the parts are
    // compared as numbers. Once the program passes Ver15.1013, that row needs a higher number.
    const struct {
        QVariant stored;
        QString after;
    } cases[] = {
        {QVariant(), ours},
        {QStringLiteral(""), ours},
        {QStringLiteral("Ver9.1"), ours},
        {QStringLiteral("Ver15.999"), ours},
        {ours, ours},
        {QStringLiteral("Ver15.1013"), QStringLiteral("Ver15.1013")},
        {QStringLiteral("Ver16.1"), QStringLiteral("Ver16.1")},
        {QStringLiteral("门店专用版"), QStringLiteral("门店专用版")},
    };
    DatabaseUpgrade upgrade(*module);
    for (const auto& row : cases) {
        // The value is bound as a parameter so that the empty variant of the first row is stored
        // as a real null.
        exec(QStringLiteral("update GG_XTBL set SoftVersion=?"), {row.stored});
        // An empty script still runs the upgrade's own steps, the version stamp among them.
        const UpgradeReport report = upgrade.run(QString(), false);
        EXPECT_EQ(scalar(QStringLiteral("select SoftVersion from GG_XTBL")).toString(), row.after)
            << row.stored.toString().toStdString();
        EXPECT_TRUE(report.failedSteps.isEmpty());
    }
}

// A script may switch between two databases: [ZT] leads to the directory behind ZTConnection, [DB]
// back to the account set. The second argument of run decides whether the [ZT] part is executed.
TEST_P(UpgradeTest, OwnScriptReportsFailedLinesAndKeepsSections)
{
    QTemporaryDir folder;
    const QString directoryFile = folder.filePath(QStringLiteral("zt.db"));
    {
        // The inner scope closes this set-up connection before the module opens the same file.
        db::Database directory(QStringLiteral("upgrade_directory_setup"));
        directory.open(db::ConnectionSettings::sqliteFile(directoryFile, true));
        directory.exec(QStringLiteral("create table T_ZT(A int)"));
    }
    module->ZTConnection.open(db::ConnectionSettings::sqliteFile(directoryFile));
    exec(QStringLiteral("insert into BM_JSFS(BM,MC) values('01','现金')"));
    const QString script = QStringLiteral(
        "update BM_JSFS set MC='现金1' where BM='01'\n"
        "\n"
        "update NO_SUCH_TABLE set A=1\n"
        "[ZT]\r\n"
        "insert into T_ZT(A) values(7)\r\n"
        "insert into NO_SUCH_TABLE values(1)\n"
        "[DB]\n"
        "update BM_JSFS set MC=MC||'2' where BM='01'\n");

    DatabaseUpgrade upgrade(*module);
    const UpgradeReport fromMainWindow = upgrade.run(script, false);
    EXPECT_EQ(fromMainWindow.failedLines, (QList<int>{3}));
    EXPECT_EQ(scalar(QStringLiteral("select MC from BM_JSFS")).toString(), "现金12");
    EXPECT_EQ(module->ZTConnection.scalar(QStringLiteral("select count(*) from T_ZT")).toInt(), 0);
    EXPECT_EQ(accountsets::upgradeResultText(fromMainWindow),
              QStringLiteral("帐套升级已完成，但脚本第3行未能执行。"));

    const UpgradeReport fromManager = upgrade.run(script, true);
    EXPECT_EQ(fromManager.failedLines, (QList<int>{3, 6}));
    EXPECT_EQ(module->ZTConnection.scalar(QStringLiteral("select A from T_ZT")).toInt(), 7);
}

TEST_P(UpgradeTest, TransactionLinesOfAScriptAreRefused)
{
    // Every other line takes effect at once, for every connection.
    const QString script = QStringLiteral(
        "begin\n"
        "insert into BM_JSFS(BM,MC) values('09','储值卡')\n"
        "Rollback\n"
        "  start transaction\n"
        "insert into BM_JSFS(BM,MC) values('10','现金')\n"
        "savepoint a\n"
        "COMMIT\n");
    DatabaseUpgrade upgrade(*module);
    EXPECT_EQ(upgrade.run(script, false).failedLines, (QList<int>{1, 3, 4, 6, 7}));
    // A second connection sees committed rows only. Counting both inserts from here shows that
    // they were not left in an open transaction, which the upgrade's own connection could not
    // tell.
    db::Database other(testsupport::nextConnectionName("other"));
    other.open(fixture.accountSet().settings());
    EXPECT_EQ(other.scalar(QStringLiteral("select count(*) from BM_JSFS where BM in ('09','10')"))
                  .toInt(),
              2);
}

// Lists files and folders below a folder as sorted relative paths, so that one comparison catches
// a file that was moved, lost or added.
QStringList treeOf(const QString& folder)
{
    QStringList paths;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(folder).relativeFilePath(it.next());
    paths.sort();
    return paths;
}

// A file whose name begins with a document's full name moves into that document's folder, as the
// plain file and the one marked (旧) do; 其它.frf matches no document and stays.
TEST_P(UpgradeTest, OwnFormatFilesMoveIntoTheirFormatFolders)
{
    const QDir home(fixture.home());
    ASSERT_TRUE(home.mkpath("PrintFormatDJ"));
    const QDir base(home.filePath("PrintFormatDJ"));
    for (const char* name : {"销售出库单.frf", "销售出库单(旧).frf", "其它.frf"}) {
        QFile file(base.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    exec(QStringLiteral("insert into GG_PZ(ID,ShortName,FullName) values(1,'XSD','销售出库单')"));
    // This full name would lead out of the format folder. It has to be reported as a failed step
    // without keeping the first document's files from being moved.
    exec(QStringLiteral("insert into GG_PZ(ID,ShortName,FullName) values(2,'XTD','../外面')"));

    DatabaseUpgrade upgrade(*module);
    const UpgradeReport first = upgrade.run(QString(), false);
    EXPECT_EQ(first.failedSteps, QStringList{QStringLiteral("打印格式文件整理")});
    // In the order of the sort in treeOf, by character code: "(" comes before ".", so the (旧) file
    // precedes the plain one.
    const QStringList expected{QStringLiteral("其它.frf"), QStringLiteral("自定义打印格式"),
                               QStringLiteral("自定义打印格式/销售出库单"),
                               QStringLiteral("自定义打印格式/销售出库单/销售出库单(旧).frf"),
                               QStringLiteral("自定义打印格式/销售出库单/销售出库单.frf")};
    EXPECT_EQ(treeOf(base.path()), expected);
    // The tree above covers the format folder alone; a folder made one level up would appear here.
    EXPECT_FALSE(home.exists(QStringLiteral("外面")));

    // The files already lie in their folder, and a second run must not nest them any deeper.
    upgrade.run(QString(), false);
    EXPECT_EQ(treeOf(base.path()), expected);
}

// A column the upgrade adds is seen at once by the connection that ran it and by another one,
// although both read the table's columns before.
TEST_P(UpgradeTest, AColumnTheUpgradeAddsIsSeenByEveryConnection)
{
    exec(QStringLiteral("alter table BM_SP drop column PRICE"));
    exec(QStringLiteral("insert into BM_SP(BM,MC) values('0001','红楼梦')"));
    auto other = std::make_unique<db::Database>(testsupport::nextConnectionName("other"));
    other->open(fixture.accountSet().settings());
    db::Database* connections[] = {&database(), other.get()};
    // Builds a new dataset on each call, so the fields come from a fresh open and not from one
    // made before the upgrade.
    const auto goods = [](db::Database& connection) {
        auto rows = std::make_unique<data::Dataset>(connection);
        rows->setSql(QStringLiteral("select * from BM_SP where BM='0001'"));
        rows->setUpdateTable(QStringLiteral("BM_SP"), {QStringLiteral("BM")});
        rows->open();
        return rows;
    };
    // Makes both connections read the table without the column first. Without this step a stale
    // column list could not show up after the upgrade.
    for (db::Database* connection : connections)
        ASSERT_FALSE(goods(*connection)->findField(QStringLiteral("PRICE")));

    DatabaseUpgrade upgrade(*module);
    EXPECT_TRUE(upgrade.run(QString(), false).failedSteps.isEmpty());

    // The price is raised before each post, so the first connection writes 61 and the second 62.
    // The second check cannot pass on the value that the first one left.
    double price = 60;
    for (db::Database* connection : connections) {
        EXPECT_TRUE(connection->columns(QStringLiteral("BM_SP"))
                        .contains(QStringLiteral("PRICE"), Qt::CaseInsensitive));
        auto rows = goods(*connection);
        ASSERT_TRUE(rows->findField(QStringLiteral("PRICE")));
        EXPECT_EQ(rows->field(QStringLiteral("PRICE")).kind(), data::FieldKind::Float);
        rows->edit();
        rows->field(QStringLiteral("PRICE")).setValue(++price);
        rows->post();
        EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select PRICE from BM_SP where BM='0001'")).toDouble(),
                         price);
    }
}

// Repeats the whole suite for each engine available on this machine and puts the engine's name
// into the test name.
INSTANTIATE_TEST_SUITE_P(Engines, UpgradeTest, ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

// Each refused file breaks one limit or format rule, and the message has to name that reason. The
// limits come from the reader's own constants, exceeded by one.
TEST(UpgradeScriptFile, BadFilesAreRefusedWithAReason)
{
    QTemporaryDir folder;
    // The file is closed when the lambda returns, so its bytes are on disk before the reader opens
    // it.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;  // empty: accepted
    } cases[] = {
        {"good.txt", QByteArray("\xEF\xBB\xBFupdate A set B=1\r\n[ZT]\r\n"), ""},
        {"large.txt", QByteArray(accountsets::MaxUpgradeScriptBytes + 1, 'x'), "超过4MB"},
        {"lines.txt", QByteArray(accountsets::MaxUpgradeScriptLines + 1, '\n'), "超过20000行"},
        {"long.txt", "a\n" + QByteArray(accountsets::MaxUpgradeStatementLength + 1, 'x'),
         "第2行超过"},
        {"binary.txt", QByteArray("update\0x", 8), "不是文本文件"},
        {"gbk.txt", QByteArray("update A set MC='\xC4\xE3'"), "不是UTF-8"},
    };
    for (const auto& row : cases) {
        QString error;
        const auto text = accountsets::readUpgradeScriptFile(
            write(QString::fromLatin1(row.name), row.bytes), &error);
        if (*row.reason == 0) {
            ASSERT_TRUE(text) << row.name;
            EXPECT_EQ(*text, QStringLiteral("update A set B=1\r\n[ZT]\r\n"));
        } else {
            EXPECT_FALSE(text) << row.name;
            EXPECT_TRUE(error.contains(QString::fromUtf8(row.reason)))
                << row.name << ": " << error.toStdString();
        }
    }
    QString error;
    EXPECT_FALSE(accountsets::readUpgradeScriptFile(folder.filePath("missing.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(UpgradeVersions, CompareNumerically)
{
    // 9 is below 15 as a number though not as text, and a missing last part counts as zero, which
    // makes Ver15.1012 and Ver15.1012.0 equal.
    EXPECT_EQ(accountsets::compareVersions("Ver9.1", "Ver15.1012"), -1);
    EXPECT_EQ(accountsets::compareVersions("Ver15.1012", "Ver15.1012.0"), 0);
    EXPECT_EQ(accountsets::compareVersions("Ver15.1013", "Ver15.1012"), 1);
    EXPECT_FALSE(accountsets::compareVersions("Ver15.x", "Ver15.1012"));
    EXPECT_FALSE(accountsets::compareVersions("门店版", "Ver15.1012"));
}

// The window over SQLite: who may load a script and what the user is told.
class UpgradeWindowTest : public ::testing::Test {
protected:
    UpgradeWindowTest()
    {
        module = std::make_unique<dm::TFormDM>(fixture.home());
        module->MainConnection.open(fixture.accountSet().settings());
    }

    testsupport::AccountSetFixture fixture;
    std::unique_ptr<dm::TFormDM> module;
};

TEST_F(UpgradeWindowTest, OperatorsRunOnlyTheBuiltInScript)
{
    module->session().OperatorLoginName = QStringLiteral("liming");
    test::ScriptedUi ui;
    const auto window = TFormZT_UpdateDB::CreateForUpgrade(*module, nullptr);
    // These checks use isHidden because the window is not shown in this test: isVisible would be
    // false for its children whatever their own setting.
    EXPECT_TRUE(window->openButton()->isHidden());
    EXPECT_TRUE(window->script()->isReadOnly());
    EXPECT_TRUE(window->script()->isHidden());

    ui.prompter().expectMessage(QStringLiteral("帐套升级成功！"), ui::Ok, QStringLiteral("提示："));
    window->tbStartClick();
    EXPECT_EQ(module->MainConnection.scalar("select SoftVersion from GG_XTBL").toString(), ours);

    // The manager's form shows the button, but a script of one's own still needs the admin.
    TFormZT_UpdateDB manager(*module, nullptr);
    EXPECT_FALSE(manager.openButton()->isHidden());
    ui.prompter().expectMessageContaining(QStringLiteral("只有系统管理员"));
    manager.tbOpenClick();
    // Puts the text straight into the box, past the refused open command. The start command has to
    // check the operator again, and the surviving row below shows that the delete was not run.
    manager.script()->setPlainText(QStringLiteral("delete from GG_XTBL"));
    ui.prompter().expectMessageContaining(QStringLiteral("只有系统管理员"));
    manager.tbStartClick();
    EXPECT_EQ(module->MainConnection.scalar("select count(*) from GG_XTBL").toInt(), 1);
}

TEST_F(UpgradeWindowTest, AdministratorLoadsAndRunsAScriptFile)
{
    module->session().OperatorLoginName = QStringLiteral("admin");
    QTemporaryDir folder;
    const QString good = folder.filePath(QStringLiteral("up.txt"));
    const QString bad = folder.filePath(QStringLiteral("bad.txt"));
    {
        // The scope closes both files, which flushes them, before the window reads them.
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "insert into BM_JSFS(BM,MC) values('09','支票')\nalter table NO_SUCH add X int\n");
        QFile binary(bad);
        ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
        binary.write(QByteArray("\0\0", 2));
    }
    test::ScriptedUi ui;
    const auto window = TFormZT_UpdateDB::CreateForUpgrade(*module, nullptr);
    EXPECT_FALSE(window->openButton()->isHidden());
    const QString builtIn = window->script()->toPlainText();

    ui.prompter().expectOpenFile(bad);
    ui.prompter().expectMessage(QStringLiteral("打开升级脚本失败！原因：不是文本文件"));
    window->tbOpenClick();
    // A refused file must leave the script already in the box untouched.
    EXPECT_EQ(window->script()->toPlainText(), builtIn);

    ui.prompter().expectOpenFile(good);
    window->tbOpenClick();
    ui.prompter().expectMessage(QStringLiteral("帐套升级已完成，但脚本第2行未能执行。"));
    window->tbStartClick();
    EXPECT_EQ(module->MainConnection.scalar("select MC from BM_JSFS where BM='09'").toString(),
              "支票");

    const int closedHeight = window->height();
    window->showScriptBox()->setChecked(true);
    EXPECT_FALSE(window->script()->isHidden());
    EXPECT_GT(window->height(), closedHeight);
}

TEST(UpgradeWindowRegistration, TheMenuCommandReachesTheWindow)
{
    ui::QtDialogRunner runner;
    // The window is looked up by this name, so the string has to stay the same at registration and
    // in the command that opens it.
    accountsets::registerAccountSetWindows(runner);
    EXPECT_TRUE(runner.isRegistered(QStringLiteral("TFormZT_UpdateDB")));
}

}  // namespace
