/*
 * Edits the component rows of one goods item in memory and writes them back in one go. A typed
 * code arrives through the set-text hook of KBBM and a picked one through the ellipsis button;
 * both end in enterComponent(), which looks the goods up and fills the current row. Removing and
 * renumbering touch only the batch dataset until save() rewrites the table and the goods item's
 * flag together. The dialog owns these rules, shows their dataset in a grid and runs each command
 * through runGuarded.
 */
#include "masterdata/TFormZL_InputKbxs.h"

#include "datamodule/DatasetBinding.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "masterdata/GoodsComponents.h"
#include "masterdata/RegisterHelpers.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/grid/DataGrid.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace masterdata {

BundleDefinition::BundleDefinition(dm::TFormDM& module, const QString& goodsCode,
                                   const QString& goodsName, const QString& unit)
    : m_module(module), m_code(goodsCode), m_name(goodsName), m_unit(unit),
      m_rows(module.MainConnection)
{
    m_rows.setSql(QStringLiteral("select * from SP_KB where SPBM=? order by XH"), {m_code});
    m_rows.setUpdateTable(QStringLiteral("SP_KB"), {QStringLiteral("SPBM"), QStringLiteral("XH")});
    // In batch mode edits stay pending in the dataset, so nothing reaches SP_KB before save().
    m_rows.setUpdateMode(data::Dataset::UpdateMode::Batch);
    m_rows.open();
    hookFields();
}

QString BundleDefinition::captionSuffix() const
{
    return QStringLiteral(" - 品名：") + m_name;
}

QString BundleDefinition::notice() const
{
    // Both values go into one arg() call, which replaces the markers in a single pass: a "%2"
    // inside a unit name is left as it is. Unit "盒" and name "A" give "每销售[1]盒[A]".
    return QStringLiteral(" 提示：捆绑销售是指每销售[1]%1[%2]的同时附带销售上表所列商品。")
        .arg(m_unit, m_name);
}

void BundleDefinition::hookFields()
{
    m_rows.setOnNewRecord([](data::Dataset& rows) {
        // A provisional number for display and order; save() numbers the rows again from 1.
        rows.field(QStringLiteral("XH")).setValue(rows.recordCount());
    });
    // Clearing the code keeps the row for now, and save() drops it. Other text is stored by
    // enterComponent() through the row filling; the hook itself writes nothing, so it leaves the
    // field alone when no goods match.
    m_rows.field(QStringLiteral("KBBM")).setOnSetText([this](data::Field& field, const QString& text) {
        if (text.trimmed().isEmpty())
            field.setAsString(QString());
        else
            enterComponent(text.trimmed(), false);
    });
    m_rows.field(QStringLiteral("KBSL")).setOnSetText(dm::decimalEntryHook());
}

bool BundleDefinition::enterComponent(const QString& text, bool chosen, QObject* owner)
{
    const dm::SqlCondition match =
        dm::CodeOrTextCondition(m_module.MainConnection, QStringLiteral("BM_SP"), text);
    // A picked code is matched by BM alone, so it cannot hit other goods through their short
    // spelling. Typed text may match several goods, which are offered in the order of LB and BM;
    // its values are bound as parameters, and only the condition text goes into the statement.
    const bool found =
        chosen ? findComponentGoods(m_module, m_lookup,
                                    QStringLiteral("select * from BM_SP where BM=?"), {text}, owner)
               : findComponentGoods(
                     m_module, m_lookup,
                     QStringLiteral("select * from BM_SP where %1 order by LB,BM").arg(match.text),
                     match.params, owner);
    if (!found)
        return false;
    return fillComponentRow(m_rows, m_lookup, m_code, QStringLiteral("KBBM"),
                            QStringLiteral("KBMC"), QStringLiteral("KBSL"));
}

bool BundleDefinition::chooseComponent(QObject* owner)
{
    const QString code = chooseComponentCode(owner);
    // An empty code means the picker was cancelled, and the current row stays untouched.
    return !code.isEmpty() && enterComponent(code, true, owner);
}

bool BundleDefinition::removeAll()
{
    if (!ui::askYesNo(QStringLiteral("您确信要删除捆绑销售设置吗?")))
        return false;
    // A half-entered record is given up first, so the loop below starts from a dataset that is not
    // in edit state.
    if (m_rows.isEditing())
        m_rows.cancel();
    while (!m_rows.isEmpty()) {
        m_rows.first();
        m_rows.remove();
    }
    return true;
}

