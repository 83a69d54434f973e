// Table import and export: round trips through each file type, one transaction per import, files
// refused before anything is touched, and the window.
#include "accountsets/CatalogFixture.h"
#include "accountsets/DatabaseBackup.h"
#include "accountsets/TFormZT_InOut.h"
#include "accountsets/TableFiles.h"
#include "accountsets/TableTransfer.h"
#include "datamodule/TFormDM.h"
#include "platform/ini/IniFile.h"
#include "platform/system/Gbk.h"
#include "support/ChildProcess.h"
#include "support/ScriptedUi.h"
#include "support/TestDatabases.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>

using accountsets::TableFileType;
using accountsets::TableTransfer;
using accountsets::TransferOperation;

namespace {

// Exercises table transfer end to end: TableTransfer is driven through scripted prompts against a
// real account set, and the database, the files and the backup folder are inspected afterwards.
// Most cases export first, then change the live rows so that a wrong import would show, then
// import and compare snapshots taken as sorted text. ScriptedUi holds the expected questions and
// answers and has to be alive, with its expectations queued, before a transfer starts. The fixture
// cases repeat for each available database engine. The later groups skip the database and feed
// hand-made files and values straight to the file readers.
const QString caption = QStringLiteral("提示：");
// Name of the environment variable that carries the request to the child process. The parent
// passes it when it starts the child, and TransferChild reads it; when unset, that test skips
// itself.
const char* const childRequest = "STOREKEEP_TEST_TRANSFER_CHILD";

// The real catalog, a folder for the files and rows with nulls, dates and pictures.
class TransferTest : public catalogtest::CatalogAccountSet {
protected:
    // Seeds two partners that are awkward to carry: 001 has a null BZ, 002 has a null date, a
    // negative amount, a quote inside its name and a real line break in BZ. The doubled quotes are
    // SQL escapes for one quote each.
    TransferTest()
    {
        folder = files.path();
        // The tests count backups here, so this has to be the folder the import itself writes its
        // backups to.
        backups = QDir(fixture.home()).filePath(QStringLiteral("backup"));
        exec(
            "insert into BM_WLDW(BM,MC,JP,DWLX,YUSYE,DJRQ,BZ) "
            "values('001','新华书店','XHSD',1,12.5,'2026-03-05 09:30:00',null)");
        exec(
            "insert into BM_WLDW(BM,MC,JP,DWLX,YUSYE,DJRQ,BZ) "
            "values('002','三联书店 ''总店''','SLSD',2,-3.25,null,'换行\n第二行')");
        putPictures();
    }

    void putPictures()
    {
        // The length 7 is given explicitly because the first byte is zero: measured as a C string,
        // the picture would end before it began. The bytes are 00 ff 01 and the four letters of
        // jpeg.
        exec("insert into SP_PIC(SPBM,PIC,FileName) values('9787020002207',?,null)",
             {QByteArray("\x00\xff\x01jpeg", 7)});
        // The opposite pattern of nulls: a file name without a picture, so a null picture has to
        // survive the trip as well.
        exec("insert into SP_PIC(SPBM,PIC,FileName) values('9787108006721',null,'a.jpg')");
    }

    // The table name is pasted into the statement because SQL cannot bind identifiers, so pass
    // only plain table names.
    int count(const QString& table)
    {
        return module->MainConnection.scalar(QStringLiteral("select count(*) from %1").arg(table))
            .toInt();
    }
    // The rows of a table as comparable text.
    QStringList rows(const QString& table)
    {
        QStringList result;
        QSqlQuery q = module->MainConnection.exec(QStringLiteral("select * from ") + table);
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                // Dates are picked out by column name, in either letter case, and not by the type
                // of the value. They then go through db::toDateTime, so the same moment gives the
                // same text whatever form the driver delivers it in.
                const QString name = q.record().fieldName(i).toUpper();
                // Null is tested first so that it stays distinct from an empty text. Further down,
                // numbers are normalised through double, while texts are left as they are, so the
                // code 001 does not turn into 1.
                if (v.isNull())
                    values << QStringLiteral("<null>");
                else if (v.typeId() == QMetaType::QByteArray)
                    values << QString::fromLatin1(v.toByteArray().toHex());
                else if (name == QLatin1String("DJRQ") || name == QLatin1String("QSSJ"))
                    values << db::dateTimeText(db::toDateTime(v));
                else if (v.canConvert<double>() && !v.toString().isEmpty() &&
                         v.typeId() != QMetaType::QString)
                    values << QString::number(v.toDouble());
                else
                    values << v.toString();
            }
            result << values.join(u'|');
        }
        // The select has no order and an import may store rows in another order, so sorting makes
        // two snapshots comparable. Duplicates are kept and still count.
        result.sort();
        return result;
    }
    // Loads the table list and sets every tick afresh, replacing whatever load() chose. The loop
    // needs a reference so that the tick lands in the list itself. A name that is not in the list
    // is silently ignored, so a misspelt table simply is not transferred.
    TableTransfer transfer(const QStringList& ticked)
    {
        TableTransfer rules(*module);
        rules.load();
        for (auto& row : rules.tables())
            row.ticked = ticked.contains(row.tableName);
        return rules;
    }
    // Builds a fresh TableTransfer for each call, so no ticks carry over from an earlier run. The
    // caller must already have a ScriptedUi with the expected messages in place.
    bool run(const QStringList& ticked, TransferOperation operation, TableFileType type)
    {
        TableTransfer rules = transfer(ticked);
        return rules.start(&owner, operation, type, folder);
    }
    // Exports with its own script, which is gone when the helper returns, so the caller can set up
    // another for the import. A failed ASSERT here leaves only this helper; the calling test
    // carries on.
    void exportTables(const QStringList& ticked, TableFileType type)
    {
        test::ScriptedUi ui;
        ui.prompter().expectMessage(QStringLiteral("您确信要导出吗?"), ui::Yes,
                                    QStringLiteral("提示"));
        ui.prompter().expectMessageContaining(QStringLiteral("导出成功！"));
        ASSERT_TRUE(run(ticked, TransferOperation::Export, type));
    }
    // Asks TableTransfer for the path, so the tests follow its naming of files instead of
    // repeating it.
    QString fileOf(const QString& table, TableFileType type) const
    {
        return TableTransfer::fileOf(folder, table, type);
    }
    // Gives 0 also when the backup folder does not exist yet, which lets a test check that a
    // refused import made no backup.
    int backupCount() const
    {
        return int(QDir(backups).entryList({QStringLiteral("*.bak")}, QDir::Files).size());
    }

    // Owns the folder on disk and deletes it with its contents when the test ends; folder is only
    // its path.
    QTemporaryDir files;
    QString folder;
    QString backups;
    QObject owner;
};

