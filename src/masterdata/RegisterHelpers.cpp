#include "masterdata/RegisterHelpers.h"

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

bool codeExists(db::Database& database, const QString& table, const QString& code)
{
    return database
        .scalar(
            QStringLiteral("select 1 from %1 where BM=?").arg(table) + database.dialect().limit(1),
            {code}, QStringLiteral("查找编码"))
        .isValid();
}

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
    if (result.isEmpty() || codeExists(database, group.table, result))
        return {};
    return result;
}

void hookCodeEntry(data::Field& field, db::Database& database, const QString& table)
{
    field.setOnSetText([&database, table](data::Field& f, const QString& text) {
        if (text.isEmpty())
            return;
        if (text == f.asString())
            return;
        const QVariant other = f.dataset().lookup(f.name(), {text}, f.name());
        if (other.isValid() || codeExists(database, table, text)) {
            ui::warn(QStringLiteral("该编码已存在!"));
            return;
        }
        f.setAsString(text);
    });
}

bool isCodeInUse(db::Database& database, const QString& column, const QString& code,
                 const QString& caption)
{
    QSqlQuery tables =
        database.exec(QStringLiteral("select distinct TableName from GG_TB_MX where MC=?"),
                      {column}, QStringLiteral("查找使用编码的表"));
    // Read the names first: PostgreSQL drops a result when another statement runs meanwhile.
    QStringList names;
    while (tables.next())
        names << tables.value(0).toString();
    for (const QString& table : names) {
        // Names come from the catalog; a name that is not a table of this account set is skipped.
        if (!database.hasTable(table))
            continue;
        const QVariant hit =
            database.scalar(QStringLiteral("select 1 from %1 where %2=?").arg(table, column) +
                                database.dialect().limit(1),
                            {code}, QStringLiteral("查找编码的使用"));
        if (!hit.isValid())
            continue;
        const QString name =
            database
                .scalar(QStringLiteral("select DisplayName from GG_TB_ZB where TableName=?"),
                        {table})
                .toString();
        ui::warn(QStringLiteral("该[%1]在[%2]中已使用，不能删除！").arg(caption, name));
        return true;
    }
    return false;
}

bool saveRegister(data::Dataset& rows, const RowCheck& check,
                  const std::function<void(data::Dataset&)>& prepare)
{
    if (rows.isEditing())
        rows.post();
    const data::Dataset::Bookmark current = rows.bookmark();
    rows.disableControls();
    for (int row = 0; row < rows.recordCount(); ++row) {
        rows.moveTo(row);
        const QString problem = check ? check(rows) : QString();
        if (!problem.isEmpty()) {
            rows.enableControls();
            ui::warn(problem);
            return false;
        }
    }
    if (prepare) {
        for (int row = 0; row < rows.recordCount(); ++row) {
            rows.moveTo(row);
            prepare(rows);
            if (rows.isEditing())
                rows.post();
        }
    }
    if (current != data::Dataset::NoBookmark)
        rows.gotoBookmark(current);
    rows.enableControls();
    try {
        db::Transaction transaction(*rows.database());
        rows.applyUpdates();
        transaction.commit();
    } catch (const db::Error& error) {
        ui::showFailure(QStringLiteral("保存"), error.text());
        return false;
    } catch (const std::exception& error) {
        ui::showFailure(QStringLiteral("保存"), QString::fromLocal8Bit(error.what()));
        return false;
    }
    rows.commitUpdates();
    ui::inform(QStringLiteral("保存成功！"));
    return true;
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

QString containsPattern(const QString& text)
{
    return QLatin1Char('%') + text + QLatin1Char('%');
}

bool flagIsTrue(const QVariant& value)
{
    const QString text = value.toString();
    return !text.isEmpty() && QStringLiteral("TtYy").contains(text.at(0));
}

}  // namespace masterdata
