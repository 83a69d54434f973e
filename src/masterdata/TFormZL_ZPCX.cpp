/*
 * Builds an editor for gift promotion schemes, with a grid of schemes above two tab pages bound to
 * the same dataset. The panel's constructor opens the register, sets up the grid, builds the pages
 * and only then connects the dataset's signals to showPages, which needs the pages. showPages
 * picks the page by the scheme's LX value, so moving to another row or changing the type swaps the
 * editors. The dialog class at the end only wraps the panel.
 */
#include "masterdata/TFormZL_ZPCX.h"

#include "datamodule/TFormDM.h"
#include "masterdata/GoodsColumns.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/ui/grid/GridColumn.h"

#include "platform/ui/FieldEdit.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace masterdata {

GiftSchemePanel::GiftSchemePanel(dm::TFormDM& module, QWidget* parent)
    : RulesPanel(QStringLiteral("赠品促销方案"), {}, parent, module)
{
    setObjectName(QStringLiteral("TFormZL_ZPCX"));
    guarded([this] {
        rules().open();
        data::Dataset& rows = rules().rows();
        const QList<std::pair<QString, QString>> labels{
            {QStringLiteral("BM"), QStringLiteral("方案|编码")},
            {QStringLiteral("MC"), QStringLiteral("方案|名称")},
            {QString::fromLatin1(GiftSchemeRegister::SingleItemTick),
             QStringLiteral("促销类型|单品")},
            {QString::fromLatin1(GiftSchemeRegister::CombinationTick),
             QStringLiteral("促销类型|组合")},
            {QStringLiteral("QSSJ"), QStringLiteral("起始日期")},
            {QStringLiteral("JZSJ"), QStringLiteral("截止日期")},
            {QStringLiteral("JP"), QStringLiteral("简拼")},
            {QStringLiteral("QY_FLAG"), QStringLiteral("启用")}};
        QList<ui::GridColumn> columns;
        for (const auto& [field, title] : labels) {
            ui::GridColumn column;
            column.fieldName = field;
            column.title = title;
            // The two tick fields get their check boxes through the LX_ prefix, so their constants
            // have to keep it; a tick field named otherwise would become an ordinary column.
            column.checkBox = field == QLatin1String("QY_FLAG") || field.startsWith(u"LX_");
            columns << column;
        }
        grid().setDataset(&rows);
        grid().setColumns(columns);
        grid().setFrozenColumns(2);
    });
    connect(addToolButton(QStringLiteral("简拼[&J]")), &QAction::triggered, this,
            [this] { guarded([this] { rules().regenerateShortSpellings(); }); });
    // Stands outside the guarded block, since showPages uses m_pages whether or not the register
    // could be opened.
    buildPages(module.session());
    belowGrid().addWidget(
        new QLabel(QStringLiteral("提示：触发条件从1到3的金额应由小到大填写。"), this));
    data::Dataset& rows = rules().rows();
    // The pages follow three events: the rows are replaced, another row becomes current, or a
    // field of the scheme is edited.
    connect(&rows, &data::Dataset::rowsReset, this, &GiftSchemePanel::showPages);
    connect(&rows, &data::Dataset::currentRowChanged, this, &GiftSchemePanel::showPages);
    connect(&rows, &data::Dataset::fieldChanged, this, [this](data::Field* field) {
        // LX decides which page shows and MC is part of its title; edits to other fields change
        // neither. The first test covers a signal that carries no field.
        if (field && (field->isNamed(u"LX") || field->isNamed(u"MC")))
            showPages();
    });
    // The dataset was opened before the signals were connected, so the first state has to be set
    // by a direct call.
    showPages();
    resize(900, 560);
}

