/*
 * Finds the format file a document or report prints with, and supplies the values that fill it.
 * resolveFormat searches for both kinds: the operator's choice, then the format row with the INI
 * entry or the local copy, and last a shipped file. PrintVariables answers print variables and
 * caches most of its database lookups; DocumentTicketSource answers receipt placeholders and
 * passes some names on to it. Both read the line dataset through a pointer they do not own.
 * InstallShippedFormats fills the global folders that the last step of the search looks in.
 */
#include "datamodule/PrintFormats.h"

#include "datamodule/CapitalAmount.h"
#include "datamodule/NumericEntry.h"
#include "datamodule/SharedServices.h"
#include "datamodule/TFormDM.h"
#include "platform/data/Dataset.h"
#include "platform/db/Error.h"
#include "platform/devices/CashDrawer.h"
#include "platform/prompts/DialogRunner.h"
#include "platform/prompts/Prompter.h"
#include "platform/system/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantMap>

#include <cmath>
#include <map>

namespace dm {

namespace {

const QString kPromptCaption = QStringLiteral("提示");

// For literals and constants that may hold Chinese text: QLatin1String would take each UTF-8 byte
// for a character of its own.
QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Shortest decimal text in plain notation; integers without a point.
QString numberText(double value)
{
    // Also catches negative zero, which compares equal to 0 and would otherwise print as "-0".
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// Gives a database value one fixed text form, independent of the locale. A null prints as empty
// text, not as 0, so a missing amount stays distinct from a zero one. Types without a case of
// their own use QVariant's conversion.
QString textOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return numberText(value.toDouble());
        case QMetaType::QDateTime:
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        case QMetaType::QDate:
            return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        default:
            return value.toString();
    }
}

// Accepts a column that arrives as a date-time, a date or text. Null and unreadable text both give
// an invalid QDateTime, which refreshGlobalCopy takes as "no date to compare with".
QDateTime dateTimeOf(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    const QString raw = value.toString().trimmed();
    QDateTime parsed = QDateTime::fromString(raw, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // A date without a time, such as 2024-05-01, fails the first pattern; the ISO form reads it as
    // midnight.
    if (!parsed.isValid())
        parsed = QDateTime::fromString(raw, Qt::ISODate);
    return parsed;
}

// Flags may be stored as text, number or boolean; all are compared as upper-case text, so "t", " 1
// " and a boolean true count as set. Null and other texts count as not set.
bool flagOf(const QVariant& value)
{
    const QString raw = value.toString().trimmed().toUpper();
    return raw == QLatin1String("T") || raw == QLatin1String("TRUE") || raw == QLatin1String("1") ||
           raw == QLatin1String("Y");
}

// A value of the current row of a dataset; invalid when the field is missing.
QVariant currentValue(const data::Dataset& dataset, const QString& field)
{
    const data::Field* found = dataset.findField(field);
    // currentRow() below 0 means there is no row to read, so the field is not asked for its value.
    if (!found || dataset.currentRow() < 0)
        return {};
    return found->value();
}

// A value of a given visible row; invalid when the field or row is missing.
QVariant rowValue(const data::Dataset* dataset, int row, const QString& field)
{
    // The row is range-checked here, so callers may pass -1 for "no line" and get an invalid value
    // that prints empty.
    if (!dataset || row < 0 || row >= dataset->recordCount())
        return {};
    const data::Field* found = dataset->findField(field);
    if (!found)
        return {};
    return dataset->valueAt(row, found->index());
}

// resolveFormat tells a bare file name from a path by looking for '/', so backslashes have to be
// converted before that test. The copy is needed because replace() changes the string in place.
QString slashes(const QString& path)
{
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// A folder of the same name does not count, and an empty path is turned away before QFileInfo sees
// it.
bool isFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The shipped format of a short name in a global folder, when one was installed.
QString shippedFormat(const QString& globalFolder, const QString& shortName)
{
    // The order decides when several exist: .frf wins over .rmf, and .rmf over .jcf. The folder is
    // joined as it is, so it must end with a slash.
    for (const char* suffix : {".frf", ".rmf", ".jcf"}) {
        const QString candidate = globalFolder + shortName + QLatin1String(suffix);
        if (isFile(candidate))
            return candidate;
    }
    return {};
}

// "1" own formats, "2" global ones; the administrator always uses the global ones.
QString formatChoice(TFormDM& dm, const char* column)
{
    // Answered without a query. The fixed "2" also means that callers cannot tell an administrator
    // from an operator set to global formats by this result alone.
    if (dm.session().isAdministrator())
        return QStringLiteral("2");
    // A column name cannot be a bound parameter, so it goes into the SQL text; callers pass only
    // the literals PrintFormatDJ and PrintFormatBB. An operator without a row gives empty text,
    // which is neither choice.
    const QVariant choice = dm.MainConnection.scalar(
        QStringLiteral("select %1 from BM_YG where BM=?").arg(QLatin1String(column)),
        {dm.session().OperatorCode}, QStringLiteral("读取员工的打印格式设置"));
    return choice.toString().trimmed();
}

// The format row of a short name (GG_PZ or GG_BB), by upper-case column names; empty when
// there is none.
QVariantMap formatRow(TFormDM& dm, const QString& table, const QString& columns,
                      const QString& shortName)
{
    // The table and columns are spliced into the SQL and come from constants in resolveFormat;
    // only the short name is bound. A database error is not caught here and travels up through
    // resolveFormat.
    QSqlQuery query = dm.MainConnection.exec(
        QStringLiteral("select %1 from %2 where ShortName=?").arg(columns, table), {shortName},
        QStringLiteral("读取打印格式"));
    QVariantMap row;
    // Only the first row counts when a short name occurs more than once. A column left out of the
    // select later reads as an invalid value, so toInt() gives 0 and toString() gives empty text.
    if (query.next()) {
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i).toUpper(), record.value(i));
    }
    return row;
}

// Keeps the local copy of a global format current: a copy older than AddDate is replaced by
// the stored file (or removed when none is stored). Answers whether a copy is there.
bool refreshGlobalCopy(TFormDM& dm, const QString& table, const QString& shortName,
                       const QString& path, const QDateTime& addDate)
{
    if (isFile(path)) {
        // A file written at 10:00 with an AddDate of 12:00 the same day is outdated; one written
        // at 12:00 or later is kept. Without a valid AddDate there is nothing to compare, so the
        // file counts as current.
        if (!addDate.isValid() || GetFileDateTime(path, sys::FileTime::LastWritten) >= addDate)
            return true;
        // Removed before the fetch, so that a format no longer stored is missing afterwards
        // instead of printing from an outdated file.
        QFile::remove(path);
    }
    const QVariant stored = dm.MainConnection.scalar(
        QStringLiteral("select FileData from %1 where ShortName=?").arg(table), {shortName},
        QStringLiteral("读取打印格式文件"));
    if (stored.isNull() || !stored.isValid())
        return false;
    // A copy cut short (a full disk) would be taken for current on every later print.
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it at the path only on commit(), so a failed
    // write never leaves half a format under the real name. The new file's write time is what the
    // next call compares with AddDate.
    const QByteArray bytes = stored.toByteArray();
    // The conditions run in order: a short write stops before commit(), and the unfinished file is
    // then discarded.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        ui::warn(QStringLiteral("不能写入文件") + path, kPromptCaption);
        return false;
    }
    return true;
}

