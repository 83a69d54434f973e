/*
 * Checks how print formats are chosen, designed and stored. The first group runs against a
 * database: a row of GG_PZ or GG_BB names a format file, the path is worked out from the row's
 * full name, and saving takes the file's bytes into the row. The second group needs only a .jcf
 * file, which the editor loads, changes and writes back. In both, the expected message is scripted
 * before the call that raises it, because the call takes its answer from the script, and what was
 * stored is then read back.
 */
#include "ToolFixture.h"
#include "admin/PrintFormatAdmin.h"
#include "admin/TFormPrintFormat_ALL.h"
#include "admin/TFormPrintFormat_DJ.h"
#include "admin/TFormSetupXPFormat.h"
#include "platform/ini/IniFile.h"
#include "platform/print/ReceiptTemplate.h"
#include "platform/ui/grid/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

using admin::FormatKind;
using tooltest::ToolTest;
using tooltest::writeFile;

const QString kSales = QStringLiteral("销售出库单");

// Works on a GG_PZ table and a program folder, so a row and the file it names can be set up apart
// and either one left out.
class PrintFormatAdmin : public ToolTest {
protected:
    // Adds a row that the formats window will list, as IsPrint is 'T'. Preview starts as 'F', so a
    // later 'T' proves a save.
    void addDocument(int id, const QString& shortName, const QString& fullName,
                     const QString& fileName, const QVariant& data = {},
                     const QVariant& addDate = {})
    {
        exec(QStringLiteral("insert into GG_PZ (ID,ShortName,FullName,Attribute,FileName,FileData,"
                            "Preview,AddDate,IsPrint) values (?,?,?,'',?,?,'F',?,'T')"),
             {id, shortName, fullName, fileName, data, addDate});
    }
    // Spells the folder out instead of asking ownFormatFolder(), so a change of the layout in the
    // program shows up as a failure. The closing slash lets a bare file name be appended.
    QString ownFolder(const QString& fullName) const
    {
        return home() + QStringLiteral("PrintFormatDJ/自定义打印格式/") + fullName + u'/';
    }
};

// A bare file name is looked for in the row's own-format folder; a missing one is told.
TEST_P(PrintFormatAdmin, MissingFileIsToldWithFullNameAndPath)
{
    dm::TFormDM& dm = makeModule();
    addDocument(1, "XSD", kSales, "XSD.frf");
    admin::GlobalFormats formats(dm, FormatKind::Documents);
    formats.open();
    const QString path = ownFolder(kSales) + "XSD.frf";
    EXPECT_EQ(formats.currentPath(), path);
    prompter().expectMessage(kSales + "格式文件(" + path + ")不存在！", ui::Ok, "提示：");
    EXPECT_FALSE(formats.designCurrent(nullptr));
    EXPECT_EQ(prompter().shown().back().icon, ui::Icon::Warning);
}

