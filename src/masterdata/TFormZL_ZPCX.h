#pragma once

#include "masterdata/GiftSchemes.h"
#include "masterdata/RegisterPanel.h"

namespace masterdata {

// The panel of the scheme register: the schemes in use with their details, "清空[&C]" and the
// gift-goods picker on the gift code's "..." button.
class GiftSchemePanel : public RegisterPanel {
    Q_OBJECT

public:
    explicit GiftSchemePanel(dm::TFormDM& module, QWidget* parent = nullptr);

    GiftSchemeRegister& rules() { return m_rules; }

protected:
    data::Dataset& rows() override { return m_rules.rows(); }
    bool saveRows() override { return m_rules.save(); }
    bool addRow() override { return m_rules.addRow(); }
    bool removeRow() override { return m_rules.removeCurrent(); }
    bool closeAllowed() override { return m_rules.mayClose(); }

private:
    GiftSchemeRegister m_rules;
};

// The modal dialog "赠品促销方案".
class TFormZL_ZPCX : public RegisterDialog {
    Q_OBJECT

public:
    explicit TFormZL_ZPCX(dm::TFormDM& module, QWidget* parent = nullptr);

    GiftSchemePanel& panel() { return *m_panel; }

private:
    GiftSchemePanel* m_panel;
};

}  // namespace masterdata
