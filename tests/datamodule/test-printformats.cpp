/*
 * Runs document and report printing against a test account set and a home folder on disk, with
 * prompts and dialogs scripted. Rows in GG_PZ or GG_BB, the operator's choice in BM_YG and
 * PrintFormat.ini decide which format file is found, written from the database or refused; later
 * tests cover the values filled into a form and the bytes sent to a port. PrintModule supplies
 * database, UI and data module, SaleDocument adds a sale with two lines, and Receipt maps LPT1 to
 * a file that can be read back. Rows and expected prompts have to be in place before the call that
 * meets them.
 */
#include "datamodule/PrintFormats.h"
#include "datamodule/TFormDM.h"
#include "platform/data/Dataset.h"
#include "platform/devices/PortPaths.h"
#include "support/AccountSetFixture.h"
#include "support/FileSizeLimit.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <string_view>
#include <vector>

namespace {

using data::FieldKind;

// The time every prepared format file carries.
const QDateTime kFileTime(QDate(2026, 1, 10), QTime(10, 0));

// Creates missing folders, replaces any existing content and then dates the file. It returns void
// because ASSERT_TRUE needs that, so a failed open leaves only this helper and the calling test
// runs on.
void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& time = kFileTime)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    file.flush();  // a write at close would date the file again
    file.setFileTime(time, QFileDevice::FileModificationTime);
}

// A missing file and an empty one both give an empty array, so a test that must tell them apart
// has to ask QFileInfo::exists.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An account set with one operator, a data module on it, and a scripted UI.
class PrintModule : public ::testing::Test {
protected:
    // Writes PrintFormat.ini, then makes the data module for operator 007.
    dm::TFormDM& makeModule(const QByteArray& printFormatIni = {}, bool administrator = false)
    {
        // The ini is on disk before the module is constructed, so it makes no difference when the
        // module reads it. With no argument the file is still written, but empty. A second call
        // replaces the module and leaves the reference returned by the first one dangling.
        writeFile(path("PrintFormat.ini"), printFormatIni);
        module = std::make_unique<dm::TFormDM>(m_fixture.home());
        module->MainConnection.open(m_fixture.accountSet().settings());
        dm::Session& s = module->session();
        // Matches the BM_YG row with BM '007' that tests insert to set the operator's format
        // choice.
        s.OperatorCode = "007";
        s.OperatorName = "李明";
        // The login name is what makes the operator an administrator here, not a column of BM_YG.
        s.OperatorLoginName = administrator ? "admin" : "liming";
        s.MachineName = "POS1";
        s.CompanyShortName = "澜汇书店";
        return *module;
    }

    QString path(const QString& relative) const
    {
        // Joins the names without touching the disk, so the result can also name a file that is
        // expected not to exist.
        return QDir(m_fixture.home()).filePath(relative);
    }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        m_fixture.accountSet().exec(sql, params);
    }

    // Members are destroyed in reverse order: the module goes first, while the account set and the
    // UI it may still use are alive.
    testsupport::AccountSetFixture m_fixture;
    test::ScriptedUi m_ui;
    std::unique_ptr<dm::TFormDM> module;
};

// --- Which format file a document prints with ---

struct ResolutionCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the suite.
    const char* name;
    const char* choice;  // BM_YG.PrintFormatDJ of the operator
    bool administrator;
    const char* storedName;          // GG_PZ.FileName
    const char* addDate;             // GG_PZ.AddDate; null for none
    const char* fileData;            // GG_PZ.FileData; null for none
    std::vector<const char*> files;  // made below the home folder, dated kFileTime
    const char* ini;                 // PrintFormat.ini
    const char* shortName;
    const char* expected;         // below the home folder; "" for none
    const char* expectedContent;  // of the file found; null: as prepared
    bool preview;
    int rows;
    int copies;
};

// The name is built from FullName, 打印格式, Attribute and .frf: 销售出库单 and －后台 give 销售出库单打印格式－后台.frf.
// The row's FileName, such as xs.frf, does not appear in it.
const char* const kGlobalXsd = "PrintFormatDJ/全局打印格式/销售出库单打印格式－后台.frf";
// Own formats sit in a folder named after FullName. The file name comes from the ini or, when the
// ini has none, from GG_PZ.FileName.
const char* const kOwnXsd = "PrintFormatDJ/自定义打印格式/销售出库单/我的销售单.frf";
// The same file without the 自定义打印格式 level. It is used when no own file exists; OwnFormatFromTheIni
// prepares both and expects the own one.
const char* const kBaseXsd = "PrintFormatDJ/销售出库单/我的销售单.frf";
// Preview, rows and copies all differ from the 'T', 30 and 2 of the GG_PZ row, so a result shows
// which source it came from.
const char* const kOwnIni = "[XSD]\nFileName=我的销售单.frf\nPreview=0\nAllRows=40\nAllCopies=3\n";

