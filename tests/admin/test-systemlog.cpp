#include "ToolFixture.h"
#include "admin/GoodsDataCheck.h"
#include "admin/SystemLog.h"
#include "admin/TFormCheckError.h"
#include "admin/TFormSystemLog.h"
#include "platform/files/XlsxReader.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>

namespace {

using tooltest::ToolTest;

class SystemLogTest : public ToolTest {
protected:
    void addEntry(const char* code, const char* name, const char* time, const char* content,
                  const char* computer = "POS1", const char* address = "192.168.1.9")
    {
        exec(
            "insert into GG_LOG (BM,MC,LOGIN_TIME,CONTENT,COMPUTER_NAME,COMPUTER_IP) values "
            "(?,?,?,?,?,?)",
            {code, QString::fromUtf8(name), time, QString::fromUtf8(content), computer, address});
    }
    QStringList contents(admin::SystemLog& log)
    {
        QStringList result;
        data::Dataset& rows = log.entries();
        for (int row = 0; row < rows.recordCount(); ++row) {
            rows.moveTo(row);
            result << rows.field("CONTENT").asString();
        }
        return result;
    }
};

// One day covers its first and its last second, newest first, and nothing of the days around.
TEST_P(SystemLogTest, OneDayCoversTheWholeDay)
{
    dm::TFormDM& dm = makeModule();
    addEntry("001", "张三", "2026-03-14 23:59:59", "前一天");
    addEntry("001", "张三", "2026-03-15 00:00:00", "零点");
    addEntry("001", "张三", "2026-03-15 12:30:00", "中午");
    addEntry("001", "张三", "2026-03-15 23:59:59", "最后一秒");
    addEntry("001", "张三", "2026-03-16 00:00:00", "后一天");
    admin::TFormSystemLog window(dm);
    EXPECT_EQ(window.fromEdit()->date(), QDate(2026, 3, 15));
    EXPECT_FALSE(window.log().entries().isOpen());  // nothing until 汇总
    window.tbHZClick();
    EXPECT_EQ(contents(window.log()), (QStringList{"最后一秒", "中午", "零点"}));
    window.periodBox()->setCurrentText("上月");
    EXPECT_EQ(window.fromEdit()->date(), QDate(2026, 2, 1));
    EXPECT_EQ(window.toEdit()->date(), QDate(2026, 2, 28));
}

// "员工编码" matches codes that begin with the text; "全部" also what the others contain. A
// quote in the text is matched as a character.
TEST_P(SystemLogTest, FilterByItem)
{
    dm::TFormDM& dm = makeModule();
    addEntry("001", "张三", "2026-03-15 08:00:00", "登录");
    addEntry("100", "李四", "2026-03-15 09:00:00", "登录");
    addEntry("200", "王五", "2026-03-15 10:00:00", "交班 00号", "PC-7", "10.0.0.1");
    addEntry("300", "O'Neil", "2026-03-15 11:00:00", "退出");
    admin::TFormSystemLog window(dm);
    window.tbHZClick();
    window.filterItemBox()->setCurrentText("员工编码");
    window.filterEdit()->setText("00");
    EXPECT_EQ(contents(window.log()), (QStringList{"登录"}));
    window.filterItemBox()->setCurrentText("全部");
    EXPECT_TRUE(window.filterEdit()->text().isEmpty());  // a new item clears the text
    window.filterEdit()->setText("00");
    EXPECT_EQ(contents(window.log()), (QStringList{"交班 00号", "登录"}));
    window.filterEdit()->setText("'n");
    EXPECT_EQ(contents(window.log()), (QStringList{"退出"}));
    window.filterItemBox()->setCurrentText("计算机IP");
    window.filterEdit()->setText("10.0");
    EXPECT_EQ(contents(window.log()), (QStringList{"交班 00号"}));
    window.filterEdit()->clear();
    EXPECT_EQ(window.log().entries().recordCount(), 4);
}

// Emptying asks first, No being the default; No keeps the log, Yes empties it and the grid.
TEST_P(SystemLogTest, ClearingAsksWithNoAsDefault)
{
    dm::TFormDM& dm = makeModule();
    addEntry("001", "张三", "2026-03-15 08:00:00", "登录");
    admin::TFormSystemLog window(dm);
    window.tbHZClick();
    const QString question = "您确信要清空日志吗?\r\r日志被清空后将不能再恢复！";
    prompter().expectMessage(question, ui::No, "提示：");
    window.tbClearClick();
    const auto& asked = prompter().shown().back();
    EXPECT_EQ(asked.defaultButton, ui::No);
    EXPECT_EQ(asked.buttons, ui::Yes | ui::No);
    EXPECT_EQ(asked.icon, ui::Icon::Question);
    EXPECT_EQ(scalar("select count(*) from GG_LOG").toInt(), 1);
    prompter().expectMessage(question, ui::Yes, "提示：");
    window.tbClearClick();
    EXPECT_EQ(scalar("select count(*) from GG_LOG").toInt(), 0);
    EXPECT_TRUE(window.log().entries().isOpen());
    EXPECT_EQ(window.log().entries().recordCount(), 0);
}

// The workbook holds the window's columns under its captions, the time of day included.
TEST_P(SystemLogTest, ExportHoldsTheColumnsAndTimesShown)
{
    dm::TFormDM& dm = makeModule();
    addEntry("001", "张三", "2026-03-15 08:30:15", "登录");
    admin::TFormSystemLog window(dm);
    window.tbHZClick();
    const QString file = home() + "log.xlsx";
    prompter().expectSaveFile(file);
    window.tbDCClick();
    const files::XlsxSheet sheet = files::XlsxSheet::read(file);
    QStringList captions;
    for (int c = 0; c < sheet.columnCount(); ++c)
        captions << sheet.cell(1, c).text;
    EXPECT_EQ(captions.join(u',').toStdString(),
              "员工编码,员工名称,登录时间,操作内容,计算机名称,计算机IP");
    EXPECT_EQ(sheet.cell(2, 0).text, "001");
    EXPECT_EQ(sheet.cell(2, 2).numberFormat, "yyyy-mm-dd hh:mm:ss");
    const double day = double(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 15)));
    EXPECT_NEAR(sheet.cell(2, 2).number, day + (8 * 3600 + 30 * 60 + 15) / 86400.0, 1e-6);
    EXPECT_EQ(sheet.cell(2, 3).text, "登录");
}