const TableFileType allTypes[] = {TableFileType::Dat, TableFileType::Xlsx, TableFileType::Dbf};

// Reads a 16-bit number stored low byte first. The casts to quint8 keep bytes above 0x7f from
// becoming negative and spoiling the result. Bytes 41 00 (hex) give 65.
int littleEndianWord(const QByteArray& bytes, int at)
{
    return quint8(bytes.at(at)) | quint8(bytes.at(at + 1)) << 8;
}

// Label for failure traces; whatever is neither Dat nor Xlsx is called dbf.
const char* typeName(TableFileType type)
{
    return type == TableFileType::Dat ? "dat" : type == TableFileType::Xlsx ? "xlsx" : "dbf";
}

TEST_P(TransferTest, ExportThenImportWithReplaceRestoresTheRowsInEveryFileType)
{
    // Both snapshots are taken once, before the loop. Each round starts from what the previous one
    // restored, so damage done by one file type also shows up in the rounds after it.
    const QStringList before = rows(QStringLiteral("BM_WLDW"));
    const QStringList pictures = rows(QStringLiteral("SP_PIC"));
    for (const TableFileType type : allTypes) {
        SCOPED_TRACE(typeName(type));
        // Pictures only travel in .dat files; the other types leave them out and say so.
        const bool withPictures = type == TableFileType::Dat;
        const QStringList tables = {QStringLiteral("BM_WLDW"), QStringLiteral("SP_PIC")};
        {
            test::ScriptedUi ui;
            ui.prompter().expectMessage(QStringLiteral("您确信要导出吗?"), ui::Yes,
                                        QStringLiteral("提示"));
            ui.prompter().expectMessageContaining(QStringLiteral("导出成功！"));
            // For .xlsx and .dbf only the first table is exported. SP_PIC therefore has no file in
            // those rounds, although the import below ticks both tables.
            ASSERT_TRUE(
                run(withPictures ? tables : tables.mid(0, 1), TransferOperation::Export, type));
            // The last message shown is the success message. It must not list the picture column
            // as left out: .dat carries it, and in the other rounds SP_PIC was not ticked.
            EXPECT_EQ(ui.prompter().shownTexts().last().contains(QLatin1String("SP_PIC.PIC")),
                      false);
        }
        // One row changed, one removed and one added. A replacing import has to undo all three,
        // and the added 003 disappears only if the table is really emptied before the file's rows
        // go in.
        exec("update BM_WLDW set MC='改过' where BM='001'");
        exec("delete from BM_WLDW where BM='002'");
        exec("insert into BM_WLDW(BM,MC) values('003','新加')");
        exec("delete from SP_PIC");
        // Backups of one second share a name: each round counts its own.
        for (const QString& name : QDir(backups).entryList(QDir::Files))
            QFile::remove(QDir(backups).filePath(name));
        {
            test::ScriptedUi ui;
            ui.prompter().expectMessage(QStringLiteral("您确信要导入吗?"), ui::Yes,
                                        QStringLiteral("提示"));
            // A ticked table without a file does not fail the import as long as another one has
            // its file: the call still returns true and the message names the table skipped.
            ui.prompter().expectMessage(
                withPictures ? QStringLiteral("导入成功！")
                             : QStringLiteral("导入成功！\n以下数据表没有文件，未导入：SP_PIC"),
                ui::Ok, caption);
            ASSERT_TRUE(run(tables, TransferOperation::ImportReplace, type));
        }
        EXPECT_EQ(rows(QStringLiteral("BM_WLDW")), before);
        // Without a file the table is skipped, not emptied.
        EXPECT_EQ(count(QStringLiteral("SP_PIC")), withPictures ? 2 : 0);
        // After a .dat round the pictures are back from the file. After the others SP_PIC is still
        // empty from the delete above, so it is filled again and the next round starts from the
        // same data.
        if (withPictures)
            EXPECT_EQ(rows(QStringLiteral("SP_PIC")), pictures);
        else
            putPictures();
        // The data replaced were backed up first, into a backup a restore accepts.
        ASSERT_EQ(backupCount(), 1);
        // checkBackupFile reports a refusal by throwing, so the absence of an exception is the
        // acceptance. The backup is checked against the engine the test runs on.
        for (const QString& name :
             QDir(backups).entryList({QStringLiteral("*导入前*.bak")}, QDir::Files))
            EXPECT_NO_THROW(accountsets::checkBackupFile(GetParam(), QDir(backups).filePath(name)));
    }
}

TEST_P(TransferTest, AnImportWithoutTheFilesIsNoSuccess)
{
    // Leaves only a .dat file in the folder, while the imports below ask for .xlsx.
    exportTables({QStringLiteral("BM_WLDW")}, TableFileType::Dat);
    const QStringList before = rows(QStringLiteral("BM_WLDW"));
    for (const auto operation : {TransferOperation::ImportAdd, TransferOperation::ImportReplace}) {
        SCOPED_TRACE(int(operation));
        // Files of another type than the one chosen: nothing is imported, and it says so.
        test::ScriptedUi ui;
        ui.prompter().expectMessage(QStringLiteral("您确信要导入吗?"), ui::Yes,
                                    QStringLiteral("提示"));
        // With no file for any ticked table the import fails, unlike the partly missing case in
        // the round trip, which succeeds with a note.
        ui.prompter().expectMessage(
            QStringLiteral("导入失败！原因：文件存放位置[%1]中没有所选数据表的.xlsx文件")
                .arg(QDir::toNativeSeparators(folder)),
            ui::Ok, caption);
        EXPECT_FALSE(run({QStringLiteral("BM_WLDW"), QStringLiteral("SP_PIC")}, operation,
                         TableFileType::Xlsx));
        EXPECT_EQ(rows(QStringLiteral("BM_WLDW")), before);
    }
    // Checked after both operations: the replacing import, which normally backs up first, must
    // find the files missing before it gets that far.
    EXPECT_EQ(backupCount(), 0);
}