// Takes WithParamInterface and not TestWithParam, since PrintModule already derives from
// ::testing::Test and a second Test base would be ambiguous.
class FormatResolution : public PrintModule,
                         public ::testing::WithParamInterface<ResolutionCase> {};

TEST_P(FormatResolution, FindsTheFileTheOperatorPrintsWith)
{
    const ResolutionCase& c = GetParam();
    exec("insert into BM_YG (BM, MC, PrintFormatDJ) values ('007', '李明', ?)",
         {c.choice ? QVariant(QString::fromUtf8(c.choice)) : QVariant()});
    // Both document types get the same FullName, Attribute and page layout, so SKD resolves to the
    // same path as XSD. OtherTypesHandNoPageLayoutBack relies on this: its file is found, yet rows
    // and copies come back as 0 although the row holds 30 and 2.
    for (const char* shortName : {"XSD", "SKD"}) {
        exec(
            "insert into GG_PZ (ID, ShortName, FullName, Attribute, FileName, Preview, AllRows, "
            "AllCopies, AddDate, FileData) values (?, ?, '销售出库单', '－后台', ?, 'T', 30, 2, ?, "
            "?)",
            {shortName[0] == 'X' ? 21 : 40, shortName, QString::fromUtf8(c.storedName),
             c.addDate ? QVariant(QString::fromUtf8(c.addDate)) : QVariant(),
             c.fileData ? QVariant(QByteArray(c.fileData))
                        : QVariant(QMetaType(QMetaType::QByteArray))});
    }
    // Each prepared file contains its own path, so the content read back later shows which file
    // was found and whether it was rewritten.
    for (const char* file : c.files)
        writeFile(path(QString::fromUtf8(file)), QByteArray("prepared:") + file);
    // The variable dm does not hide the namespace in the calls below, because the lookup of a name
    // before :: ignores variables.
    dm::TFormDM& dm = makeModule(c.ini, c.administrator);

    const dm::DocPrintFormat format = dm::GetDocPrintFormat(dm, QString::fromUtf8(c.shortName));

    // An empty relative path would name the home folder itself, so "no file" is expressed as an
    // empty QString.
    const QString expected = *c.expected ? path(QString::fromUtf8(c.expected)) : QString();
    EXPECT_EQ(format.fileName, expected);
    if (!expected.isEmpty()) {
        // The content tells a kept copy from a rewritten one. In GlobalCopyCurrent the AddDate
        // 2026-01-01 is before the file's 2026-01-10, so the prepared text stays although FileData
        // is set; with 2026-02-01 the copy is outdated and its content becomes "stored".
        EXPECT_EQ(readFile(format.fileName), c.expectedContent
                                                 ? QByteArray(c.expectedContent)
                                                 : QByteArray("prepared:") + c.expected);
        EXPECT_EQ(format.preview, c.preview);
    }
    // The global choice ends without a file when the local copy is older than AddDate and FileData
    // is null. The outdated copy must then be deleted, or a later print could still pick it up.
    if (!*c.expected && std::string_view(c.choice) == "2") {
        EXPECT_FALSE(QFileInfo::exists(path(QString::fromUtf8(kGlobalXsd))));
    }
    // Compared even when no file is found: OwnFileMissingGivesNothing still returns the ini's 40
    // rows and 3 copies.
    EXPECT_EQ(format.allRows, c.rows);
    EXPECT_EQ(format.allCopies, c.copies);
}

