/*
 * Fills a register grid with the employee fields and turns some of them into check boxes, pick
 * lists or name lookups. The constructor does all the work: it opens the register, gives its
 * dataset to the grid, builds the columns through a callback and applies the grid layout last,
 * once the columns exist.
 */
#include "masterdata/TFormZL_YG.h"

#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/grid/DataGrid.h"

#include <QAction>
#include <QLabel>
#include <QVBoxLayout>

namespace masterdata {

TFormZL_YG::TFormZL_YG(dm::TFormDM& module, QWidget* parent)
    : RegisterPanel(QStringLiteral("员工资料"), {false, false, false}, parent), m_rules(module)
{
    setObjectName(QStringLiteral("TFormZL_YG"));
    // The lambda keeps a reference to the module, which therefore has to outlive this window.
    connect(addToolButton(QStringLiteral("权限[&Q]")), &QAction::triggered, this,
            [&module] { module.RunMenuCommand(QStringLiteral("XT_QX")); });
    addColumnSettingsButton(QStringLiteral("FormZL_YG"));
    belowGrid().addWidget(new QLabel(
        QStringLiteral("新增的员工没有登录密码，也没有任何权限，请在[权限]中设置。"), this));
    guarded([this] {
        m_rules.open();
        data::Dataset& rows = m_rules.employees();
        grid().setDataset(&rows);
        grid().setColumns(fieldColumns(
            rows, {QStringLiteral("DZ")}, 70,
            [this](const data::Field& field, ui::GridColumn& column) {
                column.readOnly = field.isReadOnly();
                // The name ending alone decides, so a new field ending in _ZDY or _QJ becomes a
                // check box without a change here.
                if (field.name().endsWith(QLatin1String("_ZDY"), Qt::CaseInsensitive) ||
                    field.name().endsWith(QLatin1String("_QJ"), Qt::CaseInsensitive))
                    column.checkBox = true;
                // ZW and MRCK hold codes; the grid finds the code in BM of the chosen dataset and
                // shows its MC.
                data::Dataset* names = field.isNamed(u"ZW")     ? &m_rules.positions()
                                       : field.isNamed(u"MRCK") ? &m_rules.warehouses()
                                                                : nullptr;
                if (names) {
                    column.lookupDataset = names;
                    column.lookupKeyField = QStringLiteral("BM");
                    column.lookupResultField = QStringLiteral("MC");
                }
                if (field.isNamed(u"XB"))
                    column.pickList = {QStringLiteral("男"), QStringLiteral("女")};
            }));
        dm::ApplyGridLayout(grid(), QStringLiteral("FormZL_YG"));
    });
    resize(900, 500);
}

}  // namespace masterdata