TEST_P(TransferTest, AWorkbookOfAnotherTableRenamedIsRefused)
{
    // The warehouses' workbook under the partners' name: both tables have BM and MC.
    exec("insert into BM_CK(BM,MC) values('01','门市')");
    exportTables({QStringLiteral("BM_CK")}, TableFileType::Xlsx);
    const QString partners = fileOf(QStringLiteral("BM_WLDW"), TableFileType::Xlsx);
    // QFile::rename does not overwrite, so this relies on no partners' workbook having been
    // exported before. Renaming leaves the content alone, so the refusal can only come from what
    // is inside the workbook.
    ASSERT_TRUE(QFile::rename(fileOf(QStringLiteral("BM_CK"), TableFileType::Xlsx), partners));
    const QStringList before = rows(QStringLiteral("BM_WLDW"));
    test::ScriptedUi ui;
    ui.prompter().expectMessage(QStringLiteral("您确信要导入吗?"), ui::Yes, QStringLiteral("提示"));
    ui.prompter().expectMessage(QStringLiteral("导入失败！原因：文件[%1]中的数据表不是[BM_WLDW]")
                                    .arg(QDir::toNativeSeparators(partners)),
                                ui::Ok, caption);
    // Matching columns are not enough. Were the file accepted, the replace would swap the partners
    // for the one warehouse, which the snapshot below would show.
    EXPECT_FALSE(
        run({QStringLiteral("BM_WLDW")}, TransferOperation::ImportReplace, TableFileType::Xlsx));
    EXPECT_EQ(rows(QStringLiteral("BM_WLDW")), before);
    EXPECT_EQ(backupCount(), 0);
}

TEST_P(TransferTest, ADbaseExportHoldsTheTextsInGbk)
{
    exportTables({QStringLiteral("BM_WLDW")}, TableFileType::Dbf);
    QFile file(fileOf(QStringLiteral("BM_WLDW"), TableFileType::Dbf));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The dBASE header takes 32 bytes. This guards the reads at offsets 29 and 8 that follow.
    ASSERT_GT(bytes.size(), 32);
    EXPECT_EQ(quint8(bytes.at(29)), 77);  // language driver: GBK
    // The records as the old Chinese programs read them.
    const QString records = sys::fromGbk(bytes.mid(littleEndianWord(bytes, 8)));
    EXPECT_FALSE(records.contains(QChar::ReplacementCharacter));
    for (const char* text : {"新华书店", "三联书店 '总店'", "换行"})
        EXPECT_TRUE(records.contains(QString::fromUtf8(text))) << text;
    // The counterpart of the checks above: the same name must not appear anywhere in the file in
    // UTF-8.
    EXPECT_FALSE(bytes.contains(QStringLiteral("新华书店").toUtf8()));
}

TEST_P(TransferTest, AnExportTakesEveryTableAtOneMoment)
{
    exec("insert into XSD_ZB(ID,RQ,SH) values('X1','2026-03-05 10:00:00','T')");
    exec("insert into XSD_MX(ID,XH,SPBM) values('X1',1,'G1')");
    // Another program saves a slip, head and line, while the heads are already written.
    db::Database& other = fixture.accountSet();
    // Counts the progress calls with a row above zero. The second one triggers the other program's
    // save, and since the counter only grows, that happens once.
    int told = 0;
    const auto progress = [&](int row) {
        if (row > 0 && ++told == 2) {
            // The slip goes in through a second connection and is committed in one piece while the
            // export is still running.
            db::Transaction transaction(other);
            other.exec(
                QStringLiteral("insert into XSD_ZB(ID,RQ,SH) values('X2','2026-03-05 "
                               "10:05:00','T')"));
            other.exec(QStringLiteral("insert into XSD_MX(ID,XH,SPBM) values('X2',1,'G1')"));
            transaction.commit();
        }
    };
    TableTransfer rules = transfer({QStringLiteral("XSD_ZB"), QStringLiteral("XSD_MX")});
    {
        test::ScriptedUi ui;
        ui.prompter().expectMessage(QStringLiteral("您确信要导出吗?"), ui::Yes,
                                    QStringLiteral("提示"));
        ui.prompter().expectMessageContaining(QStringLiteral("导出成功！"));
        ASSERT_TRUE(
            rules.start(&owner, TransferOperation::Export, TableFileType::Dat, folder, progress));
    }
    // Shows that the save really happened during the export. Without this, a callback that was
    // never called twice would let the checks below pass for the wrong reason.
    ASSERT_EQ(told, 2);
    // The slip X2 did reach the database, so its absence from the files comes from the export's
    // view of the data and not from a failed save.
    EXPECT_EQ(count(QStringLiteral("XSD_MX")), 2);
    // The files hold the account set as it was when the export began: the slip in neither.
    for (const char* table : {"XSD_ZB", "XSD_MX"}) {
        SCOPED_TRACE(table);
        const auto reader = accountsets::openTableFile(
            TableFileType::Dat, fileOf(QLatin1String(table), TableFileType::Dat),
            QLatin1String(table));
        // If each table were read as it stood at its own turn, the lines' file would hold 2 rows
        // while the heads' file held 1: a line without its head.
        EXPECT_EQ(reader->rowCount(), 1);
    }
}

TEST_P(TransferTest, ADuplicateKeyOnImportWithAddChangesNothing)
{
    exportTables({QStringLiteral("SP_PIC"), QStringLiteral("BM_WLDW")}, TableFileType::Dat);
    // SP_PIC is emptied so that its rows can be added again, while BM_WLDW keeps 001 and 002 and
    // must collide with the same keys in its file.
    exec("delete from SP_PIC");
    const QStringList before = rows(QStringLiteral("BM_WLDW"));
    test::ScriptedUi ui;
    ui.prompter().expectMessage(QStringLiteral("您确信要导入吗?"), ui::Yes, QStringLiteral("提示"));
    ui.prompter().expectMessageContaining(QStringLiteral("导入失败！原因："));
    // SP_PIC comes first in the list and imports cleanly; the failure in BM_WLDW undoes it too.
    EXPECT_FALSE(run({QStringLiteral("SP_PIC"), QStringLiteral("BM_WLDW")},
                     TransferOperation::ImportAdd, TableFileType::Dat));
    // Zero and not 2: the rows already added to SP_PIC are rolled back together with the failing
    // table.
    EXPECT_EQ(count(QStringLiteral("SP_PIC")), 0);
    EXPECT_EQ(rows(QStringLiteral("BM_WLDW")), before);
    EXPECT_EQ(backupCount(), 0);
}