// The file's extension chooses the designer, for documents and for reports.
TEST_P(PrintFormatAdmin, ExtensionChoosesTheDesigner)
{
    dm::TFormDM& dm = makeModule();
    struct Case {
        const char* file;
        FormatKind kind;
        const char* window;
    };
    // The same XSD.jcf opens the receipt editor as a document and the report designer as a report,
    // so the kind counts as well as the extension. XSD.RMF shows that an extension in capitals is
    // recognised too.
    const Case cases[] = {
        {"XSD.frf", FormatKind::Documents, admin::ReportDesignerClass},
        {"XSD.RMF", FormatKind::Documents, admin::ReportDesignerClass},
        {"XSD.jcf", FormatKind::Documents, admin::ReceiptTemplateEditorClass},
        {"XSD.jcf", FormatKind::Reports, admin::ReportDesignerClass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString folder = admin::ownFormatFolder(dm.session().ProgramFolder, c.kind, kSales);
        // The file must exist before the call, or the missing-file message would come instead of a
        // designer.
        writeFile(folder + c.file, "x");
        QString opened;
        dialogs().expect(QLatin1String(c.window), [&](const QVariantMap& arguments) {
            opened = arguments.value("FileName").toString();
            return ui::DialogResult{};
        });
        EXPECT_TRUE(
            admin::openFormatDesigner(dm.session().ProgramFolder, c.kind, kSales, c.file, nullptr));
        EXPECT_EQ(opened, folder + c.file);
    }
}

// Stored names never lead out of their folders; a name that would is treated as missing.
TEST_P(PrintFormatAdmin, StoredNamesStayInsideTheirFolders)
{
    dm::TFormDM& dm = makeModule();
    const QString base = dm.session().ProgramFolder;
    struct Case {
        const char* fullName;
        const char* fileName;
        bool inside;
    };
    // Backslashes are tried as well as slashes: a\..\.. enters a, leaves it and then climbs one
    // folder above the start. An empty or dot name would stand for a folder instead of a file.
    const Case cases[] = {
        {"销售出库单", "XSD.frf", true}, {"..", "XSD.frf", false},
        {"../../etc", "XSD.frf", false}, {"a\\..\\..", "XSD.frf", false},
        {"销售出库单", "..", false},     {"销售出库单", ".", false},
        {"", "XSD.frf", false},          {"销售出库单", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fullName) + " / " + c.fileName);
        const QString path = admin::formatFilePath(base, FormatKind::Documents,
                                                   QString::fromUtf8(c.fullName), c.fileName);
        if (c.inside)
            EXPECT_TRUE(path.startsWith(base + "PrintFormatDJ/自定义打印格式/销售出库单/"));
        else
            EXPECT_TRUE(path.isEmpty()) << path.toStdString();
    }
    // Links that lead out of the folders count as leaving them.
    const QString own = base + "PrintFormatDJ/自定义打印格式/";
    // The target is a real file, so the empty paths below come from the links and not from
    // something missing.
    writeFile(base + "outside/secret.frf", "x");
    QDir().mkpath(own + "销售出库单");
    ASSERT_TRUE(QFile::link(base + "outside", own + "外链"));
    ASSERT_TRUE(QFile::link(base + "outside/secret.frf", own + "销售出库单/link.frf"));
    EXPECT_TRUE(admin::ownFormatFolder(base, FormatKind::Documents, "外链").isEmpty());
    EXPECT_TRUE(
        admin::formatFilePath(base, FormatKind::Documents, "销售出库单", "link.frf").isEmpty());
    // A name with a folder is the user's own full path.
    EXPECT_EQ(admin::formatFilePath(base, FormatKind::Reports, kSales, "D:\\格式\\a.frf"),
              "D:/格式/a.frf");
    // A full name that is no folder name is refused before any designer opens.
    writeFile(base + "PrintFormatDJ/a.frf", "x");
    // The file written above is exactly where .. would lead: 自定义打印格式/../a.frf is
    // PrintFormatDJ/a.frf. With no path to show, the message holds the bare file name.
    prompter().expectMessage(QStringLiteral("..格式文件(a.frf)不存在！"));
    EXPECT_FALSE(admin::openFormatDesigner(base, FormatKind::Documents, "..", "a.frf", nullptr));
}

// Saving stores the bytes and a new AddDate of every row whose file exists; a row whose file
// is missing on this computer keeps what it had.
TEST_P(PrintFormatAdmin, SaveStoresExistingFilesAndKeepsMissingOnes)
{
    dm::TFormDM& dm = makeModule();
    // A fixed past time, so the new AddDate is later whatever the clock's resolution.
    const QDateTime old(QDate(2025, 1, 2), QTime(3, 4, 5));
    addDocument(1, "XSD", kSales, "XSD.frf", QByteArray("old"), old);
    addDocument(2, "RKD", "采购入库单", "RKD.frf", QByteArray("kept"), old);
    // This row has IsPrint 'F' and is not listed, which is why two records are expected out of
    // three.
    exec(
        "insert into GG_PZ (ID,ShortName,FullName,FileName,IsPrint) values "
        "(3,'NO','不打印','a','F')");
    // The length is passed because the bytes hold a NUL: without it QByteArray would stop after 3
    // bytes instead of 9, and a save that cut the data there would go unnoticed.
    writeFile(ownFolder(kSales) + "XSD.frf", QByteArray("new\0bytes", 9));
    admin::GlobalFormats formats(dm, FormatKind::Documents);
    formats.open();
    ASSERT_EQ(formats.rows().recordCount(), 2);
    formats.rows().moveTo(0);
    formats.rows().edit();
    // Only this row is edited; the other has no file on disk, and its FileData and AddDate are
    // compared below to show that the same save did not blank them.
    formats.rows().field("Preview").setAsString("T");
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(formats.save());
    EXPECT_EQ(scalar("select FileData from GG_PZ where ID=1").toByteArray(),
              QByteArray("new\0bytes", 9));
    EXPECT_EQ(scalar("select Preview from GG_PZ where ID=1").toString(), "T");
    EXPECT_GT(scalar("select AddDate from GG_PZ where ID=1").toDateTime(), old);
    EXPECT_EQ(scalar("select FileData from GG_PZ where ID=2").toByteArray(), "kept");
    EXPECT_EQ(scalar("select AddDate from GG_PZ where ID=2").toDateTime(), old);
}

