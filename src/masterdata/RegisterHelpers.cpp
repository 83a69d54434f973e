#include "masterdata/RegisterHelpers.h"

#include "datamodule/CodeRename.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/ShortSpelling.h"

#include "platform/data/Dataset.h"
#include "platform/db/Database.h"
#include "platform/prompts/Prompter.h"

#include <QSqlQuery>

namespace masterdata {

QString incrementCode(const QString& text)
{
    if (text.isEmpty())
        return {};
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    }
    // Add one by hand, so codes longer than any integer type still count on.
    QString result = text;
    int i = int(result.size()) - 1;
    for (; i >= 0; --i) {
        if (result[i] == QLatin1Char('9')) {
            result[i] = QLatin1Char('0');
        } else {
            result[i] = QChar(result[i].unicode() + 1);
            break;
        }
    }
    if (i < 0)
        result.prepend(QLatin1Char('1'));
    return result;
}

namespace {

bool codeTaken(db::Database& database, const QString& table, const QString& code)
{
    return database
        .scalar(
            QStringLiteral("select 1 from %1 where BM=?").arg(table) + database.dialect().limit(1),
            {code}, QStringLiteral("查找编码"))
        .isValid();
}

// A saved row whose code was changed, by whatever path, keeps its code while it is in use.
bool renamesUsedCode(data::Dataset& rows)
{
    const data::Field* code = rows.findField(QStringLiteral("BM"));
    if (!code || rows.rowStatus() != data::Dataset::RowStatus::Modified || !rows.database())
        return false;
    return dm::RefuseCodeRename(*rows.database(), rows, code->asString());
}

}  // namespace

QString nextCode(db::Database& database, const CodeGroup& group, const QString& candidate,
                 const QString& prefix, const QString& firstCode)
{
    QString sql = QStringLiteral("select max(BM) from %1").arg(group.table);
    if (!group.condition.isEmpty())
        sql += QStringLiteral(" where ") + group.condition;
    QString largest = database.scalar(sql, group.params, QStringLiteral("生成编码")).toString();
    if (candidate > largest || largest.size() < candidate.size())
        largest = candidate;
    if (largest.isEmpty())
        return prefix == QLatin1String("*") ? firstCode : prefix + firstCode;
    QString result;
    if (prefix != QLatin1String("*") && !prefix.isEmpty() && largest.startsWith(prefix)) {
        const QString rest = incrementCode(largest.mid(prefix.size()));
        if (rest.isEmpty())
            return {};
        result = prefix + rest;
    } else {
        result = incrementCode(largest);
    }
    if (result.isEmpty() || codeTaken(database, group.table, result))
        return {};
    return result;
}

void hookCodeEntry(data::Field& field, db::Database& database, const QString& table, int maxLength)
{
    field.setWidth(maxLength);
    field.setOnSetText([&database, table, maxLength](data::Field& f, const QString& typed) {
        // Blanks around a pasted code would make a second code that looks like the first, and
        // one that no lookup finds: every lookup takes its typed code trimmed.
        const QString text = data::Field::leftCharacters(typed.trimmed(), maxLength);
        if (text.isEmpty())
            return;
        if (text == f.asString())
            return;
        // Typed back to the row's own stored code: no other row holds it.
        const QString stored = dm::StoredCode(f.dataset(), f.name());
        if (!stored.isEmpty() && text.compare(stored, Qt::CaseInsensitive) == 0) {
            f.setAsString(text);
            return;
        }
        if (dm::RefuseCodeRename(database, f.dataset(), text))
            return;
        // Unsaved rows of the grid count as well as the table's.
        if (f.dataset().lookup(f.name(), {text}, f.name()).isValid()) {
            ui::warn(QStringLiteral("该编码已存在!"));
            return;
        }
        if (dm::CodeExists(database, table, text))
            return;
        f.setAsString(text);
    });
}

void GeneratedCodes::remember(const data::Dataset& rows)
{
    m_codes.insert(rows.bookmark(), rows.field(QStringLiteral("BM")).asString());
}

bool GeneratedCodes::holds(const data::Dataset& rows) const
{
    const auto found = m_codes.constFind(rows.bookmark());
    return found != m_codes.constEnd() && !found->isEmpty() &&
           *found == rows.field(QStringLiteral("BM")).asString();
}

