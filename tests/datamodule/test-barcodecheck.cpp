/*
 * Exercises the check made when a barcode is entered for a goods row, and the resolving of the
 * barcode library's path. SetUp fills a goods table on the engine under test and writes a separate
 * SQLite library file; a test then queues the answers to expected prompts and passes an in-memory
 * row to the check. The check first looks for another goods item with the barcode, then for the
 * barcode in the library. Its result true means it has dealt with the entry, by refusal or by
 * filling the row, while false leaves the storing to the caller.
 */
#include "datamodule/BarcodeCheck.h"

#include "support/ScriptedUi.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace {

// Keeps its fields in a map under upper-case names, which makes a lookup of "price" and "PRICE"
// reach the same entry. The map is public so that a test can see exactly what the check wrote.
class FakeGoodsRow : public dm::GoodsRow {
public:
    // Field names are matched ignoring letter case, as dataset fields are.
    explicit FakeGoodsRow(const QString& code)
    {
        // The fields start as null values, so isNull() later tells a field nobody wrote from one
        // set to an empty text. CBS is left out although the library has that column.
        for (const char* name : {"BM", "TM", "MC", "PRICE", "SX04"})
            fields.insert(QString::fromLatin1(name), QVariant());
        fields[QStringLiteral("BM")] = code;
    }

    QString code() const override { return fields.value(QStringLiteral("BM")).toString(); }
    bool hasField(const QString& name) const override
    {
        return fields.contains(name.toUpper());
    }
    void setField(const QString& name, const QVariant& value) override
    {
        // Adds the name if it is not there, so a write to a field the row lacks would leave a
        // trace in the map.
        fields[name.toUpper()] = value;
    }

    QMap<QString, QVariant> fields;
};

class CheckBarcodeTest : public ::testing::TestWithParam<db::DatabaseKind> {
protected:
    void SetUp() override
    {
        scratch = std::make_unique<testsupport::ScratchDatabase>(GetParam());
        const db::Dialect& d = database().dialect();
        // %2 stands twice in the text and both places get the 50-character type. The types come
        // from the dialect because the table is created on several engines.
        database().exec(QStringLiteral("create table BM_SP(BM %1 not null, MC %2, TM %2,"
                                       " primary key(BM))")
                            .arg(d.textType(20), d.textType(50)));
        database().exec(QStringLiteral("insert into BM_SP(BM,MC,TM) values"
                                       "('0001','红楼梦','9787020002207'),"
                                       "('0002','三国演义','6901234567892')"));

        ASSERT_TRUE(folder.isValid());
        libraryPath = folder.filePath(QStringLiteral("DB_Codebar.db"));
        // This connection is local to SetUp; the check is given only the path and has to open the
        // file itself.
        db::Database library(QStringLiteral("test-codebar"));
        library.open(db::ConnectionSettings::sqliteFile(libraryPath, true));
        library.exec(
            QStringLiteral("create table CodeBar(TM text, MC text, PRICE real, CBS text)"));
        // Neither barcode is in BM_SP, so the question about another owner cannot come up for
        // them.
        library.exec(QStringLiteral("insert into CodeBar values"
                                    "('9787506330527','活着',20.0,'作家出版社'),"
                                    "('690123456789','十二位',1.0,'')"));
    }
    db::Database& database() { return scratch->database(); }

    std::unique_ptr<testsupport::ScratchDatabase> scratch;
    QTemporaryDir folder;
    QString libraryPath;
};

TEST_P(CheckBarcodeTest, BarcodeOfAnotherGoodsItemIsRefusedOnNo)
{
    test::ScriptedUi ui;
    ui.prompter().expectMessage(QStringLiteral("该条码已被[红楼梦(0001)]使用，您确信输入正确吗?"),
                                ui::No, QStringLiteral("提示："));
    // Code 0003 is not in BM_SP, so the barcode's owner 0001 counts as another item.
    FakeGoodsRow row(QStringLiteral("0003"));
    EXPECT_TRUE(dm::CheckBarcode(database(), row, QStringLiteral("BM_SP"),
                                 QStringLiteral("9787020002207"), libraryPath));
    // A refusal answers true as well, but leaves the barcode field as it was.
    EXPECT_TRUE(row.fields.value(QStringLiteral("TM")).isNull());
    ASSERT_EQ(ui.prompter().shown().size(), 1u);
    EXPECT_EQ(ui.prompter().shown()[0].defaultButton, ui::No);

    // Yes takes it on to the library, which does not know it: the caller stores it.
    ui.prompter().expectMessage(QStringLiteral("该条码已被[红楼梦(0001)]使用，您确信输入正确吗?"),
                                ui::Yes, QStringLiteral("提示："));
    EXPECT_FALSE(dm::CheckBarcode(database(), row, QStringLiteral("BM_SP"),
                                  QStringLiteral("9787020002207"), libraryPath));
}

