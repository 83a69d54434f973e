#pragma once

#include "masterdata/CharacterTable.h"
#include "masterdata/RegisterPanel.h"

namespace dm {
class TFormDM;
}

namespace masterdata {

// The panel of the character table: the grid over GG_HZ with save, export and print.
class CharacterTablePanel : public RulesPanel<CharacterTable> {
    Q_OBJECT

public:
    CharacterTablePanel(dm::TFormDM& module, QWidget* parent = nullptr);
};

// The modal dialog "拼音首字"; it asks the panel before it closes.
class TFormZL_PY : public RegisterDialog {
    Q_OBJECT

public:
    explicit TFormZL_PY(dm::TFormDM& module, QWidget* parent = nullptr);

    CharacterTablePanel& panel() { return *m_panel; }

private:
    CharacterTablePanel* m_panel;
};

}  // namespace masterdata