// Closing while a row is being edited asks first, No being the default.
TEST_P(PrintFormatAdmin, ClosingAnEditedRowAsks)
{
    dm::TFormDM& dm = makeModule();
    addDocument(1, "XSD", kSales, "XSD.frf");
    admin::TFormPrintFormat_DJ window(dm);
    EXPECT_TRUE(window.formats().mayClose());
    window.formats().rows().edit();
    window.formats().rows().field("FileName").setAsString("b.frf");
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::No, "提示");
    EXPECT_FALSE(window.formats().mayClose());
    EXPECT_EQ(prompter().shown().back().defaultButton, ui::No);
    EXPECT_EQ(window.grid()->dataset()->recordCount(), 1);
    EXPECT_EQ(window.formats().rows().field("DJMC").asString(), kSales);
}

// Rows edited and left for another row are still unsaved: closing asks, and after a save it
// does not.
TEST_P(PrintFormatAdmin, ClosingWithEditsOfOtherRowsAsks)
{
    dm::TFormDM& dm = makeModule();
    addDocument(1, "XSD", kSales, "XSD.frf");
    addDocument(2, "RKD", "采购入库单", "RKD.frf");
    admin::TFormPrintFormat_DJ window(dm);
    data::Dataset& rows = window.formats().rows();
    rows.moveTo(0);
    rows.edit();
    rows.field("FileName").setAsString("b.frf");
    // Moving away ends the edit, so isEditing() turns false while the change is still waiting to
    // be saved; mayClose() therefore cannot go by isEditing() alone.
    rows.moveTo(1);
    ASSERT_FALSE(rows.isEditing());
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::No, "提示");
    EXPECT_FALSE(window.formats().mayClose());
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(window.formats().save());
    // The cursor was put on the second row before save() ran, so the save reached a row other than
    // the current one.
    EXPECT_EQ(scalar("select FileName from GG_PZ where ID=1").toString(), "b.frf");
    EXPECT_TRUE(window.formats().mayClose());
}

// A format file too large to store is told and nothing is saved, in the global window and in
// the administrator's single-format window; it is never reported as saved.
TEST_P(PrintFormatAdmin, AFileTooLargeToStoreIsToldAndNothingSaved)
{
    dm::TFormDM& dm = makeModule();
    addDocument(1, "XSD", kSales, "big.frf", QByteArray("old"));
    const QString path = ownFolder(kSales) + "big.frf";
    // resize() needs a file that is there, so one byte is written first. 17 << 20 is 17825792
    // bytes, 1 MB over the 16 MB named in the message.
    writeFile(path, "x");
    QFile big(path);
    ASSERT_TRUE(big.resize(qint64(17) << 20));
    const QString told = "格式文件" + path + "超过16MB，不能存入帐套！";
    {
        admin::GlobalFormats formats(dm, FormatKind::Documents);
        formats.open();
        formats.rows().edit();
        formats.rows().field("Preview").setAsString("T");
        prompter().expectMessage("保存失败！原因：" + told, ui::Ok);
        EXPECT_FALSE(formats.save());
        // A failed save keeps the edit pending, so the change is not lost and can be saved once
        // the file is smaller.
        EXPECT_EQ(formats.rows().pendingCount(), 1);
    }
    {
        admin::TFormPrintFormat_ALL window(nullptr, {{"ShortName", "XSD"}, {"Kind", "DJ"}});
        window.previewBox()->setChecked(true);
        prompter().expectMessage("保存失败！原因：" + told, ui::Ok);
        // Closing is what saves in this window, so the failure message comes out of reject().
        window.reject();
    }
    EXPECT_EQ(scalar("select FileData from GG_PZ where ID=1").toByteArray(), "old");
    EXPECT_EQ(scalar("select Preview from GG_PZ where ID=1").toString(), "F");
}