bool BundleDefinition::save()
{
    // Takes the record still being typed into the rows to be saved.
    if (m_rows.isEditing())
        m_rows.post();
    // Runs from the last row to the first because a removal moves the later rows up. With rows 0
    // to 2 and row 1 blank, row 1 goes and row 0 is next; a forward loop would step over the old
    // row 2.
    for (int row = m_rows.recordCount() - 1; row >= 0; --row) {
        m_rows.moveTo(row);
        if (m_rows.field(QStringLiteral("KBBM")).asString().isEmpty())
            m_rows.remove();
    }
    // Closes the gaps left by removed rows: numbers 1, 3, 4 become 1, 2, 3. The goods code is set
    // here as well, since the new-record hook fills in XH only.
    for (int row = 0; row < m_rows.recordCount(); ++row) {
        m_rows.moveTo(row);
        m_rows.edit();
        m_rows.field(QStringLiteral("SPBM")).setValue(m_code);
        m_rows.field(QStringLiteral("XH")).setValue(row + 1);
        m_rows.post();
    }
    m_rows.first();
    // The component rows and the flag share one transaction, so KB_FLAG cannot say "T" for goods
    // whose rows failed to be written. With no rows left the flag becomes an empty string.
    const bool written = saveInTransaction(m_module.MainConnection, [this] {
        db::Database& database = m_module.MainConnection;
        rewriteComponentRows(database, m_rows, QStringLiteral("SP_KB"), QStringLiteral("SPBM"),
                             m_code, QStringLiteral("KBBM"));
        database.execute(QStringLiteral("update BM_SP set KB_FLAG=? where BM=?"),
                         {m_rows.isEmpty() ? QString() : QStringLiteral("T"), m_code},
                         QStringLiteral("标记捆绑商品"));
    });
    // The pending changes count as saved only after the transaction succeeded; otherwise they
    // remain pending for another try.
    if (written)
        m_rows.commitUpdates();
    return written;
}

bool BundleDefinition::mayClose()
{
    // The qualification is needed: inside the class the plain name finds this member and not the
    // free function.
    return masterdata::mayClose(m_rows, QStringLiteral("数据没有保存，您确信要退出吗"));
}

// Code, name and unit are read once here, so moving `goods` to another row later does not change
// the item being edited.
TFormZL_InputKbxs::TFormZL_InputKbxs(dm::TFormDM& module, data::Dataset& goods, QWidget* parent)
    : ComponentListDialog(parent),
      m_rules(module, goods.field(QStringLiteral("BM")).asString(),
              goods.field(QStringLiteral("MC")).asString(),
              goods.field(QStringLiteral("JLDW")).asString())
{
    setObjectName(QStringLiteral("TFormZL_InputKbxs"));
    setWindowTitle(QStringLiteral("捆绑销售设置") + m_rules.captionSuffix());
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);
    QAction* save = bar->addAction(QStringLiteral("保存[&S]"));
    QAction* remove = bar->addAction(QStringLiteral("删除[&D]"));
    QAction* leave = bar->addAction(QStringLiteral("退出[&E]"));
    bar->addSeparator();
    data::Dataset& rows = m_rules.rows();
    addNavigator(*bar, rows);

    m_grid = new ui::DataGrid(this);
    m_grid->setDataset(&rows);
    QList<ui::GridColumn> columns{componentColumn(QStringLiteral("XH"), QStringLiteral("序号"), 40)};
    columns << componentColumns(module.session().GoodsAttributeCaptions, QStringLiteral("KBBM"),
                                QStringLiteral("捆绑商品编码"), QStringLiteral("KBMC"),
                                QStringLiteral("捆绑商品名称"))
            << componentColumn(QStringLiteral("KBSL"), QStringLiteral("捆绑数量"), 80, false);
    m_grid->setColumns(columns);
    layout->addWidget(m_grid, 1);
    auto* notice = new QLabel(m_rules.notice(), this);
    notice->setObjectName(QStringLiteral("notice"));
    notice->setWordWrap(true);
    layout->addWidget(notice);

    connect(save, &QAction::triggered, this,
            [this] { ui::runGuarded(QStringLiteral("保存"), [this] { m_rules.save(); }); });
    connect(remove, &QAction::triggered, this,
            [this] { ui::runGuarded(QStringLiteral("删除"), [this] { m_rules.removeAll(); }); });
    connect(leave, &QAction::triggered, this, &QDialog::reject);
    // The signal carries the position of the clicked column, so the field is looked up by name and
    // the picker opens for the component code alone.
    connect(m_grid, &ui::DataGrid::ellipsisClicked, this, [this](int column) {
        if (m_grid->column(column).fieldName == QLatin1String("KBBM"))
            ui::runGuarded(QStringLiteral("选择商品"), [this] { m_rules.chooseComponent(this); });
    });
    resize(760, 420);
}

}  // namespace masterdata