TEST_P(TransferTest, ABadFileIsRefusedBeforeAnythingIsTouched)
{
    exportTables({QStringLiteral("BM_WLDW"), QStringLiteral("SP_PIC")}, TableFileType::Dat);
    // Reads the whole export into memory and closes the file on return, because the loop below
    // overwrites that same file with each bad version.
    const QByteArray good = [&] {
        QFile file(fileOf(QStringLiteral("BM_WLDW"), TableFileType::Dat));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    const QString other = fileOf(QStringLiteral("SP_PIC"), TableFileType::Dat);
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    // Damages one byte in every 97 from offset 200 on: 200, 297, 394 and so forth. The start of
    // the file stays intact, so it still looks like a table file and the damage has to be found
    // further in. XOR with a nonzero value changes each byte it touches.
    QByteArray flipped = good;
    for (int i = 200; i < flipped.size(); i += 97)
        flipped[i] = char(flipped[i] ^ 0x5a);
    const QByteArray otherTable = [&] {
        QFile file(other);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    // The last case is a perfectly good file holding SP_PIC under the name of BM_WLDW, so only the
    // table inside gives it away.
    const Case cases[] = {
        {"text", "BM,MC\n001,x\n", "不是数据表文件"},
        {"empty", QByteArray(), "不是数据表文件"},
        {"truncated", good.left(good.size() / 2), ""},
        {"bit flips", flipped, ""},
        {"another table", otherTable, "中的数据表不是[BM_WLDW]"},
    };
    // The file of SP_PIC stays good throughout. With the table emptied, a single row in it
    // afterwards would show that the import started before all files had been checked.
    exec("delete from SP_PIC");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(fileOf(QStringLiteral("BM_WLDW"), TableFileType::Dat));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        // Closing writes out the buffered bytes; without it the import could see an incomplete
        // file for another reason than the one under test.
        file.close();
        const QStringList before = rows(QStringLiteral("BM_WLDW"));
        test::ScriptedUi ui;
        ui.prompter().expectMessage(QStringLiteral("您确信要导入吗?"), ui::Yes,
                                    QStringLiteral("提示"));
        ui.prompter().expectMessageContaining(QStringLiteral("导入失败！原因："));
        // The good table is ticked along with the bad one, and one bad file has to stop both.
        // Replace is used because it has the most to lose: it empties tables.
        EXPECT_FALSE(run({QStringLiteral("SP_PIC"), QStringLiteral("BM_WLDW")},
                         TransferOperation::ImportReplace, TableFileType::Dat));
        EXPECT_TRUE(ui.prompter().shownTexts().last().contains(QString::fromUtf8(c.reason)))
            << ui.prompter().shownTexts().last().toStdString();
        EXPECT_EQ(rows(QStringLiteral("BM_WLDW")), before);
        EXPECT_EQ(count(QStringLiteral("SP_PIC")), 0);
        EXPECT_EQ(backupCount(), 0);
    }
}

TEST_P(TransferTest, AFileOfAnotherKindOrCutShortIsRefusedInEveryType)
{
    // Good exports of all three types are gathered before any case runs, because the "another
    // kind" case of one type needs the bytes of another.
    QHash<int, QByteArray> good;
    for (const TableFileType type : allTypes) {
        exportTables({QStringLiteral("BM_WLDW")}, type);
        QFile file(fileOf(QStringLiteral("BM_WLDW"), type));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        good[int(type)] = file.readAll();
    }
    // Makes the live table differ from the exported one. Otherwise a damaged file that was
    // accepted and imported in full would leave the rows looking unchanged.
    exec("delete from BM_WLDW where BM='002'");
    const QStringList before = rows(QStringLiteral("BM_WLDW"));
    for (const TableFileType type : allTypes) {
        const QByteArray own = good[int(type)];
        // A .dat file gets workbook bytes; workbooks and dBASE files both get .dat bytes.
        const TableFileType other =
            type == TableFileType::Dat ? TableFileType::Xlsx : TableFileType::Dat;
        // The two cuts test different things: half a file lacks much of its data, while losing the
        // last 7 bytes leaves nearly everything in place, so the reader has to notice that the end
        // itself is missing.
        const struct {
            const char* name;
            QByteArray bytes;
        } cases[] = {
            {"empty", QByteArray()},
            {"text", QByteArrayLiteral("BM,MC\r\n001,x\r\n")},
            {"another kind", good[int(other)]},
            {"cut in half", own.left(own.size() / 2)},
            {"cut before its end", own.left(own.size() - 7)},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(typeName(type)) + ": " + c.name);
            QFile file(fileOf(QStringLiteral("BM_WLDW"), type));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.bytes);
            file.close();
            test::ScriptedUi ui;
            ui.prompter().expectMessage(QStringLiteral("您确信要导入吗?"), ui::Yes,
                                        QStringLiteral("提示"));
            ui.prompter().expectMessageContaining(QStringLiteral("导入失败！原因："));
            EXPECT_FALSE(run({QStringLiteral("BM_WLDW")}, TransferOperation::ImportReplace, type));
            EXPECT_EQ(rows(QStringLiteral("BM_WLDW")), before);
            EXPECT_EQ(backupCount(), 0);
        }
    }
}

TEST_P(TransferTest, FieldsAreCopiedByNameAndAFieldTheTableLacksIsIgnored)
{
    // A file of our own making: an extra field, BM in other letter case, MC missing.
    const QString path = fileOf(QStringLiteral("BM_WLDW"), TableFileType::Dat);
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &handle), SQLITE_OK);
    // The table name is in lower case too, and the values have no column list, so they follow the
    // file's own field order. YUSYE arrives as the text '7.5' and has to end up as a number.
    ASSERT_EQ(sqlite3_exec(handle,
                           "create table bm_wldw(bm text, EXTRA text, JP text, YUSYE numeric);"
                           "insert into bm_wldw values('010','x','ZZ','7.5');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closes the test's own connection so that the import finds a finished file that nobody holds
    // open.
    sqlite3_close(handle);
    test::ScriptedUi ui;
    ui.prompter().expectMessage(QStringLiteral("您确信要导入吗?"), ui::Yes, QStringLiteral("提示"));
    ui.prompter().expectMessage(QStringLiteral("导入成功！"), ui::Ok, caption);
    ASSERT_TRUE(run({QStringLiteral("BM_WLDW")}, TransferOperation::ImportAdd, TableFileType::Dat));
    QSqlQuery q = module->MainConnection.exec(
        QStringLiteral("select MC,JP,YUSYE from BM_WLDW where BM='010'"));
    ASSERT_TRUE(q.next());
    // MC is not in the file, so the new row has null there; it does not make the import fail.
    EXPECT_TRUE(q.value(0).isNull());
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("ZZ"));
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 7.5);
    // The two seeded partners plus 010, as an adding import leaves existing rows alone.
    EXPECT_EQ(count(QStringLiteral("BM_WLDW")), 3);
}