// Creates both pages once, whatever the type of the current scheme; showPages later only hides one
// of them. The editors are bound by field name and need no row at this point.
void GiftSchemePanel::buildPages(const dm::Session& session)
{
    data::Dataset& rows = rules().rows();
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    belowGrid().addWidget(m_pages);
    const auto edit = [&rows](const char* field, QWidget* parent, bool readOnly = false) {
        auto* box = new ui::FieldEdit(rows, QString::fromLatin1(field), parent);
        // Gives each editor a name that can be searched for, such as Edit_MZSL for the field MZSL.
        box->setObjectName(QStringLiteral("Edit_") + QString::fromLatin1(field));
        box->setReadOnly(readOnly);
        return box;
    };
    const auto group = [](const QString& title, QWidget* parent) {
        auto* box = new QGroupBox(title, parent);
        // The layout is created with the box as its parent, so the box owns it and the caller only
        // adds widgets.
        return std::pair{box, new QGridLayout(box)};
    };

    auto* single = new QWidget(m_pages);
    auto* singleLayout = new QHBoxLayout(single);
    auto [trigger, triggerLayout] = group(QStringLiteral("触发条件"), single);
    triggerLayout->addWidget(new QLabel(QStringLiteral("数量满"), trigger), 0, 0);
    triggerLayout->addWidget(edit("MZSL", trigger), 0, 1);
    triggerLayout->addWidget(new QLabel(QStringLiteral("或金额满"), trigger), 1, 0);
    triggerLayout->addWidget(edit("MZJE", trigger), 1, 1);
    triggerLayout->addWidget(new QLabel(QStringLiteral("元"), trigger), 1, 2);
    singleLayout->addWidget(trigger);
    auto [own, ownLayout] = group(QStringLiteral("赠送本品数量或金额"), single);
    ownLayout->addWidget(new QLabel(QStringLiteral("1.数量"), own), 0, 0);
    ownLayout->addWidget(edit("ZSSL", own), 0, 1);
    ownLayout->addWidget(new QLabel(QStringLiteral("2.金额"), own), 1, 0);
    ownLayout->addWidget(edit("ZSJE", own), 1, 1);
    ownLayout->addWidget(new QLabel(QStringLiteral("元"), own), 1, 2);
    singleLayout->addWidget(own);
    auto [gift, giftLayout] = group(QStringLiteral("赠其它商品(非本品)"), single);
    giftLayout->addWidget(new QLabel(QStringLiteral("编码："), gift), 0, 0);
    giftLayout->addWidget(edit("ZPBM", gift), 0, 1);
    auto* pick = new QToolButton(gift);
    pick->setObjectName(QStringLiteral("pickGift"));
    pick->setText(QStringLiteral("..."));
    giftLayout->addWidget(pick, 0, 2);
    giftLayout->addWidget(new QLabel(QStringLiteral("名称："), gift), 0, 3);
    // The gift's name, attributes and unit are display only; typing is possible in its code and
    // quantity.
    giftLayout->addWidget(edit("ZPMC", gift, true), 0, 4);
    const char* attributes[] = {"SX01", "SX02", "SX03"};
    for (int i = 0; i < 3; ++i) {
        const QString caption = attributeCaption(session, i);
        // Two attributes go to a line, starting in row 1: i = 0 takes columns 0 and 1, i = 1
        // columns 3 and 4, and i = 2 moves to row 2, columns 0 and 1. That leaves columns 3 and 4
        // of row 2 free for the unit.
        giftLayout->addWidget(new QLabel(caption + QStringLiteral("："), gift), 1 + i / 2,
                              (i % 2) * 3);
        giftLayout->addWidget(edit(attributes[i], gift, true), 1 + i / 2, (i % 2) * 3 + 1);
    }
    giftLayout->addWidget(new QLabel(QStringLiteral("单位："), gift), 2, 3);
    giftLayout->addWidget(edit("JLDW", gift, true), 2, 4);
    giftLayout->addWidget(new QLabel(QStringLiteral("数量："), gift), 3, 0);
    giftLayout->addWidget(edit("ZPSL", gift), 3, 1);
    auto* clear = new QPushButton(QStringLiteral("清空[&C]"), gift);
    clear->setObjectName(QStringLiteral("clearScheme"));
    // Enter in a detail box moves on; it never empties the scheme.
    clear->setAutoDefault(false);
    giftLayout->addWidget(clear, 3, 4, Qt::AlignRight);
    // Only this group has a stretch factor, so it takes the spare width.
    singleLayout->addWidget(gift, 1);
    connect(pick, &QToolButton::clicked, this,
            [this] { guarded([this] { rules().chooseGiftGoods(this); }); });
    connect(clear, &QPushButton::clicked, this,
            [this] { guarded([this] { rules().clearScheme(); }); });
    m_pages->addTab(single, QStringLiteral("单品促销"));

    auto* combined = new QWidget(m_pages);
    auto* combinedLayout = new QHBoxLayout(combined);
    for (int tier = 1; tier <= 3; ++tier) {
        auto [box, layout] = group(QStringLiteral("触发条件(%1)").arg(tier), combined);
        layout->addWidget(new QLabel(QStringLiteral("金额满"), box), 0, 0);
        // Each tier has its own pair of fields: tier 2 edits JE2 as the amount to reach and ZS2 as
        // the reduction.
        layout->addWidget(edit(tier == 1 ? "JE1" : tier == 2 ? "JE2" : "JE3", box), 0, 1);
        layout->addWidget(new QLabel(QStringLiteral("减"), box), 1, 0);
        layout->addWidget(edit(tier == 1 ? "ZS1" : tier == 2 ? "ZS2" : "ZS3", box), 1, 1);
        combinedLayout->addWidget(box);
    }
    combinedLayout->addStretch();
    m_pages->addTab(combined, QStringLiteral("组合促销"));
}

// Shows the page that fits the current scheme. LX "1" selects the combination page; every other
// value, an empty one included, selects the single-item page, as does a closed or empty dataset.
void GiftSchemePanel::showPages()
{
    data::Dataset& rows = rules().rows();
    const bool hasRow = rows.isOpen() && !rows.isEmpty();
    const bool single = !hasRow || rows.field(QStringLiteral("LX")).asString() != u"1";
    m_pages->setTabVisible(0, single);
    m_pages->setTabVisible(1, !single);
    m_pages->setCurrentIndex(single ? 0 : 1);
    // Both pages get the same title, so the visible one is right in either case. With no row the
    // name part is empty and only the brackets remain.
    const QString caption = QStringLiteral("促销方案定义(") +
                            (hasRow ? rows.field(QStringLiteral("MC")).asString() : QString()) +
                            QLatin1Char(')');
    m_pages->setTabText(0, caption);
    m_pages->setTabText(1, caption);
}

// The panel is created with the dialog as its parent, so Qt deletes it with the dialog and m_panel
// needs no cleanup.
TFormZL_ZPCX::TFormZL_ZPCX(dm::TFormDM& module, QWidget* parent)
    : RegisterDialog(parent), m_panel(new GiftSchemePanel(module, this))
{
    setPanel(m_panel);
}

}  // namespace masterdata
