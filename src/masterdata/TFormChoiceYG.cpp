/*
 * Shows the employees in a small read-only picker. The constructor opens the rows for the
 * warehouse, attaches them to the grid and applies the initial filter; later edits narrow the same
 * rows. Enter in the filter or in the grid goes to choose().
 */
#include "masterdata/TFormChoiceYG.h"

#include "datamodule/TFormDM.h"
#include "platform/ui/grid/DataGrid.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace masterdata {

TFormChoiceYG::TFormChoiceYG(dm::TFormDM& module, const QString& filter, const QString& warehouse,
                             const QString& caption, QWidget* parent)
    : PickerPanel(caption, {false, true, false}, {false, false, true, {}, {}}, parent)
    , m_rules(module.MainConnection)
{
    setObjectName(QStringLiteral("FormChoiceYG"));
    addStatusLine(QStringLiteral("双击.回车或+ => 选中"));
    // If opening fails, the window still comes up, and filterEdited leaves rows that are not open
    // alone.
    guarded([this, &warehouse] {
        m_rules.open(warehouse);
        grid().setDataset(&m_rules.rows());
        grid().setColumns(
            simpleColumns({{"BM", "编码"}, {"MC", "名称"}, {"DLMC", "登录名称"}}, 80));
    });
    // Adding the first item changes the combo box's current index and would signal it. The blocker
    // lasts to the end of the constructor; the filter is applied by the explicit call below.
    const QSignalBlocker quiet(filterField());
    filterField()->addItems(EmployeePicker::searchFields());
    filterText()->setText(filter);
    guarded([this] { filterEdited(false); });
    resize(470, 440);  // the navigator and the filter on one line
}

QVariantMap TFormChoiceYG::outputs() const
{
    return {{QStringLiteral("code"), m_code}, {QStringLiteral("name"), m_name}};
}

void TFormChoiceYG::filterEdited(bool enter)
{
    if (enter)
        choose();
    else if (m_rules.rows().isOpen())
        m_rules.setFilter(filterField()->currentText(), filterText()->text());
}

// The viewport's parent is the grid itself, so keys pressed in other watched widgets go to the
// base class.
bool TFormChoiceYG::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the grid chooses as well.
    if (event->type() == QEvent::KeyPress && watched == grid().viewport()->parent()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            // Swallows the key, so the grid does not also act on Enter.
            return true;
        }
    }
    return PickerPanel::eventFilter(watched, event);
}

}  // namespace masterdata
