#pragma once

#include "masterdata/CodeRegister.h"
#include "masterdata/RegisterPanel.h"


namespace masterdata {

// The window of a small code register: a grid over the whole table. Member levels add
// "更新[&U]"; settlement methods show their type and default account as drop-downs.
class CodeRegisterPanel : public RegisterPanel {
    Q_OBJECT

public:
    CodeRegisterPanel(db::Database& database, CodeRegister::Table table, QWidget* parent = nullptr);

    CodeRegister& rules() { return m_rules; }

protected:
    data::Dataset& rows() override { return m_rules.rows(); }
    bool saveRows() override { return m_rules.save(); }
    bool addRow() override { return m_rules.addRow(); }
    bool removeRow() override { return m_rules.removeCurrent(); }
    bool closeAllowed() override { return m_rules.mayClose(); }

private:
    void setUpColumns();

    CodeRegister m_rules;
    data::Dataset m_types;
    data::Dataset m_accounts;
};

// The modal code registers (positions, rights groups, member levels, recharge types): the panel
// in a dialog that asks the panel before it closes.
class CodeRegisterDialog : public RegisterDialog {
    Q_OBJECT

public:
    CodeRegisterDialog(db::Database& database, CodeRegister::Table table,
                       QWidget* parent = nullptr);

    CodeRegisterPanel& panel() { return *m_panel; }

private:
    CodeRegisterPanel* m_panel;
};

}  // namespace masterdata
