#pragma once

#include "platform/data/Dataset.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace dm {
class TFormDM;
struct PrintTarget;
}  // namespace dm

namespace admin {

// The entries of the system log GG_LOG for a date range, newest first, with the filter, print,
// export and emptying of the log window.
class SystemLog {
public:
    explicit SystemLog(dm::TFormDM& module);

    data::Dataset& entries() { return m_entries; }

    // "全部", "员工编码", "员工名称", "操作内容", "计算机名称", "计算机IP".
    static QStringList filterItems();

    // Reads the entries from `from` 00:00:00 to `to` 23:59:59 and keeps the range for printing.
    // Database errors propagate.
    void summarize(const QDate& from, const QDate& to);
    QDate from() const { return m_from; }
    QDate to() const { return m_to; }

    // Shows the entries matching `text` by the filter item (an index of filterItems()): the code
    // begins with it, the other columns contain it, letter case ignored; an empty text shows
    // all. The text is matched as it is, never read as a pattern.
    void setFilter(int item, const QString& text);

    // The table printer and the Excel export of the entries read; nothing without them.
    bool print(const QString& caption, const dm::PrintTarget& target);
    bool exportToExcel(const QString& caption);

    // Asks "您确信要清空日志吗?..." (No the default); on Yes deletes every entry and reads again.
    // Answers whether the log was emptied.
    bool clear();

private:
    QString titleOf(const QString& caption) const;

    dm::TFormDM& m_module;
    data::Dataset m_entries;
    QDate m_from;
    QDate m_to;
};

}  // namespace admin
