/*
 * Edits the components that one package goods item is split into, together with the percentage of
 * its cost each component carries. SplitDefinition holds the rows in a batch dataset. Typed codes
 * reach enterComponent through the field's text hook and picked ones through chooseComponent, so
 * both are looked up by the same query. Saving runs checkRows, which also fills in the empty
 * shares, and only then rewrites the rows in one transaction. Shares are added up as whole cents,
 * so the comparison with 100 % is exact.
 */
#include "masterdata/TFormSPSplit.h"

#include "datamodule/DatasetBinding.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/TFormDM.h"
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

#include <cmath>

namespace masterdata {

namespace {

constexpr qint64 whole = 10000;  // 100 % in cents

// Rounds instead of truncating, because a product such as 1.15 * 100 comes out just below 115 in
// binary and would lose a cent.
qint64 cents(double percent)
{
    return std::llround(percent * 100.0);
}

}  // namespace

// The average counts all rows, not just the empty ones, and only an empty last row can absorb the
// difference. Three empty rows become 3333, 3333 and 3334; 5000, 0, 0 becomes 5000, 3333, 1667.
// With 0, 0, 4000 the last row is already filled, the total is 10666 and checkRows refuses it.
qint64 completeSplitShares(QList<qint64>& shares)
{
    const qint64 n = shares.size();
    // Keeps the average below from dividing by zero.
    if (n == 0)
        return 0;
    // Integer form of whole / n + 1/2: for 3 rows 20003 / 6 gives 3333, for 32 rows 20032 / 64
    // gives 313 from 312.5.
    const qint64 average = (2 * whole + n) / (2 * n);  // half away from zero
    qint64 total = 0;
    for (qint64 row = 0; row < n; ++row) {
        qint64& share = shares[row];
        // An empty row met once the total has reached 100 % stays at 0, so 10000, 0 is left as it
        // is and is valid.
        if (share == 0 && total < whole)
            share = row == n - 1 ? whole - total : average;
        total += share;
    }
    return total;
}

SplitDefinition::SplitDefinition(dm::TFormDM& module, const QString& goodsCode)
    : m_module(module), m_code(goodsCode), m_rows(module.MainConnection)
{
    QSqlQuery item = module.MainConnection.exec(
        QStringLiteral("select MC,JLDW from BM_SP where BM=?"), {m_code},
        QStringLiteral("读取商品资料"));
    // When the goods code is not found the suffix stays empty and the window shows its plain
    // caption.
    if (item.next())
        m_captionSuffix = QStringLiteral(" － 品名：%1 单位：%2")
                              .arg(item.value(0).toString(), item.value(1).toString());
    m_rows.setSql(QStringLiteral("select * from SP_SPLIT where SPBM=?"), {m_code});
    m_rows.setUpdateTable(QStringLiteral("SP_SPLIT"),
                          {QStringLiteral("SPBM"), QStringLiteral("SPLIT_SPBM")});
    m_rows.setUpdateMode(data::Dataset::UpdateMode::Batch);
    m_rows.open();
    // The typed text is not stored as such: enterComponent looks it up and fills the row from the
    // goods found. Blank text just clears the code. The handler is tested because it is unset
    // until a window supplies one.
    m_rows.field(QStringLiteral("SPLIT_SPBM"))
        .setOnSetText([this](data::Field& field, const QString& text) {
            if (text.trimmed().isEmpty())
                field.setAsString(QString());
            else if (!enterComponent(text.trimmed()) && m_onMissedEntry)
                m_onMissedEntry();
        });
    for (const char* name : {"SPLIT_NUM", "CBBL"})
        m_rows.field(QString::fromLatin1(name)).setOnSetText(dm::decimalEntryHook());
}

bool SplitDefinition::enterComponent(const QString& text, QObject* owner)
{
    const dm::SqlCondition match =
        dm::CodeOrTextCondition(m_module.MainConnection, QStringLiteral("BM_SP"), text);
    if (!findComponentGoods(m_module, m_lookup,
                            QStringLiteral("select BM,MC,SX01,SX02,SX03,SX04,JLDW,PRICE from BM_SP "
                                           "where QY_FLAG='T' and (%1) order by LB,BM")
                                .arg(match.text),
                            match.params, owner))
        return false;
    return fillComponentRow(m_rows, m_lookup, m_code, QStringLiteral("SPLIT_SPBM"),
                            QStringLiteral("SPMC"), QStringLiteral("SPLIT_NUM"));
}

// The picked code goes through the same lookup as a typed one, so goods whose QY_FLAG is not 'T'
// are refused here as well.
bool SplitDefinition::chooseComponent(QObject* owner)
{
    const QString code = chooseComponentCode(owner);
    return !code.isEmpty() && enterComponent(code, owner);
}

// Works in two passes: every row is validated and the total tested before any share is written
// back, so a refusal leaves the shares as entered. A missing code or quantity returns with the
// cursor still on that row.
bool SplitDefinition::checkRows()
{
    // Posted first, so that the values still being typed take part in the checks.
    if (m_rows.isEditing())
        m_rows.post();
    QList<qint64> shares;
    for (int row = 0; row < m_rows.recordCount(); ++row) {
        m_rows.moveTo(row);
        QString missing;
        if (m_rows.field(QStringLiteral("SPLIT_SPBM")).asString().isEmpty())
            missing = QStringLiteral("商品编码");
        else if (m_rows.field(QStringLiteral("SPLIT_NUM")).asDouble() <= 0)
            missing = QStringLiteral("数量");
        if (!missing.isEmpty()) {
            ui::warn(QStringLiteral("当前行的[%1]还没有填写呢！").arg(missing));
            return false;
        }
        shares << cents(m_rows.field(QStringLiteral("CBBL")).asDouble());
    }
    const qint64 total = completeSplitShares(shares);
    // A list without rows has a total of 0 but is accepted, so a definition can be saved empty.
    if (!shares.isEmpty() && total != whole) {
        ui::warn(QStringLiteral("[分摊成本比例]的合计不等于100！"));
        return false;
    }
    // The shares were collected in row order, so the same index finds the row again; 3334 is
    // written as 33.34. Each row also gets the package's code here, whatever it held before.
    for (int row = 0; row < shares.size(); ++row) {
        m_rows.moveTo(row);
        m_rows.edit();
        m_rows.field(QStringLiteral("SPBM")).setValue(m_code);
        m_rows.field(QStringLiteral("CBBL")).setValue(double(shares[row]) / 100.0);
        m_rows.post();
    }
    m_rows.first();
    return true;
}

bool SplitDefinition::save()
{
    if (!checkRows())
        return false;
    const bool written = saveInTransaction(m_module.MainConnection, [this] {
        rewriteComponentRows(m_module.MainConnection, m_rows, QStringLiteral("SP_SPLIT"),
                             QStringLiteral("SPBM"), m_code, QStringLiteral("SPLIT_SPBM"));
    });
    // The pending changes are marked as done only after a successful write; otherwise they remain
    // pending in the dataset.
    if (written)
        m_rows.commitUpdates();
    return written;
}

bool SplitDefinition::mayClose()
{
    if (!m_rows.isEditing())
        return true;
    return ui::askYesNo(QStringLiteral("数据还没有保存，您确信要退出吗？"));
}

TFormSPSplit::TFormSPSplit(dm::TFormDM& module, const QString& goodsCode, QWidget* parent)
    : ComponentListDialog(parent), m_rules(module, goodsCode)
{
    setObjectName(QStringLiteral("TFormSPSplit"));
    setWindowTitle(QStringLiteral("商品拆零定义") + m_rules.captionSuffix());
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);
    QAction* save = bar->addAction(QStringLiteral("保存[&S]"));
    QAction* leave = bar->addAction(QStringLiteral("退出[&E]"));
    bar->addSeparator();
    data::Dataset& rows = m_rules.rows();
    addNavigator(*bar, rows);
    auto* note = new QLabel(QStringLiteral("提示：当[分摊成本比例]为空或0时,系统自动取平均数补填"),
                            this);
    note->setObjectName(QStringLiteral("note"));
    layout->addWidget(note);