// A default-built Resolution is the answer for "no format": callers test fileName for empty and
// need no separate error flag.
struct Resolution {
    QString fileName;
    bool preview = false;
    int allRows = 0;
    int allCopies = 0;
};

// The resolution shared by documents and reports.
Resolution resolveFormat(TFormDM& dm, const QString& shortName, bool document)
{
    const Session& session = dm.session();
    // No separator is added between the program folder and the folder of the kind, so one of the
    // two has to bring it. Own formats and global copies sit in two subfolders of this base.
    const QString base = session.ProgramFolder +
                         QLatin1String(document ? DocumentFormatFolder : ReportFormatFolder) +
                         QLatin1Char('/');
    const QString own = base + text(OwnFormatFolder) + QLatin1Char('/');
    const QString global = base + text(GlobalFormatFolder) + QLatin1Char('/');
    const QString choice = formatChoice(dm, document ? "PrintFormatDJ" : "PrintFormatBB");
    const QString table = document ? QStringLiteral("GG_PZ") : QStringLiteral("GG_BB");
    // Reports are read without Attribute, AllRows and AllCopies, so those values come out empty or
    // 0 for them below.
    const QVariantMap row = formatRow(
        dm, table,
        document ? QStringLiteral("FullName,Attribute,FileName,Preview,AllRows,AllCopies,AddDate")
                 : QStringLiteral("FullName,FileName,Preview,AddDate"),
        shortName);
    const QString fullName = row.value(QStringLiteral("FULLNAME")).toString();
    const QString storedName = slashes(row.value(QStringLiteral("FILENAME")).toString().trimmed());
    // The full name names a folder and a file of the format folders: a stored name with a path
    // in it could reach files anywhere.
    if (!fullName.isEmpty() && !sys::isPlainFileName(fullName)) {
        ui::warn(QStringLiteral("打印格式名称[%1]不能含有路径！").arg(fullName), kPromptCaption);
        return {};
    }

    Resolution result;
    QString configuredName;
    // Own formats: the row gives the defaults, and the INI section named after the short name
    // overrides them one by one. Without an INI file the row's values stand.
    if (choice == QLatin1String("1")) {
        const ini::IniFile* ini = dm.PrintFormatIni();
        QString path = storedName;
        result.preview = flagOf(row.value(QStringLiteral("PREVIEW")));
        result.allRows = row.value(QStringLiteral("ALLROWS")).toInt();
        result.allCopies = row.value(QStringLiteral("ALLCOPIES")).toInt();
        if (ini) {
            // Slashes are unified on the INI text as well, since it can replace the stored name
            // and goes through the same path test.
            path = slashes(ini->ReadString(shortName, QStringLiteral("FileName"), storedName));
            result.preview = ini->ReadBool(shortName, QStringLiteral("Preview"), result.preview);
            result.allRows = ini->ReadInteger(shortName, QStringLiteral("AllRows"), result.allRows);
            result.allCopies =
                ini->ReadInteger(shortName, QStringLiteral("AllCopies"), result.allCopies);
        }
        configuredName = path.trimmed();
        // A bare name is searched for, while a name with a slash is used as the path it gives.
        // With full name A and file x.frf, the own folder's A/x.frf is taken if it exists,
        // otherwise A/x.frf under the base; whether that second one exists is tested further down.
        if (!configuredName.isEmpty() && !configuredName.contains(QLatin1Char('/'))) {
            const QString ownPath = own + fullName + QLatin1Char('/') + configuredName;
            path = isFile(ownPath) ? ownPath : base + fullName + QLatin1Char('/') + configuredName;
        }
        result.fileName = path;
    } else if (choice == QLatin1String("2")) {
        result.preview = flagOf(row.value(QStringLiteral("PREVIEW")));
        result.allRows = row.value(QStringLiteral("ALLROWS")).toInt();
        result.allCopies = row.value(QStringLiteral("ALLCOPIES")).toInt();
        // The folder must exist before refreshGlobalCopy can write into it.
        QDir().mkpath(global);
        configuredName = storedName;
        // The stored name gives a document's copy only its suffix. With full name A, Attribute B
        // and stored name x.rmf the copy is called "A打印格式B.rmf"; without a suffix no point is
        // added. Report copies end in .frf.
        const QString suffix = QFileInfo(storedName).suffix();
        const QString name =
            fullName + QStringLiteral("打印格式") +
            (document ? row.value(QStringLiteral("ATTRIBUTE")).toString() +
                            (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix)
                      : QStringLiteral(".frf"));
        // The local copy is written from stored data: it stays in the global folder.
        const QString path = sys::pathInsideFolder(global, name);
        // An empty path means the name would leave the global folder; Attribute and the suffix are
        // part of it and were not covered by the check on the full name. Without a row there is
        // nothing to copy, so no warning is due.
        if (path.isEmpty() && !row.isEmpty()) {
            ui::warn(QStringLiteral("打印格式文件名[%1]不能含有路径！").arg(name), kPromptCaption);
            return {};
        }
        if (!row.isEmpty() && refreshGlobalCopy(dm, table, shortName, path,
                                                dateTimeOf(row.value(QStringLiteral("ADDDATE")))))
            result.fileName = path;
    } else {
        // Any other choice, including an empty one, ends here with no format; the shipped files
        // are not tried for it.
        return {};
    }
    // From here on a non-empty fileName means that the file exists, whichever branch set it.
    if (!isFile(result.fileName))
        result.fileName.clear();
    // A type that names no format at all prints with the format shipped for it.
    if (result.fileName.isEmpty() && configuredName.isEmpty())
        result.fileName = shippedFormat(global, shortName);
    // The page layout values are kept only for the document types listed in HandsBackPageLayout;
    // for other types and for reports they are set to 0, whatever the row or the INI file says.
    if (!document || !HandsBackPageLayout(shortName)) {
        result.allRows = 0;
        result.allCopies = 0;
    }
    return result;
}

}  // namespace

