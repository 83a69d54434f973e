#pragma once

#include "masterdata/TreeRegisterPanel.h"

namespace masterdata {

// The window "仓库(门店)资料".
class TFormZL_CK : public TreeRegisterPanel {
    Q_OBJECT

public:
    explicit TFormZL_CK(db::Database& database, QWidget* parent = nullptr);
};

}  // namespace masterdata
