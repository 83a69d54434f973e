#pragma once

#include "masterdata/CodeRegister.h"
#include "masterdata/RegisterPanel.h"

namespace masterdata {

// The window of a small code register: a grid over the whole table. Member levels add
// "更新[&U]"; settlement methods show their type and default account as drop-downs.
class CodeRegisterPanel : public RulesPanel<CodeRegister> {
    Q_OBJECT

public:
    CodeRegisterPanel(db::Database& database, CodeRegister::Table table, QWidget* parent = nullptr);

private:
    void setUpColumns();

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
