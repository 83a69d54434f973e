/*
 * Puts a grid and a filter over the rows of a CodePicker, which does the loading, editing, saving
 * and choosing. The constructor opens the table, then applies the filter text it was given; later
 * edits come in through filterEdited().
 */
#include "masterdata/TFormChoiceCode.h"

#include "datamodule/TFormDM.h"
#include "platform/ui/grid/DataGrid.h"

#include <QComboBox>
#include <QLineEdit>

namespace masterdata {

TFormChoiceCode::TFormChoiceCode(dm::TFormDM& module, const QString& filter, const QString& table,
                                 const QString& caption, QWidget* parent)
    : PickerPanel(caption, {false, true, false}, {true, true, true, {}, {}}, parent)
    , m_rules(module.MainConnection, table)
{
    setObjectName(QStringLiteral("FormChoiceCode"));
    addStatusLine(QStringLiteral("双击或+ => 选中；Ctrl+C => 复制 ；Ctrl+V => 粘贴"));
    guarded([this] {
        m_rules.open();
        grid().setDataset(&m_rules.rows());
        grid().setColumns(simpleColumns(
            {{"BM", "编码"}, {"MC", "名称"}, {"JP", "简拼"}, {"QY_FLAG", "启用"}}, 80));
    });
    // Filling the box selects its first entry, which would otherwise signal a change; the initial
    // filter is applied once, explicitly, below.
    const QSignalBlocker quiet(filterField());
    filterField()->addItems(CodePicker::searchFields());
    filterText()->setText(filter);
    guarded([this] { filterEdited(false); });
    resize(460, 480);
}

QVariantMap TFormChoiceCode::outputs() const
{
    return {{QStringLiteral("code"), m_code}, {QStringLiteral("name"), m_name}};
}

void TFormChoiceCode::filterEdited(bool enter)
{
    if (enter) {
        enterInFilter();
        return;
    }
    // The rows stay closed if opening them failed in the constructor, and then there is nothing to
    // filter.
    if (m_rules.rows().isOpen())
        m_rules.setFilter(filterField()->currentText(), filterText()->text());
}

}  // namespace masterdata