// Choice "2" or an administrator login leads to the global folder and "1" to the own one; "" gives
// nothing, with 0 rows and copies although ini and row both hold values. Where no format is named,
// the shipped file called after the document type is used: XSD.frf, or XSD_POS.jcf for a type
// without a GG_PZ row. The initializers are positional, so a field inserted into the middle of
// ResolutionCase shifts the values of each case.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatResolution,
    ::testing::Values(ResolutionCase{"GlobalCopyCurrent",
                                     "2",
                                     false,
                                     "xs.frf",
                                     "2026-01-01 00:00:00",
                                     "stored",
                                     {kGlobalXsd},
                                     "",
                                     "XSD",
                                     kGlobalXsd,
                                     nullptr,
                                     true,
                                     30,
                                     2},
                      ResolutionCase{"GlobalCopyOlderIsRewritten",
                                     "2",
                                     false,
                                     "xs.frf",
                                     "2026-02-01 00:00:00",
                                     "stored",
                                     {kGlobalXsd},
                                     "",
                                     "XSD",
                                     kGlobalXsd,
                                     "stored",
                                     true,
                                     30,
                                     2},
                      ResolutionCase{"GlobalCopyMissingIsWritten",
                                     "2",
                                     false,
                                     "xs.frf",
                                     nullptr,
                                     "stored",
                                     {},
                                     "",
                                     "XSD",
                                     kGlobalXsd,
                                     "stored",
                                     true,
                                     30,
                                     2},
                      ResolutionCase{"GlobalCopyOlderWithoutStoredFileIsGone",
                                     "2",
                                     false,
                                     "xs.frf",
                                     "2026-02-01 00:00:00",
                                     nullptr,
                                     {kGlobalXsd},
                                     "",
                                     "XSD",
                                     "",
                                     nullptr,
                                     false,
                                     30,
                                     2},
                      ResolutionCase{"AdministratorAlwaysGlobal",
                                     "1",
                                     true,
                                     "xs.frf",
                                     nullptr,
                                     nullptr,
                                     {kGlobalXsd, kOwnXsd},
                                     kOwnIni,
                                     "XSD",
                                     kGlobalXsd,
                                     nullptr,
                                     true,
                                     30,
                                     2},
                      ResolutionCase{"OwnFormatFromTheIni",
                                     "1",
                                     false,
                                     "xs.frf",
                                     nullptr,
                                     nullptr,
                                     {kOwnXsd, kBaseXsd, kGlobalXsd},
                                     kOwnIni,
                                     "XSD",
                                     kOwnXsd,
                                     nullptr,
                                     false,
                                     40,
                                     3},
                      ResolutionCase{"OwnFolderMissingFallsToTheBaseFolder",
                                     "1",
                                     false,
                                     "xs.frf",
                                     nullptr,
                                     nullptr,
                                     {kBaseXsd},
                                     kOwnIni,
                                     "XSD",
                                     kBaseXsd,
                                     nullptr,
                                     false,
                                     40,
                                     3},
                      ResolutionCase{"OwnFormatNamedByTheStoredName",
                                     "1",
                                     false,
                                     "我的销售单.frf",
                                     nullptr,
                                     nullptr,
                                     {kOwnXsd},
                                     "",
                                     "XSD",
                                     kOwnXsd,
                                     nullptr,
                                     true,
                                     30,
                                     2},
                      ResolutionCase{"OwnFileMissingGivesNothing",
                                     "1",
                                     false,
                                     "xs.frf",
                                     nullptr,
                                     nullptr,
                                     {kGlobalXsd},
                                     kOwnIni,
                                     "XSD",
                                     "",
                                     nullptr,
                                     false,
                                     40,
                                     3},
                      ResolutionCase{"UnknownChoiceGivesNothing",
                                     "",
                                     false,
                                     "xs.frf",
                                     nullptr,
                                     "stored",
                                     {kGlobalXsd, kOwnXsd},
                                     kOwnIni,
                                     "XSD",
                                     "",
                                     nullptr,
                                     false,
                                     0,
                                     0},
                      ResolutionCase{"NoFormatNamedUsesTheShippedOne",
                                     "2",
                                     false,
                                     "",
                                     nullptr,
                                     nullptr,
                                     {"PrintFormatDJ/全局打印格式/XSD.frf"},
                                     "",
                                     "XSD",
                                     "PrintFormatDJ/全局打印格式/XSD.frf",
                                     nullptr,
                                     true,
                                     30,
                                     2},
                      ResolutionCase{"OwnChoiceWithoutNameUsesTheShippedOne",
                                     "1",
                                     false,
                                     "",
                                     nullptr,
                                     nullptr,
                                     {"PrintFormatDJ/全局打印格式/XSD_POS.jcf"},
                                     "",
                                     "XSD_POS",
                                     "PrintFormatDJ/全局打印格式/XSD_POS.jcf",
                                     nullptr,
                                     false,
                                     0,
                                     0},
                      ResolutionCase{"OtherTypesHandNoPageLayoutBack",
                                     "2",
                                     false,
                                     "xs.frf",
                                     nullptr,
                                     "stored",
                                     {},
                                     "",
                                     "SKD",
                                     kGlobalXsd,
                                     "stored",
                                     true,
                                     0,
                                     0}),
    [](const ::testing::TestParamInfo<ResolutionCase>& info) { return info.param.name; });

