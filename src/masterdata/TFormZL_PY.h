#pragma once

#include "masterdata/CharacterTable.h"
#include "masterdata/RegisterPanel.h"

namespace dm {
class TFormDM;
}

namespace masterdata {

// The panel of the character table: the grid over GG_HZ with save, export and print.
class CharacterTablePanel : public RegisterPanel {
    Q_OBJECT

public:
    CharacterTablePanel(dm::TFormDM& module, QWidget* parent = nullptr);

    CharacterTable& rules() { return m_rules; }

protected:
    data::Dataset& rows() override { return m_rules.rows(); }
    bool saveRows() override { return m_rules.save(); }
    bool addRow() override { return m_rules.addRow(); }
    bool removeRow() override { return m_rules.removeCurrent(); }
    bool closeAllowed() override { return m_rules.mayClose(); }

private:
    CharacterTable m_rules;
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
