#pragma once

#include "masterdata/EmployeePicker.h"
#include "masterdata/PickerPanel.h"

namespace masterdata {

// The employee picker "<<word>>选择": the employees in use (of a warehouse when given), read-only;
// hands back "code" and "name".
class TFormChoiceYG : public PickerPanel {
    Q_OBJECT

public:
    TFormChoiceYG(dm::TFormDM& module, const QString& filter, const QString& warehouse,
                  const QString& caption, QWidget* parent = nullptr);

    EmployeePicker& rules() { return m_rules; }
    QVariantMap outputs() const override;

protected:
    data::Dataset& rows() override { return m_rules.rows(); }
    bool saveRows() override { return false; }
    bool addRow() override { return false; }
    bool removeRow() override { return false; }
    bool closeAllowed() override { return true; }
    bool chooseNow() override { return m_rules.choose(m_code, m_name); }
    void filterEdited(bool enter) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EmployeePicker m_rules;
    QString m_code;
    QString m_name;
};

}  // namespace masterdata