TEST_P(TransferTest, ImportedIdentitiesDoNotMeetNewRows)
{
    // The log rows are inserted without a key, so the database numbers them. The export carries
    // those numbers and the import puts them back as they were.
    exec("insert into GG_LOG(BM,MC,CONTENT) values('000','管理员','登录')");
    exec("insert into GG_LOG(BM,MC,CONTENT) values('000','管理员','退出')");
    exportTables({QStringLiteral("GG_LOG")}, TableFileType::Dat);
    exec("delete from GG_LOG");
    {
        test::ScriptedUi ui;
        ui.prompter().expectMessage(QStringLiteral("您确信要导入吗?"), ui::Yes,
                                    QStringLiteral("提示"));
        ui.prompter().expectMessage(QStringLiteral("导入成功！"), ui::Ok, caption);
        ASSERT_TRUE(
            run({QStringLiteral("GG_LOG")}, TransferOperation::ImportAdd, TableFileType::Dat));
    }
    // After the import the database must go on numbering behind the imported rows. If it handed
    // out a number already taken, this insert would fail on the duplicate key.
    EXPECT_NO_THROW(exec("insert into GG_LOG(BM,MC,CONTENT) values('000','管理员','再登录')"));
    EXPECT_EQ(count(QStringLiteral("GG_LOG")), 3);
}

TEST_P(TransferTest, RefusalsComeBeforeAnyWork)
{
    struct Case {
        const char* name;
        const char* folder;  // empty: the test's folder
        bool answer;
        const char* message;  // after the question, or alone
    };
    const Case cases[] = {
        {"missing folder", "/nonexistent/tables", true,
         "文件存放位置[/nonexistent/tables]不存在。请重新设置！"},
        {"answered no", "", false, nullptr},
    };
    // The file has to exist in the test's folder. Without it, the "answered no" case would end
    // with nothing imported even if the answer were ignored.
    exportTables({QStringLiteral("BM_WLDW")}, TableFileType::Dat);
    // With the table empty and a good file at hand, a count above 0 would mean that the import ran
    // in spite of the refusal.
    exec("delete from BM_WLDW");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedUi ui;
        // For a missing folder the message is expected alone, without the question: the folder is
        // checked before the user is asked. In the other case the question comes and the scripted
        // answer ends it.
        if (*c.folder)
            ui.prompter().expectMessage(QString::fromUtf8(c.message), ui::Ok, caption);
        else
            ui.prompter().expectMessage(QStringLiteral("您确信要导入吗?"),
                                        c.answer ? ui::Yes : ui::No, QStringLiteral("提示"));
        TableTransfer rules = transfer({QStringLiteral("BM_WLDW")});
        EXPECT_FALSE(rules.start(&owner, TransferOperation::ImportReplace, TableFileType::Dat,
                                 *c.folder ? QString::fromUtf8(c.folder) : folder));
        EXPECT_EQ(count(QStringLiteral("BM_WLDW")), 0);
    }
    // An operator without the right is told so.
    module->session().OperatorLoginName = QStringLiteral("liming");
    // Adds the entry for the import right, code SJIN, whose display name is the one the refusal
    // shows. The question is not scripted, so the right has to be checked before it is asked.
    exec("insert into GG_QX(BM,MC,ZJF) values('98','数据导入','SJIN')");
    test::ScriptedUi ui;
    ui.prompter().expectMessageContaining(QStringLiteral("对不起，您没有[数据导入]！"));
    EXPECT_FALSE(
        run({QStringLiteral("BM_WLDW")}, TransferOperation::ImportReplace, TableFileType::Dat));
}