// The list is split once and kept for later calls. The whole short name has to match, in either
// case: "xsd_pos" is found, "XSD_A" is not.
bool HandsBackPageLayout(const QString& shortName)
{
    static const QStringList types =
        QStringLiteral("DHD,RKD,SHD,YSD,THD,DBD,DHD,XTD,XTD_POS,XSD,XSD_POS")
            .split(QLatin1Char(','));
    return types.contains(shortName, Qt::CaseInsensitive);
}

// Shows no "not found" message and lets database errors through; DocPrintFormatToUse wraps it with
// both.
DocPrintFormat GetDocPrintFormat(TFormDM& dm, const QString& shortName)
{
    const Resolution found = resolveFormat(dm, shortName, true);
    return {found.fileName, found.preview, found.allRows, found.allCopies};
}

// For callers about to print: each way of having no format has already been shown to the user when
// nullopt comes back, so they only need to stop. A returned format has a file name.
std::optional<DocPrintFormat> DocPrintFormatToUse(TFormDM& dm, const QString& shortName)
{
    DocPrintFormat format;
    try {
        format = GetDocPrintFormat(dm, shortName);
    } catch (const db::Error& error) {
        ui::showFailure(QStringLiteral("打印"), error.text(), kPromptCaption);
        return std::nullopt;
    }
    if (format.fileName.isEmpty()) {
        ui::warn(QStringLiteral("没有找到单据[") + shortName + QStringLiteral("]的打印格式！"),
                 kPromptCaption);
        return std::nullopt;
    }
    return format;
}

// The report is assigned only after a successful load, so on failure it keeps what it held before.
// An unreadable file clears fileName, which leaves the caller one test for both "none found" and
// "not loaded". Database errors from the search are not caught here.
ReportPrintFormat LoadReportPrintFormat(TFormDM& dm, const QString& shortName,
                                        print::ReportDefinition& report)
{
    const Resolution found = resolveFormat(dm, shortName, false);
    ReportPrintFormat result{found.fileName, found.preview};
    if (result.fileName.isEmpty())
        return result;
    try {
        report = print::ReportDefinition::load(result.fileName);
    } catch (const print::ReportError& error) {
        ui::warn(error.text(), kPromptCaption);
        result.fileName.clear();
    }
    return result;
}

