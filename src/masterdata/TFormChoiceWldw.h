#pragma once

#include "masterdata/PartnerPicker.h"
#include "masterdata/PickerPanel.h"

#include <utility>

class QRadioButton;

namespace masterdata {

// The partner picker "<<往来单位>>选择": kind tabs by rights, the filter, the pager and an
// editable page of partners; hands back "code" and "name".
class TFormChoiceWldw : public PickerPanel {
    Q_OBJECT

public:
    // `kind`: "GHS" or "KH" preselects a tab; anything else selects none.
    TFormChoiceWldw(dm::TFormDM& module, const QString& kind, QWidget* parent = nullptr);

    PartnerPicker& rules() { return m_rules; }
    QRadioButton* kindButton(int type) const { return m_kinds.value(type - 1); }
    QVariantMap outputs() const override;
    void windowClosing() override;

protected:
    data::Dataset& rows() override { return m_rules.partners(); }
    bool saveRows() override;
    bool addRow() override { return m_rules.addRow(); }
    bool removeRow() override { return m_rules.removeCurrent(); }
    bool closeAllowed() override { return m_rules.mayClose(); }
    bool chooseNow() override;
    PageState* pagedState() override { return &m_rules.pageState(); }
    void reload(int page) override;
    void turnPage(int page) override;

private:
    void kindChosen(int type);
    void setUpColumns();

    dm::TFormDM& m_module;
    PartnerPicker m_rules;
    QList<QRadioButton*> m_kinds;
    QString m_code;
    QString m_name;
    // The kind the columns were last set up for, and whether sex and birthday show for persons.
    int m_columnsType = 0;
    std::pair<bool, bool> m_personColumns{true, true};
};

}  // namespace masterdata
