/*
 * Passes the panel's row operations on to the employee register it owns, so adding, removing,
 * saving and the question whether the window may close are all decided in m_rules, with no extra
 * step here.
 */
#pragma once

#include "masterdata/EmployeeRegister.h"
#include "masterdata/RegisterPanel.h"

namespace masterdata {

// The employee window "员工资料": one grid of all employees by code.
class TFormZL_YG : public RegisterPanel {
    Q_OBJECT

public:
    explicit TFormZL_YG(dm::TFormDM& module, QWidget* parent = nullptr);

    EmployeeRegister& rules() { return m_rules; }

protected:
    data::Dataset& rows() override { return m_rules.employees(); }
    bool saveRows() override { return m_rules.save(); }
    bool addRow() override { return m_rules.addRow(); }
    bool removeRow() override { return m_rules.removeCurrent(); }
    bool closeAllowed() override { return m_rules.mayClose(); }

private:
    EmployeeRegister m_rules;
};

}  // namespace masterdata