// PrintFormatBB is the report counterpart of PrintFormatDJ: '2' sends both reports to the global
// folder. No file is prepared there, so what gets loaded comes from FileData.
TEST_F(PrintModule, ReportFormatIsLoadedOrToldWhenItIsNotOurs)
{
    exec("insert into BM_YG (BM, MC, PrintFormatBB) values ('007', '李明', '2')");
    exec(
        "insert into GG_BB (ID, ShortName, FullName, FileName, Preview, FileData) values "
        "(1, 'XS101', '销售开单汇总表', 'XS101.frf', 'T', ?)",
        {QByteArray("<storekeep-report version=\"1\" name=\"汇总\"><page/></storekeep-report>")});
    // These bytes do not have the storekeep-report form of the first row, so the path can be
    // worked out but the content cannot be loaded.
    exec(
        "insert into GG_BB (ID, ShortName, FullName, FileName, Preview, FileData) values "
        "(2, 'XS102', '销售开单明细表', 'XS102.frf', 'F', ?)",
        {QByteArray("FastReport binary")});
    dm::TFormDM& dm = makeModule();

    // Filled by the call. Its name comes from the name attribute inside the file, which proves
    // that the content was parsed and not merely located.
    print::ReportDefinition report;
    const dm::ReportPrintFormat summary = dm::LoadReportPrintFormat(dm, "XS101", report);
    EXPECT_EQ(summary.fileName, path("PrintFormatBB/全局打印格式/销售开单汇总表打印格式.frf"));
    EXPECT_TRUE(summary.preview);
    EXPECT_EQ(report.name, "汇总");

    const QString broken = path("PrintFormatBB/全局打印格式/销售开单明细表打印格式.frf");
    // The prompt names the file that could not be loaded, and the empty file name tells the caller
    // that there is nothing to print with. The expectation is set first because the prompt comes
    // up inside the call.
    m_ui.prompter().expectMessageContaining(broken, ui::Ok, QStringLiteral("提示"));
    EXPECT_EQ(dm::LoadReportPrintFormat(dm, "XS102", report).fileName, QString());
}

// Document and report formats are decided separately: PrintFormatDJ '2' refuses the setup for DJ,
// while PrintFormatBB '1' opens it for BB in the same session.
TEST_F(PrintModule, FormatSetupRefusesOperatorsOnGlobalFormats)
{
    exec(
        "insert into BM_YG (BM, MC, PrintFormatDJ, PrintFormatBB) values ('007', '李明', '2', "
        "'1')");
    dm::TFormDM& dm = makeModule();

    m_ui.prompter().expectMessage(
        "您在[基础资料->员工资料->单据打印格式]中设置的是使用[全局打印格式]。\r\r"
        "您无权进行[打印格式设置(即自定义格式)]操作！",
        ui::Ok, QStringLiteral("提示"));
    EXPECT_FALSE(dm::ShowPrintFormatSetup(dm, "DJ", "XSD"));

    m_ui.dialogs().expect("TFormPrintFormat_ALL");
    EXPECT_TRUE(dm::ShowPrintFormatSetup(dm, "BB", "XS101"));
    // The last recorded call is the dialog just opened, so this shows that the kind is handed on
    // to it as an argument.
    EXPECT_EQ(m_ui.dialogs().calls().back().arguments.value("Kind"), "BB");

    // Changing the login is enough to lift the refusal, as the stored choice is still '2'. The
    // capital A shows that the comparison ignores case.
    dm.session().OperatorLoginName = "Admin";
    m_ui.dialogs().expect("TFormPrintFormat_ALL");
    EXPECT_TRUE(dm::ShowPrintFormatSetup(dm, "DJ", "XSD"));
    EXPECT_EQ(m_ui.dialogs().calls().back().arguments.value("ShortName"), "XSD");
}

// Needs neither account set nor data module, because the installation works on two folder paths
// alone. Both temporary folders are removed when the test ends.
TEST(ShippedFormats, AreCopiedIntoBothGlobalFoldersWithoutOverwriting)
{
    QTemporaryDir home;
    QTemporaryDir shipped;
    writeFile(QDir(shipped.path()).filePath("XSD.frf"), "shipped slip");
    writeFile(QDir(shipped.path()).filePath("XSD_POS.jcf"), "shipped receipt");
    writeFile(QDir(shipped.path()).filePath("README.md"), "notes");
    const QString changed = QDir(home.path()).filePath("PrintFormatDJ/全局打印格式/XSD.frf");
    writeFile(changed, "changed here");

    dm::InstallShippedFormats(home.path(), shipped.path());

    // A file already in the global folder wins over the shipped one of the same name, so
    // installing again keeps local changes.
    EXPECT_EQ(readFile(changed), "changed here");
    // Each shipped format goes into the document folder and the report folder alike. The fourth
    // target, XSD.frf under PrintFormatDJ, is the one checked above.
    for (const char* copied :
         {"PrintFormatDJ/全局打印格式/XSD_POS.jcf", "PrintFormatBB/全局打印格式/XSD_POS.jcf",
          "PrintFormatBB/全局打印格式/XSD.frf"})
        EXPECT_TRUE(QFileInfo::exists(QDir(home.path()).filePath(copied))) << copied;
    // Other files lying beside the formats are left behind; of the three shipped here, the .frf
    // and the .jcf are taken.
    EXPECT_FALSE(
        QFileInfo::exists(QDir(home.path()).filePath("PrintFormatDJ/全局打印格式/README.md")));
    // The folder for own formats is created as well, although no own format exists yet.
    EXPECT_TRUE(QFileInfo(QDir(home.path()).filePath("PrintFormatDJ/自定义打印格式")).isDir());
}

// --- A sale with its partner, goods and stock ---

