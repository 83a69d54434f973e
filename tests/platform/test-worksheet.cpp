/*
 * Checks Worksheet::read against real workbooks and against files that are no workbooks. The good
 * files are built once from comma-separated text by workbooks() and shared, so a test only reads
 * them and does its damage to copies in a temporary folder. WorksheetFormats runs the same checks
 * on the xls and the xlsx form; the formula test reads the xlsx alone. Tests that need the built
 * files skip when there is no office program and fail when the building went wrong. A refusal is
 * expected as an ImportError with the file's path in its text.
 */
#include "platform/files/Worksheet.h"
#include "support/Spreadsheets.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using files::ImportError;
using files::Worksheet;

const testsupport::OfficeWorkbooks& workbooks()
{
    // Being static, the set is made on the first call and kept until the program ends, so later
    // tests don't build it again.
    static const testsupport::OfficeWorkbooks made(
        {{"sheet1", "商品编码,,2026,定价,日期,时间\n"
                    "0012,红楼梦,123,59.8,2026-05-01,2026-05-01 14:30:00\n"
                    ",围城,7,,,\n"},
         {"Goods", "商品编码,商品名称\n0012,红楼梦\n"},
         {"calc", "商品编码,定价,商品名称\n0012,=2*3,=\"红\"&\"楼\"\n0013,=1/0,=NA()\n"}},
        {1});
    return made;
}

class WorksheetFormats : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // The program is looked for before workbooks() is called, so a machine without it skips
        // the test instead of failing on a set that can't be built.
        if (testsupport::officeProgram().isEmpty())
            GTEST_SKIP() << "LibreOffice is not installed";
        ASSERT_TRUE(workbooks().failure().isEmpty()) << workbooks().failure().toStdString();
    }
    QString file(const QString& base) const
    {
        return workbooks().path(base + QLatin1Char('.') + QLatin1String(GetParam()));
    }
};

TEST_P(WorksheetFormats, FindsTheSheetInAnyLetterCaseWithEachCellInItsOwnType)
{
    const Worksheet sheet = Worksheet::read(file("sheet1"), QStringLiteral("Sheet1"));
    EXPECT_EQ(sheet.name(), "sheet1");
    ASSERT_EQ(sheet.rowCount(), 3);
    ASSERT_EQ(sheet.columnCount(), 6);
    // An empty header is named by its column; a number reads as it is written.
    EXPECT_EQ(sheet.columnNames(), (QStringList{"商品编码", "F2", "2026", "定价", "日期", "时间"}));
    // The code is expected as text with its leading zeros; read as a number, 0012 would come back
    // as 12.
    EXPECT_EQ(sheet.value(1, 0), QVariant(QStringLiteral("0012")));
    EXPECT_EQ(sheet.value(1, 1), QVariant(QStringLiteral("红楼梦")));
    EXPECT_EQ(sheet.value(1, 2), QVariant(123.0));
    EXPECT_EQ(sheet.value(1, 3), QVariant(59.8));
    EXPECT_EQ(sheet.value(1, 4), QVariant(QDate(2026, 5, 1)));
    EXPECT_EQ(sheet.value(1, 5), QVariant(QDateTime(QDate(2026, 5, 1), QTime(14, 30))));
    EXPECT_TRUE(sheet.value(2, 0).isNull());
    EXPECT_TRUE(sheet.value(2, 5).isNull());
    // Row 5 and column 9 lie outside the 3 by 6 sheet and still give a null value, the same as an
    // empty cell.
    EXPECT_TRUE(sheet.value(5, 9).isNull());
}

TEST_P(WorksheetFormats, AWorkbookWithoutTheSheetOrCutShortIsRefusedByName)
{
    try {
        Worksheet::read(file("Goods"), QStringLiteral("Sheet1"));
        FAIL() << "a workbook without Sheet1 was read";
    } catch (const ImportError& e) {
        EXPECT_TRUE(e.text().contains("[Sheet1]")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(file("Goods"))) << e.text().toStdString();
    }
    QFile whole(file("sheet1"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QTemporaryDir folder;
    // The cuts keep 8 bytes, a third of the file, and all but the last 700 bytes. The 8 is cast
    // because the braced list needs one common type and size() gives qsizetype.
    for (const qsizetype kept : {qsizetype(8), bytes.size() / 3, bytes.size() - 700}) {
        const QString cut = folder.filePath(QStringLiteral("cut.") + QLatin1String(GetParam()));
        QFile out(cut);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes.left(kept));
        out.close();
        try {
            // Both outcomes pass: a sheet of at most the three rows written, or an ImportError
            // that names the cut file. Another kind of exception fails the test.
            const Worksheet sheet = Worksheet::read(cut, QStringLiteral("Sheet1"));
            // What still reads is bounded by what the file holds.
            EXPECT_LE(sheet.rowCount(), 3) << kept;
        } catch (const ImportError& e) {
            EXPECT_TRUE(e.text().contains(cut)) << e.text().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Excel, WorksheetFormats, ::testing::Values("xls", "xlsx"),
                         [](const auto& info) { return std::string(info.param); });

TEST(Worksheet, AFormulaReadsAsItsResultAndAFailedOneAsItsErrorText)
{
    if (testsupport::officeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    ASSERT_TRUE(workbooks().failure().isEmpty()) << workbooks().failure().toStdString();
    const Worksheet sheet = Worksheet::read(workbooks().path("calc.xlsx"), "calc");
    ASSERT_EQ(sheet.rowCount(), 3);
    EXPECT_EQ(sheet.value(1, 1), QVariant(6.0));
    EXPECT_EQ(sheet.value(1, 2), QVariant(QStringLiteral("红楼")));
    // A price looked up in vain is no price of 0.
    EXPECT_EQ(sheet.value(2, 1).toString(), "#DIV/0!");
    EXPECT_EQ(sheet.value(2, 2).toString(), "#N/A");
}

TEST(Worksheet, FilesThatAreNoWorkbookAreRefusedBeforeTheyAreRead)
{
    QTemporaryDir folder;
    struct Case {
        const char* name;
        QByteArray start;
        // A size of -1 makes no file, 0 leaves just the start bytes, and a larger one stretches
        // the file to that many bytes.
        qint64 size;
        const char* why;
    };
    const Case cases[] = {
        {"missing.xls", {}, -1, "文件不存在或不能读取"},
        {"empty.xls", {}, 0, "既不是xls也不是xlsx文件"},
        {"text.xls", "商品编码,商品名称\n", 0, "既不是xls也不是xlsx文件"},
        {"huge.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), Worksheet::MaxFileSize + 1,
         "文件太大"},
        {"huge.xlsx", "PK\x03\x04", Worksheet::MaxFileSize + 1, "文件太大"},
        {"garbage.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, 'x'),
         0, "文件损坏"},
    };
    for (const Case& c : cases) {
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        if (c.size >= 0) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.start);
            if (c.size > 0) {
                ASSERT_TRUE(file.resize(c.size));  // sparse: nothing is written
            }
        }
        try {
            Worksheet::read(path, QStringLiteral("Sheet1"));
            ADD_FAILURE() << c.name << " was read";
        } catch (const ImportError& e) {
            EXPECT_TRUE(e.text().contains(path)) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.why))) << e.text().toStdString();
        }
    }
}

}  // namespace
