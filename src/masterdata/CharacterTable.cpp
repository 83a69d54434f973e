/*
 * Edits one table as a batch: rows are added and removed in the dataset, and save() writes them
 * together through the shared register helper. open() is called at the start and again after each
 * successful save.
 */
#include "masterdata/CharacterTable.h"

#include "masterdata/RegisterHelpers.h"

namespace masterdata {

CharacterTable::CharacterTable(db::Database& database) : m_rows(database)
{
    m_rows.setSql(QStringLiteral("select * from GG_HZ order by HZ"));
    m_rows.setUpdateTable(QStringLiteral("GG_HZ"), {QStringLiteral("RowID")});
    m_rows.setUpdateMode(data::Dataset::UpdateMode::Batch);
}

void CharacterTable::open()
{
    // save() gets here with the dataset still open, so it is closed before it is read again.
    m_rows.close();
    m_rows.open();
    m_rows.field(QStringLiteral("HZ")).setDisplayLabel(QStringLiteral("汉字"));
    m_rows.field(QStringLiteral("SZM")).setDisplayLabel(QStringLiteral("首字母"));
    m_rows.field(QStringLiteral("RowID")).setVisible(false);
}

bool CharacterTable::addRow()
{
    m_rows.append();
    return true;
}

bool CharacterTable::removeCurrent()
{
    if (m_rows.isEmpty())
        return false;
    m_rows.remove();
    return true;
}

bool CharacterTable::save()
{
    // The check returns an empty text for every row, which means no objection. A failed save skips
    // the reload, so the pending edits stay.
    if (!saveRegister(m_rows, [](data::Dataset&) { return QString(); }))
        return false;
    // Reading the table again loses the current row, so its character is noted first and looked up
    // afterwards. An empty table has none to look up.
    const QVariant character = m_rows.isEmpty() ? QVariant() : m_rows.field("HZ").value();
    open();
    if (character.isValid())
        m_rows.locate(QStringLiteral("HZ"), {character});
    return true;
}

bool CharacterTable::mayClose() const
{
    return masterdata::mayClose(m_rows);
}

}  // namespace masterdata