    m_grid = new ui::DataGrid(this);
    m_grid->setDataset(&rows);
    QList<ui::GridColumn> columns = componentColumns(
        module.session().GoodsAttributeCaptions, QStringLiteral("SPLIT_SPBM"),
        QStringLiteral("商品编码"), QStringLiteral("SPMC"), QStringLiteral("商品名称"));
    columns << componentColumn(QStringLiteral("SPLIT_NUM"), QStringLiteral("数量"), 80, false)
            << componentColumn(QStringLiteral("CBBL"), QStringLiteral("分摊成本比例(%)"), 110,
                               false);
    m_grid->setColumns(columns);
    layout->addWidget(m_grid, 1);
    m_grid->installEventFilter(this);

    // Row and column are noted at once, since the current cell may move before the queued call
    // runs. Queuing lets the grid finish handling the entry first; setting the cell directly could
    // be undone by that handling.
    m_rules.setOnMissedEntry([this] {
        const int column = m_grid->columnOfField(QStringLiteral("SPLIT_SPBM"));
        const int row = m_rules.rows().currentRow();
        QMetaObject::invokeMethod(
            this,
            [this, row, column] {
                m_grid->setCurrentIndex(m_grid->model()->index(row, column));
                m_grid->setFocus();
            },
            Qt::QueuedConnection);
    });
    connect(save, &QAction::triggered, this,
            [this] { ui::runGuarded(QStringLiteral("保存"), [this] { m_rules.save(); }); });
    connect(leave, &QAction::triggered, this, &QDialog::reject);
    connect(m_grid, &ui::DataGrid::ellipsisClicked, this, [this](int column) {
        if (m_grid->column(column).fieldName == QLatin1String("SPLIT_SPBM"))
            chooseForCurrentRow();
    });
    resize(800, 420);
}

void TFormSPSplit::chooseForCurrentRow()
{
    ui::runGuarded(QStringLiteral("选择商品"), [this] { m_rules.chooseComponent(this); });
}

// Ctrl with either Enter key opens the picker. Returning true consumes the key, so the grid does
// not act on it too.
bool TFormSPSplit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            chooseForCurrentRow();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace masterdata