void RemovedCodes::remember(const data::Dataset& rows, const QString& field)
{
    const QString code = dm::StoredCode(rows, field);
    if (!code.isEmpty())
        m_codes.insert(rows.bookmark(), code);
    m_field = field;
}

QStringList RemovedCodes::deleted(const data::Dataset& rows) const
{
    QStringList codes;
    if (rows.pendingCount() == 0)
        return codes;
    for (auto it = m_codes.constBegin(); it != m_codes.constEnd(); ++it) {
        if (!rows.bookmarkValid(it.key()))
            codes << it.value();
    }
    codes.sort();
    return codes;
}

bool removeRow(data::Dataset& rows, RemovedCodes& removed, const RemovalProblem& problem,
               const QString& field)
{
    if (rows.isEmpty())
        return false;
    const QString code = dm::StoredCode(rows, field);
    if (!code.isEmpty()) {
        const QString text = problem(code);
        if (!text.isEmpty()) {
            ui::warn(text);
            return false;
        }
    }
    removed.remember(rows, field);
    rows.remove();
    return true;
}

QString codeInUseProblem(db::Database& database, const QStringList& columns, const QString& code,
                         const QString& caption)
{
    for (const QString& column : columns) {
        const QString table = dm::TableUsingCode(database, column, code);
        if (!table.isEmpty())
            return QStringLiteral("该[%1]在[%2]中已使用，不能删除！")
                .arg(caption, dm::TableDisplayName(database, table));
    }
    return {};
}

QString goneChosenCode(data::Dataset& rows, const QString& field, const QString& table,
                       const QString& purpose)
{
    db::Database& database = *rows.database();
    const data::Dataset::Bookmark current = rows.bookmark();
    for (int row = 0; row < rows.recordCount(); ++row) {
        rows.moveTo(row);
        const data::Dataset::RowStatus status = rows.rowStatus();
        const QString code = rows.field(field).asString();
        if ((status != data::Dataset::RowStatus::Inserted &&
             status != data::Dataset::RowStatus::Modified) ||
            code.isEmpty() || code.compare(dm::StoredCode(rows, field), Qt::CaseInsensitive) == 0)
            continue;
        if (!dm::HasCode(database, table, code, purpose, true))
            return code;
    }
    rows.gotoBookmark(current);
    return {};
}