// A refused cell names its column as the window shows it, never the stored field name.
TEST_P(PrintFormatAdmin, RefusedCellsNameTheirColumns)
{
    dm::TFormDM& dm = makeModule();
    addDocument(1, "XSD", kSales, "XSD.frf");
    admin::TFormPrintFormat_DJ window(dm);
    data::Dataset& rows = window.formats().rows();
    rows.edit();
    try {
        // A text for a number is refused as soon as the cell is set, with a db::Error carrying the
        // column title.
        rows.field("AllCopies").setAsString("abc");
        ADD_FAILURE() << "a text was taken as the number of copies";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.text(), "[abc]不是字段[打印份数]的有效值");
    }
    // A text that is too long is taken by the cell and refused by save(): 10000 characters against
    // 255. No new edit() is needed, since the refused number left the row in edit state.
    rows.field("FileName").setAsString(QString(10000, u'格'));
    prompter().expectMessage("保存失败！原因：[格式文件]不能超过255个字符！", ui::Ok);
    EXPECT_FALSE(window.formats().save());
    EXPECT_EQ(scalar("select FileName from GG_PZ where ID=1").toString(), "XSD.frf");
}

// The file button offers the formats of the kind, starting in the own-format folder.
TEST_P(PrintFormatAdmin, ChoosingAFileTakesItsFullPath)
{
    dm::TFormDM& dm = makeModule();
    addDocument(1, "XSD", kSales, "");
    admin::GlobalFormats formats(dm, FormatKind::Documents);
    formats.open();
    const QString chosen = home() + "elsewhere/小票.jcf";
    prompter().expectOpenFile(chosen);
    ASSERT_TRUE(formats.chooseCurrentFile());
    EXPECT_EQ(formats.rows().field("FileName").asString(), chosen);
    const auto& shown = prompter().shown().back();
    EXPECT_EQ(shown.text, "选择“" + kSales + "”打印格式文件");
    EXPECT_TRUE(shown.initial.endsWith("*.jcf")) << shown.initial.toStdString();
    // The test never makes this folder; it has to be there for the file dialog to start in.
    EXPECT_TRUE(QFileInfo(ownFolder(kSales)).isDir());
}

// The single-format window: an operator keeps the choice in PrintFormat.ini, the administrator
// writes the global row; a report has no lines-per-page setting and saves without error.
TEST_P(PrintFormatAdmin, SingleFormatSavesWhereTheOperatorBelongs)
{
    addDocument(1, "XSD", kSales, "XSD.frf");
    exec("update GG_PZ set AllRows=8 where ID=1");
    exec(
        "insert into GG_BB (ID,ShortName,FullName,FileName,Preview) values (1,'CGBB','采购报表','',"
        "'F')");
    {
        dm::TFormDM& dm = makeModule(false);
        admin::TFormPrintFormat_ALL window(nullptr, {{"ShortName", "XSD"}, {"Kind", "DJ"}});
        EXPECT_EQ(window.windowTitle(), "<<销售出库单>>打印格式设置 ( 自定义打印格式 )");
        EXPECT_EQ(window.fileEdit()->text(), "XSD.frf");
        EXPECT_EQ(window.rowsEdit()->text(), "8");
        EXPECT_EQ(window.copiesEdit()->text(), "1");
        window.fileEdit()->setText("mine.frf");
        window.rowsEdit()->setText("12");
        window.previewBox()->setChecked(true);
        window.reject();
        // The operator's values go to a section named after the ShortName; the global row, queried
        // last, keeps XSD.frf.
        const ini::IniFile* ini = dm.PrintFormatIni();
        EXPECT_EQ(ini->ReadString("XSD", "FileName", {}), "mine.frf");
        EXPECT_EQ(ini->ReadString("XSD", "AllRows", {}), "12");
        EXPECT_TRUE(ini->ReadBool("XSD", "Preview", false));
        EXPECT_EQ(scalar("select FileName from GG_PZ where ID=1").toString(), "XSD.frf");
    }
    {
        dm::TFormDM& dm = makeModule(true);
        const QString file = ownFolder(kSales) + "global.frf";
        writeFile(file, "global");
        admin::TFormPrintFormat_ALL window(nullptr, {{"ShortName", "XSD"}, {"Kind", "DJ"}});
        EXPECT_TRUE(window.windowTitle().endsWith(" ( 全局打印格式 )"));
        window.fileEdit()->setText("global.frf");
        window.rowsEdit()->setText("10");
        window.reject();
        EXPECT_EQ(scalar("select FileName from GG_PZ where ID=1").toString(), "global.frf");
        EXPECT_EQ(scalar("select AllRows from GG_PZ where ID=1").toInt(), 10);
        EXPECT_EQ(scalar("select FileData from GG_PZ where ID=1").toByteArray(), "global");

        // Kind picks the table: both tables hold a row with ID 1, and DJ goes to GG_PZ while BB
        // goes to GG_BB.
        admin::TFormPrintFormat_ALL report(nullptr, {{"ShortName", "CGBB"}, {"Kind", "BB"}});
        // isVisibleTo() asks whether the box would show if the window did; the window is never
        // shown, so isVisible() would be false in any case.
        EXPECT_FALSE(report.rowsEdit()->isVisibleTo(&report));
        report.previewBox()->setChecked(true);
        report.reject();
        EXPECT_EQ(scalar("select Preview from GG_BB where ID=1").toString(), "T");
        (void)dm;
    }
}

