/*
 * Runs the partner picker on top of a PartnerRegister of its own: the picker builds the page
 * condition and holds its own page state, while rights, edits and saving go through the register.
 * A type has to be selected before loadPage opens anything. Each load settles pending edits first,
 * then opens the page and records the filter it was opened with; when settling is refused, that
 * recorded filter comes back. choose reads the current row after saving pending edits.
 */
#include "masterdata/PartnerPicker.h"

#include "datamodule/Paging.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/TFormDM.h"
#include "masterdata/CodePicker.h"
#include "masterdata/GoodsPicker.h"

#include <tuple>

namespace masterdata {

PartnerPicker::PartnerPicker(dm::TFormDM& module) : m_module(module), m_register(module) {}

int PartnerPicker::initialType(const QString& kind) const
{
    if (kind == QLatin1String("GHS")) {
        for (int type : {PartnerRegister::Supplier, PartnerRegister::Member})
            if (mayShow(type))
                return type;
        // Needs no check, since mayShow refuses only suppliers and members.
        return PartnerRegister::Customer;
    }
    if (kind == QLatin1String("KH"))
        return mayShow(PartnerRegister::Member) ? PartnerRegister::Member
                                                : PartnerRegister::Customer;
    return 0;
}

QStringList PartnerPicker::searchFields()
{
    return dm::FillPartnerSearchFields(0);
}

void PartnerPicker::setFilter(const QString& item, const QString& text)
{
    m_filterItem = item;
    m_filterText = text;
}

bool PartnerPicker::keepShownFilter()
{
    std::tie(m_filterItem, m_filterText) = m_shownFilter;
    return false;
}

bool PartnerPicker::selectType(int type)
{
    // Settled while the old type still stands, because the register judges the right to edit by
    // its type. A refusal leaves type, rows and filter as they were.
    if (m_type != 0 && partners().isOpen() && !m_register.settlePending())
        return keepShownFilter();
    // Drops whatever the settling left unsaved, so that loadPage, which settles again, does not
    // take up old edits under the new type.
    if (partners().isOpen())
        partners().cancelUpdates();
    m_type = type;
    m_register.setType(type);
    return loadPage(1);
}

dm::SqlCondition PartnerPicker::condition() const
{
    const db::DatabaseKind kind = m_module.MainConnection.kind();
    dm::SqlCondition condition = dm::PartnerKindCondition(kind, m_type);
    dm::SqlCondition inUse;
    inUse.text =
        inUseCondition(m_module.MainConnection.dialect(), QStringLiteral("QY_FLAG"), inUse.params);
    if (const QString unused = dm::UnusedPartners(kind); !unused.isEmpty())
        inUse.failing = {{unused}};
    dm::AndCondition(condition, inUse);
    dm::SqlCondition filter;
    dm::BuildLiteralPartnerCondition(m_filterItem, m_filterText, {}, filter, 0,
                                     m_module.MainConnection);
    dm::AndCondition(condition, filter);
    // The kind's rows are read in code order through their own index: the text's keys would
    // go through the partners of every kind. They still count the text.
    condition.keys.clear();
    condition.keysParams.clear();
    return condition;
}

bool PartnerPicker::loadPage(int page)
{
    // Success without an open dataset, which is why addRow, removeCurrent and choose test isOpen
    // themselves.
    if (m_type == 0)
        return true;
    data::Dataset& rows = partners();
    if (rows.isOpen() && !m_register.settlePending())
        return keepShownFilter();
    m_page.page = page;
    openPickerPage(rows, QStringLiteral("BM_WLDW"), condition(), m_page);
    // Recorded only after the page has opened; a load that throws keeps the filter of the previous
    // one.
    m_shownFilter = {m_filterItem, m_filterText};
    m_register.hookOpenedRows();
    return true;
}

bool PartnerPicker::save()
{
    if (!m_register.save())
        return false;
    // The register recounts only its own page state, so the picker's separate one is brought up to
    // date here.
    if (m_page.pageSize > 0 && m_type != 0) {
        const dm::SqlCondition list = condition();
        countAfterSave(m_page, m_module.MainConnection, QStringLiteral("BM_WLDW"), list);
    }
    return true;
}

bool PartnerPicker::addRow()
{
    return m_type != 0 && partners().isOpen() && m_register.addRow();
}

bool PartnerPicker::removeCurrent()
{
    return m_type != 0 && partners().isOpen() && m_register.removeCurrent();
}

bool PartnerPicker::choose(QString& code, QString& name)
{
    data::Dataset& rows = partners();
    if (!rows.isOpen() || rows.isEmpty())
        return false;
    // Goes straight to the register without its success message, and skips the recount that the
    // picker's own save makes.
    if (rows.hasChanges() && !m_register.save(false))
        return false;
    return currentCodeAndName(rows, QStringLiteral("BM_WLDW"), code, name);
}

}  // namespace masterdata
