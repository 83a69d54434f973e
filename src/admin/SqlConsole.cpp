/*
 * Runs what an operator types into the console and grows a text log of the results. run() sorts
 * the text: a statement, told by how it begins, goes to runAsAdministrator(), and other text goes
 * to evaluate(), which for anyone but the administrator first has to pass IsPlainExpression().
 * Data statements answer with a box only, while queries become an aligned text table and
 * expressions a line "text=value", both added through append(). A std::exception on the way ends
 * in one short box and leaves the log as it was.
 */
#include "admin/SqlConsole.h"

#include "datamodule/TFormDM.h"
#include "platform/data/DisplayFormat.h"
#include "platform/db/Database.h"
#include "platform/prompts/Prompter.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace admin {

namespace {

const QString Caption = QStringLiteral("提示：");
const QString NotAdministrator = QStringLiteral("您不是[系统管理员]，不能执行此项操作！");
const QString BadCommand = QStringLiteral("命令有误！");

// The length counts the raw text with its outer spaces, and the timeout is in milliseconds, the
// unit PostgreSQL gives a bare statement_timeout number.
constexpr int ExpressionLengthLimit = 500;
constexpr int ExpressionDepthLimit = 32;
constexpr int ExpressionTimeoutMs = 5000;
constexpr qint64 ShownRowLimit = 50000;

// Characters on a fixed-pitch screen: wide (CJK) characters take two.
int displayWidth(const QString& text)
{
    // Each UTF-16 unit is measured by itself, so "ab员" gives 1 + 1 + 2 = 4.
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x1100 ? 2 : 1;
    return width;
}

// Fills the text up to width + 1, so at least one space parts it from the next column: "ab" at
// width 4 gets three spaces. The width must be the column's maximum, since a longer text comes
// back uncut and would shift the rest of its line.
QString padded(const QString& text, int width)
{
    const int used = displayWidth(text);
    return used >= width + 1 ? text : text + QString(width + 1 - used, u' ');
}

// Doubles to 15 digits, so 1.1*3 shows 3.3 and not the binary rest of the sum.
QString valueText(const QVariant& value)
{
    // A null skips the number format, which would otherwise show it as 0, and comes out as an
    // empty text.
    const int type = value.typeId();
    if (!value.isNull() && (type == QMetaType::Double || type == QMetaType::Float))
        return data::formatNumber(value.toDouble(), {});
    return value.toString();
}

// Whole seconds, cut and not rounded: 1999 ms shows as 1.
int seconds(const QElapsedTimer& timer)
{
    return int(timer.elapsed() / 1000);
}

}  // namespace

// Compares beginnings, not whole words, so "selected" counts as a select too. The list is in lower
// case because the text is lowered first.
bool IsSqlStatement(const QString& text, bool withSelect)
{
    const QString lower = text.trimmed().toLower();
    for (const char* word : {"update", "delete", "insert", "alter", "drop"})
        if (lower.startsWith(QLatin1String(word)))
            return true;
    return withSelect && lower.startsWith(QLatin1String("select"));
}

// Scans the text once from left to right and refuses it at the first character or word that no
// branch accepts. It checks the parts and the parentheses, not their order: "1 2" passes here and
// is left for the database to judge.
bool IsPlainExpression(const QString& text)
{
    static const QStringList functions{QStringLiteral("abs"),    QStringLiteral("round"),
                                       QStringLiteral("upper"),  QStringLiteral("lower"),
                                       QStringLiteral("length"), QStringLiteral("substr"),
                                       QStringLiteral("trim"),   QStringLiteral("coalesce")};
    if (text.trimmed().isEmpty() || text.size() > ExpressionLengthLimit)
        return false;
    int depth = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Past the end this gives a null character, which is no digit, letter, space or quote, so the
    // lookahead loops below stop there without a bounds check of their own.
    const auto at = [&](qsizetype k) { return k < n ? text[k] : QChar(); };
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
        } else if (c.isDigit() && c.unicode() < 128) {
            // The limit to codes below 128 keeps out digits of other scripts, which isDigit()
            // accepts too. "1." passes, but ".5" does not, as no branch begins with a point.
            while (at(i).isDigit() && at(i).unicode() < 128)
                ++i;
            if (at(i) == u'.') {
                ++i;
                while (at(i).isDigit() && at(i).unicode() < 128)
                    ++i;
            }
        } else if (c == u'\'') {
            // A doubled quote stays inside the literal: in 'a''b' the second quote is followed by
            // a third, so both are stepped over and the literal ends at the fourth. A literal
            // still open at the end of the text is refused.
            ++i;
            for (;;) {
                if (i >= n)
                    return false;
                if (text[i] == u'\'') {
                    if (at(i + 1) != u'\'')
                        break;
                    ++i;
                }
                ++i;
            }
            ++i;
        } else if ((c.isLetter() || c == u'_') && c.unicode() < 128) {
            const qsizetype start = i;
            while ((at(i).isLetterOrNumber() || at(i) == u'_') && at(i).unicode() < 128)
                ++i;
            // Any word outside the list is refused, and this is what keeps column names, keywords
            // and other functions out.
            if (!functions.contains(text.mid(start, i - start).toLower()))
                return false;
            while (at(i).isSpace())
                ++i;
            // A listed name counts only as a call. The parenthesis is not consumed here, so the
            // next round counts it in the depth.
            if (at(i) != u'(')
                return false;
        } else if (c == u'(') {
            if (++depth > ExpressionDepthLimit)
                return false;
            ++i;
        } else if (c == u')') {
            // Refuses a ")" without an open partner at once; otherwise ")1(" would end at depth 0
            // and pass.
            if (--depth < 0)
                return false;
            ++i;
        } else if (c == u'|' && at(i + 1) == u'|') {
            i += 2;
        } else if (QStringLiteral("+-*/%,=<>!").contains(c)) {
            // "--" would start a comment.
            if (c == u'-' && at(i + 1) == u'-')
                return false;
            if (c == u'/' && at(i + 1) == u'*')
                return false;
            ++i;
        } else {
            // Semicolons, double quotes, a single "|" and non-ASCII characters outside literals,
            // spaces apart, end here.
            return false;
        }
    }
    return depth == 0;
}

