/*
 * Brings a connected account set to the values, names and print-format folders this program
 * version works with. run() drives it: the script text is split into one statement per line, each
 * is sent to the account set or the directory, and the fixed steps follow, with the version stamp
 * last. Refused lines and failed steps are mostly collected in one UpgradeReport instead of
 * stopping the run, and upgradeResultText turns that report into the message for the user. The
 * steps look at what is stored before they change it, so a repeated upgrade finds little left to
 * do.
 */
#include "accountsets/DatabaseUpgrade.h"

#include "datamodule/PrintFormats.h"
#include "datamodule/TFormDM.h"
#include "platform/db/Database.h"
#include "platform/system/Files.h"
#include "platform/system/Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringDecoder>

namespace accountsets {

namespace {

// Compared with the trimmed line as a whole and with regard to case, so "[db]" would be taken for
// a statement.
const QString DatabaseSection = QStringLiteral("[DB]");
const QString DirectorySection = QStringLiteral("[ZT]");

// Ignores case because engines differ in how they report names: PostgreSQL, for one, folds
// unquoted names to lower case.
bool hasColumn(db::Database& database, const QString& table, const QString& column)
{
    const QStringList columns = database.columns(table);
    return columns.contains(column, Qt::CaseInsensitive);
}

// The first ten GBK bytes of a name, without a character cut in half.
QString gbkPrefix(const QString& name)
{
    // Cuts by bytes, not characters. Four Chinese characters followed by "ABC" give 8 + 2 = 10
    // bytes, so the C is dropped; "A" followed by five Chinese characters stops at 9, because the
    // next character would end at 11.
    const QByteArray bytes = sys::toGbk(name);
    constexpr int limit = 10;
    int end = 0;
    while (end < bytes.size()) {
        // In GBK a byte from 0x81 up leads a two-byte character; anything below stands alone.
        const int step = static_cast<unsigned char>(bytes[end]) >= 0x81 ? 2 : 1;
        if (end + step > limit)
            break;
        end += step;
    }
    return sys::fromGbk(bytes.left(end));
}

// Moves the plain files of `from` accepted by `wanted` into the folder `to`; a file that
// cannot be moved (one of that name is there already) stays. False when one stayed.
template <class Wanted>
bool moveFiles(const QDir& from, const QString& to, Wanted wanted)
{
    bool allMoved = true;
    // The list is complete before the first rename, so moving files out of the folder does not
    // disturb the loop.
    const QFileInfoList files = from.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files) {
        // Links and unwanted names are passed over without counting as a failure.
        if (file.isSymLink() || !wanted(file.fileName()))
            continue;
        // QFile::rename does not overwrite an existing file. After a failure the loop goes on, so
        // one blocked file does not hold back the others.
        if (!QFile::rename(file.filePath(), QDir(to).filePath(file.fileName())))
            allMoved = false;
    }
    return allMoved;
}

// A statement that opens or ends a transaction: each line must take effect on its own, and a
// transaction left open would hold back everything the program writes after the upgrade.
bool controlsTransaction(const QString& sql)
{
    // Anchored to the first word of the line, and \b demands the whole word: "END;" matches,
    // "endpoint" does not.
    static const QRegularExpression control(
        QStringLiteral("^\\s*(begin|commit|rollback|end|abort|start|savepoint|release)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return control.match(sql).hasMatch();
}

}  // namespace

// Walks the lines with one piece of state, the current section. "[DB]", "update a", an empty line,
// "[ZT]", "update b" give statement 2 for the account set and statement 5 for the directory. A
// statement cannot span lines, as each line is passed on by itself.
std::vector<UpgradeStatement> parseUpgradeScript(const QString& text)
{
    std::vector<UpgradeStatement> statements;
    bool directory = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Files with Windows line ends keep a carriage return after the split at the line feed.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString marker = line.trimmed();
        if (marker == DatabaseSection) {
            directory = false;
            continue;
        }
        if (marker == DirectorySection) {
            directory = true;
            continue;
        }
        if (marker.isEmpty())
            continue;
        // i counts skipped lines too, so the number reported for a failure is the one a text
        // editor shows. The line is stored with its indentation; the trimmed copy serves for
        // recognising markers.
        statements.push_back({static_cast<int>(i + 1), directory, line});
    }
    return statements;
}

// Each where clause picks just the rows that still hold the old or missing value, which keeps
// settings made by the user and lets a second run change nothing. A statement added here must end
// in a single \n and have none inside, even when its literal is spread over two source lines like
// the last one.
const QString& builtInUpgradeScript()
{
    // The tables of a new account set already have every column; what an older one may lack
    // are the values later versions rely on.
    static const QString script = QStringLiteral(
        "[DB]\n"
        "update GG_XTBL set QR_DBD='F' where QR_DBD is null or QR_DBD=''\n"
        "update GG_XTBL set ForcePage='F' where ForcePage is null or ForcePage=''\n"
        "update GG_XTBL set PageSize1=30 where PageSize1 is null or PageSize1=0\n"
        "update GG_XTBL set PageSize2=30 where PageSize2 is null or PageSize2=0\n"
        "update GG_XTBL set PageSize3=30 where PageSize3 is null or PageSize3=0\n"
        "update GG_XTBL set PageSize4=30 where PageSize4 is null or PageSize4=0\n"
        "update GG_XTBL set PageSize5=30 where PageSize5 is null or PageSize5=0\n"
        "update GG_XTBL set PageSize6=30 where PageSize6 is null or PageSize6=0\n"
        "update GG_XTBL set PageSize7=30 where PageSize7 is null or PageSize7=0\n"
        "update GG_XTBL set PageSize8=30 where PageSize8 is null or PageSize8=0\n"
        "update GG_XTBL set PageSize9=30 where PageSize9 is null or PageSize9=0\n"
        "update BM_KM set FZ_DW='F' where FZ_DW is null or FZ_DW=''\n"
        "update BM_KM set FZ_CK='F' where FZ_CK is null or FZ_CK=''\n"
        "update BM_KM set FZ_BM='F' where FZ_BM is null or FZ_BM=''\n"
        "update BM_KM set FZ_YG='F' where FZ_YG is null or FZ_YG=''\n"
        "update BM_KM set FL='*' where FL is null or FL=''\n"
        "update BM_YG set PrintFormatDJ='1' where PrintFormatDJ is null or PrintFormatDJ=''\n"
        "update BM_YG set PrintFormatBB='1' where PrintFormatBB is null or PrintFormatBB=''\n"
        "update BM_JSFS set MC='储值卡' where MC='充值卡'\n"
        "delete from BM_JSFS where MC='积分兑现金'\n"
        "delete from GG_QX where ZJF='ChangeCurrentRQ'\n"
        "update GG_PZ set IsVoucher='T' where ShortName in ('XDD','DHD') and "
        "(IsVoucher is null or IsVoucher<>'T')\n");
    return script;
}

std::optional<QString> readUpgradeScriptFile(const QString& fileName, QString* error)
{
    // Callers may pass null for `error` when the reason does not matter to them.
    const auto fail = [error](const QString& text) -> std::optional<QString> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法读取文件%1").arg(fileName));
    if (file.size() > MaxUpgradeScriptBytes)
        return fail(QStringLiteral("脚本文件超过%1MB").arg(MaxUpgradeScriptBytes / 1024 / 1024));
    // The size asked for above can be outdated or, for special files, zero. Reading one byte more
    // than allowed bounds the memory used and still shows that the limit is exceeded.
    const QByteArray bytes = file.read(MaxUpgradeScriptBytes + 1);
    if (bytes.size() > MaxUpgradeScriptBytes)
        return fail(QStringLiteral("脚本文件超过%1MB").arg(MaxUpgradeScriptBytes / 1024 / 1024));
    // A zero byte is valid UTF-8, so the decoder would not object to it.
    if (bytes.contains('\0'))
        return fail(QStringLiteral("不是文本文件"));
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return fail(QStringLiteral("不是UTF-8编码的文本文件"));
    // A byte order mark is not white space to trimmed(); left in place it would keep a first line
    // "[DB]" from being recognised.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > MaxUpgradeScriptLines)
        return fail(QStringLiteral("脚本超过%1行").arg(MaxUpgradeScriptLines));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Length is counted in UTF-16 units and includes a carriage return at the line's end.
        if (lines[i].size() > MaxUpgradeStatementLength)
            return fail(
                QStringLiteral("第%1行超过%2个字符").arg(i + 1).arg(MaxUpgradeStatementLength));
    }
    return text;
}