TEST_P(TransferTest, OnlyTheAdministratorImportsLoginsRightsAndPasswords)
{
    // The tables an ordinary operator may not import, whatever his import right. A table that
    // becomes restricted belongs in this list, and it needs a row below so that an import of it
    // would show.
    const QStringList guarded = {QStringLiteral("BM_YG"), QStringLiteral("GG_QX"),
                                 QStringLiteral("BM_QXZ"), QStringLiteral("GG_XTBL"),
                                 QStringLiteral("HY_CARD")};
    // The files an operator would bring: every right and a password of his own, the admin's too.
    exec(
        "insert into BM_YG(BM,MC,DLMC,MM,QX_QT) values('001','李明','liming','mine',"
        "'''SJIN'',''SJOUT'',''SJQL''')");
    exec("insert into GG_QX(BM,MC,ZJF) values('98','数据导入','SJIN')");
    exec("insert into BM_QXZ(BM,MC,QX_QT) values('01','收银','''SJQL''')");
    exec("insert into HY_CARD(CARD,MM) values('8001','mine')");
    exec("update GG_XTBL set AdminPassword='mine'");
    // The export runs before the login is switched to the ordinary operator below. BM_WLDW goes
    // along as the table he may import.
    exportTables(guarded + QStringList{QStringLiteral("BM_WLDW")}, TableFileType::Dat);
    // From here on the live data differ from the files in every guarded table: passwords are x
    // where the files say mine, and the rights and groups are gone. Any import that slips through
    // therefore changes the snapshot.
    exec("update BM_YG set QX_QT='''SJIN''', MM='x'");
    exec("delete from GG_QX");
    exec("delete from BM_QXZ");
    exec("update HY_CARD set MM='x'");
    exec("update GG_XTBL set AdminPassword='x'");

    module->session().OperatorLoginName = QStringLiteral("liming");
    // Gives the operator the import right in the quoted form the rights lists use, so the refusals
    // that follow are due to the tables and not to a missing right.
    module->session().OtherRights = QStringLiteral("'SJIN'");
    // Joins the rows of all guarded tables in the fixed order of the list, so one comparison
    // covers them all.
    const auto snapshot = [&] {
        QStringList all;
        for (const QString& table : guarded)
            all << rows(table);
        return all;
    };
    const QStringList before = snapshot();
    for (const TransferOperation operation :
         {TransferOperation::ImportAdd, TransferOperation::ImportReplace}) {
        // Each guarded table is tried by itself beside BM_WLDW, so a gap for one table cannot hide
        // behind the refusal of another. One guarded table is enough to refuse the whole import,
        // and no question is expected.
        for (const QString& table : guarded) {
            SCOPED_TRACE(table.toStdString());
            test::ScriptedUi ui;
            ui.prompter().expectMessageContaining(QStringLiteral("您不是[系统管理员]，不能导入"));
            EXPECT_FALSE(run({QStringLiteral("BM_WLDW"), table}, operation, TableFileType::Dat));
            // value(0) gives an empty text when no message was shown, so the checks below fail
            // with output instead of reading past the end of the list.
            const QString told = ui.prompter().shownTexts().value(0);
            EXPECT_TRUE(told.contains(QStringLiteral("(%1)").arg(table))) << told.toStdString();
            // The message names only the table that stands in the way, not the permitted one
            // ticked beside it.
            EXPECT_FALSE(told.contains(QLatin1String("BM_WLDW")));
        }
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(backupCount(), 0);

    // Other tables still import with the import right alone.
    {
        test::ScriptedUi ui;
        ui.prompter().expectMessage(QStringLiteral("您确信要导入吗?"), ui::Yes,
                                    QStringLiteral("提示"));
        ui.prompter().expectMessage(QStringLiteral("导入成功！"), ui::Ok, caption);
        EXPECT_TRUE(
            run({QStringLiteral("BM_WLDW")}, TransferOperation::ImportReplace, TableFileType::Dat));
    }
    // The administrator, in any letter case, may.
    module->session().OperatorLoginName = QStringLiteral("Admin");
    // The administrator passes without any right in the list, so the login name alone has to
    // decide.
    module->session().OtherRights.clear();
    test::ScriptedUi ui;
    ui.prompter().expectMessage(QStringLiteral("您确信要导入吗?"), ui::Yes, QStringLiteral("提示"));
    ui.prompter().expectMessage(QStringLiteral("导入成功！"), ui::Ok, caption);
    EXPECT_TRUE(run(guarded, TransferOperation::ImportReplace, TableFileType::Dat));
    // Was x before this import, so mine can only have come from the file.
    EXPECT_EQ(module->MainConnection.scalar(QStringLiteral("select AdminPassword from GG_XTBL"))
                  .toString(),
              QStringLiteral("mine"));
    EXPECT_EQ(count(QStringLiteral("GG_QX")), 1);
}

// Run as a child process: "<home>|<engine>|<file or database>|<folder>" imports BM_WLDW there from
// the folder's .dat file, replacing its rows.
TEST(TransferChild, ImportsTheTableOfItsParent)
{
    // An unset variable gives a single empty part, which the size check below turns into a skip. A
    // path containing the separator would give too many parts and skip as well.
    const QStringList request = qEnvironmentVariable(childRequest).split(QLatin1Char('|'));
    if (request.size() != 4)
        GTEST_SKIP() << "only run as the child of the transfer tests";
    // The child has no fixture, so it builds the module from the home folder and opens the
    // database itself. Login and account set are filled in directly, and the kind is read from the
    // connection after it is opened.
    dm::TFormDM module(request.at(0));
    module.MainConnection.open(testsupport::settingsOfRequest(request.at(1), request.at(2)));
    module.session().OperatorLoginName = QStringLiteral("admin");
    module.session().AccountSetName = QStringLiteral("测试帐套");
    module.session().DatabaseType = module.MainConnection.kind();
    TableTransfer rules(module);
    rules.load();
    for (auto& row : rules.tables())
        row.ticked = row.tableName == QLatin1String("BM_WLDW");
    test::ScriptedUi ui;
    ui.prompter().expectMessage(QStringLiteral("您确信要导入吗?"), ui::Yes, QStringLiteral("提示"));
    ui.prompter().expectMessage(QStringLiteral("导入成功！"), ui::Ok, caption);
    QObject owner;
    EXPECT_TRUE(
        rules.start(&owner, TransferOperation::ImportReplace, TableFileType::Dat, request.at(3)));
}

TEST_P(TransferTest, AKilledImportLeavesTheTableWholeAndARetryWorks)
{
    // Enough rows for an import to last long enough to be killed half way. The number is padded to
    // five digits, so 7 becomes W00007, and the W prefix keeps these rows apart from the two
    // seeded ones.
    testsupport::insertRows(module->MainConnection, QStringLiteral("BM_WLDW"),
                            {QStringLiteral("BM"), QStringLiteral("MC")}, 5000, [](int i) {
                                return QVariantList{
                                    QStringLiteral("W%1").arg(i, 5, 10, QLatin1Char('0')),
                                    QStringLiteral("书店%1").arg(i)};
                            });
    exportTables({QStringLiteral("BM_WLDW")}, TableFileType::Dat);
    // Brings the table to a known state that differs from the file: the W rows gone and partner
    // 001 renamed. It also runs between the rounds of killing.
    const auto reset = [&] {
        exec("delete from BM_WLDW where BM like 'W%'");
        exec("update BM_WLDW set MC='改过' where BM='001'");
    };
    reset();
    // Sums up the table in three facts: all rows, complete W rows, and the name of 001. A full
    // import gives 2 + 5000 = 5002, 5000 and the old name; after a reset it is 2, 0 and the
    // changed name. Any mixture is returned as it stands, so a half-done import matches neither
    // word and shows its numbers in the failure.
    const auto state = [&] {
        const QString found =
            QStringLiteral("%1|%2|%3")
                .arg(count(QStringLiteral("BM_WLDW")))
                .arg(module->MainConnection
                         .scalar(QStringLiteral("select count(*) from BM_WLDW where BM like 'W%' "
                                                "and MC like '书店%'"))
                         .toInt())
                .arg(module->MainConnection
                         .scalar(QStringLiteral("select MC from BM_WLDW where BM='001'"))
                         .toString());
        return found == QStringLiteral("5002|5000|新华书店") ? QStringLiteral("imported")
               : found == QStringLiteral("2|0|改过")         ? QStringLiteral("untouched")
                                                             : found;
    };
    // Has to come to the four parts the child splits out: databaseRequest supplies the middle two,
    // engine and database, with the separator between them.
    const QString request =
        fixture.home() + QLatin1Char('|') +
        testsupport::databaseRequest(GetParam(), module->MainConnection.settings()) +
        QLatin1Char('|') + folder;
    // Must match the suite and name of the child test exactly. After a rename the filter would
    // select nothing and the child would import nothing.
    const QString filter = QStringLiteral("TransferChild.ImportsTheTableOfItsParent");
    // Counted before any child starts. After a kill the helper waits until the count is back at
    // this number, so the dead child's session no longer holds anything when the table is
    // examined.
    const int ownSessions = testsupport::clientSessions(module->MainConnection);
    QObject owner;
    // The helper gets the way to start a child, the way to read the state, the two states allowed
    // after a kill, the reset and the wait. The child may be found finished or not begun, but
    // nothing in between.
    const int interrupted = testsupport::killHalfWay(
        8, {[&] { return testsupport::startTestChild(childRequest, request, filter, &owner); },
            state, QStringLiteral("imported"), QStringLiteral("untouched"), reset,
            [&] { testsupport::waitForClientSessions(module->MainConnection, ownSessions); }});
    // At least three kills must have counted as interruptions. Otherwise the children may simply
    // have finished first, and the test would prove little.
    EXPECT_GT(interrupted, 2);

    // Whatever a killed import left in the backup folder, the next one goes through.
    test::ScriptedUi ui;
    ui.prompter().expectMessage(QStringLiteral("您确信要导入吗?"), ui::Yes, QStringLiteral("提示"));
    ui.prompter().expectMessage(QStringLiteral("导入成功！"), ui::Ok, caption);
    EXPECT_TRUE(
        run({QStringLiteral("BM_WLDW")}, TransferOperation::ImportReplace, TableFileType::Dat));
    EXPECT_EQ(state(), QStringLiteral("imported"));
}

TEST_P(TransferTest, TheWindowListsEveryGroupAndKeepsTheFolder)
{
    test::ScriptedUi ui;
    {
        accountsets::TFormZT_InOut window(*module, nullptr);
        EXPECT_EQ(window.operation(), TransferOperation::Export);
        EXPECT_EQ(window.fileType(), TableFileType::Dat);
        // The folder the backups go to, not a second one spelt with a capital.
        EXPECT_EQ(window.folderEdit()->text(), module->session().ProgramFolder + "backup");
        QTableWidget* grid = window.list()->grid();
        // Finds the row by the table name in column 0 and reads the check box in column 2. An
        // unlisted table is reported as a failure, since the plain false would otherwise satisfy
        // EXPECT_FALSE.
        const auto ticked = [&](const QString& table) {
            for (int row = 0; row < grid->rowCount(); ++row)
                if (grid->item(row, 0)->text() == table)
                    return grid->item(row, 2)->checkState() == Qt::Checked;
            ADD_FAILURE() << table.toStdString() << " not listed";
            return false;
        };
        // The system group is listed here, unlike in the clearing.
        ASSERT_NE(window.list()->groupBox(QStringLiteral("9")), nullptr);
        // Clicking the group's box must tick the tables of that group and leave the others as they
        // were, which the next two checks show with one table of each sort.
        window.list()->groupBox(QStringLiteral("9"))->click();
        EXPECT_TRUE(ticked(QStringLiteral("GG_CXSD")));
        EXPECT_FALSE(ticked(QStringLiteral("BM_WLDW")));

        ui.prompter().expectFolder(folder);
        window.Image1Click();
        EXPECT_EQ(window.folderEdit()->text(), folder);
        // Closing by rejecting keeps the chosen folder too; no import or export is needed for it
        // to be saved.
        window.reject();
    }
    EXPECT_EQ(
        module->DefaultIni()->ReadString(QStringLiteral("Public"), QStringLiteral("InOutPath"), {}),
        folder);
    // A new window starts with the saved folder instead of the default seen in the first one.
    accountsets::TFormZT_InOut again(*module, nullptr);
    EXPECT_EQ(again.folderEdit()->text(), folder);
}

TEST_P(TransferTest, TheWindowClosesWhenTheFolderCannotBeKept)
{
    // A folder where the settings file should be: it cannot be written.
    const QString settings = module->DefaultIni()->fileName();
    // The file has to go first, because a directory cannot be made under a name that a file holds.
    // The subfolder x keeps that directory from being empty, so it cannot simply be removed or
    // replaced by a file.
    QFile::remove(settings);
    ASSERT_TRUE(QDir().mkpath(settings + QStringLiteral("/x")));
    test::ScriptedUi ui;
    accountsets::TFormZT_InOut window(*module, nullptr);
    // The window must really be visible first; otherwise the check at the end would hold even if
    // reject() did nothing.
    window.show();
    ui.prompter().expectMessage(QStringLiteral("保存文件存放位置失败！原因：设置文件%1无法写入")
                                    .arg(QDir::toNativeSeparators(settings)),
                                ui::Ok, caption);
    // The failure to save is reported but must not keep the window open, or the user could not
    // leave it while the settings file stays unwritable.
    window.reject();
    EXPECT_FALSE(window.isVisible());
}

// Runs each TransferTest case once per engine available on this machine. The engine's name becomes
// part of the test name, so kindName has to return letters, digits or underscores only and be
// different for each engine.
INSTANTIATE_TEST_SUITE_P(Engines, TransferTest, ::testing::ValuesIn(testsupport::availableKinds()),
                         [](const auto& info) { return testsupport::kindName(info.param); });

// ---- The file readers on their own ----

class TableFileBounds : public ::testing::Test {
protected:
    // Truncates, so the same name can be used again for each case. The file is closed when the
    // local QFile goes away, so its bytes are on disk before the path is used.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }
    // Opens the file as table BM_CK and returns the refusal text, or a null text if it opens. Only
    // TableFileError is caught; any other exception escapes and fails the test, as a bad file must
    // give a proper refusal.
    QString refusal(TableFileType type, const QString& path)
    {
        try {
            accountsets::openTableFile(type, path, QStringLiteral("BM_CK"));
        } catch (const accountsets::TableFileError& error) {
            return error.text();
        }
        return {};
    }
    QTemporaryDir dir;
};

// A dBASE file with one field "BM" C(4) and the header fields given.
QByteArray dbfFile(quint32 records, quint16 headerLength, quint16 recordLength, int actualRecords,
                   char type = 'C', quint8 width = 4)
{
    QByteArray bytes(32, '\0');
    bytes[0] = 0x03;
    // The record count is stored low byte first at offsets 4 to 7: 1000000 is 0x000f4240 and
    // becomes 40 42 0f 00. It is the claimed number, which may differ from actualRecords.
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = char((records >> (8 * i)) & 0xff);
    // A truthful header length here is 65: 32 bytes of header, 32 for the one field and 1 for the
    // terminator.
    bytes[8] = char(headerLength & 0xff);
    bytes[9] = char(headerLength >> 8);
    // A truthful record length is the field width plus 1 for the deletion mark, so 5 for the usual
    // width of 4.
    bytes[10] = char(recordLength & 0xff);
    bytes[11] = char(recordLength >> 8);
    QByteArray field(32, '\0');
    field.replace(0, 2, "BM");
    field[11] = type;
    field[16] = char(width);
    bytes += field;
    bytes += '\r';
    // Each record is a blank, meaning not deleted, then 01 padded to the field width. The pattern
    // has only four characters for the field, so a width above 4 would give records that are too
    // short.
    for (int r = 0; r < actualRecords; ++r)
        bytes += QByteArray(" 01  ").left(1 + width);
    bytes += '\x1a';
    return bytes;
}

TEST_F(TableFileBounds, ADbaseFileIsCheckedBeforeTheLibraryReadsIt)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;  // empty: read
    };
    // Apart from the two-byte file, the bad cases each bend the header in one respect. One million
    // records of 5 bytes would need over 5 million bytes where the file has 76. In the record
    // length case, 4 records of 5 bytes cover the 2 x 9 bytes claimed, so the size is plausible
    // and only the disagreement with the fields can refuse it.
    const Case cases[] = {
        {"well formed", dbfFile(2, 65, 5, 2), ""},
        {"more records than the file holds", dbfFile(1000000, 65, 5, 2), "不完整"},
        {"records over the bound", dbfFile(0xffffffffu, 65, 5, 2), "的记录多于"},
        {"record length not the fields'", dbfFile(2, 65, 9, 4), "的字段说明不完整"},
        {"header shorter than a field", dbfFile(2, 40, 5, 2), "的字段说明不完整"},
        {"memo field", dbfFile(2, 65, 5, 2, 'M'), "类型不能导入"},
        {"zero width", dbfFile(2, 65, 1, 2, 'C', 0), "类型不能导入"},
        {"too short", QByteArray("\x03\x01", 2), "不是dBASE文件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(QStringLiteral("BM_CK.dbf"), c.bytes);
        EXPECT_TRUE(refusal(TableFileType::Dbf, path).contains(QString::fromUtf8(c.reason)))
            << refusal(TableFileType::Dbf, path).toStdString();
        if (!*c.reason) {
            EXPECT_TRUE(refusal(TableFileType::Dbf, path).isEmpty());
        }
    }
}

