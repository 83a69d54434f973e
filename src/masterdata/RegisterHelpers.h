#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace data {
class Dataset;
class Field;
}  // namespace data

namespace db {
class Database;
}

namespace masterdata {

// The group a new code is counted in: the rows of `table` matching `condition` (with its bound
// values), or the whole table when the condition is empty.
struct CodeGroup {
    QString table;
    QString condition;
    QVariantList params;
};

// The next free code of a group counted the way the data module's GetNextCode counts, for
// registers whose group is not the prefix (ledger accounts: the group is the parent's code path,
// the prefix its code): the largest code of the group, or `candidate` when it sorts
// higher or is longer, plus one at its width ("0009" gives "0010", "99" gives "100"). When that
// code begins with `prefix` only the part after the prefix counts. An empty group gives `prefix`
// followed by `firstCode` (just `firstCode` for the prefix "*"). Empty when the code is not a
// number or the result is already a code of the table.
QString nextCode(db::Database& database, const CodeGroup& group, const QString& candidate,
                 const QString& prefix, const QString& firstCode);

// The decimal text plus one, left-padded with zeros to the text's width; empty when the text is
// not made of digits only.
QString incrementCode(const QString& text);

// The typed-text hook of a code column: typed text loses its blanks at both ends and is cut to
// the window's code size, as the original's edits took no more characters; an empty entry is
// ignored, a code that `table` already has (or another row of the dataset) is refused with
// "该编码已存在!", any other is stored.
void hookCodeEntry(data::Field& field, db::Database& database, const QString& table, int maxLength);

// The text of the first problem of a row, empty when the row may be saved.
using RowCheck = std::function<QString(data::Dataset& rows)>;

// The codes a register proposed for its new rows, by row, so that a save can tell a proposed
// code from a typed one.
class GeneratedCodes {
public:
    // The current row's code is the one proposed for it.
    void remember(const data::Dataset& rows);
    // The current row still holds the code proposed for it.
    bool holds(const data::Dataset& rows) const;
    void clear() { m_codes.clear(); }

private:
    QHash<qint64, QString> m_codes;
};

// The stored codes of the saved rows deleted in the grid, by row. Another program may begin to
// use such a code before the deletion is saved, so the save asks again inside its transaction.
class RemovedCodes {
public:
    // The current row, about to be deleted, by the stored value of its key `field`.
    void remember(const data::Dataset& rows, const QString& field = QStringLiteral("BM"));
    // The remembered codes whose rows are still deleted.
    QStringList deleted(const data::Dataset& rows) const;
    // The key field of the remembered codes.
    const QString& field() const { return m_field; }
    void clear() { m_codes.clear(); }

private:
    QHash<qint64, QString> m_codes;
    QString m_field = QStringLiteral("BM");
};

// Why the saved row with the key `code` may not be deleted, empty when it may.
using RemovalProblem = std::function<QString(const QString& code)>;

// Deletes the current row (written by the next save) unless `problem` names a reason for its
// stored key `field`, which is then shown as a warning; the key is remembered in `removed`, so
// that the save asks again. A row never saved just goes. False when the row stays.
bool removeRow(data::Dataset& rows, RemovedCodes& removed, const RemovalProblem& problem,
               const QString& field = QStringLiteral("BM"));

// Why the row of `code` may not be deleted, empty when it may: "该[<caption>]在[<display name of
// the table>]中已使用，不能删除！" when a catalog table holds the code in one of `columns`.
QString codeInUseProblem(db::Database& database, const QStringList& columns, const QString& code,
                         const QString& caption);

// Inside a save's transaction: the first code put into `field` of a new or changed row (not the
// one it had) that names no row of `table` any more, another program having deleted it or
// given it another code since it was chosen; the cursor is then on that row. The rows named are
// held to the commit. Empty when every such code is there.
QString goneChosenCode(data::Dataset& rows, const QString& field, const QString& table,
                       const QString& purpose);

// The next code of the current row's group counted on from `candidate`, as the register
// proposes codes for new rows; empty when none can be made.
using NextCode = std::function<QString(data::Dataset& rows, const QString& candidate)>;

struct SaveSteps {
    RowCheck check;
    std::function<void(data::Dataset&)> prepare;
    // A proposed code that another program saved first is given again: the next free one.
    GeneratedCodes* generated = nullptr;
    NextCode nextCode;
    // Deleted rows whose codes are checked again with `removalProblem` (the text of why the
    // row must stay, empty when it may go) before anything is written.
    RemovedCodes* removed = nullptr;
    RemovalProblem removalProblem;
    // A last check inside the transaction, before anything is written: why nothing may be
    // written (shown as a warning after the rollback), empty when all may.
    std::function<QString()> writeProblem;
    // The words of the messages: "<action>失败！原因：..." and the one shown after the write
    // (none when empty: a picker saving before it hands a new row back).
    QString action = QStringLiteral("保存");
    QString success = QStringLiteral("保存成功！");
};

// The save of a register: posts the edit, checks every row from the first (a problem is shown,
// caption "提示：", the cursor stays on that row and nothing is written), lets `prepare` fill
// each valid row, then writes every pending change in one transaction and shows "保存成功！".
// A database error rolls back, shows "保存失败！原因：<text>" and keeps the changes pending.
// Answers whether everything was written.
bool saveRegister(data::Dataset& rows, const RowCheck& check,
                  const std::function<void(data::Dataset&)>& prepare = {});
// The same with every step given. A write refused because a new or changed code is already
// another row's: a code the register proposed is replaced by the next free one (the user is told
// the new code) and the write is tried again; a typed code gets "该编码已存在!" on its row and
// nothing is written.
bool saveRegister(data::Dataset& rows, const SaveSteps& steps);

// After a save refused because another user changed a row: shows that row and offers to read the
// rows again (dropping the edits); else they stay pending. Nothing after any other failure.
void offerReloadAfterConflict(data::Dataset& rows);

// "简拼": after "您确信要重新生成简拼吗？" (default No), gives every row of the page the short
// spelling of its name (at most `width` characters) and writes the page with the same checks as
// its save: `steps` hold them; the caller has checked the save's right. Shows "生成简拼成功！" or
// "生成简拼失败！原因：<text>".
bool regenerateShortSpellings(data::Dataset& rows, SaveSteps steps, int width);

// Asks "数据还没有保存，您确信要退出吗？" (default No) while the rows hold changes; true when the
// window may close.
bool mayClose(const data::Dataset& rows,
              const QString& question = QStringLiteral("数据还没有保存，您确信要退出吗？"));

// Offers "数据没有保存，现在保存吗？" before other rows are shown; on yes runs `save`. Answers
// false only when the user wanted the save and it failed (the old rows then stay).
bool offerSave(data::Dataset& rows, const std::function<bool()>& save);

// A push of the register's rows into other tables: after `question` (default No), posts the edit
// and runs `update` on every row from the last to the first, each statement on its own; then
// "更新成功！". A database error ends the push with its text (the updates already run stay).
bool pushRows(data::Dataset& rows, const QString& question,
              const std::function<void(data::Dataset&)>& update);

// 'T' (or t, Y, y) at the start of a flag is true.
bool flagIsTrue(const QVariant& value);

}  // namespace masterdata
