#include "masterdata/TFormZL_ZPCX.h"

#include "datamodule/TFormDM.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/ui/grid/GridColumn.h"

#include <QAction>
#include <QLabel>
#include <QVBoxLayout>

namespace masterdata {

GiftSchemePanel::GiftSchemePanel(dm::TFormDM& module, QWidget* parent)
    : RulesPanel(QStringLiteral("赠品促销方案"), {}, parent, module)
{
    setObjectName(QStringLiteral("TFormZL_ZPCX"));
    connect(addToolButton(QStringLiteral("清空[&C]")), &QAction::triggered, this,
            [this] { guarded([this] { rules().clearScheme(); }); });
    belowGrid().addWidget(
        new QLabel(QStringLiteral("提示：触发条件从1到3的金额应由小到大填写。"), this));
    const auto& captions = module.session().GoodsAttributeCaptions;
    guarded([this, &captions] {
        rules().open();
        data::Dataset& rows = rules().rows();
        const QList<std::pair<QString, QString>> labels{
            {QStringLiteral("BM"), QStringLiteral("方案|编码")},
            {QStringLiteral("MC"), QStringLiteral("方案|名称")},
            {QStringLiteral("LX"), QStringLiteral("促销类型")},
            {QStringLiteral("QSSJ"), QStringLiteral("起始日期")},
            {QStringLiteral("JZSJ"), QStringLiteral("截止日期")},
            {QStringLiteral("JP"), QStringLiteral("简拼")},
            {QStringLiteral("QY_FLAG"), QStringLiteral("启用")},
            {QStringLiteral("MZSL"), QStringLiteral("触发条件|数量满")},
            {QStringLiteral("MZJE"), QStringLiteral("触发条件|或金额满")},
            {QStringLiteral("ZSSL"), QStringLiteral("赠送本品数量或金额|1.数量")},
            {QStringLiteral("ZSJE"), QStringLiteral("赠送本品数量或金额|2.金额")},
            {QStringLiteral("ZPBM"), QStringLiteral("赠其它商品(非本品)|编码")},
            {QStringLiteral("ZPMC"), QStringLiteral("赠其它商品(非本品)|名称")},
            {QStringLiteral("SX01"), captions[0] + QStringLiteral("：")},
            {QStringLiteral("SX02"), captions[1] + QStringLiteral("：")},
            {QStringLiteral("SX03"), captions[2] + QStringLiteral("：")},
            {QStringLiteral("JLDW"), QStringLiteral("单位")},
            {QStringLiteral("ZPSL"), QStringLiteral("赠其它商品(非本品)|数量")},
            {QStringLiteral("JE1"), QStringLiteral("触发条件(1)|金额满")},
            {QStringLiteral("ZS1"), QStringLiteral("触发条件(1)|减")},
            {QStringLiteral("JE2"), QStringLiteral("触发条件(2)|金额满")},
            {QStringLiteral("ZS2"), QStringLiteral("触发条件(2)|减")},
            {QStringLiteral("JE3"), QStringLiteral("触发条件(3)|金额满")},
            {QStringLiteral("ZS3"), QStringLiteral("触发条件(3)|减")}};
        QList<ui::GridColumn> columns;
        for (const auto& [field, title] : labels) {
            if (!rows.findField(field))
                continue;
            ui::GridColumn column;
            column.fieldName = field;
            column.title = title;
            column.checkBox = field == QLatin1String("QY_FLAG");
            column.readOnly = field == QLatin1String("ZPMC") ||
                              field.startsWith(QLatin1String("SX")) ||
                              field == QLatin1String("JLDW");
            column.ellipsisButton = field == QLatin1String("ZPBM");
            if (field == QLatin1String("LX"))
                column.pickList = {QStringLiteral("0"), QStringLiteral("1")};
            columns << column;
        }
        grid().setDataset(&rows);
        grid().setColumns(columns);
        grid().setFrozenColumns(2);
    });
    connect(&grid(), &ui::DataGrid::ellipsisClicked, this,
            [this] { guarded([this] { rules().chooseGiftGoods(this); }); });
    resize(900, 480);
}

TFormZL_ZPCX::TFormZL_ZPCX(dm::TFormDM& module, QWidget* parent)
    : RegisterDialog(parent), m_panel(new GiftSchemePanel(module, this))
{
    setPanel(m_panel);
}

}  // namespace masterdata