TEST_F(TableFileBounds, AFileChangedAfterTheCheckGivesTheCheckedRowsOrARefusal)
{
    // dBASE: cut short in place after the check, its records are refused, not read as nulls.
    {
        const QString path = write(QStringLiteral("BM_CK.dbf"), dbfFile(5000, 65, 5, 5000));
        const auto reader =
            accountsets::openTableFile(TableFileType::Dbf, path, QStringLiteral("BM_CK"));
        // Cuts the file to 115 bytes, the header and ten records, after the reader has accepted
        // all 5000.
        QFile::resize(path, 65 + 5 * 10);
        QVariantList row;
        int read = 0;
        // Every row that still comes must be a real one, and the reading must end with an error.
        // Ending quietly would pass off a shortened table as complete.
        EXPECT_THROW(
            while (reader->next(row)) {
                ASSERT_EQ(row.value(0).toString(), QStringLiteral("01"));
                ++read;
            },
            accountsets::TableFileError);
        // The number of rows read before the error is left open; it only has to fall short of the
        // 5000 promised.
        EXPECT_LT(read, 5000);
    }
    // One-table file: another program writing into it after the check changes nothing read.
    const QString path = dir.filePath(QStringLiteral("BM_CK.dat"));
    const auto run = [&](const char* sql) {
        sqlite3* handle = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &handle), SQLITE_OK);
        // Without a waiting time, a write that meets a lock held by the reader returns at once
        // instead of stalling the test.
        sqlite3_busy_timeout(handle, 0);
        const int rc = sqlite3_exec(handle, sql, nullptr, nullptr, nullptr);
        sqlite3_close(handle);
        return rc;
    };
    ASSERT_EQ(run("create table BM_CK(BM text); insert into BM_CK values('01'),('02');"),
              SQLITE_OK);
    const auto reader =
        accountsets::openTableFile(TableFileType::Dat, path, QStringLiteral("BM_CK"));
    ASSERT_EQ(reader->rowCount(), 2);
    // The result is ignored on purpose: the write may be turned away by a lock or may succeed.
    // Either way the reader has to deliver the two rows it counted when it opened the file.
    run("delete from BM_CK; insert into BM_CK values('x1'),('x2'),('x3');");
    QStringList read;
    QVariantList row;
    while (reader->next(row))
        read << row.value(0).toString();
    EXPECT_EQ(read, (QStringList{QStringLiteral("01"), QStringLiteral("02")}));
}

