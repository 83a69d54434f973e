#pragma once

#include "masterdata/PartnerRegister.h"
#include "masterdata/RegisterPanel.h"

class QCheckBox;
class QRadioButton;

namespace masterdata {

// The trading-partner window "往来单位": one partner type at a time, chosen with three radio
// buttons, as a paged batch grid with a footer of the balances.
class TFormZL_WLDW : public RegisterPanel {
    Q_OBJECT

public:
    explicit TFormZL_WLDW(dm::TFormDM& module, QWidget* parent = nullptr);

    PartnerRegister& rules() { return m_rules; }
    QRadioButton* typeButton(int type) const { return m_types[type - 1]; }
    void showSums(bool on);

protected:
    data::Dataset& rows() override { return m_rules.partners(); }
    bool saveRows() override;
    bool addRow() override { return m_rules.addRow(); }
    bool removeRow() override { return m_rules.removeCurrent(); }
    bool closeAllowed() override;
    void filterEdited(bool enter) override;
    void pageRequested(int button) override;
    QString printTitle() const override
    {
        return windowTitle() + u'-' + PartnerRegister::typeCaption(m_rules.type());
    }

private:
    void chooseType(int type);
    void reload(int page);
    void updateFooter();
    void setUpColumns();

    dm::TFormDM& m_module;
    PartnerRegister m_rules;
    QRadioButton* m_types[3] = {};
    QCheckBox* m_sums = nullptr;
};

}  // namespace masterdata
