/*
 * Reads a date range of GG_LOG into one dataset that the window shows, filters, prints and
 * exports. summarize() comes first: it opens the dataset, sets up the visible columns and keeps
 * the range, and until then setFilter(), print() and exportToExcel() do nothing. clear() deletes
 * through the connection, not through the dataset, and then calls summarize() again so that the
 * rows match the table.
 */
#include "admin/SystemLog.h"

#include "datamodule/SharedServices.h"
#include "datamodule/TFormDM.h"
#include "datamodule/ui/Printing.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/prompts/Prompter.h"

#include <utility>

namespace admin {

SystemLog::SystemLog(dm::TFormDM& module) : m_module(module), m_entries(module.MainConnection)
{
    m_entries.setReadOnly(true);
}

// The order is a contract with setFilter(), which gets the index: 0 searches all columns, 1 the
// code, and 2 to 5 the columns listed there.
QStringList SystemLog::filterItems()
{
    return {QStringLiteral("全部"),     QStringLiteral("员工编码"),   QStringLiteral("员工名称"),
            QStringLiteral("操作内容"), QStringLiteral("计算机名称"), QStringLiteral("计算机IP")};
}

void SystemLog::summarize(const QDate& from, const QDate& to)
{
    m_entries.setSql(QStringLiteral("select * from GG_LOG where LOGIN_TIME between ? and ? "
                                    "order by LOGIN_TIME desc"),
                     {db::dayStart(from), db::dayEnd(to)});
    m_entries.open();
    m_entries.adoptFieldSpellings({QStringLiteral("BM"), QStringLiteral("MC"),
                                   QStringLiteral("LOGIN_TIME"), QStringLiteral("CONTENT"),
                                   QStringLiteral("COMPUTER_NAME"), QStringLiteral("COMPUTER_IP")});
    if (data::Field* time = m_entries.findField(QStringLiteral("LOGIN_TIME"))) {
        time->setDisplayFormat(QStringLiteral("yyyy-mm-dd hh:nn:ss"));
        time->setTag(1);  // the export keeps the time of day
    }
    // The printed table and the workbook show the window's columns under its captions.
    static const std::pair<const char*, const char*> captions[] = {
        {"BM", "员工编码"},      {"MC", "员工名称"},
        {"LOGIN_TIME", "登录时间"}, {"CONTENT", "操作内容"},
        {"COMPUTER_NAME", "计算机名称"}, {"COMPUTER_IP", "计算机IP"}};
    // Hides every field first because "select *" brings whatever columns the table has; only the
    // captioned ones are shown again. A caption without a field is skipped.
    for (int i = 0; i < m_entries.fieldCount(); ++i)
        m_entries.fieldAt(i).setVisible(false);
    for (const auto& [name, caption] : captions) {
        if (data::Field* field = m_entries.findField(QLatin1String(name))) {
            field->setDisplayLabel(QString::fromUtf8(caption));
            field->setVisible(true);
        }
    }
    // Stored last, so a read that throws leaves the earlier range in place.
    m_from = from;
    m_to = to;
}

void SystemLog::setFilter(int item, const QString& text)
{
    if (!m_entries.isOpen())
        return;
    // Switched off before the text is tested, so an empty text ends here with all rows showing.
    m_entries.setFiltered(false);
    if (text.isEmpty())
        return;
    static const char* const columns[] = {"MC", "CONTENT", "COMPUTER_NAME", "COMPUTER_IP"};
    // The dataset keeps this function and calls it after setFilter() has returned, so item and
    // text are captured by value. The column table is static and needs no capture.
    m_entries.setFilter([item, text](const data::Dataset& rows) {
        const auto has = [&](const char* column) {
            return rows.field(QLatin1String(column)).asString().contains(text, Qt::CaseInsensitive);
        };
        const bool code =
            rows.field(QStringLiteral("BM")).asString().startsWith(text, Qt::CaseInsensitive);
        if (item == 1)
            return code;
        // Item 3, for example, looks in columns[1], CONTENT. Item 0 and any index out of range
        // fall through to the search over all columns.
        if (item >= 2 && item <= 5)
            return has(columns[item - 2]);
        return code || has("MC") || has("CONTENT") || has("COMPUTER_NAME") || has("COMPUTER_IP");
    });
    m_entries.setFiltered(true);
}

QString SystemLog::titleOf(const QString& caption) const
{
    return caption + QLatin1Char('-') + m_module.GetWorkDateText();
}

bool SystemLog::print(const QString& caption, const dm::PrintTarget& target)
{
    if (!m_entries.isOpen())
        return false;
    const QString format = QStringLiteral("yyyy-MM-dd");
    return dm::PrintDataset(
        titleOf(caption),
        QStringLiteral("日期范围:") + m_from.toString(format) + QStringLiteral("至") +
            m_to.toString(format),
        QStringLiteral("制表日期：") + m_module.session().WorkDate.toString(format), 0, 0, false, 9,
        m_entries, target);
}

bool SystemLog::exportToExcel(const QString& caption)
{
    if (!m_entries.isOpen())
        return false;
    return dm::ExportToExcel(m_entries, titleOf(caption), QStringLiteral("黑体"), 18);
}

bool SystemLog::clear()
{
    // No is the default, and any answer but Yes leaves the log untouched.
    if (ui::ask(QStringLiteral("您确信要清空日志吗?\r\r日志被清空后将不能再恢复！"),
                QStringLiteral("提示："), ui::Yes | ui::No, ui::No) != ui::Yes)
        return false;
    // There is no date condition: entries outside the range on display go too.
    m_module.MainConnection.execute(QStringLiteral("delete from GG_LOG"), {},
                                    QStringLiteral("清空日志"));
    // Before the first summarize() the dates are invalid, and the work date stands in for each of
    // them.
    summarize(m_from.isValid() ? m_from : m_module.session().WorkDate,
              m_to.isValid() ? m_to : m_module.session().WorkDate);
    return true;
}

}  // namespace admin
