#include "platform/print/ReportData.h"

namespace print {

void ReportTable::setHeadValue(const QString& name, const QVariant& value)
{
    m_head.insert(name.toUpper(), value);
}

void ReportTable::setColumns(const QStringList& names)
{
    m_columns = names;
    m_columnIndex.clear();
    for (int i = 0; i < names.size(); ++i)
        m_columnIndex.insert(names[i].toUpper(), i);
}

QVariant ReportTable::headValue(const QString& name) const
{
    return m_head.value(name.toUpper());
}

QVariant ReportTable::lineValue(int line, const QString& name) const
{
    const auto it = m_columnIndex.constFind(name.toUpper());
    if (it == m_columnIndex.constEnd() || line < 0 || line >= lineCount())
        return {};
    const QVariant value = m_rows[std::size_t(line)].value(*it);
    // A known column with no value reads as an empty text, not as "no such field".
    return value.isValid() ? value : QVariant(QString());
}

}  // namespace print
