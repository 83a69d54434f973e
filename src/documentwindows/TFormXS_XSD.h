#pragma once

#include "documentwindows/SalesWindow.h"

namespace documentwindows {

// The sales issue slip "销售出库单": customer, warehouse and settlement of a sale, lines by
// barcode, goods code or picker, received amount and change, approval with the posting of
// stock, receivable and member figures.
class TFormXS_XSD : public SalesWindow {
    Q_OBJECT

public:
    explicit TFormXS_XSD(dm::TFormDM& module, QWidget* parent = nullptr);

    // "拆零[&C]": the split document for the current line's goods.
    void tbCLClick();
    // "补货[&H]": the replenishment slip kept in [XSD] ID_BHD.
    void tbBHClick();
    // "消费[&X]": the customer's consumption record.
    void tbXFClick();

protected:
    bool windowHotKey(int action) override;
    bool printAllowed() override;
    void printed() override;
};

}  // namespace documentwindows