bool ShowPrintFormatSetup(TFormDM& dm, const QString& kind, const QString& shortName,
                          QObject* owner)
{
    // A kind other than "DJ", in either case, is handled as reports.
    const bool documents = kind.compare(QLatin1String("DJ"), Qt::CaseInsensitive) == 0;
    // The administrator test has to come first: formatChoice answers "2" for administrators too,
    // and without it they would be refused along with operators set to global formats.
    if (!dm.session().isAdministrator() &&
        formatChoice(dm, documents ? "PrintFormatDJ" : "PrintFormatBB") == QLatin1String("2")) {
        const QString kindName =
            documents ? QStringLiteral("单据打印格式") : QStringLiteral("业务报表打印格式");
        ui::inform(QStringLiteral("您在[基础资料->员工资料->") + kindName +
                       QStringLiteral("]中设置的是使用[全局打印格式]。") + QStringLiteral("\r\r") +
                       QStringLiteral("您无权进行[打印格式设置(即自定义格式)]操作！"),
                   kPromptCaption);
        return false;
    }
    ui::runDialog(
        QStringLiteral("TFormPrintFormat_ALL"), owner,
        {{QStringLiteral("ShortName"), shortName},
         {QStringLiteral("Kind"), documents ? QStringLiteral("DJ") : QStringLiteral("BB")}});
    // True tells only that the dialog was run, not that a setting changed.
    return true;
}

// --- Print variables ---

// Rows looked up during one print, by table and key; a row not found is kept as empty.
struct PrintVariables::Lookups {
    std::map<std::pair<QString, QString>, QVariantMap> rows;
    std::map<QString, QVariant> scalars;
};

PrintVariables::PrintVariables(TFormDM& dm, const data::Dataset& head, const data::Dataset* lines,
                               double amount, QString titleSuffix)
    : m_dm(dm)
    , m_head(head)
    , m_lines(lines)
    , m_amount(amount)
    , m_titleSuffix(std::move(titleSuffix))
    , m_lookups(std::make_unique<Lookups>())
{
}

// Defined here because unique_ptr can destroy Lookups only where the type is complete, and that is
// in this file.
PrintVariables::~PrintVariables() = default;

namespace {

// The first row of "select * from <table> where <keyColumn>=?", by upper-case column names.
QVariantMap readRow(TFormDM& dm, const QString& table, const QString& keyColumn, const QString& key)
{
    QVariantMap row;
    // An empty key column reads the first row of the whole table, for tables addressed without a
    // key. The table and column names are spliced in, so they must be constants; the key is bound.
    try {
        QSqlQuery query = dm.MainConnection.exec(
            keyColumn.isEmpty()
                ? QStringLiteral("select * from %1").arg(table)
                : QStringLiteral("select * from %1 where %2=?").arg(table, keyColumn),
            keyColumn.isEmpty() ? QVariantList{} : QVariantList{key},
            QStringLiteral("读取打印内容"));
        if (query.next()) {
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i)
                row.insert(record.fieldName(i).toUpper(), record.value(i));
        }
    } catch (const db::Error&) {
        // A print never fails on a lookup: the variable prints empty.
    }
    return row;
}

QVariant readScalar(TFormDM& dm, const QString& sql, const QVariantList& params)
{
    try {
        return dm.MainConnection.scalar(sql, params, QStringLiteral("读取打印内容"));
    } catch (const db::Error&) {
        return {};
    }
}

// The field name of "TABLE.<delimiter>NAME<delimiter>" as the designer writes references.
QString referencedField(const QString& name, qsizetype dot)
{
    QString field = name.mid(dot + 1).trimmed();
    // Strips one character at each end when the first is not a letter, digit or underscore:
    // SQL_ZB."DWMC" gives DWMC, and a plain SQL_ZB.DWMC stays whole. The closing character is
    // dropped unchecked.
    if (field.size() >= 2 && !field.front().isLetterOrNumber() && field.front() != u'_')
        field = field.mid(1, field.size() - 2);
    return field.trimmed().toUpper();
}

}  // namespace

