#include "masterdata/TFormZL_PY.h"

#include "datamodule/TFormDM.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/ui/grid/GridColumn.h"

namespace masterdata {

CharacterTablePanel::CharacterTablePanel(dm::TFormDM& module, QWidget* parent)
    : RegisterPanel(QStringLiteral("拼音首字"), {}, parent), m_rules(module.MainConnection)
{
    setObjectName(QStringLiteral("TFormZL_PY"));
    guarded([this] {
        m_rules.open();
        grid().setDataset(&m_rules.rows());
        grid().setColumns(fieldColumns(m_rules.rows(), {}, 80));
    });
    resize(320, 480);
}

TFormZL_PY::TFormZL_PY(dm::TFormDM& module, QWidget* parent)
    : RegisterDialog(parent), m_panel(new CharacterTablePanel(module, this))
{
    setPanel(m_panel);
}

}  // namespace masterdata