class SaleDocument : public PrintModule {
protected:
    SaleDocument()
    {
        // The rows are tied together by their codes. LB '01' and HYJB '2' of K001 lead to the two
        // names inserted first, and HY_CARD and SP_KHSPBM refer back to K001, so changing a code
        // here breaks the lookups of several variables.
        exec("insert into BM_DWLB (BM, MC) values ('01', '批发客户')");
        exec("insert into BM_HYJB (BM, MC) values ('2', '金卡会员')");
        exec(
            "insert into BM_WLDW (BM, MC, WLYE, CARD_YE, LB, HYJB, LJJF, SYJF) values "
            "('K001', '新华书店江北门市', 500.5, 200, '01', '2', 1234, 88)");
        exec("insert into HY_CARD (CARD, KHBM) values ('HY0009', 'K001')");
        exec("insert into BM_CK (BM, MC, DZ) values ('01', '总仓', '江北路1号')");
        exec("insert into BM_CK (BM, MC, DZ) values ('02', '门市仓', '解放路8号')");
        exec(
            "insert into BM_SP (BM, MC, TM, MJSL, HWBH) values "
            "('0012', '红楼梦', '9787020002207', 10, 'A-01')");
        // The edge case among the goods: MJSL is 0 and there is no KC_KCDTB row. Its quantity of 4
        // must not be divided by zero and counts as loose, giving 0件4册, and its KCSL comes out
        // empty.
        exec("insert into BM_SP (BM, MC, TM, MJSL) values ('0013', '新华字典', '9787100077', 0)");
        exec("insert into KC_KCDTB (CKBM, SPBM, KCSL) values ('01', '0012', 57)");
        exec("insert into SP_KHSPBM (KHBM, SPBM, KHSPBM) values ('K001', '0012', 'KH-RLM')");
        exec("update GG_XTBL set DWMC='澜汇图书有限公司'");

        head.addField("ID", FieldKind::Text, 20);
        head.addField("RQ", FieldKind::DateTime);
        head.addField("DWBM", FieldKind::Text, 20);
        head.addField("DWMC", FieldKind::Text, 50);
        head.addField("CKBM", FieldKind::Text, 10);
        head.addField("DCCKBM", FieldKind::Text, 10);
        head.addField("DRCKBM", FieldKind::Text, 10);
        head.addField("JSFSMC", FieldKind::Text, 20);
        // The order of this list matters, because the record below fills the amounts by position:
        // 81 is ZJE, 1.5 TJE, 2.25 ZZK, 60.5 WJS and 90 HJ.
        for (const char* amount : {"ZJE", "TJE", "ZZK", "WJS", "HJ", "SK", "ZL"})
            head.addField(amount, FieldKind::Float, 0, 2);
        head.createDataset();
        // Several expected values are worked out from these amounts and the K001 row: ZK_ADD_TJ is
        // 2.25 + 1.5 = 3.75, QZ_PRIOR is WLYE less WJS, 500.5 - 60.5 = 440, and CZ_PRIOR is
        // CARD_YE less HJ, 200 - 90 = 110.
        head.appendRecord({"XS0007", QDateTime(QDate(2026, 3, 5), QTime(0, 0)), "K001",
                           "新华书店江北门市", "01", "01", "02", "现金", 81, 1.5, 2.25, 60.5, 90,
                           100, 19});

        lines.addField("SPBM", FieldKind::Text, 20);
        lines.addField("SPMC", FieldKind::Text, 50);
        lines.addField("SX01", FieldKind::Text, 20);
        lines.addField("JLDW", FieldKind::Text, 10);
        lines.addField("SL", FieldKind::Float, 0, 0);
        lines.addField("DJ", FieldKind::Float, 0, 2);
        lines.addField("JE", FieldKind::Float, 0, 2);
        lines.createDataset();
        // With MJSL 10 the quantity 23 splits into 2 full packs and 3 loose. The next line adds 0
        // and 4, so BZSLHJ totals 2 and 7. The two JE add up to the head's ZJE: 69 + 12 = 81.
        lines.appendRecord({"0012", "红楼梦", "精装", "本", 23, 3, 69});
        lines.appendRecord({"0013", "新华字典", "", "册", 4, 3, 12});
    }

    data::Dataset head;
    data::Dataset lines;
};

struct VariableCase {
    const char* name;
    int line;              // the current line
    const char* expected;  // null: not a variable of ours
};

class PrintVariable : public SaleDocument, public ::testing::WithParamInterface<VariableCase> {};

