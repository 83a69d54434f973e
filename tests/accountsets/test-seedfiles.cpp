/*
 * Exercises the seed data of a catalog table in its two forms: bar-separated text read by
 * parseSeedText, and SQLite files written by writeSeedFile and read by readSeedFile. Reading works
 * either with a parsed catalog table, which picks the columns, or with a bare table name, which
 * takes the file as it is. Input that cannot be accepted must raise a CatalogError whose text
 * begins with the file name, so the refusal tests catch that type and check the prefix. Files live
 * in temporary folders, and each writer is closed before the reader opens the same path.
 */
#include "accountsets/DirectoryBuilder.h"
#include "accountsets/SeedFile.h"
#include "platform/db/Database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

using namespace accountsets;

namespace {

// The catalog side of the tests. KCSL and PIC matter beyond the round trip: hand-made files leave
// them out, which shows that a file may hold fewer columns than the catalog.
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
    // After C++ unescaping the parser sees \| inside a value and \N as a whole field. The comment
    // line and the columns line yield no rows, so four lines give two rows.
    const SeedRows seed = parseSeedText(QStringLiteral("# goods\ncolumns = BM | MC | PRICE\n"
                                                       "001 | 《红楼梦》\\|上 | 59.8\n"
                                                       "002 | \\N | \n"),
                                        QStringLiteral("BM_SP"), QStringLiteral("BM_SP.txt"));
    ASSERT_EQ(seed.rows.size(), 2);
    EXPECT_EQ(seed.rows[0][1].toString(), QStringLiteral("《红楼梦》|上"));
    EXPECT_TRUE(seed.rows[1][1].isNull());
    // An empty QString compares equal to a null one, so this line alone cannot tell an empty field
    // from \N; the isNull check below does.
    EXPECT_EQ(seed.rows[1][2].toString(), QString());
    EXPECT_FALSE(seed.rows[1][2].isNull());
}

