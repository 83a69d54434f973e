/*
 * Keeps the ticked codes twice, as a list for their order and as a set for quick lookups, and
 * shows them through a calculated field. Both must change together, so ticking goes through add(),
 * which refuses empty and duplicate codes. showOn() installs the calculation; after a tick changed
 * on a shown list, refresh() runs it again, because the selection itself does not tell the rows.
 */
#include "masterdata/GoodsSelection.h"

#include "platform/data/Dataset.h"

namespace masterdata {

bool GoodsSelection::toggle(const QString& code)
{
    if (m_set.contains(code)) {
        remove(code);
        return false;
    }
    add(code);
    return true;
}

void GoodsSelection::add(const QString& code)
{
    if (code.isEmpty() || m_set.contains(code))
        return;
    m_set.insert(code);
    m_codes.append(code);
}

void GoodsSelection::remove(const QString& code)
{
    if (m_set.remove(code))
        m_codes.removeOne(code);
}

void GoodsSelection::addAll(const QStringList& codes)
{
    for (const QString& code : codes)
        add(code);
}

void GoodsSelection::removeAll(const QStringList& codes)
{
    // Collects the codes that really were ticked, so the list is filtered in one pass instead of
    // being searched once per code.
    QSet<QString> gone;
    for (const QString& code : codes)
        if (m_set.remove(code))
            gone.insert(code);
    if (!gone.isEmpty())
        m_codes.removeIf([&gone](const QString& code) { return gone.contains(code); });
}

void GoodsSelection::clear()
{
    m_codes.clear();
    m_set.clear();
}

void GoodsSelection::showOn(data::Dataset& rows)
{
    rows.addField(QStringLiteral("XZ"), data::FieldKind::Text, 1)
        .setDisplayLabel(QStringLiteral("选择"));
    // The handler holds this selection by pointer, so the selection must live as long as the rows
    // may recalculate.
    rows.setOnCalcFields([this](data::Dataset& dataset) {
        dataset.field("XZ").setValue(
            contains(dataset.field("BM").asString()) ? QStringLiteral("T") : QStringLiteral("F"));
    });
}

QStringList GoodsSelection::codesOf(const data::Dataset& rows)
{
    QStringList codes;
    if (!rows.isOpen())
        return codes;
    const int code = rows.field("BM").index();
    for (int row = 0; row < rows.recordCount(); ++row)
        codes << rows.valueAt(row, code).toString();
    return codes;
}

void GoodsSelection::refresh(data::Dataset& rows)
{
    if (rows.isEditing())
        rows.post();
    rows.recalculate();
}

void GoodsSelection::toggleCurrent(data::Dataset& rows)
{
    if (!rows.isOpen() || rows.isEmpty())
        return;
    const QString code = rows.field("BM").asString();
    if (code.isEmpty())
        return;
    toggle(code);
    refresh(rows);
}

void GoodsSelection::tickAll(data::Dataset& rows)
{
    if (!rows.isOpen())
        return;
    // The codes are read by row index, which needs no move of the current row.
    addAll(codesOf(rows));
    refresh(rows);
    rows.first();
}

void GoodsSelection::untickAll(data::Dataset& rows)
{
    if (!rows.isOpen())
        return;
    removeAll(codesOf(rows));
    refresh(rows);
    rows.first();
}

QStringList GoodsSelection::chosen(const data::Dataset& rows, bool single) const
{
    // With `single` the ticks are ignored and the current row alone counts.
    if (!single && !m_codes.isEmpty())
        return m_codes;
    if (!rows.isOpen() || rows.isEmpty())
        return {};
    const QString current = rows.field("BM").asString();
    return current.isEmpty() ? QStringList() : QStringList{current};
}

}  // namespace masterdata
