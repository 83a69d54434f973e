/*
 * Manages which print format file each document type or report uses, and stores the contents of
 * those files in the database. The free functions turn a stored name into a path, open the
 * matching designer and let the user choose a file; both classes build on them. GlobalFormats
 * edits all rows of one kind in a batch and writes them in save(). SingleFormat handles one row:
 * load() must run first, the public settings are then edited, and saveOnClose() writes them to the
 * database for administrators or to the ini file for others.
 */
#include "admin/PrintFormatAdmin.h"

#include "datamodule/PrintFormats.h"
#include "datamodule/SharedServices.h"
#include "datamodule/TFormDM.h"
#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/DialogRunner.h"
#include "platform/prompts/Prompter.h"
#include "platform/system/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace admin {

namespace {

const QString kPrompt = QStringLiteral("提示：");

QString kindFolder(FormatKind kind)
{
    return QLatin1String(kind == FormatKind::Documents ? dm::DocumentFormatFolder
                                                       : dm::ReportFormatFolder);
}

bool isFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// A format file of at most this size is stored in the database.
constexpr qint64 kMaxFormatFileBytes = 16 * 1024 * 1024;

// The bytes of a format file to store; a file too large or unreadable is refused by name.
QByteArray formatBytes(const QString& path)
{
    // The size is checked before reading, so an oversized file is never loaded into memory. A file
    // of exactly 16 MB still passes, and the shift by 20 turns the byte limit into the 16 shown in
    // the message. A missing file has size 0 and is refused at open().
    QFile file(path);
    if (file.size() > kMaxFormatFileBytes)
        throw db::Refusal(QStringLiteral("格式文件%1超过%2MB，不能存入帐套！")
                              .arg(path)
                              .arg(kMaxFormatFileBytes >> 20));
    if (!file.open(QIODevice::ReadOnly))
        throw db::Refusal(QStringLiteral("格式文件%1不能读取！").arg(path));
    return file.readAll();
}

}  // namespace

namespace {

// A plain name in a folder, its links resolved when the folder is there; empty when it would
// lead out of the folder.
QString nameInFolder(const QString& folder, const QString& name)
{
    // An empty result means "refused"; the callers test for it before using the path.
    if (!sys::isPlainFileName(name))
        return {};
    if (!QFileInfo(folder).isDir())
        return folder + QLatin1Char('/') + name;  // nothing there yet that could lead out
    return sys::pathInsideFolder(folder, name);
}

}  // namespace

QString ownFormatFolder(const QString& programFolder, FormatKind kind, const QString& fullName)
{
    // The full name of the format serves as its folder name and so has to pass the same check as a
    // file name. No slash is put between programFolder and the kind's folder, so one of the two
    // must bring it.
    const QString folder = nameInFolder(programFolder + kindFolder(kind) + QLatin1Char('/') +
                                            QString::fromUtf8(dm::OwnFormatFolder),
                                        fullName);
    // A folder that was refused stays empty; adding the slash would turn it into the root path.
    return folder.isEmpty() ? folder : folder + QLatin1Char('/');
}

QString formatFilePath(const QString& programFolder, FormatKind kind, const QString& fullName,
                       const QString& fileName)
{
    const QString name = fileName.trimmed();
    if (name.isEmpty())
        return {};
    // A name with a separator is taken as a path of its own, and the format's folder plays no
    // part. Files picked in chooseFormatFile() arrive this way, as absolute paths; a bare "a.frf"
    // is looked up in the format's own folder.
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')))
        return sys::withSlashes(name);
    const QString folder = ownFormatFolder(programFolder, kind, fullName);
    if (folder.isEmpty())
        return {};
    // nameInFolder() puts in its own slash, so the trailing one is cut off first.
    return nameInFolder(folder.chopped(1), name);
}

Designer designerFor(const QString& path, FormatKind kind)
{
    // The suffix is compared in lower case, so "A.FRF" counts as "frf". Only a document format
    // with another suffix, such as "jcf", reaches the receipt template editor; reports go to the
    // report designer whatever their suffix.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("frf") || suffix == QLatin1String("rmf") ||
        kind == FormatKind::Reports)
        return Designer::Report;
    return Designer::ReceiptTemplate;
}

