#include "platform/files/TCovExcel.h"
#include "platform/files/XlsxReader.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <vector>

#include <sys/resource.h>

namespace {

using files::ColumnKind;
using files::XlsxCell;

class Rows : public files::ExportRows {
public:
    std::vector<QVariantList> rows;
    int rowCount() const override { return int(rows.size()); }
    QVariant value(int row, int column) const override
    {
        return rows[std::size_t(row)].value(column);
    }
};

double excelDay(const QDate& date)
{
    return double(QDate(1899, 12, 30).daysTo(date));
}

class ExcelExport : public ::testing::Test {
protected:
    files::XlsxSheet exportAndRead(const Rows& rows)
    {
        files::TCovExcel excel;
        excel.setFileName(path());
        excel.setTitle("商品销售明细");
        excel.setTitleFont("黑体", 18);
        excel.setColumns({{"商品编码", ColumnKind::Text},
                          {"商品名称", ColumnKind::Text},
                          {"数量", ColumnKind::Integer},
                          {"单价", ColumnKind::Number},
                          {"日期", ColumnKind::Date},
                          {"时间", ColumnKind::DateTime}});
        excel.exportRows(rows);
        return files::XlsxSheet::read(path());
    }
    QString path() const { return m_dir.filePath("明细.xlsx"); }

    QTemporaryDir m_dir;
};

TEST_F(ExcelExport, WritesTitleCaptionsAndTypedCells)
{
    Rows rows;
    rows.rows = {
        {"0012", "红楼梦（全四册）精装典藏版", 3, 12.5, QDate(2026, 3, 5), "2026-03-05 14:30:00"},
        {"0013", QVariant(), QVariant(), "7.25", QDate(),
         QDateTime(QDate(2026, 1, 2), QTime(6, 0))},
    };
    const files::XlsxSheet sheet = exportAndRead(rows);

    EXPECT_EQ(sheet.rowCount(), 4);
    EXPECT_EQ(sheet.columnCount(), 6);
    EXPECT_EQ(sheet.mergedRanges(), QStringList{"A1:F1"});
    const XlsxCell title = sheet.cell(0, 0);
    EXPECT_EQ(title.text, "商品销售明细");
    EXPECT_EQ(title.fontName, "黑体");
    EXPECT_EQ(title.fontSize, 18);
    EXPECT_FALSE(title.bordered);

    struct Expected {
        int row, column;
        XlsxCell::Type type;
        QString text;  // text cells
        double number;
        QString format;
    };
    const double march5 = excelDay(QDate(2026, 3, 5));
    const Expected expected[] = {
        {1, 0, XlsxCell::Type::Text, "商品编码", 0, "General"},
        {1, 5, XlsxCell::Type::Text, "时间", 0, "General"},
        {2, 0, XlsxCell::Type::Text, "0012", 0, "@"},  // codes stay text
        {2, 1, XlsxCell::Type::Text, "红楼梦（全四册）精装典藏版", 0, "@"},
        {2, 2, XlsxCell::Type::Number, "", 3, "0_ "},
        {2, 3, XlsxCell::Type::Number, "", 12.5, "0.00"},
        {2, 4, XlsxCell::Type::Number, "", march5, "yyyy-mm-dd"},
        {2, 5, XlsxCell::Type::Number, "", march5 + 14.5 / 24, "yyyy-mm-dd hh:mm:ss"},
        {3, 1, XlsxCell::Type::Empty, "", 0, "@"},
        {3, 2, XlsxCell::Type::Empty, "", 0, "0_ "},
        {3, 3, XlsxCell::Type::Number, "", 7.25, "0.00"},  // a number given as text
        {3, 4, XlsxCell::Type::Empty, "", 0, "yyyy-mm-dd"},
        {3, 5, XlsxCell::Type::Number, "", excelDay(QDate(2026, 1, 2)) + 0.25,
         "yyyy-mm-dd hh:mm:ss"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(testing::Message() << "row " << e.row << " column " << e.column);
        const XlsxCell cell = sheet.cell(e.row, e.column);
        EXPECT_EQ(cell.type, e.type);
        if (e.type == XlsxCell::Type::Text) {
            EXPECT_EQ(cell.text, e.text);
        }
        if (e.type == XlsxCell::Type::Number) {
            EXPECT_NEAR(cell.number, e.number, 1e-6);
        }
        EXPECT_EQ(cell.numberFormat, e.format);
        EXPECT_TRUE(cell.bordered);  // every caption and data cell, empty ones too
    }

    // Columns fit their longest text; wide characters count double.
    EXPECT_GE(sheet.columnWidth(1), 26);
    EXPECT_LT(sheet.columnWidth(0), sheet.columnWidth(1));
    EXPECT_GE(sheet.columnWidth(5), 19);
}

TEST_F(ExcelExport, EmptyRowsGiveTitleAndCaptionsOnly)
{
    const files::XlsxSheet sheet = exportAndRead(Rows());
    EXPECT_EQ(sheet.rowCount(), 2);
    EXPECT_EQ(sheet.cell(1, 2).text, "数量");
}

TEST_F(ExcelExport, UnwritableFileIsAnErrorNamingIt)
{
    files::TCovExcel excel;
    const QString target = m_dir.filePath("missing/导出.xlsx");
    excel.setFileName(target);
    excel.setColumns({{"编码", ColumnKind::Text}});
    try {
        excel.exportRows(Rows());
        FAIL() << "no error";
    } catch (const files::ExportError& error) {
        EXPECT_TRUE(error.text().contains(target)) << error.what();
    }
}

// Rows that a sheet cannot hold; no value is ever read.
class TooManyRows : public files::ExportRows {
public:
    int rowCount() const override { return int(files::TCovExcel::kSheetRowLimit) - 1; }
    QVariant value(int, int) const override
    {
        ADD_FAILURE() << "a refused export reads no rows";
        return {};
    }
};

TEST_F(ExcelExport, AFailedExportKeepsTheOldFile)
{
    Rows few;
    few.rows = {{"0012", "红楼梦", 3, 12.5, QDate(2026, 3, 5), "2026-03-05 14:30:00"}};
    exportAndRead(few);
    QFile old(path());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const QByteArray before = old.readAll();
    old.close();

    files::TCovExcel excel;
    excel.setFileName(path());
    excel.setColumns({{"编码", ColumnKind::Text}});
    try {
        excel.exportRows(TooManyRows());
        FAIL() << "no error";
    } catch (const files::ExportError& error) {
        EXPECT_TRUE(error.text().contains("1048576")) << error.what();
    }

    // A disk that fills up while the workbook is written: files may not grow past 16 KB.
    Rows many;
    for (int i = 0; i < 20000; ++i)
        many.rows.push_back(
            {QString::number(i), QStringLiteral("新华字典第%1版").arg(i * 7919), i, i * 1.5});
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    small.rlim_cur = 16 * 1024;
    const sighandler_t handler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    bool failed = false;
    try {
        exportAndRead(many);
    } catch (const files::ExportError&) {
        failed = true;
    }
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, handler);
    EXPECT_TRUE(failed);

    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), before);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"明细.xlsx"})
        << "nothing is left beside it";
}

TEST(XlsxReader, NotAWorkbookIsAnErrorNamingIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fake.xlsx");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a zip");
    file.close();
    try {
        files::XlsxSheet::read(path);
        FAIL() << "no error";
    } catch (const files::ImportError& error) {
        EXPECT_TRUE(error.text().contains(path)) << error.what();
    }
}

}  // namespace
