/*
 * Builds and drives a paged batch grid of trading partners together with the detail tabs below it.
 * The data rules sit in m_rules; the code here hands it a type, a filter or a page number and then
 * refreshes grid, pager and footer. The constructor creates toolbar and tabs, applies the settings
 * and ends with chooseType, which selects the rows, attaches the grid columns and shows the
 * fitting tab. Later filter edits and page buttons go through showPage, and a save ends in
 * showPage or updateFooter.
 */
#include "masterdata/TFormZL_WLDW.h"

#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "platform/db/Error.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/DialogRunner.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/FieldEdit.h"
#include "platform/ui/grid/DataGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>

namespace masterdata {

namespace {

// The values are tab positions, so they hold only while buildTabs adds the supplier page first and
// the member page second.
enum DetailTab { SupplierTab, MemberTab };

}  // namespace

TFormZL_WLDW::TFormZL_WLDW(dm::TFormDM& module, QWidget* parent)
    : RegisterPanel(QStringLiteral("往来单位"), {false, true, true}, parent)
    , m_module(module)
    , m_rules(module)
{
    setObjectName(QStringLiteral("TFormZL_WLDW"));
    auto* import = new QAction(QStringLiteral("导入[&I]"), this);
    // The import action goes in front of the export action, which is looked up by its caption, so
    // the two texts have to stay the same.
    toolBar()->insertAction(action(QStringLiteral("导出[&O]")), import);
    connect(import, &QAction::triggered, this, [this] {
        guarded([this] {
            // With no open partner dataset there is nothing to import into, and the click does
            // nothing.
            if (!m_rules.partners().isOpen())
                return;
            m_rules.setImportMode(true);
            // The grid travels as a plain QObject pointer, which QVariant can carry without
            // further registration; the receiver has to cast it back.
            ui::runDialogIfProvided(
                QStringLiteral("TFormImportData"), this,
                {{QStringLiteral("key"), QStringLiteral("WLDW")},
                 {QStringLiteral("grid"), QVariant::fromValue(static_cast<QObject*>(&grid()))}});
            m_rules.setImportMode(false);
            updateFooter();
        });
    });
    connect(addToolButton(QStringLiteral("简拼[&J]")), &QAction::triggered, this,
            [this] { guarded([this] { m_rules.regenerateShortSpellings(); }); });
    addColumnSettingsButton(QStringLiteral("FormZL_WLDW"));
    filterField()->addItems(PartnerRegister::searchFields());
    auto* typesRow = new QWidget(this);
    auto* typesLayout = new QHBoxLayout(typesRow);
    typesLayout->setContentsMargins(0, 0, 0, 0);
    // Types count from 1 and m_types from 0, so type 3 sits in m_types[2]. A type that mayShow
    // refuses keeps its button, but disabled.
    for (int type = 1; type <= 3; ++type) {
        auto* button = new QRadioButton(PartnerRegister::typeCaption(type), typesRow);
        button->setEnabled(m_rules.mayShow(type));
        typesLayout->addWidget(button);
        // The signal is clicked, which setChecked does not emit, so checking a button from code,
        // as chooseType does to go back, starts no second load.
        connect(button, &QRadioButton::clicked, this,
                [this, type] { guarded([this, type] { chooseType(type); }); });
        m_types[type - 1] = button;
    }
    m_sums = new QCheckBox(QStringLiteral("显示合计"), typesRow);
    typesLayout->addWidget(m_sums);
    m_moreProperties = new QCheckBox(QStringLiteral("显示更多属性"), typesRow);
    typesLayout->addWidget(m_moreProperties);
    typesLayout->addStretch();
    // Unlike clicked, toggled also fires when the stored setting is applied below. showSums can
    // therefore run before the grid has columns, and setUpColumns calls it again once they exist.
    connect(m_sums, &QCheckBox::toggled, this, [this](bool on) { showSums(on); });
    toolBar()->addWidget(typesRow);

    // Has to come before buildTabs, which copies the employees into the contact choice just once.
    // If the dataset stays closed, that choice has no entries.
    guarded([this] { m_rules.openEmployees(); });
    buildTabs();
    connect(m_moreProperties, &QCheckBox::toggled, m_tabs, &QWidget::setVisible);

    const auto& s = module.session();
    // A missing settings file or key gives 0, which effectivePageSize then weighs against the
    // session's paging values. The result must be in the page state before chooseType asks for the
    // first rows.
    const int size =
        module.DefaultIni() ? module.DefaultIni()->ReadInteger("FormZL_WLDW", "PageSize", 0) : 0;
    m_rules.pageState().pageSize = effectivePageSize(size, s.ForcePaging, s.PageSizes[2]);
    // The rows first; the count of a long list follows.
    m_rules.pageState().countLater = true;
    pageSizeBox()->setText(QString::number(m_rules.pageState().pageSize));
    if (ini::IniFile* settings = module.DefaultIni()) {
        m_sums->setChecked(settings->ReadBool("FormZL_WLDW", "ShowSum", false));
        m_moreProperties->setChecked(settings->ReadBool("FormZL_WLDW", "MoreProperty", true));
    } else {
        // Without a settings file the details start visible, as they do with a file that lacks the
        // MoreProperty key, and the sums stay off.
        m_moreProperties->setChecked(true);
    }
    // setChecked emits toggled only on a change. A box that was unchecked and stays so would leave
    // the tabs visible, so the visibility is set here once directly.
    m_tabs->setVisible(m_moreProperties->isChecked());

    // firstType has to return 1 to 3, as it becomes an index. Checking the button loads nothing,
    // so chooseType is called explicitly.
    const int first = m_rules.firstType();
    m_types[first - 1]->setChecked(true);
    guarded([this, first] { chooseType(first); });
    enterMovesFocus();
    resize(1000, 600);
}

// Switches to a type under the filter now in the boxes, which is handed over first so that
// selectType works with it. When the switch is refused, the check mark returns to the type the
// register reports: with type 1 shown and type 3 refused, m_types[0] is checked again, and grid,
// footer and tabs are not touched.
void TFormZL_WLDW::chooseType(int type)
{
    m_rules.setFilter(filterField()->currentText(), filterText()->text());
    if (!m_rules.selectType(type)) {
        m_types[m_rules.type() - 1]->setChecked(true);
        return;
    }
    // The columns are read from the fields of the partner dataset, so this follows selectType.
    // From the second successful switch on it returns at once.
    setUpColumns();
    updateFooter();
    showDetailsOf(m_rules.type());
}

// Runs before the first type is selected, so the editors get the dataset and a field name, and
// nothing here may count on partner rows being loaded.
void TFormZL_WLDW::buildTabs()
{
    data::Dataset& partners = m_rules.partners();
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    // The vertical policy caps the tabs at their size hint, which leaves spare window height to
    // the rest of the panel.
    m_tabs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    belowGrid().addWidget(m_tabs);

    // Label and control pairs, two to a line; a control may span the rest of its line.
    const auto place = [](QGridLayout* grid, int index, const QString& label, QWidget* control,
                          int span = 1) {
        auto* caption = new QLabel(label, grid->parentWidget());
        caption->setBuddy(control);
        // Even indexes use columns 0 and 1, odd ones columns 2 and 3. Index 5 lands in row 2 with
        // its caption in column 2 and its control in column 3; index 6 with span 3 fills row 3
        // from column 1 to 3.
        grid->addWidget(caption, index / 2, index % 2 * 2);
        grid->addWidget(control, index / 2, index % 2 * 2 + 1, 1, span);
    };
    const auto edit = [&partners](const char* field, QWidget* page) {
        return new ui::FieldEdit(partners, QString::fromLatin1(field), page);
    };

    auto* supplier = new QWidget(m_tabs);
    auto* supplierGrid = new QGridLayout(supplier);
    place(supplierGrid, 0, QStringLiteral("税号："), edit("NSBH", supplier));
    place(supplierGrid, 1, QStringLiteral("该企业联系人："), edit("LXR", supplier));
    place(supplierGrid, 2, QStringLiteral("开户银行："), edit("KHYH", supplier));
    place(supplierGrid, 3, QStringLiteral("银行帐号："), edit("YHZH", supplier));
    place(supplierGrid, 4, QStringLiteral("网址："), edit("WEBSITE", supplier));
    auto* contact = new ui::FieldChoice(partners, QStringLiteral("LLR"), supplier);
    data::Dataset& employees = m_rules.employees();
    if (employees.isOpen()) {
        // Field positions are looked up once, ahead of the loop. The choices are strings taken at
        // this moment, so an employee added later is missing until the window is built again.
        const int code = employees.field("BM").index();
        const int name = employees.field("MC").index();
        for (int row = 0; row < employees.recordCount(); ++row)
            contact->addChoice(employees.valueAt(row, name).toString(),
                               employees.valueAt(row, code).toString());
    }
    place(supplierGrid, 5, QStringLiteral("本单位联络人："), contact);
    place(supplierGrid, 6, QStringLiteral("经营范围："), edit("ZYYW", supplier), 3);
    // The two control columns share spare width equally, while the caption columns keep their own.
    supplierGrid->setColumnStretch(1, 1);
    supplierGrid->setColumnStretch(3, 1);
    m_tabs->addTab(supplier, QStringLiteral("企业详细信息"));

    auto* member = new QWidget(m_tabs);
    auto* memberGrid = new QGridLayout(member);
    place(memberGrid, 0, QStringLiteral("单位职业："), edit("DWZY", member));
    place(memberGrid, 1, QStringLiteral("兴趣爱好："), edit("XQAH", member));
    auto* sex = new ui::FieldChoice(partners, QStringLiteral("XB"), member);
    sex->addChoice(QStringLiteral("男"), QStringLiteral("男"));
    sex->addChoice(QStringLiteral("女"), QStringLiteral("女"));
    sex->setMaximumWidth(100);
    place(memberGrid, 2, QStringLiteral("性别："), sex);
    auto* birthday = new QWidget(member);
    auto* birthdayRow = new QHBoxLayout(birthday);
    birthdayRow->setContentsMargins(0, 0, 0, 0);
    auto* birthdayEdit = edit("SR", birthday);
    birthdayEdit->setMaximumWidth(100);
    birthdayRow->addWidget(birthdayEdit);
    birthdayRow->addWidget(
        new QLabel(QStringLiteral("(生日格式：月月日日=>阴历；月月-日日=>阳历)"), birthday), 1);
    place(memberGrid, 3, QStringLiteral("生日："), birthday);
    place(memberGrid, 4, QStringLiteral("身份证号："), edit("SFZ", member));
    memberGrid->setColumnStretch(1, 1);
    memberGrid->setColumnStretch(3, 1);
    m_tabs->addTab(member, QStringLiteral("VIP会员详细信息"));

    m_tabs->addTab(new ui::FieldMemo(partners, QStringLiteral("BZ"), m_tabs),
                   QStringLiteral("备注信息"));

    auto* help =
        new QLabel(QStringLiteral("1、选择[供货商]、[VIP会员]或[普通客户]，表格列出该类往来单位；\n"
                                  "2、点击[+]新增，编码自动生成；名称、电话等在表格中输入，"
                                  "详细信息和备注在下方的页签中输入；\n"
                                  "3、往来余额由业务单据自动计算；\n"
                                  "4、修改后请点击[保存]。"),
                   m_tabs);
    help->setMargin(6);
    help->setWordWrap(true);
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_tabs->addTab(help, QStringLiteral("操作方法"));
}

// Leaves exactly one of the two detail pages visible. Every type but the supplier uses the member
// page, which is why its title is set anew on each switch. Making the page current also leaves the
// remark or help tab if one of them was open.
void TFormZL_WLDW::showDetailsOf(int type)
{
    const bool supplier = type == PartnerRegister::Supplier;
    const int shown = supplier ? SupplierTab : MemberTab;
    m_tabs->setTabVisible(SupplierTab, supplier);
    m_tabs->setTabVisible(MemberTab, !supplier);
    m_tabs->setTabText(shown, PartnerRegister::detailsCaption(type));
    m_tabs->setCurrentIndex(shown);
}

// With paging on, typing loads nothing until Enter; with a page size of 0 each edit reloads. A
// changed filter starts at page 1, since the old page number may not exist in the new result.
void TFormZL_WLDW::filterEdited(bool enter)
{
    if (m_rules.pageState().pageSize > 0 && !enter)
        return;
    reload(1);
}

void TFormZL_WLDW::pageRequested(int button)
{
    // Pages of the rows shown: a filter typed but not entered yet waits for its Enter.
    showPage(pageForButton(button, m_rules.pageState()));
}

void TFormZL_WLDW::reload(int page)
{
    m_rules.setFilter(filterField()->currentText(), filterText()->text());
    showPage(page);
}

void TFormZL_WLDW::showPage(int page)
{
    // Loading comes first, because the pager and the footer text are read from the state it leaves
    // behind.
    m_rules.loadPage(page);
    updateFooter();
}

void TFormZL_WLDW::showSums(bool on)
{
    grid().setFooterRowCount(on ? 1 : 0);
    grid().setSumsActive(on);
    updateFooter();
}

// Before setUpColumns has run there is no MC column and the index is negative; then only the pager
// is refreshed.
void TFormZL_WLDW::updateFooter()
{
    showPager(m_rules.pageState());
    const int name = grid().columnOfField(QStringLiteral("MC"));
    if (name >= 0)
        grid().setColumnFooter(name, ui::FooterValue::Text, m_rules.footerText());
}

void TFormZL_WLDW::setUpColumns()
{
    // The dataset doubles as the mark that the columns are built, so switching the type keeps the
    // columns as they stand in the grid.
    if (grid().dataset() == &m_rules.partners())
        return;
    static const QList<std::pair<const char*, int>> fields{
        {"BM", 70},     {"MC", 170},   {"DZ", 170},   {"DH", 110},    {"SJ", 110},    {"CZ", 80},
        {"EMAIL", 110}, {"YUSYE", 70}, {"YUFYE", 70}, {"YINSYE", 70}, {"YINFYE", 70}, {"WLYE", 70},
        {"XYTS", 60},   {"XYJE", 70},  {"DJRQ", 80},  {"JP", 70},     {"QY_FLAG", 40}};
    QList<ui::GridColumn> columns;
    for (const auto& [name, width] : fields) {
        // Title and read-only state come from the field, so the list above fixes only order and
        // width.
        const data::Field& field = m_rules.partners().field(QString::fromLatin1(name));
        ui::GridColumn column;
        column.fieldName = field.name();
        column.title = field.displayLabel();
        column.width = width;
        column.checkBox = column.fieldName == QLatin1String("QY_FLAG");
        column.readOnly = field.isReadOnly();
        // Summed columns are recognised by the start of their caption. Changing such a display
        // label in the dataset takes the column's total away.
        if (column.title.startsWith(QStringLiteral("往来余额")))
            column.footerValue = ui::FooterValue::Sum;
        columns << column;
    }
    grid().setDataset(&m_rules.partners());
    grid().setColumns(columns);
    // Keeps the first two columns of the list, BM and MC, in place while the others scroll.
    grid().setFrozenColumns(2);
    // The layout gives dates its own default; this register shows YYYY/MM/DD.
    data::Field& registered = m_rules.partners().field(QStringLiteral("DJRQ"));
    const QString dateFormat = registered.displayFormat();
    dm::ApplyGridLayout(grid(), QStringLiteral("FormZL_WLDW"));
    registered.setDisplayFormat(dateFormat);
    // Applies the check box to the new columns and sets the footer text, which had no column to go
    // to before.
    showSums(m_sums->isChecked());
}

// A save can empty the last page: if the only row of page 5 is deleted, four pages remain while
// the state may still say 5, so the page is loaded again. In other cases, a refused save included,
// the rows stay and only pager and footer are refreshed.
bool TFormZL_WLDW::saveRows()
{
    const bool saved = m_rules.save();
    if (saved && pastLastPage(m_rules.pageState()))
        showPage(m_rules.pageState().page);
    else
        updateFooter();
    return saved;
}

bool TFormZL_WLDW::closeAllowed()
{
    // Asked first, so a refused close leaves the settings file as it was.
    if (!m_rules.mayClose())
        return false;
    if (ini::IniFile* settings = m_module.DefaultIni()) {
        const QString section = QStringLiteral("FormZL_WLDW");
        // Writes the page size in effect, which can differ from the one read at the start.
        settings->WriteInteger(section, QStringLiteral("PageSize"), m_rules.pageState().pageSize);
        settings->WriteBool(section, QStringLiteral("ShowSum"), m_sums->isChecked());
        settings->WriteBool(section, QStringLiteral("MoreProperty"), m_moreProperties->isChecked());
    }
    return true;
}

}  // namespace masterdata