bool openFormatDesigner(const QString& programFolder, FormatKind kind, const QString& fullName,
                        const QString& fileName, QObject* owner)
{
    // A blank name returns false without a message, unlike a name whose file is missing.
    if (fileName.trimmed().isEmpty())
        return false;
    QString path = formatFilePath(programFolder, kind, fullName, fileName);
    if (path.isEmpty())
        path = fileName.trimmed();  // a name that would leave its folder is never opened
    else if (isFile(path)) {
        const char* window = designerFor(path, kind) == Designer::Report
                                 ? ReportDesignerClass
                                 : ReceiptTemplateEditorClass;
        // The answer true tells that the file was found; the result of the dialog is not looked
        // at.
        ui::runDialogIfProvided(QLatin1String(window), owner, {{QStringLiteral("FileName"), path}});
        return true;
    }
    // Reached both for a refused name and for a path without a file, and shows whichever of the
    // two it has.
    dm::ShowMessageBox(fullName + QStringLiteral("格式文件(") + path + QStringLiteral(")不存在！"),
                       kPrompt, ui::Ok, ui::Icon::Warning);
    return false;
}

QString chooseFormatFile(const QString& programFolder, FormatKind kind, const QString& fullName)
{
    const QString folder = ownFormatFolder(programFolder, kind, fullName);
    // The folder is created beforehand so that the file dialog has somewhere to start. If the full
    // name gives no usable folder, the dialog starts in the program folder.
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    ui::FileRequest request;
    request.caption = QStringLiteral("选择“") + fullName + QStringLiteral("”打印格式文件");
    request.folder = folder.isEmpty() ? programFolder : folder;
    request.defaultSuffix = QStringLiteral("frf");
    request.filter =
        QStringLiteral("FastReport files (*.frf)|*.frf|ReportMachine files (*.rmf)|*.rmf");
    // Receipt templates are offered for documents only, in line with designerFor(), which sends
    // every report to the report designer.
    if (kind == FormatKind::Documents)
        request.filter += QStringLiteral("|小票打印格式文件 (*.jcf)|*.jcf");
    const std::optional<QString> chosen = ui::Prompter::current().openFileName(request);
    // Cancelling gives an empty string. Otherwise the path is absolute, which makes
    // formatFilePath() use it as it stands later.
    return chosen ? QFileInfo(*chosen).absoluteFilePath() : QString();
}

// --- The global formats ---

GlobalFormats::GlobalFormats(dm::TFormDM& module, FormatKind kind)
    : m_module(module), m_kind(kind), m_rows(module.MainConnection)
{
}

void GlobalFormats::open()
{
    // Both tables are keyed by ID, and documents are limited to the types marked as printable.
    if (m_kind == FormatKind::Documents) {
        m_rows.setSql(QStringLiteral("select * from GG_PZ where IsPrint='T' order by ID"));
        m_rows.setUpdateTable(QStringLiteral("GG_PZ"), {QStringLiteral("ID")});
    } else {
        m_rows.setSql(QStringLiteral("select * from GG_BB order by ID"));
        m_rows.setUpdateTable(QStringLiteral("GG_BB"), {QStringLiteral("ID")});
    }
    // In batch mode posted rows stay in memory until save() applies them, which is why mayClose()
    // asks for the pending count.
    m_rows.setUpdateMode(data::Dataset::UpdateMode::Batch);
    m_rows.open();
    m_rows.adoptFieldSpellings(m_kind == FormatKind::Documents
                                   ? QStringList{"ID", "ShortName", "FullName", "Attribute",
                                                 "FileName", "FileData", "Preview", "AllRows",
                                                 "AllCopies", "AddDate", "IsPrint"}
                                   : QStringList{"ID", "ShortName", "FullName", "FileName",
                                                 "FileData", "Preview", "AddDate"});
    // One list serves both tables: findField() gives null for a column the opened table lacks, and
    // that name is skipped.
    for (const char* name : {"ID", "ShortName", "FullName", "Attribute", "AddDate", "IsPrint",
                             "IsMake", "IsVoucher"}) {
        if (data::Field* field = m_rows.findField(QLatin1String(name)))
            field->setReadOnly(true);
    }
}

QString GlobalFormats::currentPath() const
{
    if (m_rows.isEmpty())
        return {};
    // Works on the row the dataset stands on; save() relies on this while it moves through the
    // rows.
    return formatFilePath(m_module.session().ProgramFolder, m_kind,
                          m_rows.field(QStringLiteral("FullName")).asString(),
                          m_rows.field(QStringLiteral("FileName")).asString());
}

bool GlobalFormats::designCurrent(QObject* owner)
{
    if (m_rows.isEmpty())
        return false;
    // An edit in progress is posted first, so the designer opens the file name the user has just
    // entered.
    if (m_rows.isEditing())
        m_rows.post();
    return openFormatDesigner(m_module.session().ProgramFolder, m_kind,
                              m_rows.field(QStringLiteral("FullName")).asString(),
                              m_rows.field(QStringLiteral("FileName")).asString(), owner);
}