TEST_P(CheckBarcodeTest, NoQuestionForTheRowsOwnBarcodeOrARowWithoutCode)
{
    test::ScriptedUi ui;
    FakeGoodsRow own(QStringLiteral("0001"));
    // The barcode belongs to 0001, which is this very row, and the library does not list it, so
    // the result is false.
    EXPECT_FALSE(dm::CheckBarcode(database(), own, QStringLiteral("BM_SP"),
                                  QStringLiteral("9787020002207"), libraryPath));
    FakeGoodsRow fresh(QString{});
    // This barcode belongs to 0002, yet a row with an empty code is not asked about it.
    EXPECT_FALSE(dm::CheckBarcode(database(), fresh, QStringLiteral("BM_SP"),
                                  QStringLiteral("6901234567892"), libraryPath));
}

TEST_P(CheckBarcodeTest, LibraryFillsTheFieldsTheRowHas)
{
    test::ScriptedUi ui;
    FakeGoodsRow row(QStringLiteral("0003"));
    EXPECT_TRUE(dm::CheckBarcode(database(), row, QStringLiteral("BM_SP"),
                                 QStringLiteral("9787506330527"), libraryPath));
    EXPECT_EQ(row.fields.value(QStringLiteral("TM")).toString(), QStringLiteral("9787506330527"));
    EXPECT_EQ(row.fields.value(QStringLiteral("MC")).toString(), QStringLiteral("活着"));
    EXPECT_EQ(row.fields.value(QStringLiteral("PRICE")).toDouble(), 20.0);
    EXPECT_EQ(row.fields.value(QStringLiteral("BM")).toString(), QStringLiteral("0003"));
    // Because setField would have added the name, its absence shows that the check skips library
    // columns the row does not have.
    EXPECT_FALSE(row.fields.contains(QStringLiteral("CBS")));
}

TEST_P(CheckBarcodeTest, OtherBarcodesAndMissingLibrariesAreNotHandled)
{
    test::ScriptedUi ui;
    QFile notADatabase(folder.filePath(QStringLiteral("broken.db")));
    // The file has to be closed before the check runs, so that the buffered text is on disk.
    ASSERT_TRUE(notADatabase.open(QIODevice::WriteOnly));
    notADatabase.write("not a database");
    notADatabase.close();

    // The second barcode has 13 digits but is not listed. The last three are listed, but the
    // library path is empty, names no file, or names a file that is no database; these cases give
    // false rather than an error.
    const struct {
        const char* barcode;
        QString library;
    } cases[] = {
        {"690123456789", libraryPath},  // 12 digits are never looked up, though listed
        {"9780306406157", libraryPath},
        {"9787506330527", QString()},
        {"9787506330527", folder.filePath(QStringLiteral("missing.db"))},
        {"9787506330527", notADatabase.fileName()},
    };
    for (const auto& c : cases) {
        FakeGoodsRow row(QStringLiteral("0003"));
        EXPECT_FALSE(dm::CheckBarcode(database(), row, QStringLiteral("BM_SP"),
                                      QString::fromLatin1(c.barcode), c.library))
            << c.barcode << " " << c.library.toStdString();
        EXPECT_TRUE(row.fields.value(QStringLiteral("MC")).isNull());
    }
    FakeGoodsRow row(QStringLiteral("0003"));
    // A table name cannot be bound as a parameter, so text that is more than a name is rejected
    // with an exception instead of reaching the SQL.
    EXPECT_THROW(dm::CheckBarcode(database(), row, QStringLiteral("BM_SP where 1=1 --"),
                                  QStringLiteral("1"), libraryPath),
                 std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Engines, CheckBarcodeTest,
                         ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

TEST(BarcodeLibraryPath, ResolvesTheSetting)
{
    const QString home = QStringLiteral("/home/shop/");
    // A bare name is placed in the data folder under home and a full path stays where it is. An
    // .mdb ending becomes .db, a missing ending is added, and .DB keeps its case. The empty
    // setting stays empty, which the check above takes as having no library.
    const struct {
        const char* setting;
        const char* path;
    } cases[] = {
        {"", ""},
        {"DB_Codebar.mdb", "/home/shop/data/DB_Codebar.db"},
        {"DB_Codebar", "/home/shop/data/DB_Codebar.db"},
        {"codes.DB", "/home/shop/data/codes.DB"},
        {"/srv/codes/library.db", "/srv/codes/library.db"},
        {"D:\\codes\\library", "D:/codes/library.db"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dm::BarcodeLibraryPath(QString::fromLatin1(c.setting), home),
                  QString::fromLatin1(c.path))
            << c.setting;
    }
}

}  // namespace