namespace {

// Inside the write's transaction: why a row deleted in the grid must stay after all. The row is
// held first, so that a writer holding it while it saves a use of the code is waited for.
QString removalRefused(const data::Dataset& rows, const SaveSteps& steps)
{
    if (!steps.removed || !steps.removalProblem)
        return {};
    db::Database& database = *rows.database();
    const QString lock = database.dialect().forUpdate();
    for (const QString& code : steps.removed->deleted(rows)) {
        if (!lock.isEmpty())
            database.scalar(QStringLiteral("select 1 from %1 where %2=?")
                                    .arg(dm::CheckedTableName(database, rows.updateTable()),
                                         dm::CheckedColumnName(steps.removed->field())) +
                                database.dialect().limit(1) + lock,
                            {code}, QStringLiteral("锁定编码"));
        const QString problem = steps.removalProblem(code);
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

// Inside the write's transaction: why a saved row must keep its code after all, as another
// program may have begun to use it since the rows were checked. The cursor stays on that row.
QString renameRefused(data::Dataset& rows)
{
    if (!rows.findField(QStringLiteral("BM")) || !rows.database())
        return {};
    const data::Dataset::Bookmark current = rows.bookmark();
    for (int row = 0; row < rows.recordCount(); ++row) {
        rows.moveTo(row);
        if (rows.rowStatus() != data::Dataset::RowStatus::Modified)
            continue;
        const QString problem = dm::CodeRenameProblem(
            *rows.database(), rows, rows.field(QStringLiteral("BM")).asString(), true);
        if (!problem.isEmpty())
            return problem;
    }
    rows.gotoBookmark(current);
    return {};
}

enum class Claim { NoneTaken, Renewed, Refused };

// A free code for the current row: the register's next code, past the codes of the other rows
// of the grid; empty when none can be made.
QString freeCode(data::Dataset& rows, const SaveSteps& steps, const QString& taken)
{
    QString candidate = taken;
    int refused = 0;
    for (int tries = 0; tries < 1000; ++tries) {
        const QString next = steps.nextCode(rows, candidate);
        // None while other programs keep taking the codes proposed: ask again a few times.
        if (next.isEmpty() && ++refused < 3)
            continue;
        if (next.isEmpty() || next == candidate)
            return {};
        if (!rows.lookup(QStringLiteral("BM"), {next}, QStringLiteral("BM")).isValid())
            return next;
        candidate = next;
    }
    return {};
}

// Inside the write's transaction: the new and changed codes another row of the table holds by
// now. A code the register proposed is given again (listed in `renewed`); a typed one is refused,
// the cursor on its row, and told once the transaction is over. Other writers of the table wait
// from the first such code to the commit, so the codes chosen here are still free when they are
// written.
Claim claimCodes(data::Dataset& rows, const SaveSteps& steps, QStringList& renewed)
{
    if (!rows.findField(QStringLiteral("BM")) || !rows.database())
        return Claim::NoneTaken;
    db::Database& database = *rows.database();
    const QString table = dm::CheckedTableName(database, rows.updateTable());
    const data::Dataset::Bookmark current = rows.bookmark();
    Claim claim = Claim::NoneTaken;
    bool locked = false;
    for (int row = 0; row < rows.recordCount(); ++row) {
        rows.moveTo(row);
        const data::Dataset::RowStatus status = rows.rowStatus();
        const QString code = rows.field(QStringLiteral("BM")).asString();
        if ((status != data::Dataset::RowStatus::Inserted &&
             status != data::Dataset::RowStatus::Modified) ||
            code.isEmpty() || code.compare(dm::StoredCode(rows), Qt::CaseInsensitive) == 0)
            continue;
        if (!locked) {
            const QString lock = database.dialect().lockTableForWrites(table);
            if (!lock.isEmpty())
                database.execute(lock, {}, QStringLiteral("锁定编码"));
            locked = true;
        }
        if (!codeTaken(database, table, code))
            continue;
        const QString next = status == data::Dataset::RowStatus::Inserted && steps.generated &&
                                     steps.nextCode && steps.generated->holds(rows)
                                 ? freeCode(rows, steps, code)
                                 : QString();
        if (next.isEmpty())
            return Claim::Refused;
        rows.edit();
        rows.field(QStringLiteral("BM")).setAsString(next);
        if (steps.prepare)
            steps.prepare(rows);
        rows.post();
        steps.generated->remember(rows);
        renewed << QStringLiteral("[%1]改为[%2]").arg(code, next);
        claim = Claim::Renewed;
    }
    rows.gotoBookmark(current);
    return claim;
}

// A write refused by a unique key of the table.
bool isKeyClash(const db::Error& error)
{
    const QString text = error.databaseText();
    return text.contains(QLatin1String("UNIQUE constraint"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("duplicate key"), Qt::CaseInsensitive) ||
           text.contains(QStringLiteral("重复键")) || text.contains(QLatin1String("23505"));
}

}  // namespace

bool saveRegister(data::Dataset& rows, const RowCheck& check,
                  const std::function<void(data::Dataset&)>& prepare)
{
    SaveSteps steps;
    steps.check = check;
    steps.prepare = prepare;
    return saveRegister(rows, steps);
}

bool saveRegister(data::Dataset& rows, const SaveSteps& steps)
{
    if (rows.isEditing())
        rows.post();
    const data::Dataset::Bookmark current = rows.bookmark();
    rows.disableControls();
    for (int row = 0; row < rows.recordCount(); ++row) {
        rows.moveTo(row);
        const QString problem = steps.check ? steps.check(rows) : QString();
        if (!problem.isEmpty()) {
            rows.enableControls();
            ui::warn(problem);
            return false;
        }
        if (renamesUsedCode(rows)) {
            rows.enableControls();
            return false;
        }
    }
    if (steps.prepare) {
        for (int row = 0; row < rows.recordCount(); ++row) {
            rows.moveTo(row);
            steps.prepare(rows);
            if (rows.isEditing())
                rows.post();
        }
    }
    if (current != data::Dataset::NoBookmark)
        rows.gotoBookmark(current);
    rows.enableControls();
    // Another program may save a code proposed here first: it is given again, and a write that a
    // foreign writer still beat is tried again.
    constexpr int attempts = 10;
    QStringList renewed;
    QString kept;
    for (int attempt = 1;; ++attempt) {
        try {
            db::Transaction transaction(*rows.database());
            if (claimCodes(rows, steps, renewed) == Claim::Refused)
                kept = QStringLiteral("该编码已存在!");
            if (kept.isEmpty())
                kept = renameRefused(rows);
            if (kept.isEmpty())
                kept = removalRefused(rows, steps);
            if (kept.isEmpty() && steps.writeProblem)
                kept = steps.writeProblem();
            if (!kept.isEmpty())
                break;  // rolled back before the refusal is shown
            rows.applyUpdates();
            transaction.commit();
            break;
        } catch (const db::Error& error) {
            const bool clash = isKeyClash(error);
            if (clash && attempt < attempts)
                continue;
            ui::showFailure(steps.action, clash ? QStringLiteral("编码已被其他用户使用，请重新保存")
                                                : error.text());
            return false;
        } catch (const std::exception& error) {
            ui::showFailure(steps.action, QString::fromLocal8Bit(error.what()));
            return false;
        }
    }
    if (!kept.isEmpty()) {
        ui::warn(kept);
        return false;
    }
    rows.commitUpdates();
    if (steps.removed)
        steps.removed->clear();
    if (!renewed.isEmpty())
        ui::inform(QStringLiteral("编码已被其他用户使用，新编码：") + renewed.join(u'，'));
    if (!steps.success.isEmpty())
        ui::inform(steps.success);
    return true;
}

void offerReloadAfterConflict(data::Dataset& rows)
{
    const data::Dataset::Bookmark changed = rows.conflictBookmark();
    if (changed == data::Dataset::NoBookmark)
        return;
    rows.gotoBookmark(changed);
    if (ui::askYesNo(QStringLiteral("数据已被其他用户修改，现在重新读取吗？\r\r"
                                    "重新读取将放弃本窗口没有保存的修改。")))
        rows.requery();
}

bool regenerateShortSpellings(data::Dataset& rows, SaveSteps steps, int width)
{
    if (!rows.isOpen() || !ui::askYesNo(QStringLiteral("您确信要重新生成简拼吗？")))
        return false;
    const auto prepare = steps.prepare;
    steps.prepare = [prepare, width](data::Dataset& row) {
        if (prepare)
            prepare(row);
        const QString spelling =
            dm::GetPinyinInitials(row.field(QStringLiteral("MC")).asString(), row.database())
                .left(width);
        if (row.field(QStringLiteral("JP")).asString() != spelling) {
            row.edit();
            row.field(QStringLiteral("JP")).setAsString(spelling);
        }
    };
    steps.action = QStringLiteral("生成简拼");
    steps.success = QStringLiteral("生成简拼成功！");
    return saveRegister(rows, steps);
}

bool mayClose(const data::Dataset& rows, const QString& question)
{
    if (!rows.hasChanges())
        return true;
    return ui::askYesNo(question);
}

bool offerSave(data::Dataset& rows, const std::function<bool()>& save)
{
    if (!rows.hasChanges())
        return true;
    if (ui::askYesNo(QStringLiteral("数据没有保存，现在保存吗？")))
        return save();
    rows.cancelUpdates();
    return true;
}

bool pushRows(data::Dataset& rows, const QString& question,
              const std::function<void(data::Dataset&)>& update)
{
    if (!ui::askYesNo(question))
        return false;
    if (rows.isEditing())
        rows.post();
    try {
        for (int row = rows.recordCount() - 1; row >= 0; --row) {
            rows.moveTo(row);
            update(rows);
        }
    } catch (const db::Error& error) {
        ui::warn(error.text());
        return false;
    }
    ui::inform(QStringLiteral("更新成功！"));
    return true;
}

bool flagIsTrue(const QVariant& value)
{
    const QString text = value.toString();
    return !text.isEmpty() && QStringLiteral("TtYy").contains(text.at(0));
}

}  // namespace masterdata