// Compares part by part as numbers, not as text: "Ver15.1012" is above "Ver15.9" because 1012 > 9,
// and "Ver15" equals "Ver15.0".
std::optional<int> compareVersions(const QString& a, const QString& b)
{
    // At most nine digits per part, so toLongLong cannot overflow.
    static const QRegularExpression form(QStringLiteral("^Ver(\\d{1,9}(?:\\.\\d{1,9})*)$"));
    const auto parts = [](const QString& text) -> std::optional<QList<qint64>> {
        const QRegularExpressionMatch match = form.match(text.trimmed());
        if (!match.hasMatch())
            return std::nullopt;
        QList<qint64> numbers;
        for (const QString& part : match.captured(1).split(QLatin1Char('.')))
            numbers.append(part.toLongLong());
        return numbers;
    };
    const auto left = parts(a);
    const auto right = parts(b);
    if (!left || !right)
        return std::nullopt;
    for (qsizetype i = 0; i < std::max(left->size(), right->size()); ++i) {
        // The shorter version is filled up with zeros.
        const qint64 l = i < left->size() ? left->at(i) : 0;
        const qint64 r = i < right->size() ? right->at(i) : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

QString upgradeResultText(const UpgradeReport& report)
{
    if (report.failedLines.isEmpty() && report.failedSteps.isEmpty())
        return QStringLiteral("帐套升级成功！");
    QStringList parts;
    if (!report.failedLines.isEmpty()) {
        // Keeps the message readable: with 25 failed lines the first 20 are listed, followed by
        // "等共25行".
        constexpr qsizetype shown = 20;
        QStringList numbers;
        for (qsizetype i = 0; i < std::min(shown, report.failedLines.size()); ++i)
            numbers.append(QString::number(report.failedLines[i]));
        QString text = QStringLiteral("脚本第%1行").arg(numbers.join(QStringLiteral("、")));
        if (report.failedLines.size() > shown)
            text += QStringLiteral("等共%1行").arg(report.failedLines.size());
        parts.append(text + QStringLiteral("未能执行"));
    }
    if (!report.failedSteps.isEmpty())
        parts.append(report.failedSteps.join(QStringLiteral("、")) + QStringLiteral("未能完成"));
    return QStringLiteral("帐套升级已完成，但%1。").arg(parts.join(QStringLiteral("；")));
}

// Keeps a reference, so the data module must outlive this object.
DatabaseUpgrade::DatabaseUpgrade(dm::TFormDM& dm) : m_dm(dm) {}

// To be asked by the caller before it passes on another script; run() executes the text it is
// given.
bool DatabaseUpgrade::mayUseOwnScripts() const
{
    return m_dm.session().isAdministrator();
}

UpgradeReport DatabaseUpgrade::run(const QString& script, bool withDirectory)
{
    UpgradeReport report;
    // While this is false, "[ZT]" lines are skipped and do not appear among the failed lines.
    const bool directoryOpen = withDirectory && m_dm.ZTConnection.isOpen();
    for (const UpgradeStatement& statement : parseUpgradeScript(script)) {
        if (statement.directory && !directoryOpen)
            continue;
        db::Database& target = statement.directory ? m_dm.ZTConnection : m_dm.MainConnection;
        // A transaction statement is never sent: the left side of || already decides, and its line
        // is reported as failed. Other refused statements are reported the same way, and the loop
        // continues.
        if (controlsTransaction(statement.sql) || !target.tryExec(statement.sql))
            report.failedLines.append(statement.line);
    }
    // These come after the script because they read tables the script may just have changed, and
    // they run even when some of its lines failed.
    appendScopeCommas(report);
    markOldReceiptNames(report);
    addGoodsPrice();
    arrangeFormatFolders(report);
    stampVersion(report);
    return report;
}

// Makes each FW end in a comma: "A,B" becomes "A,B,", while "A,B," is left alone. An empty or null
// value becomes a single comma.
void DatabaseUpgrade::appendScopeCommas(UpgradeReport& report)
{
    db::Database& database = m_dm.MainConnection;
    try {
        QSqlQuery rows = database.exec(QStringLiteral("select XH,FW from GG_TB_XS"));
        QList<std::pair<QVariant, QVariant>> changes;
        // Changes are gathered first and written afterwards, so the select does not run over rows
        // that are being updated.
        while (rows.next()) {
            const QString scope = rows.value(1).toString();
            if (!scope.endsWith(QLatin1Char(',')))
                changes.append({rows.value(0), rows.value(1)});
        }
        db::Transaction transaction(database);
        for (const auto& [number, scope] : changes) {
            database.exec(QStringLiteral("update GG_TB_XS set FW=? where XH=?"),
                          {scope.toString() + QLatin1Char(','), number});
        }
        transaction.commit();
    } catch (const db::Error&) {
        report.failedSteps.append(QStringLiteral("小数位数适用字段"));
    }
}

// Adds "－后台" to the names of XSD and XTD: "销售单?" becomes "销售单－后台". A name that already contains
// "后台" is not touched, which keeps a second run from adding the suffix again.
void DatabaseUpgrade::markOldReceiptNames(UpgradeReport& report)
{
    // Only account sets that still carry the old print-format columns.
    db::Database& database = m_dm.MainConnection;
    if (!hasColumn(database, QStringLiteral("GG_PZ"), QStringLiteral("DJ")) ||
        !hasColumn(database, QStringLiteral("GG_PZ"), QStringLiteral("NAME")))
        return;
    try {
        QSqlQuery rows =
            database.exec(QStringLiteral("select DJ,NAME from GG_PZ where DJ in ('XSD','XTD')"));
        QList<std::pair<QString, QString>> changes;
        while (rows.next()) {
            QString name = rows.value(1).toString().trimmed();
            if (name.endsWith(QLatin1Char('?')))
                name.chop(1);
            if (!name.contains(QStringLiteral("后台")))
                changes.append({rows.value(0).toString(), name + QStringLiteral("－后台")});
        }
        db::Transaction transaction(database);
        for (const auto& [type, name] : changes)
            database.exec(QStringLiteral("update GG_PZ set NAME=? where DJ=?"), {name, type});
        transaction.commit();
    } catch (const db::Error&) {
        report.failedSteps.append(QStringLiteral("前后台小票格式名称"));
    }
}

void DatabaseUpgrade::addGoodsPrice()
{
    db::Database& database = m_dm.MainConnection;
    // An existing column ends the step, so prices entered since an earlier upgrade are not
    // overwritten by DJ again.
    if (hasColumn(database, QStringLiteral("BM_SP"), QStringLiteral("PRICE")))
        return;
    // The copy from DJ depends on the column having been added; the dialect supplies the engine's
    // spelling of the numeric type.
    if (database.tryExec(QStringLiteral("alter table BM_SP add PRICE %1 null")
                             .arg(database.dialect().numericType(16, 4))))
        database.tryExec(QStringLiteral("update BM_SP set PRICE=DJ"));
}

// Works in two passes per base folder. Loose files first go to <base>/<name> by the prefix of
// their file name, then everything in <base>/<name> goes on to the own-format folder under the
// same name. That way files from either older layout end up in one place.
void DatabaseUpgrade::arrangeFormatFolders(UpgradeReport& report)
{
    const struct {
        const char* table;
        const char* folder;
    } kinds[] = {{"GG_PZ", dm::DocumentFormatFolder}, {"GG_BB", dm::ReportFormatFolder}};
    bool complete = true;
    for (const auto& kind : kinds) {
        const QDir base(m_dm.session().ProgramFolder + QString::fromUtf8(kind.folder));
        // A computer without this folder has nothing to arrange; that is no failure.
        if (!base.exists())
            continue;
        QStringList names;
        try {
            QSqlQuery rows = m_dm.MainConnection.exec(
                QStringLiteral("select FullName from %1").arg(QString::fromLatin1(kind.table)));
            while (rows.next()) {
                const QString name = rows.value(0).toString().trimmed();
                // A stored name is data: it may only name a folder directly below the base.
                if (name.isEmpty())
                    continue;
                // Duplicates are dropped silently, while a name that is not a plain file name
                // marks the step incomplete.
                if (sys::isPlainFileName(name) && !names.contains(name))
                    names.append(name);
                else if (!sys::isPlainFileName(name))
                    complete = false;
            }
        } catch (const db::Error&) {
            complete = false;
            continue;
        }
        for (const QString& name : names) {
            if (!base.mkpath(name)) {
                complete = false;
                continue;
            }
            // Where two names share this prefix, the one earlier in the list takes the files,
            // since they are gone when the later one looks.
            const QString prefix = gbkPrefix(name);
            // moveFiles stands before && on purpose: with `complete` first, one earlier failure
            // would keep the remaining files from being moved.
            complete = moveFiles(base, base.filePath(name),
                                 [&prefix](const QString& file) {
                                     return file.startsWith(prefix, Qt::CaseInsensitive);
                                 }) &&
                       complete;
        }
        const QString ownFolder = QString::fromUtf8(dm::OwnFormatFolder);
        if (!base.mkpath(ownFolder)) {
            complete = false;
            continue;
        }
        const QDir own(base.filePath(ownFolder));
        for (const QString& name : names) {
            if (!own.mkpath(name)) {
                complete = false;
                continue;
            }
            // A file whose name is taken in the target stays here, and the folder then survives
            // the rmdir below.
            complete = moveFiles(QDir(base.filePath(name)), own.filePath(name),
                                 [](const QString&) { return true; }) &&
                       complete;
            base.rmdir(name);  // only when empty
        }
    }
    if (!complete)
        report.failedSteps.append(QStringLiteral("打印格式文件整理"));
}

// Works on the distinct stored versions rather than on rows, as the comparison is done here and
// not in SQL.
void DatabaseUpgrade::stampVersion(UpgradeReport& report)
{
    db::Database& database = m_dm.MainConnection;
    const QString ours = QString::fromLatin1(dm::ProgramVersion);
    try {
        QSqlQuery rows = database.exec(QStringLiteral("select distinct SoftVersion from GG_XTBL"));
        QList<QVariant> older;
        while (rows.next()) {
            const QVariant stored = rows.value(0);
            const QString text = stored.toString().trimmed();
            // Null and blank count as older. A text compareVersions cannot read yields 0 and is
            // left as it is, like an equal or newer version.
            if (stored.isNull() || text.isEmpty() || compareVersions(text, ours).value_or(0) < 0)
                older.append(stored);
        }
        db::Transaction transaction(database);
        for (const QVariant& stored : older) {
            // In SQL "SoftVersion=?" is not true for null, so null needs its own condition and one
            // parameter less. Otherwise the value is bound as read, untrimmed, to match the row it
            // came from.
            const QString condition = stored.isNull() ? QStringLiteral("SoftVersion is null")
                                                      : QStringLiteral("SoftVersion=?");
            const QVariantList params =
                stored.isNull() ? QVariantList{ours} : QVariantList{ours, stored};
            // The update stands before ||, so it runs for each older value even once `stamped` is
            // true.
            report.stamped =
                database.execute(
                    QStringLiteral("update GG_XTBL set SoftVersion=? where ") + condition, params) >
                    0 ||
                report.stamped;
        }
        transaction.commit();
    } catch (const db::Error&) {
        report.failedSteps.append(QStringLiteral("版本标记"));
    }
}

}  // namespace accountsets