// Names are compared in upper case, so callers may use either case. Empty text means a known name
// without data; nullopt means the name is not answered here and is left to the caller. The line is
// a row index, and -1 makes values taken from the lines come out empty.
std::optional<QString> PrintVariables::value(const QString& rawName, int line) const
{
    const QString name = rawName.trimmed().toUpper();
    const Session& session = m_dm.session();
    const auto head = [&](const char* field) { return currentValue(m_head, QLatin1String(field)); };
    const auto lineValue = [&](const char* field) {
        return rowValue(m_lines, line, QLatin1String(field));
    };
    const auto row = [&](const QString& table, const QString& keyColumn,
                         const QString& key) -> const QVariantMap& {
        // References into a std::map stay valid while other entries are added, so a returned row
        // can be used across further lookups. The cache can be filled from this const method
        // because constness does not pass through unique_ptr. The key leaves out the key column,
        // so a table must be read by the same column everywhere.
        auto& cache = m_lookups->rows[{table, key}];
        if (cache.isEmpty())
            cache = readRow(m_dm, table, keyColumn, key);
        return cache;
    };
    const auto scalar = [&](const QString& sql, const QVariantList& params) {
        // The SQL text is part of the key, so different queries for the same code do not collide.
        // Invalid results are stored as well, so a lookup that found nothing is not repeated
        // during the print.
        const QString cacheKey = sql + QLatin1Char('|') + [&] {
            QStringList keys;
            for (const QVariant& p : params)
                keys << p.toString();
            return keys.join(QLatin1Char('|'));
        }();
        auto found = m_lookups->scalars.find(cacheKey);
        if (found == m_lookups->scalars.end())
            found = m_lookups->scalars.emplace(cacheKey, readScalar(m_dm, sql, params)).first;
        return found->second;
    };
    const QString partnerCode = head("DWBM").toString();
    const auto partner = [&]() -> const QVariantMap& {
        return row(QStringLiteral("BM_WLDW"), QStringLiteral("BM"), partnerCode);
    };
    const auto goods = [&]() -> const QVariantMap& {
        return row(QStringLiteral("BM_SP"), QStringLiteral("BM"), lineValue("SPBM").toString());
    };
    // SplitPackQuantity reads the pack size from the database itself, so this does not go through
    // the cache above.
    const auto packs = [&](int row) {
        return SplitPackQuantity(m_dm, rowValue(m_lines, row, QStringLiteral("SPBM")).toString(),
                                 rowValue(m_lines, row, QStringLiteral("SL")).toDouble());
    };

    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // A point at the very start does not make a table name; such a name falls through to the plain
    // ones and ends as unknown.
    if (dot > 0) {
        const QString table = name.left(dot);
        const QString field = referencedField(name, dot);
        if (table == QLatin1String("SQL_ZB"))
            return textOf(currentValue(m_head, field));
        // Line fields are handed back as unanswered rather than read from the dataset here.
        if (table == QLatin1String("SQL_MX"))
            return std::nullopt;
        if (table == QLatin1String("BM_WLDW"))
            return textOf(partner().value(field));
        if (table == QLatin1String("BM_CK") || table == QLatin1String("BM_DCCK") ||
            table == QLatin1String("BM_DRCK")) {
            // The three names read the same table and differ only in the head field that holds the
            // key: BM_DCCK looks up the code in DCCKBM, for example.
            const char* key = table == QLatin1String("BM_CK")     ? "CKBM"
                              : table == QLatin1String("BM_DCCK") ? "DCCKBM"
                                                                  : "DRCKBM";
            return textOf(row(QStringLiteral("BM_CK"), QStringLiteral("BM"), head(key).toString())
                              .value(field));
        }
        if (table == QLatin1String("BM_SP"))
            return textOf(goods().value(field));
        // Read without a key: the first row of the table serves for all its fields, cached under
        // an empty key.
        if (table == QLatin1String("GG_XTBL"))
            return textOf(row(QStringLiteral("GG_XTBL"), QString(), QString()).value(field));
        return std::nullopt;
    }

    if (name == QLatin1String("TITLE"))
        return session.CompanyShortName + m_titleSuffix;
    if (name == QLatin1String("DXJE"))
        return QStringLiteral("合计：") + FormatCapitalAmount(m_amount) + QStringLiteral(" ￥") +
               FormatNumber(12, 2, false, m_amount);
    if (name == QLatin1String("DX"))
        return FormatCapitalAmount(m_amount);
    if (name == QLatin1String("JQH"))
        return session.MachineName;
    if (name == QLatin1String("NOW"))
        return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (name == QLatin1String("CZYBM"))
        return session.OperatorCode;
    if (name == QLatin1String("RECORDCOUNT"))
        return QString::number(m_lines ? m_lines->recordCount() : 0);
    if (name == QLatin1String("PMGG"))
        return textOf(lineValue("SPMC")) + textOf(lineValue("SX01"));
    // A missing or null field counts as 0 in the sum, so one of the two is enough for a figure.
    if (name == QLatin1String("ZK_ADD_TJ"))
        return numberText(head("ZZK").toDouble() + head("TJE").toDouble());
    if (name == QLatin1String("QZ_ALL"))
        return textOf(partner().value(QStringLiteral("WLYE")));
    // Works backwards from the balance as it is stored now: WLYE 500 with WJS 120 gives 380. It
    // relies on this document already being part of WLYE. CZ_PRIOR below does the same with
    // CARD_YE and HJ.
    if (name == QLatin1String("QZ_PRIOR"))
        return numberText(partner().value(QStringLiteral("WLYE")).toDouble() -
                          head("WJS").toDouble());
    if (name == QLatin1String("CZ_ALL"))
        return textOf(partner().value(QStringLiteral("CARD_YE")));
    if (name == QLatin1String("CZ_PRIOR"))
        return numberText(partner().value(QStringLiteral("CARD_YE")).toDouble() -
                          head("HJ").toDouble());
    if (name == QLatin1String("HYKH"))
        return textOf(
            scalar(QStringLiteral("select CARD from HY_CARD where KHBM=?"), {partnerCode}));
    if (name == QLatin1String("DWLB"))
        return textOf(scalar(
            QStringLiteral("select L.MC from BM_WLDW W,BM_DWLB L where W.LB=L.BM and W.BM=?"),
            {partnerCode}));
    if (name == QLatin1String("HYJB"))
        return textOf(scalar(
            QStringLiteral("select J.MC from BM_WLDW W,BM_HYJB J where W.HYJB=J.BM and W.BM=?"),
            {partnerCode}));
    // Needs both codes, one from the head and one from the line; with line -1 the second is empty.
    if (name == QLatin1String("KCSL"))
        return textOf(scalar(QStringLiteral("select KCSL from KC_KCDTB where CKBM=? and SPBM=?"),
                             {head("CKBM").toString(), lineValue("SPBM").toString()}));
    if (name == QLatin1String("KHSPBM"))
        return textOf(scalar(QStringLiteral("select KHSPBM from SP_KHSPBM where KHBM=? and SPBM=?"),
                             {partnerCode, lineValue("SPBM").toString()}));
    if (name == QLatin1String("BZSL_JS"))
        return numberText(packs(line).packs);
    if (name == QLatin1String("BZSL_SS"))
        return numberText(packs(line).loose);
    // 50 pieces at 12 a pack print as 4件2 followed by the line's unit.
    if (name == QLatin1String("BZSL_DW")) {
        const PackQuantity split = packs(line);
        return numberText(split.packs) + QStringLiteral("件") + numberText(split.loose) +
               textOf(lineValue("JLDW"));
    }
    // Packs and loose pieces are summed separately, and loose ones are not gathered into new
    // packs: two lines of 4 packs and 7 loose at 12 a pack give 8 and 14, not 9 and 2. Rows are
    // read by index, so the dataset's current row stays put.
    if (name == QLatin1String("BZSLHJ")) {
        PackQuantity total;
        for (int i = 0; m_lines && i < m_lines->recordCount(); ++i) {
            const PackQuantity split = packs(i);
            total.packs += split.packs;
            total.loose += split.loose;
        }
        return QStringLiteral("整件数合计:") + numberText(total.packs) +
               QStringLiteral("  散装数合计:") + numberText(total.loose);
    }
    return std::nullopt;
}

