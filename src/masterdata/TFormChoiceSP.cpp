/*
 * Builds the editable goods picker on the shared picker frame. The rules object m_rules holds the
 * goods, the page state and the row editing; the code here ties toolbar buttons and grid ellipsis
 * clicks to it and keeps the pager in step. The grid gets its dataset and columns when
 * setUpColumns first finds the goods open, and later calls repeat just the hiding of the tick
 * column.
 */
#include "masterdata/TFormChoiceSP.h"

#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "masterdata/RegisterHelpers.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/ui/grid/DatasetModel.h"

#include <QAction>

namespace masterdata {

QString goodsAttributeCaption(const dm::TFormDM& module, int attribute)
{
    // The attribute must be 1 to 4, because it is used minus one as the index into the session's
    // captions and into these words. Attribute 2 reads index 1 of both, and the word is used when
    // the caption is empty.
    static const char* const words[] = {"属性一", "属性二", "属性三", "属性四"};
    const QString caption = module.session().GoodsAttributeCaptions[std::size_t(attribute - 1)];
    return caption.isEmpty() ? QString::fromUtf8(words[attribute - 1]) : caption;
}

TFormChoiceSP::TFormChoiceSP(dm::TFormDM& module, const QStringList& options, QWidget* parent)
    : GoodsPickerFrame(module, options, true, parent)
{
    // Called here and not left to the base constructor, where virtual calls would not yet reach
    // the overrides of this class.
    setUpFrame();
    QAction* copy = addToolButton(QStringLiteral("整行复制(&F)"));
    QAction* paste = addToolButton(QStringLiteral("整行粘贴(&N)"));
    paste->setEnabled(false);
    connect(copy, &QAction::triggered, this, [this, paste] {
        guarded([this] { m_rules.editing().copyRow(); });
        // Asked after the guarded copy and not assumed, so paste is enabled just when the rules
        // really hold a copied row.
        paste->setEnabled(m_rules.editing().hasCopiedRow());
    });
    connect(paste, &QAction::triggered, this,
            [this] { guarded([this] { m_rules.editing().pasteRow(); }); });
    // Must cover the columns that setUpColumns gives an ellipsis button. The last character of the
    // field name is the attribute number, so "SX03" calls chooseAttribute(3); other fields are
    // ignored.
    connect(&grid(), &ui::DataGrid::ellipsisClicked, this, [this](int column) {
        const QString field = grid().column(column).fieldName.toUpper();
        guarded([this, field] {
            if (field == QLatin1String("JLDW"))
                m_rules.editing().chooseUnit();
            else if (field == QLatin1String("SX02") || field == QLatin1String("SX03"))
                m_rules.editing().chooseAttribute(field.right(1).toInt());
        });
    });
    // In add-new mode the pager is hidden, and updatePager leaves it unfilled for the same reason.
    setPagerVisible(!m_rules.addNewMode());
    updatePager();
    resize(1000, 600);
}

bool TFormChoiceSP::saveRows()
{
    const bool saved = m_rules.save();
    // A save can leave the current page beyond the last one. The page is then loaded again through
    // turnPage; otherwise, also after a failed save, just the pager is refreshed.
    if (saved && pastLastPage(m_rules.pageState()))
        turnPage(m_rules.pageState().page);
    else
        updatePager();
    return saved;
}

void TFormChoiceSP::updatePager()
{
    if (!m_rules.addNewMode())
        showPager(m_rules.pageState());
}

void TFormChoiceSP::setUpColumns()
{
    data::Dataset& goods = m_rules.goods();
    if (!goods.isOpen())
        return;
    // True until the grid is attached to this dataset. Later calls skip the block, so column
    // widths and visibility changed in the meantime survive a page change.
    if (grid().dataset() != &goods) {
        QList<ui::GridColumn> columns;
        // The returned pointer is good only until the next call, since appending to the list may
        // move its elements. Set the extra properties before adding another column.
        const auto add = [&](const char* field, const QString& title, int width) {
            ui::GridColumn column;
            column.fieldName = QString::fromLatin1(field);
            column.title = title;
            column.width = width;
            columns << column;
            return &columns.last();
        };
        ui::GridColumn* tick = add("XZ", QStringLiteral("选择"), 36);
        tick->checkBox = true;
        tick->readOnly = true;
        add("BM", QStringLiteral("商品编码"), 90);
        add("TM", QStringLiteral("商品条码"), 110);
        add("MC", QStringLiteral("商品名称"), 180);
        for (int i = 1; i <= 4; ++i) {
            ui::GridColumn* attribute = add(i == 1   ? "SX01"
                                            : i == 2 ? "SX02"
                                            : i == 3 ? "SX03"
                                                     : "SX04",
                                            goodsAttributeCaption(m_module, i), i == 2 ? 120 : 90);
            // SX02 and SX03 get the button, the same two fields the ellipsis handler accepts.
            attribute->ellipsisButton = i == 2 || i == 3;
        }
        add("JLDW", QStringLiteral("单位"), 40)->ellipsisButton = true;
        add("MJSL", QStringLiteral("每件数量"), 60);
        add("MIN_KC", QStringLiteral("最低库存"), 60)->visible = false;
        add("MAX_KC", QStringLiteral("最高库存"), 60)->visible = false;
        add("PRICE", QStringLiteral("定价"), 60);
        add("ZK_JH", QStringLiteral("进货价|折扣(%)"), 55);
        add("JHJ", QStringLiteral("进货价|单价"), 60);
        add("ZK_PF", QStringLiteral("批发价|折扣(%)"), 55);
        add("PFJ", QStringLiteral("批发价|单价"), 60);
        add("ZK_LS", QStringLiteral("零售价|折扣(%)"), 55);
        add("LSJ", QStringLiteral("零售价|单价"), 60);
        add("ZK_HY", QStringLiteral("会员价|折扣(%)"), 55);
        add("HYJ", QStringLiteral("会员价|单价"), 60);
        add("ZP_FLAG", QStringLiteral("赠品"), 36)->checkBox = true;
        add("DZ_FLAG", QStringLiteral("打折"), 36)->checkBox = true;
        add("JF_FLAG", QStringLiteral("积分"), 36)->checkBox = true;
        add("HWBH", QStringLiteral("货位编号"), 70)->visible = false;
        add("JP", QStringLiteral("简拼"), 70);
        add("LB", QStringLiteral("类别"), 60);
        add("QY_FLAG", QStringLiteral("启用"), 36)->checkBox = true;
        for (const char* name : {"MJSL", "MIN_KC", "MAX_KC", "PRICE", "ZK_JH", "JHJ", "ZK_PF",
                                 "PFJ", "ZK_LS", "LSJ", "ZK_HY", "HYJ"})
            goods.field(QString::fromLatin1(name)).setDisplayFormat(QStringLiteral("0.00"));
        grid().setDataset(&goods);
        grid().setColumns(columns);
        // The index is looked up once and captured by value, because the colour function outlives
        // this call. Rows whose QY_FLAG is not true are grey; an invalid QColor stands for no
        // special colour.
        const int inUse = goods.field("QY_FLAG").index();
        grid().gridModel().setRowTextColour([inUse](const data::Dataset& rows, int row) {
            return flagIsTrue(rows.valueAt(row, inUse)) ? QColor() : QColor(Qt::gray);
        });
        // The four are XZ, BM, TM and MC, so the count depends on the order of the add calls
        // above.
        grid().setFrozenColumns(4);
        // Needs the columns in place, so it follows setColumns.
        dm::ApplyGridLayout(grid(), QStringLiteral("FormChoiceSP"));
    }
    // Stands outside the block and after the layout, so a layout that shows the tick column cannot
    // bring it back in single selection.
    if (m_rules.singleSelection())
        grid().setColumnVisible(grid().columnOfField(QStringLiteral("XZ")), false);
}

}  // namespace masterdata