TEST(SeedText, BrokenTextNamesTheFile)
{
    // The first text has no "columns =" line; the second gives one field for two columns.
    for (const char* text : {"BM | MC\n001 | x\n", "columns = BM | MC\n001\n"}) {
        try {
            parseSeedText(QString::fromUtf8(text), QStringLiteral("BM_SP"), QStringLiteral("BM_SP.txt"));
            // Reached only when nothing was thrown. An exception of another type passes the catch
            // and fails the test as well.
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
    // Every value goes in as text, and the catalog passed to writeSeedFile decides what is stored.
    // PIC goes in as Base64, "AQI=" for the bytes 1 and 2.
    seed.rows << QVariantList{"9787020002207", "红楼梦", "59.80", "12", QString::fromLatin1(QByteArray("\x01\x02").toBase64())};
    writeSeedFile(path, seed, goodsTable());

    // Reading by name alone hands the reader no catalog, so the types checked below must come from
    // the file itself. Undecoded Base64 would show up here as the four bytes of "AQI=".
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

    // A real SQLite database that does hold the table asked for, so a missing table cannot be the
    // reason for the refusal. Unlike handMadeSeed, nothing here sets the application id.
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

// A seed file made by hand: our application id, then the statements given.
QString handMadeSeed(const QTemporaryDir& folder, const QString& name, const QStringList& statements)
{
    const QString path = folder.filePath(name);
    {
        db::Database file(QStringLiteral("handmade_seed"));
        file.open(db::ConnectionSettings::sqliteFile(path, true));
        // A rollback journal is deleted when its transaction ends, so the finished file stands
        // alone with no -wal companion beside it.
        file.exec(QStringLiteral("pragma journal_mode=DELETE"));
        file.exec(QStringLiteral("pragma application_id=%1").arg(SeedApplicationId));
        // Order counts: a table has to exist before the rows, triggers or views that use it.
        for (const QString& statement : statements)
            file.exec(statement);
        // Callers go on to change permissions, compare bytes or overwrite pages, so the connection
        // must be finished with the file by then.
        file.close();
    }
    return path;
}

TEST(SeedFile, ReadsOnlyTheCatalogsColumnsAndLeavesTheFileAlone)
{
    QTemporaryDir folder;
    // The doubled quote makes the third column's name NOT IN"CATALOG, which a reader has to quote
    // correctly when it selects every column.
    const QString path = handMadeSeed(folder, QStringLiteral("BM_SP.dat"),
                                      {QStringLiteral("create table BM_SP(BM, MC, \"NOT IN\"\"CATALOG\", PRICE)"),
                                       QStringLiteral("insert into BM_SP values('001', '红楼梦', 'x', 59.8)")});
    QFile::setPermissions(path, QFile::ReadOwner);
    // If the file cannot be read this is empty, and the comparison at the end then fails against
    // the real content.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    const SeedRows seed = readSeedFile(path, goodsTable());
    // The extra column is dropped and the catalog's KCSL and PIC, absent from the file, are left
    // out without an error. PRICE therefore moves from fourth place in the file to index 2.
    EXPECT_EQ(seed.columns, (QStringList{"BM", "MC", "PRICE"}));
    ASSERT_EQ(seed.rows.size(), 1);
    EXPECT_DOUBLE_EQ(seed.rows[0][2].toDouble(), 59.8);
    // Without the catalog: every ordinary column.
    EXPECT_EQ(readSeedFile(path, QStringLiteral("BM_SP")).columns.size(), 4);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
}

TEST(SeedFile, UntrustedSchemasAreRefusedQuicklyByName)
{
    QTemporaryDir folder;
    const QString table = QStringLiteral("create table BM_SP(BM, MC)");
    const QString rows = QStringLiteral("insert into BM_SP values('001', 'x'), ('002', 'y')");
    // The name is also the file name, which the message must start with; told is a fragment it
    // must contain. X is not in the catalog, yet its presence alone must cause refusal. For '001'
    // the generated column would build 3 * 50000000 characters. The stored variant needs its own
    // create table, since SQLite's alter table can add only virtual generated columns.
    const struct {
        const char* name;
        QStringList statements;
        const char* told;
    } cases[] = {
        // Reading this column would make a text of tens of millions of characters per row.
        {"generated.dat",
         {table, rows,
          QStringLiteral("alter table BM_SP add column X as (length(printf('%.*c', 50000000 * length(BM), 'x')))")},
         "表BM_SP的列X是计算列"},
        {"stored.dat",
         {QStringLiteral("create table BM_SP(BM, MC, X as (BM || MC) stored)"), rows},
         "表BM_SP的列X是计算列"},
        {"trigger.dat",
         {table, rows,
          QStringLiteral("create trigger T after insert on BM_SP begin select 1; end")},
         "含有触发器或视图"},
        {"view.dat", {table, rows, QStringLiteral("create view BM_SP_V as select * from BM_SP")},
         "含有触发器或视图"},
        {"other.dat", {QStringLiteral("create table BM_CK(BM)")}, "没有表BM_SP"},
    };
    for (const auto& each : cases) {
        const QString path = handMadeSeed(folder, QString::fromLatin1(each.name), each.statements);
        QElapsedTimer timer;
        // Started after the file is built, so the limit below covers the reading alone.
        timer.start();
        try {
            readSeedFile(path, goodsTable());
            ADD_FAILURE() << each.name;
        } catch (const CatalogError& e) {
            EXPECT_TRUE(e.text().startsWith(QString::fromLatin1(each.name))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(each.told))) << e.text().toStdString();
        }
        EXPECT_LT(timer.elapsed(), 1000) << each.name;
    }
}

TEST(SeedFile, ABrokenFileIsRefusedByName)
{
    QTemporaryDir folder;
    QString rowsOfText;
    // 400 rows of 200 characters, at three UTF-8 bytes each, come to about 240000 bytes, far more
    // than the 16384 that the size check needs.
    for (int i = 0; i < 400; ++i)
        rowsOfText += QStringLiteral("%1('%2', '%3')").arg(i ? "," : "").arg(i).arg(QString(200, u'书'));
    const QString path = handMadeSeed(folder, QStringLiteral("BM_SP.dat"),
                                      {QStringLiteral("create table BM_SP(BM, MC)"),
                                       QStringLiteral("insert into BM_SP values") + rowsOfText});
    {
        // Scribble over a page of the table.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), 4 * 4096);
        // Bytes 12288 to 16383 are overwritten in place. The start of the file, with the SQLite
        // header and application id, stays intact, so the file still passes for a seed at first
        // sight.
        f.seek(3 * 4096);
        f.write(QByteArray(4096, '\xa5'));
    }
    try {
        readSeedFile(path, goodsTable());
        ADD_FAILURE() << "no error";
    } catch (const CatalogError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("BM_SP.dat: "))) << e.text().toStdString();
    }
}

}  // namespace