// The TEST_P bodies above run only through an instantiation of their fixture, so this line has to
// stay.
TOOLS_ON_BOTH_ENGINES(PrintFormatAdmin);

// --- The receipt template editor ---

class ReceiptTemplateEditor : public ::testing::Test {
protected:
    // The editor is handed a path and needs no database, so this fixture is only a temporary
    // folder and a scripted prompter.
    QString home() const { return m_home.path() + u'/'; }
    ui::ScriptedPrompter& prompter() { return m_ui.prompter(); }

private:
    QTemporaryDir m_home;
    test::ScriptedUi m_ui;
};

// What is saved reads back exactly: lines in order, blanks at either end, empty lines inside,
// and an empty area as Count 0; keys the editor does not know leave [Public].
TEST_F(ReceiptTemplateEditor, TemplateRoundTripsExactly)
{
    const QString file = home() + "XSD_POS.jcf";
    writeFile(file,
              "[Public]\r\nXPPort=驱动\r\nXPPrinter=Kitchen\r\n[Title]\r\nCount=1\r\nT0=old\r\n");
    // Three lines, the second empty, hence the Count of 3 at the end. The blanks around [COMPANY]
    // must be kept through an ini file, where blanks at the ends of a value are easily lost.
    const QString head = QStringLiteral("  [COMPANY]  \n\n单号：[DJBH]");
    const QString body = QStringLiteral("[SPMC]\n  [SL] x [DJ] = [JE]");
    {
        admin::TFormSetupXPFormat editor(nullptr, {{"FileName", file}});
        EXPECT_EQ(editor.windowTitle(), "小票打印格式设计 - " + file);
        EXPECT_EQ(editor.portBox()->currentText(), "驱动");
        EXPECT_EQ(editor.titleArea()->toPlainText(), "old");
        editor.portBox()->setCurrentText("LPT2");
        editor.blankLinesBefore()->setText("2");
        editor.blankLinesAfter()->setText("3");
        editor.cutPaper()->setChecked(true);
        editor.titleArea()->setPlainText(head);
        editor.dataArea()->setPlainText(body);
        // Splitting an empty text at line breaks gives one empty line, so an empty area needs care
        // to come out as Count 0 without an F0.
        editor.footerArea()->setPlainText({});
        prompter().expectMessage("保存成功！", ui::Ok, "提示：");
        ASSERT_TRUE(editor.tbSaveClick());
    }
    admin::TFormSetupXPFormat reopened(nullptr, {{"FileName", file}});
    EXPECT_EQ(reopened.portBox()->currentText(), "LPT2");
    EXPECT_EQ(reopened.blankLinesBefore()->text(), "2");
    EXPECT_EQ(reopened.blankLinesAfter()->text(), "3");
    EXPECT_TRUE(reopened.cutPaper()->isChecked());
    EXPECT_EQ(reopened.titleArea()->toPlainText(), head);
    EXPECT_EQ(reopened.dataArea()->toPlainText(), body);
    EXPECT_EQ(reopened.footerArea()->toPlainText(), "");
    // The file is also read as plain ini, since a reopened editor would not show a leftover
    // XPPrinter. The default of -1 tells a missing Count from a stored 0.
    ini::IniFile ini(file);
    EXPECT_FALSE(ini.ValueExists("Public", "XPPrinter"));
    EXPECT_EQ(ini.ReadInteger("Footer", "Count", -1), 0);
    EXPECT_FALSE(ini.ValueExists("Footer", "F0"));
    EXPECT_EQ(ini.ReadInteger("Title", "Count", -1), 3);
}