TEST_P(PrintVariable, GivesTheDocumentsValue)
{
    const VariableCase& c = GetParam();
    dm::TFormDM& dm = makeModule();
    lines.moveTo(c.line);

    // The amount 1005 feeds DXJE and DX and is independent of the head's amounts. The last
    // argument is appended to the session's CompanyShortName to form Title.
    const std::optional<QString> value =
        dm::GetPrintVariable(dm, head, &lines, QString::fromUtf8(c.name), 1005, "销售出库单");

    if (c.expected) {
        ASSERT_TRUE(value.has_value()) << c.name;
        EXPECT_EQ(*value, QString::fromUtf8(c.expected)) << c.name;
    } else {
        EXPECT_FALSE(value.has_value()) << c.name;
    }
    // BZSLHJ needs the quantities of both lines, yet the caller's position must come back
    // unchanged, or a print loop over the same dataset would skip or repeat lines.
    EXPECT_EQ(lines.currentRow(), c.line);
}

// The prefix is matched without regard to case, as sql_zb shows. BM_DRCK follows the head's DRCKBM
// '02' and finds 门市仓, while BM_CK gives the address of '01'. Fields of the lines asked for by
// name, with the SQL_MX prefix or as plain SPMC, give no value.
INSTANTIATE_TEST_SUITE_P(
    Variables, PrintVariable,
    ::testing::Values(
        VariableCase{"SQL_ZB.\"DWMC\"", 0, "新华书店江北门市"},
        VariableCase{"sql_zb.\"ZJE\"", 0, "81"}, VariableCase{"SQL_MX.\"SPMC\"", 0, nullptr},
        VariableCase{"BM_WLDW.\"WLYE\"", 0, "500.5"}, VariableCase{"BM_CK.\"DZ\"", 0, "江北路1号"},
        VariableCase{"BM_DRCK.\"MC\"", 0, "门市仓"}, VariableCase{"BM_SP.\"TM\"", 1, "9787100077"},
        VariableCase{"GG_XTBL.\"DWMC\"", 0, "澜汇图书有限公司"},
        VariableCase{"Title", 0, "澜汇书店销售出库单"},
        VariableCase{"DXJE", 0, "合计：壹仟零伍元整 ￥1005.00"},
        VariableCase{"DX", 0, "壹仟零伍元整"}, VariableCase{"JQH", 0, "POS1"},
        VariableCase{"CZYBM", 0, "007"}, VariableCase{"RECORDCOUNT", 0, "2"},
        VariableCase{"PMGG", 0, "红楼梦精装"}, VariableCase{"ZK_ADD_TJ", 0, "3.75"},
        VariableCase{"QZ_ALL", 0, "500.5"}, VariableCase{"QZ_PRIOR", 0, "440"},
        VariableCase{"CZ_ALL", 0, "200"}, VariableCase{"CZ_PRIOR", 0, "110"},
        VariableCase{"HYKH", 0, "HY0009"}, VariableCase{"DWLB", 0, "批发客户"},
        VariableCase{"HYJB", 0, "金卡会员"}, VariableCase{"KCSL", 0, "57"},
        VariableCase{"KCSL", 1, ""}, VariableCase{"KHSPBM", 0, "KH-RLM"},
        VariableCase{"BZSL_JS", 0, "2"}, VariableCase{"BZSL_SS", 0, "3"},
        VariableCase{"BZSL_DW", 0, "2件3本"}, VariableCase{"BZSL_DW", 1, "0件4册"},
        VariableCase{"BZSLHJ", 1, "整件数合计:2  散装数合计:7"}, VariableCase{"SPMC", 0, nullptr}),
    [](const ::testing::TestParamInfo<VariableCase>& info) {
        // Test names may not contain dots or quotes, so those are dropped. KCSL and BZSL_DW occur
        // twice, and the index keeps them apart; BM_SP."TM" at index 6 becomes BMSPTM_6.
        QString name = QString::fromUtf8(info.param.name).toUpper();
        name.remove(QRegularExpression("[^A-Z0-9]"));
        return (name + "_" + QString::number(info.index)).toStdString();
    });

// --- Receipts and the drawer ---

class Receipt : public SaleDocument {
protected:
    Receipt()
    {
        // The port file has to exist beforehand, since printing does not create a missing one.
        // m_port is already set here although it is declared further down: member initializers run
        // before the constructor body, and path() needs only the finished base class.
        writeFile(m_port, {});
        devices::PortPaths::current().setDevicePath("LPT1", m_port);
    }
    // The table behind current() outlives the fixture, so without this the next test would still
    // find LPT1 mapped to a file of this one.
    ~Receipt() override { devices::PortPaths::current().clearDevicePaths(); }

    const QString m_port = path("lp0");
};

