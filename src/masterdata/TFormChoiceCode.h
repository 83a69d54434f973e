#pragma once

#include "masterdata/CodePicker.h"
#include "masterdata/PickerPanel.h"

namespace masterdata {

// The code-table picker "<<word>>选择" over any simple code table, editable, filtered on the
// client; hands back "code" and "name".
class TFormChoiceCode : public PickerPanel {
    Q_OBJECT

public:
    TFormChoiceCode(dm::TFormDM& module, const QString& filter, const QString& table,
                    const QString& caption, QWidget* parent = nullptr);

    CodePicker& rules() { return m_rules; }
    QVariantMap outputs() const override;

protected:
    data::Dataset& rows() override { return m_rules.rows(); }
    bool saveRows() override { return m_rules.save(); }
    bool addRow() override { return m_rules.addRow(); }
    bool removeRow() override { return m_rules.removeCurrent(); }
    bool closeAllowed() override { return m_rules.mayClose(); }
    bool chooseNow() override { return m_rules.choose(m_code, m_name); }
    void filterEdited(bool enter) override;

private:
    CodePicker m_rules;
    QString m_code;
    QString m_name;
};

}  // namespace masterdata