// Builds a new PrintVariables for each call, so no lookup is shared between calls; code that needs
// many variables for one print should hold one object. The line is the dataset's current row.
std::optional<QString> GetPrintVariable(TFormDM& dm, const data::Dataset& head,
                                        const data::Dataset* lines, const QString& name,
                                        double amount, const QString& titleSuffix)
{
    const PrintVariables variables(dm, head, lines, amount, titleSuffix);
    return variables.value(name, lines ? lines->currentRow() : -1);
}

// 50 at 12 a pack gives trunc(4.17) = 4 packs and 50 - 48 = 2 loose. Truncation goes towards zero,
// so a returned quantity of -50 gives -4 and -2, with both parts keeping the sign.
PackQuantity SplitPackQuantity(TFormDM& dm, const QString& goodsCode, double quantity)
{
    const double perPack =
        readScalar(dm, QStringLiteral("select MJSL from BM_SP where BM=?"), {goodsCode}).toDouble();
    if (perPack > 0) {
        const double packs = std::trunc(quantity / perPack);
        return {packs, quantity - perPack * packs};
    }
    // A pack size that is missing, zero or negative, or that could not be read, leaves the whole
    // quantity loose and avoids a division by zero.
    return {0, quantity};
}

// The same split for the dataset's current row; without one the code is empty and the quantity 0.
PackQuantity SplitPackQuantity(TFormDM& dm, const data::Dataset& lines)
{
    return SplitPackQuantity(dm, currentValue(lines, QStringLiteral("SPBM")).toString(),
                             currentValue(lines, QStringLiteral("SL")).toDouble());
}

// --- Receipts ---

DocumentTicketSource::DocumentTicketSource(TFormDM& dm, const data::Dataset& head,
                                           data::Dataset* lines, OwnTicketValues own)
    : m_dm(dm)
    , m_head(head)
    , m_lines(lines)
    , m_variables(std::make_unique<PrintVariables>(dm, head, lines, 0, QString()))
    , m_own(std::move(own))
{
}

DocumentTicketSource::~DocumentTicketSource() = default;

// Without a line dataset a receipt has no lines, and the other methods skip their dataset work.
int DocumentTicketSource::lineCount() const
{
    return m_lines ? m_lines->recordCount() : 0;
}

// Moves the dataset's real cursor, since value() takes its line from currentRow().
void DocumentTicketSource::moveToLine(int index)
{
    if (m_lines)
        m_lines->moveTo(index);
}

// Goes in a pair with endLines: this sets m_inLines and disables the dataset's controls, and
// endLines undoes both. Leaving out the second call would keep the controls disabled.
void DocumentTicketSource::beginLines()
{
    m_inLines = true;
    if (m_lines)
        m_lines->disableControls();
}

void DocumentTicketSource::endLines()
{
    m_inLines = false;
    if (m_lines)
        m_lines->enableControls();
}

