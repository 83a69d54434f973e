#pragma once

#include "masterdata/PartnerRegister.h"
#include "masterdata/RegisterPanel.h"

class QCheckBox;
class QRadioButton;
class QTabWidget;

namespace masterdata {

// The trading-partner window "往来单位": one partner type at a time, chosen with three radio
// buttons, as a paged batch grid with a footer of the balances and detail tabs of the current row
// below it, edited in the same batch.
class TFormZL_WLDW : public RegisterPanel {
    Q_OBJECT

public:
    explicit TFormZL_WLDW(dm::TFormDM& module, QWidget* parent = nullptr);

    PartnerRegister& rules() { return m_rules; }
    QRadioButton* typeButton(int type) const { return m_types[type - 1]; }
    void showSums(bool on);
    // The detail tabs: the supplier's, the member's, the remark and the help text.
    QTabWidget* detailTabs() const { return m_tabs; }
    QCheckBox* morePropertiesBox() const { return m_moreProperties; }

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
    // Page `page` of the filter in the boxes; showPage: of the filter of the rows shown.
    void reload(int page);
    void showPage(int page);
    void updateFooter();
    void setUpColumns();
    void buildTabs();
    void showDetailsOf(int type);

    dm::TFormDM& m_module;
    PartnerRegister m_rules;
    QRadioButton* m_types[3] = {};
    QCheckBox* m_sums = nullptr;
    QCheckBox* m_moreProperties = nullptr;
    QTabWidget* m_tabs = nullptr;
};

}  // namespace masterdata
