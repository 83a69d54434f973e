#include "accountsets/DirectoryBuilder.h"
#include "accountsets/SeedFile.h"
#include "platform/db/Database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace accountsets;

namespace {

CatalogTable goodsTable()
{
    return TableCatalog::parse(QStringLiteral(R"(ID = 0100
TableName = BM_SP
BM    | varchar | 20  | 0 | F | |
MC    | varchar | 100 | 0 | T | |
PRICE | numeric | 18  | 4 | T | |
KCSL  | int     | 0   | 0 | T | |
PIC   | image   | 0   | 0 | T | |
)"),
                               QStringLiteral("BM_SP.txt"));
}

TEST(SeedText, RowsSplitAtUnescapedBarsWithNullsAndEscapes)
{
    const SeedRows seed = parseSeedText(QStringLiteral("# goods\ncolumns = BM | MC | PRICE\n"
                                                       "001 | 《红楼梦》\\|上 | 59.8\n"
                                                       "002 | \\N | \n"),
                                        QStringLiteral("BM_SP"), QStringLiteral("BM_SP.txt"));
    ASSERT_EQ(seed.rows.size(), 2);
    EXPECT_EQ(seed.rows[0][1].toString(), QStringLiteral("《红楼梦》|上"));
    EXPECT_TRUE(seed.rows[1][1].isNull());
    EXPECT_EQ(seed.rows[1][2].toString(), QString());
    EXPECT_FALSE(seed.rows[1][2].isNull());
}

TEST(SeedText, BrokenTextNamesTheFile)
{
    for (const char* text : {"BM | MC\n001 | x\n", "columns = BM | MC\n001\n"}) {
        try {
            parseSeedText(QString::fromUtf8(text), QStringLiteral("BM_SP"), QStringLiteral("BM_SP.txt"));
            ADD_FAILURE() << text;
        } catch (const CatalogError& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("BM_SP.txt"))) << e.text().toStdString();
        }
    }
}

TEST(SeedFile, WrittenValuesComeBackTypedByTheCatalog)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("BM_SP.dat"));
    SeedRows seed;
    seed.table = QStringLiteral("BM_SP");
    seed.columns = QStringList{"BM", "MC", "PRICE", "KCSL", "PIC"};
    seed.rows << QVariantList{"9787020002207", "红楼梦", "59.80", "12", QString::fromLatin1(QByteArray("\x01\x02").toBase64())};
    writeSeedFile(path, seed, goodsTable());

    const SeedRows back = readSeedFile(path, QStringLiteral("BM_SP"));
    ASSERT_EQ(back.rows.size(), 1);
    EXPECT_EQ(back.columns, seed.columns);
    EXPECT_EQ(back.rows[0][0].toString(), QStringLiteral("9787020002207"));
    EXPECT_DOUBLE_EQ(back.rows[0][2].toDouble(), 59.8);
    EXPECT_EQ(back.rows[0][3].toInt(), 12);
    EXPECT_EQ(back.rows[0][4].toByteArray(), QByteArray("\x01\x02"));
}

TEST(SeedFile, AFileThatIsNotOursIsRefusedByName)
{
    QTemporaryDir folder;
    const QString text = folder.filePath(QStringLiteral("GG_QX.dat"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a seed file");
    f.close();

    const QString foreign = folder.filePath(QStringLiteral("BM_CK.dat"));
    {
        db::Database other(QStringLiteral("foreign_sqlite"));
        other.open(db::ConnectionSettings::sqliteFile(foreign, true));
        other.exec(QStringLiteral("create table BM_CK(BM text)"));
    }
    for (const QString& path : {text, foreign}) {
        try {
            readSeedFile(path, QFileInfo(path).completeBaseName());
            ADD_FAILURE() << path.toStdString();
        } catch (const CatalogError& e) {
            EXPECT_TRUE(e.text().startsWith(QFileInfo(path).fileName())) << e.text().toStdString();
        }
    }
}

}  // namespace
