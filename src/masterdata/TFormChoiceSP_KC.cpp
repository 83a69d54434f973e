/*
 * Lays out the goods-with-stock picker, whose paging and choosing come from the shared frame and
 * the StockPicker rules. The columns are built once, when the dataset is first attached, and then
 * shaped by the layout and the price column. The hiding of fields named by the rules and of the
 * tick column is repeated on each call.
 */
#include "masterdata/TFormChoiceSP_KC.h"

#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "masterdata/TFormChoiceSP.h"
#include "platform/ui/grid/DataGrid.h"

#include <QRegularExpression>

namespace masterdata {

TFormChoiceSP_KC::TFormChoiceSP_KC(dm::TFormDM& module, const QStringList& options, QWidget* parent)
    : GoodsPickerFrame(module, options, false, parent)
{
    setUpFrame();
    // Wide enough for the quantity and the price beside the frozen names.
    resize(1240, 600);
}

void TFormChoiceSP_KC::setUpColumns()
{
    data::Dataset& goods = m_rules.goods();
    // Without an open dataset there are no fields to format, so the grid is left as it is.
    if (!goods.isOpen())
        return;
    if (grid().dataset() != &goods) {
        QList<ui::GridColumn> columns;
        // The result points into the list and may dangle after the next add, so it is used at
        // once.
        const auto add = [&](const QString& field, const QString& title, int width) {
            ui::GridColumn column;
            column.fieldName = field;
            column.title = title;
            column.width = width;
            columns << column;
            return &columns.last();
        };
        add(QStringLiteral("XZ"), QStringLiteral("选择"), 36)->checkBox = true;
        add(QStringLiteral("BM"), QStringLiteral("商品编码"), 90);
        add(QStringLiteral("TM"), QStringLiteral("商品条码"), 110);
        add(QStringLiteral("MC"), QStringLiteral("商品名称"), 180);
        // The arg call builds the field names SX01 to SX04, and the same number selects the
        // caption.
        for (int i = 1; i <= 4; ++i)
            add(QStringLiteral("SX0%1").arg(i), goodsAttributeCaption(m_module, i), 90);
        add(QStringLiteral("JLDW"), QStringLiteral("单位"), 40);
        add(QStringLiteral("SL"), QStringLiteral("数量"), 60);
        add(QStringLiteral("PRICE"), QStringLiteral("定价"), 60);
        add(QStringLiteral("PFJ"), QStringLiteral("批发价"), 60);
        add(QStringLiteral("LSJ"), QStringLiteral("零售价"), 60);
        add(QStringLiteral("HYJ"), QStringLiteral("会员价"), 60);
        add(QStringLiteral("ZP_FLAG"), QStringLiteral("赠品"), 36)->checkBox = true;
        add(QStringLiteral("DZ_FLAG"), QStringLiteral("打折"), 36)->checkBox = true;
        add(QStringLiteral("JF_FLAG"), QStringLiteral("积分"), 36)->checkBox = true;
        add(QStringLiteral("HWBH"), QStringLiteral("货位编号"), 70)->visible = false;
        add(QStringLiteral("JP"), QStringLiteral("简拼"), 70);
        for (const char* name : {"SL", "PRICE", "PFJ", "LSJ", "HYJ"})
            goods.field(QString::fromLatin1(name)).setDisplayFormat(QStringLiteral("0.00"));
        grid().setDataset(&goods);
        grid().setColumns(columns);
        // Freezes XZ, BM, TM and MC, the first four added.
        grid().setFrozenColumns(4);
        dm::ApplyGridLayout(grid(), QStringLiteral("FormChoiceSP_KC"), m_rules.hiddenFields());
        // Follows the layout, so the wanted price column has the last word. With an empty name the
        // price columns stay as the layout left them.
        if (!m_rules.priceColumn().isEmpty())
            dm::ShowPriceColumns(grid(), m_rules.priceColumn());
    }
    // Picks each bracketed name out of the text: "[HWBH][JP]" hides HWBH and JP. Names in lower
    // case or without brackets do not match. Being static, the expression is compiled once for all
    // pickers.
    static const QRegularExpression bracketed(QStringLiteral("\\[([A-Z_0-9]+)\\]"));
    for (const auto& match : bracketed.globalMatch(m_rules.hiddenFields()))
        grid().setColumnVisible(grid().columnOfField(match.captured(1)), false);
    if (m_rules.singleSelection())
        grid().setColumnVisible(grid().columnOfField(QStringLiteral("XZ")), false);
}

}  // namespace masterdata