void SqlConsole::run(const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    const bool administrator = m_module.session().isAdministrator();
    if (IsSqlStatement(text, true)) {
        if (!administrator) {
            ui::inform(NotAdministrator, Caption);
            return;
        }
        runAsAdministrator(text);
        return;
    }
    // Text beginning with "with" gets past the first test as well. The administrator may still run
    // it through evaluate(), while for others it fails here because "with" is no listed function.
    if (!administrator && !IsPlainExpression(text)) {
        ui::inform(NotAdministrator, Caption);
        return;
    }
    evaluate(text);
}

void SqlConsole::runAsAdministrator(const QString& text)
{
    db::Database& db = m_module.MainConnection;
    QElapsedTimer timer;
    try {
        // run() has already matched the text with select included, so whatever fails this narrower
        // test is a select.
        if (IsSqlStatement(text, false)) {
            timer.start();
            db.exec(text, {}, QStringLiteral("执行命令"));
            ui::inform(QStringLiteral("操作成功(耗时%1秒)！").arg(seconds(timer)), Caption);
            return;
        }
        timer.start();
        QSqlQuery query = db.exec(text, {}, QStringLiteral("执行查询"));
        QList<QStringList> rows;
        const QSqlRecord record = query.record();
        const int columns = record.count();
        // A column is as wide as its title or its widest value, whichever is wider.
        QStringList labels;
        QList<int> widths;
        for (int c = 0; c < columns; ++c) {
            labels << record.fieldName(c);
            widths << displayWidth(labels.back());
        }
        // Counts every row, while the widths and the table take only the first ShownRowLimit rows.
        qint64 count = 0;
        while (query.next()) {
            // Rows past the shown ones are only counted, so a huge result cannot exhaust memory.
            if (++count > ShownRowLimit)
                continue;
            QStringList row;
            for (int c = 0; c < columns; ++c) {
                row << valueText(query.value(c));
                widths[c] = std::max(widths[c], displayWidth(row.back()));
            }
            rows << row;
        }
        // Taken after the last fetch, so the time covers reading the rows but not laying out the
        // table.
        const int elapsed = seconds(timer);
        if (rows.isEmpty()) {
            ui::inform(QStringLiteral("无符合条件的数据！"), Caption);
            return;
        }
        // Each line comes out as the sum of (width + 1) over the columns, since widths already
        // holds the maximum of the titles and shown values. The rules of dashes therefore fit
        // header and rows alike.
        const auto line = [&](const QStringList& values) {
            QString out;
            for (int c = 0; c < columns; ++c)
                out += padded(values[c], widths[c]);
            return out;
        };
        const QString header = line(labels);
        const QString dashes(displayWidth(header), u'-');
        QStringList block{dashes, header, dashes};
        for (const QStringList& row : rows)
            block << line(row);
        block << QString(displayWidth(block.back()), u'-');
        QString summary = QStringLiteral("本次查询耗时%1秒,共%2条记录").arg(elapsed).arg(count);
        if (count > ShownRowLimit)
            summary += QStringLiteral(",只显示了前%1条").arg(ShownRowLimit);
        block << summary;
        append(block.join(QLatin1Char('\n')));
    } catch (const std::exception&) {
        ui::inform(BadCommand, Caption);
    }
}

void SqlConsole::evaluate(const QString& text)
{
    db::Database& db = m_module.MainConnection;
    const QString expression = text.trimmed();
    try {
        QVariant value;
        if (m_module.session().isAdministrator()) {
            QSqlQuery query =
                db.exec(QStringLiteral("select ") + expression, {}, QStringLiteral("计算表达式"));
            if (query.next())
                value = query.value(0);
        } else {
            // Read-only and with a time limit, whatever the expression turns out to do.
            db::Transaction transaction(db, db::Transaction::Mode::Deferred);
            // These are PostgreSQL settings, so other kinds skip them. They must come before the
            // expression to govern it, and "set local" ends with this transaction, leaving later
            // work on the shared connection without the limit.
            if (db.kind() == db::DatabaseKind::PostgreSQL) {
                db.exec(QStringLiteral("set transaction read only"));
                db.exec(
                    QStringLiteral("set local statement_timeout = %1").arg(ExpressionTimeoutMs));
            }
            QSqlQuery query =
                db.exec(QStringLiteral("select ") + expression, {}, QStringLiteral("计算表达式"));
            if (query.next())
                value = query.value(0);
            // The value is already copied out, so nothing of the transaction needs to be kept.
            transaction.rollback();
        }
        // Only the first column of the first row is shown. Without a row the value stays invalid
        // and the line ends after "=".
        append(expression + QLatin1Char('=') + valueText(value));
    } catch (const std::exception&) {
        ui::inform(BadCommand, Caption);
    }
}

void SqlConsole::append(const QString& block)
{
    // An empty line parts the blocks; the first block gets none before it.
    if (!m_output.isEmpty())
        m_output += QStringLiteral("\n\n");
    m_output += block;
}

}  // namespace admin