TEST_F(Receipt, SaleGoesToThePortAsTemplateBytes)
{
    dm::TFormDM& dm = makeModule();
    dm.session().QuantityDecimals = 0;
    dm.session().PriceDecimals = 2;
    print::ReceiptTemplate receipt;
    receipt.blankLinesAfter = 1;
    receipt.cutPaper = true;
    receipt.title = {"NO:[id] [rq]", "[czybm]/[jqh] [hykh]"};
    // Text is padded on the right and numbers on the left: 0012 in 6 columns, 23 in 4, 3.00 in 7
    // and 69.00 in 8 make up the first data row.
    receipt.data = {"[spbm,6][sl,4][dj,7][je,8]"};
    // 81.00 fills 8 columns and 3.75 fills 6; [ljjf] and [txm] have no width and print at their
    // full length with nothing between them. An unknown name prints as its bare text without the
    // brackets.
    receipt.footer = {"[zje,8][zk_add_tj,6][ljjf][txm][nosuch]"};
    // Starts on the last line. Both lines must print all the same, which takes a return to the
    // first one before the data rows.
    lines.moveTo(1);

    EXPECT_TRUE(dm::PrintTicket(dm, head, &lines, receipt));

    EXPECT_EQ(readFile(m_port), QByteArray("\x1c&\r\n"
                                           "NO:XS0007 2026-03-05\r\n"
                                           "007/POS1 HY0009\r\n"
                                           "0012    23   3.00   69.00\r\n"
                                           "0013     4   3.00   12.00\r\n"
                                           "   81.00  3.7512349787020002207nosuch\r\n"
                                           "\r\n\r\n"
                                           "\x1bi\x1c."));
    // Unlike GetPrintVariable, printing does not restore the position but ends on the first line.
    // The footer's [txm] agrees with that: 9787020002207 belongs to 0012, not to the line that was
    // current before.
    EXPECT_EQ(lines.currentRow(), 0);
}

TEST_F(Receipt, OtherBracketsAndZeroQuantities)
{
    dm::TFormDM& dm = makeModule();
    // Only the session's own pair marks a field, so [sl] in the template below stays as plain
    // text.
    dm.session().TicketBrackets = {"{", "}"};
    lines.first();
    lines.edit();
    // A quantity of zero prints as blanks that fill the width, not as a 0, so the columns after it
    // keep their place.
    lines.field("SL").setAsDouble(0);
    lines.post();

    // The width counts output bytes, not characters: 红楼梦 takes six bytes, so a width of 8 leaves
    // two blanks. An opening bracket without its closing one is copied as it stands.
    EXPECT_EQ(dm::ExpandTicketLine(dm, head, &lines, "{spmc,8}|{sl,8}|[sl]|{dwbm"),
              QByteArray("\xba\xec\xc2\xa5\xc3\xce  |        |[sl]|{dwbm"));
}

// A discount price on the half cent prints as the document rounds it (half away from zero),
// on a sale and on a return, not as the binary value's "%.2f" (5.025 would print 5.02).
TEST_F(Receipt, NumbersRoundHalfAwayFromZeroAsTheDocument)
{
    dm::TFormDM& dm = makeModule();
    dm.session().PriceDecimals = 2;
    lines.first();
    lines.edit();
    lines.field("DJ").setAsDouble(5.025);
    // The negative side of the rule. In binary -1.005 lies slightly nearer to zero, so plain
    // formatting would give -1.00; the expected -1.01 takes five of the six columns and leaves one
    // blank.
    lines.field("JE").setAsDouble(-1.005);
    lines.post();

    EXPECT_EQ(dm::ExpandTicketLine(dm, head, &lines, "[dj,6]|[je,6]|[zzk]"),
              QByteArray("  5.03| -1.01|2.25"));
}

TEST_F(Receipt, MissingPortIsToldAndTheSaleGoesOn)
{
    dm::TFormDM& dm = makeModule();
    // Replaces the fixture's entry for LPT1, which is also the port used when, as here, neither
    // the session nor the template is given one.
    devices::PortPaths::current().setDevicePath("LPT1", path("no-such-port"));
    print::ReceiptTemplate receipt;
    receipt.title = {"[id]"};

    m_ui.prompter().expectMessage(
        "打印失败！原因：未能打开LPT1端口(" + path("no-such-port") + " 不存在)！", ui::Ok,
        QStringLiteral("提示"));
    // The failure comes back as a prompt and a return value and not as an exception, so the caller
    // can go on with the sale.
    EXPECT_FALSE(dm::PrintTicket(dm, head, &lines, receipt));
    // Opening a port must not create it. Otherwise an ordinary file would take the place of the
    // device, and later prints would seem to succeed.
    EXPECT_FALSE(QFileInfo::exists(path("no-such-port")));
}

