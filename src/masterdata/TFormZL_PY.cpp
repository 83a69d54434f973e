/*
 * Puts the character table into a grid panel and wraps that panel in a dialog. The rules are
 * opened first, because the grid columns are derived from the fields of the opened rows.
 */
#include "masterdata/TFormZL_PY.h"

#include "datamodule/TFormDM.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/ui/grid/GridColumn.h"

namespace masterdata {

CharacterTablePanel::CharacterTablePanel(dm::TFormDM& module, QWidget* parent)
    : RulesPanel(QStringLiteral("拼音首字"), {}, parent, module.MainConnection)
{
    setObjectName(QStringLiteral("TFormZL_PY"));
    guarded([this] {
        rules().open();
        grid().setDataset(&rules().rows());
        grid().setColumns(fieldColumns(rules().rows(), {}, 80));
    });
    resize(320, 480);
}

// The dialog is the panel's parent, so Qt deletes both together.
TFormZL_PY::TFormZL_PY(dm::TFormDM& module, QWidget* parent)
    : RegisterDialog(parent), m_panel(new CharacterTablePanel(module, this))
{
    setPanel(m_panel);
}

}  // namespace masterdata
