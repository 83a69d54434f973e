#pragma once

#include "masterdata/GoodsPicker.h"
#include "masterdata/GoodsPickerFrame.h"

namespace masterdata {

// The goods picker "<<商品资料>>选择": the category tree, the filter, the pager and an editable
// page of goods with a tick column; hands back the chosen goods codes as "codes".
class TFormChoiceSP : public GoodsPickerFrame<GoodsPicker> {
    Q_OBJECT

public:
    // `options`: item 0 a supplier code, "@@AddNewCode@@" or empty; item 1 "0" for one goods item.
    TFormChoiceSP(dm::TFormDM& module, const QStringList& options, QWidget* parent = nullptr);

protected:
    bool saveRows() override;
    bool addRow() override { return m_rules.addRow(); }
    bool removeRow() override { return m_rules.removeCurrent(); }
    bool closeAllowed() override { return m_rules.mayClose(); }
    void setUpColumns() override;
    void updatePager() override;
};

// The goods lists' columns of the attributes: the session's caption, or its default word.
QString goodsAttributeCaption(const dm::TFormDM& module, int attribute);

}  // namespace masterdata