namespace {

enum class Source { Head, Line, Session };

// The two negative codes for decimals stand for session settings and are resolved in value() at
// each use, because this table is built only once and must not freeze them.
struct Placeholder {
    Source source;
    const char* field;
    int decimals;  // -1: text; -2: quantity decimals; -3: price decimals
};

// Built on first use and shared by all sources afterwards. Keys are lower case and the lookup is
// exact, so a placeholder spelled in upper case is not found here.
const QHash<QString, Placeholder>& placeholders()
{
    static const QHash<QString, Placeholder> table = [] {
        QHash<QString, Placeholder> t;
        const auto add = [&](const char* name, Source source, const char* field, int decimals) {
            t.insert(QLatin1String(name), {source, field, decimals});
        };
        for (const auto& [name, field] :
             std::initializer_list<std::pair<const char*, const char*>>{{"id", "ID"},
                                                                        {"jbrbm", "JBRBM"},
                                                                        {"jbrmc", "JBRMC"},
                                                                        {"dwbm", "DWBM"},
                                                                        {"dwmc", "DWMC"},
                                                                        {"ckmc", "CKMC"},
                                                                        {"rq", "RQ"},
                                                                        {"jsfs", "JSFSMC"},
                                                                        {"jbr", "JBR"},
                                                                        {"gbr", "GBR"}})
            add(name, Source::Head, field, -1);
        for (const auto& [name, field] :
             std::initializer_list<std::pair<const char*, const char*>>{{"spbm", "SPBM"},
                                                                        {"spmc", "SPMC"},
                                                                        {"jldw", "JLDW"},
                                                                        {"sx01", "SX01"},
                                                                        {"sx02", "SX02"},
                                                                        {"jsfs_jb", "MC"}})
            add(name, Source::Line, field, -1);
        add("sl", Source::Line, "SL", -2);
        add("price", Source::Line, "PRICE", -3);
        add("dj", Source::Line, "DJ", -3);
        for (const auto& [name, field] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"zk", "ZK"}, {"je", "JE"}, {"hj", "HJ"}, {"zke", "ZKJE"}, {"jsje_jb", "YE"}})
            add(name, Source::Line, field, 2);
        for (const auto& [name, field] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"zje", "ZJE"},     {"zhj", "ZHJ"},     {"tje", "TJE"},     {"yjs", "YJS"},
                 {"xjs", "XJS"},     {"wjs", "WJS"},     {"zzk", "ZZK"},     {"sk", "SK"},
                 {"zl", "ZL"},       {"bcjf", "BCJF"},   {"csje", "CSJE"},   {"kdsl", "SL1"},
                 {"tdsl", "SL2"},    {"czsl", "SL3"},    {"bbsk", "XJ1"},    {"bbtk", "XJ2"},
                 {"bbcz", "XJ3"},    {"qxje", "QXJE"},   {"yyje", "YYJE"},   {"bbye", "BBYE"},
                 {"yjs_jb", "YJS1"}, {"ejs_jb", "EJS1"}, {"wjs_jb", "WJS1"}, {"tje_jb", "TJE1"},
                 {"zzk_jb", "ZZK1"}})
            add(name, Source::Head, field, 2);
        return t;
    }();
    return table;
}

// A number as receipts print it: FormatNumber of width 12, rounded half away from zero, and
// empty for 0.
print::TicketValue numberValue(double value, int decimals)
{
    // Keeps the negative codes of Placeholder from ever reaching FormatNumber as a count of
    // decimals.
    return {FormatNumber(12, qMax(0, decimals), false, value), true};
}

// A date without its time of day when it has none, as the document's date prints.
QString headText(const QVariant& value)
{
    // 2024-05-01 00:00:00 prints as 2024-05-01, while 2024-05-01 08:30:00 keeps its time. Line
    // texts pass through here too.
    if (value.typeId() == QMetaType::QDateTime && value.toDateTime().time() == QTime(0, 0))
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
    return textOf(value);
}

}  // namespace