// An area holding more lines than a template can be read back with is refused by name and the
// file is left as it was; the most lines allowed save and reopen.
TEST_F(ReceiptTemplateEditor, AreasPastTheLineLimitAreRefused)
{
    const QString file = home() + "t.jcf";
    writeFile(file, "[Title]\r\nCount=1\r\nT0=old\r\n");
    // Taken from the template class itself, so the test follows the limit if it changes.
    const int most = print::ReceiptTemplate::MaxLines;
    QStringList lines;
    for (int i = 0; i < most; ++i)
        lines << QString::number(i);
    struct Case {
        // A pointer to the accessor lets one loop body put most + 1 lines into each area in turn.
        QPlainTextEdit* (admin::TFormSetupXPFormat::*area)() const;
        const char* caption;
    };
    const Case cases[] = {{&admin::TFormSetupXPFormat::titleArea, "表头区"},
                          {&admin::TFormSetupXPFormat::dataArea, "表体区"},
                          {&admin::TFormSetupXPFormat::footerArea, "表尾区"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        admin::TFormSetupXPFormat editor(nullptr, {{"FileName", file}});
        (editor.*c.area)()->setPlainText((lines + QStringList{"one more"}).join(u'\n'));
        prompter().expectMessage(QStringLiteral("[%1]不能超过%2行！").arg(c.caption).arg(most),
                                 ui::Ok, "提示：");
        EXPECT_FALSE(editor.tbSaveClick());
        EXPECT_EQ(print::ReceiptTemplate::load(file).title, QStringList{"old"});
    }
    {
        admin::TFormSetupXPFormat editor(nullptr, {{"FileName", file}});
        editor.dataArea()->setPlainText(lines.join(u'\n'));
        prompter().expectMessage("保存成功！", ui::Ok, "提示：");
        ASSERT_TRUE(editor.tbSaveClick());
    }
    admin::TFormSetupXPFormat reopened(nullptr, {{"FileName", file}});
    EXPECT_EQ(reopened.dataArea()->toPlainText(), lines.join(u'\n'));
}

// Closing with unsaved changes asks, No (the default) keeps the editor and its lines; what was
// only read or is saved closes without a question.
TEST_F(ReceiptTemplateEditor, ClosingWithUnsavedChangesAsks)
{
    const QString file = home() + "t.jcf";
    writeFile(file, "[Title]\r\nCount=1\r\nT0=old\r\n");
    {
        admin::TFormSetupXPFormat editor(nullptr, {{"FileName", file}});
        editor.show();
        // Loading fills the areas too, which must not count as a change, so no message is
        // scripted.
        editor.reject();
        EXPECT_FALSE(editor.isVisible());
    }
    admin::TFormSetupXPFormat editor(nullptr, {{"FileName", file}});
    editor.show();
    editor.titleArea()->setPlainText("old\n[spmc,16]");
    prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::No, "提示");
    // reject() has to return with the window still open here, unlike plain QDialog::reject(),
    // which hides it.
    editor.reject();
    EXPECT_EQ(prompter().shown().back().defaultButton, ui::No);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.titleArea()->toPlainText(), "old\n[spmc,16]");
    prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(editor.tbSaveClick());
    editor.reject();
    EXPECT_FALSE(editor.isVisible());
    // The parentheses keep the comma inside the braces from splitting the macro's arguments; a
    // list of one string needs none.
    EXPECT_EQ(print::ReceiptTemplate::load(file).title, (QStringList{"old", "[spmc,16]"}));
}

// Only configured devices are accepted as the port; anything else is told and nothing saved.
TEST_F(ReceiptTemplateEditor, PortNamesOnlyConfiguredDevices)
{
    const QString file = home() + "t.jcf";
    // LPT lacks its number and LPT10 has two digits, while lpt3 below passes in small letters.
    for (const char* port : {"COM1", "/dev/sda", "LPT", "LPT10", "..\\x"}) {
        SCOPED_TRACE(port);
        admin::TFormSetupXPFormat editor(nullptr, {{"FileName", file}});
        editor.portBox()->setCurrentText(QString::fromUtf8(port));
        prompter().expectMessage(QStringLiteral("未能打开") + port + "端口！", ui::Ok, "提示：");
        EXPECT_FALSE(editor.tbSaveClick());
        // The editor opens on a file that does not exist, and a refused save must not create it.
        EXPECT_FALSE(QFileInfo::exists(file));
    }
    for (const char* port : {"LPT1", "lpt3", "驱动"})
        EXPECT_TRUE(admin::isTemplatePort(QString::fromUtf8(port))) << port;
}

}  // namespace
