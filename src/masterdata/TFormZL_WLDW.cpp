#include "masterdata/TFormZL_WLDW.h"

#include "datamodule/ShortSpelling.h"
#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/grid/DataGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolBar>

namespace masterdata {

TFormZL_WLDW::TFormZL_WLDW(dm::TFormDM& module, QWidget* parent)
    : RegisterPanel(QStringLiteral("往来单位"), {false, true, true}, parent)
    , m_module(module)
    , m_rules(module)
{
    setObjectName(QStringLiteral("TFormZL_WLDW"));
    connect(addToolButton(QStringLiteral("简拼[&J]")), &QAction::triggered, this, [this] {
        guarded([this] {
            if (m_rules.partners().isOpen())
                dm::RegeneratePinyinInitials(QStringLiteral("MC"), QStringLiteral("JP"),
                                             m_rules.partners());
        });
    });
    filterField()->addItems(PartnerRegister::searchFields());
    auto* typesRow = new QWidget(this);
    auto* typesLayout = new QHBoxLayout(typesRow);
    typesLayout->setContentsMargins(0, 0, 0, 0);
    for (int type = 1; type <= 3; ++type) {
        auto* button = new QRadioButton(PartnerRegister::typeCaption(type), typesRow);
        button->setEnabled(m_rules.mayShow(type));
        typesLayout->addWidget(button);
        connect(button, &QRadioButton::clicked, this,
                [this, type] { guarded([this, type] { chooseType(type); }); });
        m_types[type - 1] = button;
    }
    m_sums = new QCheckBox(QStringLiteral("显示合计"), typesRow);
    typesLayout->addWidget(m_sums);
    typesLayout->addStretch();
    connect(m_sums, &QCheckBox::toggled, this, [this](bool on) { showSums(on); });
    toolBar()->addWidget(typesRow);

    const auto& s = module.session();
    const int size =
        module.DefaultIni() ? module.DefaultIni()->ReadInteger("FormZL_WLDW", "PageSize", 0) : 0;
    m_rules.pageState().pageSize = effectivePageSize(size, s.ForcePaging, s.PageSizes[2]);
    pageSizeBox()->setText(QString::number(m_rules.pageState().pageSize));
    if (module.DefaultIni())
        m_sums->setChecked(module.DefaultIni()->ReadBool("FormZL_WLDW", "ShowSum", false));

    const int first = m_rules.firstType();
    m_types[first - 1]->setChecked(true);
    guarded([this, first] { chooseType(first); });
    resize(1000, 600);
}

void TFormZL_WLDW::chooseType(int type)
{
    m_rules.setFilter(filterField()->currentText(), filterText()->text());
    if (!m_rules.selectType(type)) {
        m_types[m_rules.type() - 1]->setChecked(true);
        return;
    }
    setUpColumns();
    updateFooter();
}

void TFormZL_WLDW::filterEdited(bool enter)
{
    if (m_rules.pageState().pageSize > 0 && !enter)
        return;
    reload(1);
}

void TFormZL_WLDW::pageRequested(int button)
{
    reload(pageForButton(button, m_rules.pageState()));
}

void TFormZL_WLDW::reload(int page)
{
    m_rules.setFilter(filterField()->currentText(), filterText()->text());
    m_rules.loadPage(page);
    updateFooter();
}

void TFormZL_WLDW::showSums(bool on)
{
    grid().setFooterRowCount(on ? 1 : 0);
    grid().setSumsActive(on);
    updateFooter();
}

void TFormZL_WLDW::updateFooter()
{
    showPager(m_rules.pageState());
    const int name = grid().columnOfField(QStringLiteral("MC"));
    if (name >= 0)
        grid().setColumnFooter(name, ui::FooterValue::Text, m_rules.footerText());
}

void TFormZL_WLDW::setUpColumns()
{
    if (grid().dataset() == &m_rules.partners())
        return;
    static const QList<std::pair<const char*, int>> fields{
        {"BM", 70},     {"MC", 170},   {"DZ", 170},   {"DH", 110},    {"SJ", 110},    {"CZ", 80},
        {"EMAIL", 110}, {"YUSYE", 70}, {"YUFYE", 70}, {"YINSYE", 70}, {"YINFYE", 70}, {"WLYE", 70},
        {"XYTS", 60},   {"XYJE", 70},  {"DJRQ", 80},  {"JP", 70},     {"QY_FLAG", 40}};
    QList<ui::GridColumn> columns;
    for (const auto& [name, width] : fields) {
        const data::Field& field = m_rules.partners().field(QString::fromLatin1(name));
        ui::GridColumn column;
        column.fieldName = field.name();
        column.title = field.displayLabel();
        column.width = width;
        column.checkBox = column.fieldName == QLatin1String("QY_FLAG");
        column.readOnly = field.isReadOnly();
        if (column.title.startsWith(QStringLiteral("往来余额")))
            column.footerValue = ui::FooterValue::Sum;
        columns << column;
    }
    grid().setDataset(&m_rules.partners());
    grid().setColumns(columns);
    grid().setFrozenColumns(2);
    dm::ApplyGridLayout(grid(), QStringLiteral("FormZL_WLDW"));
    showSums(m_sums->isChecked());
}

bool TFormZL_WLDW::saveRows()
{
    const bool saved = m_rules.save();
    updateFooter();
    return saved;
}

bool TFormZL_WLDW::closeAllowed()
{
    if (!m_rules.mayClose())
        return false;
    if (ini::IniFile* settings = m_module.DefaultIni())
        settings->WriteInteger(QStringLiteral("FormZL_WLDW"), QStringLiteral("PageSize"),
                               m_rules.pageState().pageSize);
    return true;
}

}  // namespace masterdata