TEST_F(Receipt, DrawerKickUsesTheSessionsPortAndModel)
{
    dm::TFormDM& dm = makeModule();
    dm.session().DrawerPort = "LPT1";
    // The command text selects the bytes that are sent: "01" has its own sequence, and an empty
    // command still opens the drawer with a different one.
    dm.session().DrawerCommand = "01";
    EXPECT_TRUE(dm::OpenCashDrawer(dm));
    EXPECT_EQ(readFile(m_port), QByteArray("\x1bp\x07"));
    dm.session().DrawerCommand = "";
    EXPECT_TRUE(dm::OpenCashDrawer(dm));
    // The explicit length is needed because the third byte is 0, where a plain character pointer
    // would end after two bytes. The file holds only this kick and not the earlier one, so each
    // opening starts it afresh.
    EXPECT_EQ(readFile(m_port), QByteArray("\x1bp\x00\x32\xc8", 5));

    devices::PortPaths::current().setDevicePath("LPT1", path("no-such-port"));
    m_ui.prompter().expectMessage(
        "弹出钱箱失败！原因：未能打开LPT1端口(" + path("no-such-port") + " 不存在)！", ui::Ok,
        QStringLiteral("提示"));
    EXPECT_FALSE(dm::OpenCashDrawer(dm));
}

// A local copy of a global format that cannot be written whole (a full disk, here a file
// size limit) is told and left out; the next print writes it again instead of using a cut one.
TEST_F(PrintModule, GlobalCopyCutShortIsNeverUsed)
{
    // The padding alone is 64 KiB, four times the limit set below, so the write has to fail
    // partway.
    const QByteArray stored = "<storekeep-report>" + QByteArray(64 * 1024, ' ') +
                              "</storekeep-report>";
    exec("insert into GG_PZ (ID, ShortName, FullName, Attribute, FileName, Preview, AddDate, "
         "FileData) values (70, 'XSD', '销售单', '', 'x.frf', 'F', '2026-01-01 00:00:00', ?)",
         {stored});
    // An administrator gets the global format without a stored choice, so no BM_YG row is needed.
    dm::TFormDM& dm = makeModule({}, true);
    const QString copy = path("PrintFormatDJ/" + QString::fromUtf8(dm::GlobalFormatFolder) +
                              "/销售单打印格式.frf");

    m_ui.prompter().expectMessage("不能写入文件" + copy, ui::Ok, QStringLiteral("提示"));
    QString cut;
    {
        // The limit holds until the end of this block and has to be gone before the second print,
        // which is expected to write the file whole.
        const testsupport::FileSizeLimit limit(16 * 1024);
        cut = dm::GetDocPrintFormat(dm, "XSD").fileName;
    }
    // Makes sure that the prompt was raised by the first call, before the second one runs.
    m_ui.verify();
    EXPECT_NE(cut, copy);
    // No partial file may remain under the final name. Its time would be later than the row's
    // AddDate, so the next print would take it for current and use the cut content.
    EXPECT_FALSE(QFile::exists(copy));

    EXPECT_EQ(dm::GetDocPrintFormat(dm, "XSD").fileName, copy);
    EXPECT_EQ(readFile(copy), stored);
}

// Names stored in GG_PZ build the path of the local copy of a global format: they never lead
// out of the global folder, for reading or for writing.
TEST_F(PrintModule, StoredNamesKeepTheGlobalCopyInItsFolder)
{
    // The first and third rows carry the path in FullName, which is checked by itself. The second
    // has it in Attribute, which shows up only in the assembled file name, hence the other
    // message. The third row shows that a backslash counts as a separator too.
    const struct {
        const char* shortName;
        const char* fullName;
        const char* attribute;
        const char* message;
    } cases[] = {
        {"XSD", "../../逃出", "", "打印格式名称[../../逃出]不能含有路径！"},
        {"THD", "退货单", "/../../../逃出",
         "打印格式文件名[退货单打印格式/../../../逃出.frf]不能含有路径！"},
        {"DBD", "..\\逃出", "", "打印格式名称[..\\逃出]不能含有路径！"},
    };
    int id = 50;
    for (const auto& c : cases)
        exec(
            "insert into GG_PZ (ID, ShortName, FullName, Attribute, FileName, Preview, AddDate, "
            "FileData) values (?, ?, ?, ?, 'x.frf', 'T', '2026-01-01 00:00:00', ?)",
            {++id, c.shortName, QString::fromUtf8(c.fullName), QString::fromUtf8(c.attribute),
             QByteArray("stored format")});
    dm::TFormDM& dm = makeModule({}, true);
    for (const auto& c : cases) {
        m_ui.prompter().expectMessage(QString::fromUtf8(c.message), ui::Ok, QStringLiteral("提示"));
        EXPECT_EQ(dm::GetDocPrintFormat(dm, QString::fromUtf8(c.shortName)).fileName, QString())
            << c.shortName;
    }
    EXPECT_FALSE(QFile::exists(path("逃出打印格式.frf")));
    EXPECT_FALSE(QFile::exists(path("PrintFormatDJ/逃出打印格式.frf")));
    EXPECT_FALSE(QFile::exists(QDir(m_fixture.home()).filePath("../逃出打印格式.frf")));
    EXPECT_FALSE(QFile::exists(QDir(m_fixture.home()).filePath("../逃出.frf")));
}

}  // namespace
