#pragma once

#include "masterdata/GiftSchemes.h"
#include "masterdata/RegisterPanel.h"

class QTabWidget;

namespace dm {
struct Session;
}

namespace masterdata {

// The panel of the scheme register: the schemes in use and, below them, the current scheme's
// details on the page of its type, 单品促销 or 组合促销, with the gift-goods picker and
// "清空[&C]".
class GiftSchemePanel : public RulesPanel<GiftSchemeRegister> {
    Q_OBJECT

public:
    explicit GiftSchemePanel(dm::TFormDM& module, QWidget* parent = nullptr);

    QTabWidget* pages() const { return m_pages; }

private:
    void buildPages(const dm::Session& session);
    // Shows only the page of the current scheme's type, both captioned with its name.
    void showPages();

    QTabWidget* m_pages = nullptr;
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
