/*
 * Fills a read-only grid with the warehouse list when the window is built and keeps the code and
 * name of the chosen row for the caller. The base panel drives it through the overridden hooks, of
 * which only chooseNow() does work.
 */
#include "masterdata/TFormChoiceCK.h"

#include "datamodule/QueryHelpers.h"
#include "datamodule/TFormDM.h"
#include "masterdata/CodePicker.h"
#include "platform/ui/grid/DataGrid.h"

namespace masterdata {

TFormChoiceCK::TFormChoiceCK(dm::TFormDM& module, QWidget* parent)
    : PickerPanel(QStringLiteral("<<仓库>>选择窗口"), {false, false, false},
                  {false, false, true, {}, {}}, parent)
    , m_rows(module.MainConnection)
{
    setObjectName(QStringLiteral("FormChoiceCK"));
    guarded([this, &module] {
        dm::OpenWarehouseList(module, m_rows, {});
        m_rows.setReadOnly(true);
        grid().setDataset(&m_rows);
        grid().setColumns(simpleColumns({{"BM", "编码"}, {"MC", "名称"}}, 100));
    });
    resize(380, 420);
}

QVariantMap TFormChoiceCK::outputs() const
{
    return {{QStringLiteral("code"), m_code}, {QStringLiteral("name"), m_name}};
}

// The only place that fills m_code and m_name, so outputs() is blank until a row has been chosen.
bool TFormChoiceCK::chooseNow()
{
    return currentCodeAndName(m_rows, QStringLiteral("BM_CK"), m_code, m_name);
}

}  // namespace masterdata