// Escape closes the log window.
TEST_P(SystemLogTest, EscapeCloses)
{
    dm::TFormDM& dm = makeModule();
    admin::TFormSystemLog window(dm);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.filterEdit()->setFocus();
    QTest::keyClick(window.filterEdit(), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TOOLS_ON_BOTH_ENGINES(SystemLogTest);

// --- The goods check ---

class GoodsCheckTest : public ToolTest {
protected:
    void addCatalogTable(int id, const QString& table, const QString& displayName)
    {
        exec("insert into GG_TB_ZB (ID,TableName,DisplayName) values (?,?,?)",
             {id, table, displayName});
        exec("insert into GG_TB_MX (TableName,XH,MC) values (?,1,'SPBM')", {table});
    }
};

// Codes missing from the register are listed under their table's display name (with names
// where the table has them); barcodes used twice list both goods, goods without one never.
TEST_P(GoodsCheckTest, OrphansAndDuplicateBarcodes)
{
    dm::TFormDM& dm = makeModule();
    exec("insert into BM_SP (BM,MC,TM) values ('0001','论语','9787101003048')");
    exec("insert into BM_SP (BM,MC,TM) values ('0002','孟子','9787101003048')");
    exec("insert into BM_SP (BM,MC,TM) values ('0003','大学',null)");
    exec("insert into BM_SP (BM,MC,TM) values ('0004','中庸',null)");
    exec("insert into BM_SP (BM,MC,TM) values ('0005','诗经','9787000000001')");
    exec("insert into KC_KCDTB (CKBM,SPBM) values ('01','0001')");
    exec("insert into KC_KCDTB (CKBM,SPBM) values ('01','9999')");
    exec("insert into XSD_MX (ID,XH,SPBM,SPMC) values (1,1,'8888','旧书')");
    exec("insert into XSD_MX (ID,XH,SPBM,SPMC) values (1,2,'0002','孟子')");
    const QString stockName = "商品库存";
    const QString linesName = "销售出库单明细";
    addCatalogTable(1, "KC_KCDTB", stockName);
    addCatalogTable(2, "XSD_MX", linesName);
    // A catalog row of a table that is not there, or whose name is no plain name, is skipped.
    exec("insert into GG_TB_MX (TableName,XH,MC) values ('NO_SUCH',1,'SPBM')");
    exec("insert into GG_TB_MX (TableName,XH,MC) values ('BM_SP;drop table BM_SP',1,'SPBM')");

    admin::TFormCheckError window(nullptr);
    prompter().expectMessage("检测完成！", ui::Ok, "提示：");
    ASSERT_TRUE(window.tbJCClick());
    const QStringList lines = window.report()->toPlainText().split('\n');
    const qsizetype heading =
        lines.indexOf("=>在[" + stockName + "]有，在[商品编码表]不存在的商品：");
    ASSERT_GE(heading, 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.at(heading - 1), " ");
    EXPECT_EQ(lines.at(heading + 1), "商品编码：9999");  // the stock table has no name column
    const qsizetype sales =
        lines.indexOf("=>在[" + linesName + "]有，在[商品编码表]不存在的商品：");
    ASSERT_GE(sales, 1);
    EXPECT_EQ(lines.at(sales + 1), "商品编码：8888 商品名称：旧书");
    EXPECT_FALSE(lines.at(sales + 2).startsWith("商品编码："));  // the register's 0002 is not
    const qsizetype duplicates = lines.indexOf("=>在[商品编码表]中[条码]重复的商品：");
    ASSERT_GT(duplicates, heading);
    EXPECT_EQ(lines.mid(duplicates + 1),
              (QStringList{"商品编码：0001  商品名称：论语  商品条码：9787101003048",
                           "商品编码：0002  商品名称：孟子  商品条码：9787101003048"}));
    EXPECT_EQ(window.progress()->value(), window.progress()->maximum());
    EXPECT_EQ(scalar("select count(*) from BM_SP").toInt(), 5);
    (void)dm;
}

// A clean account set reports nothing but still says it is done.
TEST_P(GoodsCheckTest, CleanAccountSetListsNothing)
{
    dm::TFormDM& dm = makeModule();
    exec("insert into BM_SP (BM,MC,TM) values ('0001','论语','1')");
    EXPECT_TRUE(admin::CheckGoodsData(dm.MainConnection).isEmpty());
}

TOOLS_ON_BOTH_ENGINES(GoodsCheckTest);

}  // namespace
