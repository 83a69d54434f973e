#pragma once

#include "masterdata/TreeRegisterPanel.h"

namespace masterdata {

// The window "商品类别".
class TFormZL_SPLB : public TreeRegisterPanel {
    Q_OBJECT

public:
    explicit TFormZL_SPLB(db::Database& database, QWidget* parent = nullptr);
};

}  // namespace masterdata
