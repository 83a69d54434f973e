#pragma once

#include "masterdata/PagedQuery.h"
#include "masterdata/PartnerRegister.h"

#include <QString>
#include <QStringList>

#include <utility>

namespace dm {
class TFormDM;
}

namespace masterdata {

// The rules of the partner picker TFormChoiceWldw: pages of the enabled partners of one kind
// (1 suppliers, 2 members, 3 ordinary customers; 0 none chosen yet), filtered literally; its
// rows are edited by the partner register's rules.
class PartnerPicker {
public:
    static constexpr const char* WindowName = "FormChoiceWldw";

    explicit PartnerPicker(dm::TFormDM& module);

    PartnerRegister& editing() { return m_register; }
    data::Dataset& partners() { return m_register.partners(); }
    PageState& pageState() { return m_page; }

    // Suppliers need the right SEE_GHS, members HY_SEE.
    bool mayShow(int type) const { return m_register.mayShow(type); }
    // The kind a picker opened for "GHS" or "KH" starts on; 0 (none) for any other text.
    int initialType(const QString& kind) const;
    int type() const { return m_type; }
    static QStringList searchFields();
    void setFilter(const QString& item, const QString& text);

    // Shows page 1 of a kind; false when a wanted save of pending changes failed.
    bool selectType(int type);
    bool loadPage(int page);

    // The current partner's code and name; pending changes are saved first (silently). False
    // when there is no row, its code is empty or that save was refused or failed.
    bool choose(QString& code, QString& name);

    // Saves the page's changes; a paged list counts its rows again.
    bool save();
    bool addRow();
    bool removeCurrent();
    bool mayClose() const { return m_register.mayClose(); }

private:
    dm::SqlCondition condition() const;
    // After a load refused for a failed save: the filter of the rows shown.
    bool keepShownFilter();

    dm::TFormDM& m_module;
    PartnerRegister m_register;
    PageState m_page;
    int m_type = 0;
    QString m_filterItem;
    QString m_filterText;
    std::pair<QString, QString> m_shownFilter;  // the filter of the rows shown
};

}  // namespace masterdata
