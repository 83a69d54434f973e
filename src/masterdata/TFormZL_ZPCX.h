#pragma once

#include "masterdata/GiftSchemes.h"
#include "masterdata/RegisterPanel.h"

namespace masterdata {

// The panel of the scheme register: the schemes in use with their details, "清空[&C]" and the
// gift-goods picker on the gift code's "..." button.
class GiftSchemePanel : public RulesPanel<GiftSchemeRegister> {
    Q_OBJECT

public:
    explicit GiftSchemePanel(dm::TFormDM& module, QWidget* parent = nullptr);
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
