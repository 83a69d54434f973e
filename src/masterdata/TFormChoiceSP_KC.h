#pragma once

#include "masterdata/GoodsPickerFrame.h"
#include "masterdata/StockPicker.h"

namespace masterdata {

// The goods-with-stock picker "<<商品资料>>选择": read-only pages of goods with their stock in one
// warehouse and one selling-price column; hands back the chosen goods codes as "codes".
class TFormChoiceSP_KC : public GoodsPickerFrame<StockPicker> {
    Q_OBJECT

public:
    TFormChoiceSP_KC(dm::TFormDM& module, const QStringList& options, QWidget* parent = nullptr);

protected:
    bool saveRows() override { return false; }
    bool addRow() override { return false; }
    bool removeRow() override { return false; }
    bool closeAllowed() override { return true; }
    void setUpColumns() override;
};

}  // namespace masterdata
