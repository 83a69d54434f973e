/*
 * Fixes the shared tree register to warehouses; the window's behaviour is inherited from
 * TreeRegisterPanel.
 */
#include "masterdata/TFormZL_CK.h"

namespace masterdata {

TFormZL_CK::TFormZL_CK(db::Database& database, QWidget* parent)
    : TreeRegisterPanel(database, TreeRegister::Kind::Warehouses, QStringLiteral("仓库(门店)资料"),
                        parent)
{
    setObjectName(QStringLiteral("TFormZL_CK"));
}

}  // namespace masterdata
