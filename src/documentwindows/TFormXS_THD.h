#pragma once

#include "documentwindows/SalesWindow.h"

namespace documentwindows {

// The sales return slip "销售退货单": goods taken back from a customer into stock, the amount
// due to him a payable, paid back now in part or whole.
class TFormXS_THD : public SalesWindow {
    Q_OBJECT

public:
    explicit TFormXS_THD(dm::TFormDM& module, QWidget* parent = nullptr);

    // "消费[&X]": the customer's consumption record; nothing without a customer.
    void tbXFClick();

protected:
    bool pickerNeedsWarehouse() const override { return false; }
};

}  // namespace documentwindows