bool GlobalFormats::chooseCurrentFile()
{
    if (m_rows.isEmpty())
        return false;
    const QString chosen = chooseFormatFile(m_module.session().ProgramFolder, m_kind,
                                            m_rows.field(QStringLiteral("FullName")).asString());
    if (chosen.isEmpty())
        return false;
    // The row is left in edit state with the new name; a later post, in save() or designCurrent(),
    // completes it.
    if (!m_rows.isEditing())
        m_rows.edit();
    m_rows.field(QStringLiteral("FileName")).setAsString(chosen);
    return true;
}

bool GlobalFormats::save()
{
    try {
        // The server's time is read once, before any row is touched, so all rows stored in one
        // save carry the same date.
        const QDateTime now = m_module.ReadServerDate();
        if (m_rows.isEditing())
            m_rows.post();
        // The loop below moves the current row, and the bookmark brings the user back to where
        // they were.
        const data::Dataset::Bookmark here = m_rows.bookmark();
        for (int row = 0; row < m_rows.recordCount(); ++row) {
            m_rows.moveTo(row);
            const QString path = currentPath();
            // A row without a file on this computer is passed over and keeps the contents and date
            // stored earlier.
            if (!isFile(path))
                continue;
            const QByteArray bytes = formatBytes(path);
            m_rows.edit();
            data::Field& addDate = m_rows.field(QStringLiteral("AddDate"));
            // open() made AddDate read-only for the user; the lock is lifted just for this one
            // assignment.
            addDate.setReadOnly(false);
            addDate.setAsDateTime(now);
            addDate.setReadOnly(true);
            m_rows.field(QStringLiteral("FileData")).setValue(bytes);
            m_rows.post();
        }
        m_rows.gotoBookmark(here);
        // All changed rows are written in one transaction. commitUpdates() comes only after the
        // commit: if writing fails, the changes still count as pending and can be saved again.
        db::Transaction transaction(m_module.MainConnection);
        m_rows.applyUpdates();
        transaction.commit();
        m_rows.commitUpdates();
    } catch (const db::Error& error) {
        dm::ShowFailureBox(QStringLiteral("保存失败！"), error.text());
        return false;
    }
    ui::inform(QStringLiteral("保存成功！"), kPrompt);
    return true;
}

