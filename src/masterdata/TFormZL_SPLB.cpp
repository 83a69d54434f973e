/*
 * Sets up a tree register panel for the goods categories and gives it its object name.
 */
#include "masterdata/TFormZL_SPLB.h"

namespace masterdata {

TFormZL_SPLB::TFormZL_SPLB(db::Database& database, QWidget* parent)
    : TreeRegisterPanel(database, TreeRegister::Kind::GoodsCategories, QStringLiteral("商品类别"),
                        parent)
{
    setObjectName(QStringLiteral("TFormZL_SPLB"));
}

}  // namespace masterdata