TEST_F(TableFileBounds, AOneTableFileMustHoldOnePlainTable)
{
    struct Case {
        const char* name;
        const char* sql;
        const char* reason;
    };
    const Case cases[] = {
        {"two tables", "create table BM_CK(BM text); create table X(A text);", "应只含一个数据表"},
        {"a view", "create table BM_CK(BM text); create view V as select 1;", "不是数据表文件"},
        {"no table", "pragma user_version=3;", "应只含一个数据表"},
        {"odd field name", "create table BM_CK(\"B M\" text);", "字段名[B M]无效"},
        {"fine", "create table bm_ck(BM text); insert into bm_ck values('01');", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("case.dat"));
        // SQLite opens an existing file and adds to it, so without the removal the table of the
        // previous case would still be there and create table would fail.
        QFile::remove(path);
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &handle), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(handle, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(handle);
        // The file is called case.dat, so the table is judged by its name inside the file and not
        // by the file name.
        const QString why = refusal(TableFileType::Dat, path);
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.reason))) << why.toStdString();
        if (!*c.reason) {
            EXPECT_TRUE(why.isEmpty());
        }
    }
}

TEST(TableValues, AFileValueIsTakenAsTheColumnHoldsIt)
{
    using accountsets::ValueKind;
    struct Case {
        QVariant value;
        ValueKind kind;
        QVariant expected;  // invalid: refused
        bool refused;
    };
    // A value is converted only if nothing is lost: 3.0 and " 12 " become the integers 3 and 12,
    // but 3.5 is refused and not rounded. A date alone gets midnight as its time, and a day that
    // does not exist, such as 30 February, is refused and not moved into March. Text and bytes are
    // not turned into each other.
    const Case cases[] = {
        {QVariant(qlonglong(3)), ValueKind::Integer, QVariant(qlonglong(3)), false},
        {QVariant(3.0), ValueKind::Integer, QVariant(qlonglong(3)), false},
        {QVariant(QStringLiteral(" 12 ")), ValueKind::Integer, QVariant(qlonglong(12)), false},
        {QVariant(3.5), ValueKind::Integer, {}, true},
        {QVariant(QStringLiteral("abc")), ValueKind::Number, {}, true},
        {QVariant(QStringLiteral("")), ValueKind::Number, QVariant(), false},
        {QVariant(QStringLiteral("2026-03-05")), ValueKind::DateTime,
         QVariant(QStringLiteral("2026-03-05 00:00:00")), false},
        {QVariant(QStringLiteral("2026-02-30")), ValueKind::DateTime, {}, true},
        {QVariant(qlonglong(7)), ValueKind::Text, QVariant(QStringLiteral("7")), false},
        {QVariant(QByteArray("x")), ValueKind::Text, {}, true},
        {QVariant(QStringLiteral("x")), ValueKind::Binary, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        accountsets::TableColumn column{QStringLiteral("F"), c.kind};
        if (c.refused) {
            EXPECT_THROW(accountsets::valueForColumn(c.value, column), accountsets::TableFileError);
        } else {
            const QVariant got = accountsets::valueForColumn(c.value, column);
            // Nullness is compared separately because a null value and an empty text both give an
            // empty string in the comparison below.
            EXPECT_EQ(got.isNull(), c.expected.isNull());
            EXPECT_EQ(got.toString(), c.expected.toString());
        }
    }
}

}  // namespace
