#pragma once

#include "masterdata/PickerPanel.h"
#include "platform/data/Dataset.h"

namespace masterdata {

// The warehouse picker "<<仓库>>选择窗口": the operator's warehouses in use, names indented by
// level; hands back "code" and "name" (indent included).
class TFormChoiceCK : public PickerPanel {
    Q_OBJECT

public:
    explicit TFormChoiceCK(dm::TFormDM& module, QWidget* parent = nullptr);

    QVariantMap outputs() const override;

protected:
    data::Dataset& rows() override { return m_rows; }
    bool saveRows() override { return false; }
    bool addRow() override { return false; }
    bool removeRow() override { return false; }
    bool closeAllowed() override { return true; }
    bool chooseNow() override;

private:
    data::Dataset m_rows;
    QString m_code;
    QString m_name;
};

}  // namespace masterdata