// Sources are asked in a fixed order: the caller's own values, the placeholder table, the session,
// then names that need a database lookup. The first answer wins, so an own value can replace a
// built-in one. nullopt means that none knows the name.
std::optional<print::TicketValue> DocumentTicketSource::value(const QString& name) const
{
    using print::TicketValue;
    const Session& session = m_dm.session();
    const int line = m_lines ? m_lines->currentRow() : -1;
    const auto fromVariable = [&](const char* variable) {
        return TicketValue::ofText(
            m_variables->value(QLatin1String(variable), line).value_or(QString()));
    };

    if (m_own) {
        // Own values get a line only between beginLines and endLines; outside that they see -1,
        // even though the dataset still has a current row.
        const QVariant own = m_own(name, m_inLines ? line : -1);
        switch (own.typeId()) {
            // An invalid QVariant means "not mine" and lets the built-in names answer. An empty
            // string is an answer and prints as nothing.
            case QMetaType::UnknownType:
                break;
            case QMetaType::Double:
            // The type chooses the format: floating-point values print with two decimals, whole
            // numbers with none, and the rest as text.
            case QMetaType::Float:
                return numberValue(own.toDouble(), 2);
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
                return numberValue(own.toDouble(), 0);
            default:
                return TicketValue::ofText(own.toString());
        }
    }
    const auto found = placeholders().constFind(name);
    if (found != placeholders().constEnd()) {
        const Placeholder& p = *found;
        const QVariant value = p.source == Source::Head
                                   ? currentValue(m_head, QLatin1String(p.field))
                                   : rowValue(m_lines, line, QLatin1String(p.field));
        if (p.decimals == -1)
            return TicketValue::ofText(headText(value));
        const int decimals = p.decimals == -2   ? session.QuantityDecimals
                             : p.decimals == -3 ? session.PriceDecimals
                                                : p.decimals;
        // A missing or null field becomes 0 here and so prints empty, like a real zero.
        return numberValue(value.toDouble(), decimals);
    }
    if (name == QLatin1String("czybm"))
        return TicketValue::ofText(session.OperatorCode);
    if (name == QLatin1String("czymc"))
        return TicketValue::ofText(session.OperatorName);
    if (name == QLatin1String("jqh"))
        return TicketValue::ofText(session.MachineName);
    if (name == QLatin1String("now"))
        return fromVariable("NOW");
    // Summed here rather than taken from the variable ZK_ADD_TJ, which would print by numberText
    // without the receipt's fixed two decimals.
    if (name == QLatin1String("zk_add_tj"))
        return numberValue(currentValue(m_head, QStringLiteral("TJE")).toDouble() +
                               currentValue(m_head, QStringLiteral("ZZK")).toDouble(),
                           2);
    const QString partnerCode = currentValue(m_head, QStringLiteral("DWBM")).toString();
    const QString goodsCode = rowValue(m_lines, line, QStringLiteral("SPBM")).toString();
    // These lookups bypass the cache of PrintVariables and query at each use. Their errors give
    // empty text, so a database failure does not stop the receipt.
    const auto scalarText = [&](const char* sql, const QString& key) {
        return TicketValue::ofText(textOf(readScalar(m_dm, QLatin1String(sql), {key})));
    };
    if (name == QLatin1String("ljjf"))
        return scalarText("select LJJF from BM_WLDW where BM=?", partnerCode);
    if (name == QLatin1String("syjf"))
        return scalarText("select SYJF from BM_WLDW where BM=?", partnerCode);
    if (name == QLatin1String("txm"))
        return scalarText("select TM from BM_SP where BM=?", goodsCode);
    if (name == QLatin1String("hwbh"))
        return scalarText("select HWBH from BM_SP where BM=?", goodsCode);
    // PrintVariables turns the names to upper case itself, so the lower-case spelling can be
    // passed on. These answers do come from its cache, which lives as long as this source.
    for (const char* variable : {"kcsl", "dwlb", "hyjb", "hykh", "qz_all", "qz_prior"}) {
        if (name == QLatin1String(variable))
            return fromVariable(variable);
    }
    return std::nullopt;
}

// Only the first character of each setting is used, and an empty setting keeps the default of
// TicketBrackets for that side; left and right are independent.
print::TicketBrackets TicketBracketsOf(const TFormDM& dm)
{
    print::TicketBrackets brackets;
    const auto& configured = dm.session().TicketBrackets;
    if (!configured[0].isEmpty())
        brackets.left = configured[0].front();
    if (!configured[1].isEmpty())
        brackets.right = configured[1].front();
    return brackets;
}

// Works on the current row and does not call beginLines. No own values are passed, so only the
// built-in names are answered.
QByteArray ExpandTicketLine(TFormDM& dm, const data::Dataset& head, data::Dataset* lines,
                            const QString& templateLine)
{
    const DocumentTicketSource source(dm, head, lines);
    return print::expandTicketLine(templateLine, source, TicketBracketsOf(dm));
}

bool PrintTicket(TFormDM& dm, const data::Dataset& head, data::Dataset* lines,
                 const print::ReceiptTemplate& receipt, const OwnTicketValues& own)
{
    // One source serves the whole receipt, so values cached by its PrintVariables are shared
    // between the lines. It is not const because printing moves through the lines.
    DocumentTicketSource source(dm, head, lines, own);
    // A receipt printer on a serial line shares it with the drawer hanging from it.
    return print::printTicket(receipt, source, TicketBracketsOf(dm),
                              dm.session().DrawerBaud.trimmed().toInt());
}

bool OpenCashDrawer(const TFormDM& dm)
{
    const Session& session = dm.session();
    return devices::openCashDrawer({session.DrawerPort, session.DrawerBaud, session.DrawerCommand});
}

// Can be run again at any time: folders that exist are kept, and only missing files are copied.
void InstallShippedFormats(const QString& homeFolder, const QString& shippedFolder)
{
    const QDir home(homeFolder);
    const QDir shipped(shippedFolder);
    // The same three suffixes as in shippedFormat: a type added here alone would be installed but
    // not found as a fallback.
    const QStringList files = shipped.entryList(
        {QStringLiteral("*.frf"), QStringLiteral("*.rmf"), QStringLiteral("*.jcf")}, QDir::Files);
    for (const char* kind : {DocumentFormatFolder, ReportFormatFolder}) {
        const QString base = QLatin1String(kind) + QLatin1Char('/');
        home.mkpath(base + text(OwnFormatFolder));
        const QString global = base + text(GlobalFormatFolder);
        home.mkpath(global);
        // Each file goes into the global folders of both kinds, as its name does not tell a
        // document from a report; shippedFormat later picks by short name.
        for (const QString& name : files) {
            const QString target = home.filePath(global + QLatin1Char('/') + name);
            // A file already there stays as it is, so an adapted format is not replaced by the
            // shipped one.
            if (!QFileInfo::exists(target))
                QFile::copy(shipped.filePath(name), target);
        }
    }
}

}  // namespace dm