bool GlobalFormats::mayClose()
{
    // Two kinds of unsaved work are checked: a row still being edited, and rows posted but not yet
    // written to the database.
    if (!m_rows.isEditing() && m_rows.pendingCount() == 0)
        return true;
    return ui::askYesNo(QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示"));
}

// --- One format ---

SingleFormat::SingleFormat(dm::TFormDM& module, FormatKind kind, const QString& shortName)
    : m_module(module), m_kind(kind), m_shortName(shortName)
{
}

bool SingleFormat::administrator() const
{
    return m_module.session().isAdministrator();
}

bool SingleFormat::hasRowsSetting() const
{
    static const QString types = QStringLiteral("DHD,RKD,THD,DBD,DHD,XTD,XTD_POS,XSD,XSD_POS");
    return m_kind == FormatKind::Documents && !m_shortName.isEmpty() && types.contains(m_shortName);
}

bool SingleFormat::hasCopiesSetting() const
{
    return m_kind == FormatKind::Documents && !m_shortName.isEmpty() &&
           QStringLiteral("XSD,XSD_POS").contains(m_shortName);
}

void SingleFormat::load()
{
    // A table name cannot be a bound parameter, so it is picked from two fixed names; the short
    // name is bound.
    const QString table =
        m_kind == FormatKind::Documents ? QStringLiteral("GG_PZ") : QStringLiteral("GG_BB");
    QSqlQuery query = m_module.MainConnection.exec(
        QStringLiteral("select * from %1 where ShortName=?").arg(table), {m_shortName},
        QStringLiteral("读取打印格式"));
    QString globalFile;
    bool globalPreview = false;
    QString rows;
    QString copies;
    // saveOnClose() uses this later to skip the update when there is no row to change.
    m_found = query.next();
    if (m_found) {
        const auto value = [&](const char* name) {
            const QVariant v = query.value(QLatin1String(name));
            return v.isNull() ? QVariant(QString()) : v;
        };
        m_fullName = value("FullName").toString();
        globalFile = value("FileName").toString();
        // The flag is compared trimmed and in upper case, so "t " also means true, while an empty
        // or null value means false.
        globalPreview = value("Preview").toString().trimmed().toUpper() == QLatin1String("T");
        if (hasRowsSetting()) {
            rows = value("AllRows").toString();
            copies = value("AllCopies").toString();
            if (copies.trimmed().isEmpty())
                copies = QStringLiteral("1");
        }
    }
    const ini::IniFile* ini = m_module.PrintFormatIni();
    // Administrators edit the global file name and preview flag directly. For others the ini entry
    // wins, and the global value is used where the ini has none; without an ini the global values
    // apply to everybody.
    if (administrator() || !ini) {
        fileName = globalFile;
        preview = globalPreview;
    } else {
        fileName = ini->ReadString(m_shortName, QStringLiteral("FileName"), globalFile);
        preview = ini->ReadBool(m_shortName, QStringLiteral("Preview"), globalPreview);
    }
    allRows = ini ? ini->ReadString(m_shortName, QStringLiteral("AllRows"), rows) : rows;
    allCopies = ini ? ini->ReadString(m_shortName, QStringLiteral("AllCopies"), copies) : copies;
}

QString SingleFormat::caption() const
{
    return QStringLiteral("<<") + m_fullName + QStringLiteral(">>打印格式设置") +
           (administrator() ? QStringLiteral(" ( 全局打印格式 )")
                            : QStringLiteral(" ( 自定义打印格式 )"));
}

QString SingleFormat::ownFolder() const
{
    return ownFormatFolder(m_module.session().ProgramFolder, m_kind, m_fullName);
}

bool SingleFormat::design(QObject* owner) const
{
    // Uses the file name as it stands in the window, whether or not it has been saved.
    return openFormatDesigner(m_module.session().ProgramFolder, m_kind, m_fullName, fileName,
                              owner);
}

bool SingleFormat::browse()
{
    const QString chosen = chooseFormatFile(m_module.session().ProgramFolder, m_kind, m_fullName);
    if (chosen.isEmpty())
        return false;
    // Only the member changes here; the choice is written when saveOnClose() runs.
    fileName = chosen;
    return true;
}

void SingleFormat::saveOnClose()
{
    if (!administrator()) {
        ini::IniFile* ini = m_module.PrintFormatIni();
        // Without an ini there is nowhere to keep a user's own settings, and the global row must
        // not be changed in its place.
        if (!ini)
            return;
        ini->WriteString(m_shortName, QStringLiteral("FileName"), fileName);
        ini->WriteBool(m_shortName, QStringLiteral("Preview"), preview);
        if (hasRowsSetting())
            ini->WriteString(m_shortName, QStringLiteral("AllRows"), allRows);
        if (hasCopiesSetting())
            ini->WriteString(m_shortName, QStringLiteral("AllCopies"), allCopies);
        ini->UpdateFile();
        return;
    }
    if (!m_found)
        return;
    const bool documents = m_kind == FormatKind::Documents;
    const QString table = documents ? QStringLiteral("GG_PZ") : QStringLiteral("GG_BB");
    // The placeholders are positional, so each entry added to sets needs its value added to params
    // in the same order, and the short name for the where clause goes last.
    QStringList sets{QStringLiteral("FileName=?"), QStringLiteral("Preview=?")};
    QVariantList params{fileName, preview ? QStringLiteral("T") : QStringLiteral("F")};
    if (documents && hasRowsSetting()) {
        sets << QStringLiteral("AllRows=?") << QStringLiteral("AllCopies=?");
        // Text that is not a whole number is stored as null: " 3 " gives 3, while "" and "abc"
        // give null.
        const auto number = [](const QString& text) {
            bool ok = false;
            const int value = text.trimmed().toInt(&ok);
            return ok ? QVariant(value) : QVariant();
        };
        params << number(allRows) << number(allCopies);
    }
    const QString path =
        formatFilePath(m_module.session().ProgramFolder, m_kind, m_fullName, fileName);
    // With the file present, its contents and the server's date are stored along with the
    // settings. Otherwise both columns are left out of the update and keep their old values. The
    // file is read before the update runs, so one that is refused leaves the row unchanged.
    if (isFile(path)) {
        const QByteArray bytes = formatBytes(path);
        sets << QStringLiteral("AddDate=?") << QStringLiteral("FileData=?");
        params << m_module.ReadServerDate() << bytes;
    }
    params << m_shortName;
    // Database errors are not caught here and reach the caller.
    m_module.MainConnection.execute(
        QStringLiteral("update %1 set %2 where ShortName=?").arg(table, sets.join(u',')), params,
        QStringLiteral("保存打印格式"));
}

bool isTemplatePort(const QString& port)
{
    // The expression is anchored at both ends and ignores case: "lpt1" matches, "LPT0", "LPT10"
    // and "COM1" do not. Being static, it is built once, on the first call.
    static const QRegularExpression lpt(QStringLiteral("^LPT[1-9]$"),
                                        QRegularExpression::CaseInsensitiveOption);
    return port == QString::fromUtf8("驱动") || lpt.match(port).hasMatch();
}

}  // namespace admin
