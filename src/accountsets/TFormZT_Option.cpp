/*
 * Edits the options of an account set on tabbed pages, with OptionsRules holding the values and
 * doing the loading and saving. The page builders register most widgets in maps keyed by column or
 * option name, and fill() and collect() walk those maps to move values to and from the rules. Grid
 * cells for decimals and promotion periods go to the rules as they are edited, guarded by
 * m_filling against changes made by the code itself. A snapshot of the values, taken after loading
 * and after each successful save, tells reject() whether to ask before closing.
 */
#include "accountsets/TFormZT_Option.h"

#include "datamodule/Choosers.h"
#include "datamodule/PrintFormats.h"
#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "platform/db/Dialect.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/WindowSize.h"
#include "platform/ui/grid/GridDelegate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>

#include <stdexcept>

namespace accountsets {

namespace {

// Supplies the module for the constructor that gets none. It throws before any widget is built,
// because the rest of the window works through a reference that cannot be null.
dm::TFormDM& currentModule()
{
    dm::TFormDM* module = dm::TFormDM::current();
    if (!module)
        throw std::logic_error("the options window needs the data module");
    return *module;
}

// Numbers start at 1: the stem "COM" with a count of 6 gives COM1 to COM6.
QStringList ports(const QString& stem, int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << stem + QString::number(i);
    return list;
}

// The account-code cell: a line edit with the picker's "..." button.
class AccountCodeDelegate : public QStyledItemDelegate {
public:
    AccountCodeDelegate(std::function<void(int row)> choose, QObject* parent)
        : QStyledItemDelegate(parent), m_choose(std::move(choose))
    {
    }

    // Lets the base class create the editor and adds the picker button only for a line edit in
    // column 1. The row is copied into the handler, so the button keeps acting on the cell it was
    // opened for.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line || index.column() != 1)
            return editor;
        const int row = index.row();
        // createEditor() is const, but the helper and the handler need a non-const delegate.
        auto* self = const_cast<AccountCodeDelegate*>(this);
        ui::addEllipsisButton(*self, *line, [self, row] { self->m_choose(row); });
        return editor;
    }

private:
    std::function<void(int row)> m_choose;
};

}  // namespace

TFormZT_Option::TFormZT_Option(QWidget* owner) : TFormZT_Option(currentModule(), owner) {}

// The pages are built first because the connections, fill() and collect() below use the widgets
// they create.
TFormZT_Option::TFormZT_Option(dm::TFormDM& dm, QWidget* owner)
    : QDialog(owner), m_dm(dm), m_rules(dm)
{
    setObjectName(QStringLiteral("TFormZT_Option"));
    setWindowTitle(QStringLiteral("帐套选项"));
    m_pages = new QTabWidget(this);
    m_pages->addTab(generalPage(), QStringLiteral("常规"));
    m_pages->addTab(devicePage(), QStringLiteral("设备"));
    m_pages->addTab(
        gridPage(m_roles, {QStringLiteral("角色名称"), QStringLiteral("科目编码")}, "Grid_KM"),
        QStringLiteral("会计科目"));
    // The view does not take ownership of a delegate, so the grid is given as its parent to have
    // it deleted.
    m_roles->setItemDelegateForColumn(
        1, new AccountCodeDelegate([this](int row) { chooseAccount(row); }, m_roles));
    m_pages->addTab(
        gridPage(m_decimals, {QStringLiteral("项目"), QStringLiteral("保留小数位位数")}, "Grid_XS"),
        QStringLiteral("小数位"));
    QWidget* periods = gridPage(m_periods,
                                {QStringLiteral("起始时间"), QStringLiteral("截止时间"),
                                 QStringLiteral("折扣(%)"), QStringLiteral("启用")},
                                "Grid_CXSD");
    auto* add = new QPushButton(QStringLiteral("+"), periods);
    add->setObjectName(QStringLiteral("btAddPeriod"));
    auto* remove = new QPushButton(QStringLiteral("-"), periods);
    remove->setObjectName(QStringLiteral("btDeletePeriod"));
    auto* navigator = new QHBoxLayout;
    navigator->addWidget(add);
    navigator->addWidget(remove);
    navigator->addStretch();
    // The cast relies on gridPage() giving its page a QVBoxLayout. Index 0 puts the two buttons
    // above the grid.
    static_cast<QVBoxLayout*>(periods->layout())->insertLayout(0, navigator);
    connect(add, &QPushButton::clicked, this, [this] { addPromotionPeriod(); });
    connect(remove, &QPushButton::clicked, this, [this] { deletePromotionPeriod(); });
    m_pages->addTab(periods, QStringLiteral("促销时段"));
    m_pages->addTab(pagingPage(), QStringLiteral("分页"));
    m_pages->addTab(otherPage(), QStringLiteral("其它"));

    auto* save = new QPushButton(QStringLiteral("保存[&S]"), this);
    save->setObjectName(QStringLiteral("btSave"));
    auto* exit = new QPushButton(QStringLiteral("退出[&E]"), this);
    exit->setObjectName(QStringLiteral("btExit"));
    auto* toolbar = new QHBoxLayout;
    for (QPushButton* b : {save, exit}) {
        b->setAutoDefault(false);
        toolbar->addWidget(b);
    }
    toolbar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(toolbar);
    layout->addWidget(m_pages);
    connect(save, &QPushButton::clicked, this, [this] { btSaveClick(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    // Passes a typed number of decimals to the rules and then writes back what the rules hold, so
    // the cell shows the accepted value rather than the raw text. No value shows as an empty cell.
    connect(m_decimals, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_filling || item->column() != 1)
            return;
        const int row = item->row();
        m_rules.setDecimalPlaces(row, item->text());
        const auto value = m_rules.decimalPlaces.value(row).XSW;
        // setText() emits itemChanged again; the flag makes that nested call return at once.
        m_filling = true;
        item->setText(value ? QString::number(*value) : QString());
        m_filling = false;
    });
    // Handles the start, end and discount columns. The check box in column 3 is left out here and
    // read by collect().
    connect(m_periods, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_filling || item->column() > 2)
            return;
        const int row = item->row();
        using Field = OptionsRules::PeriodField;
        const Field field = item->column() == 0   ? Field::Start
                            : item->column() == 1 ? Field::End
                                                  : Field::Discount;
        m_rules.setPromotionPeriod(row, field, item->text());
        // Read again after the rules have taken the text, so the cell ends up in the rules' own
        // format.
        const PromotionPeriodRow period = m_rules.promotionPeriods.value(row);
        m_filling = true;
        item->setText(field == Field::Start ? OptionsRules::periodTimeText(period.QSSJ)
                      : field == Field::End ? OptionsRules::periodTimeText(period.JZSJ)
                                            : QString::number(period.ZK));
        m_filling = false;
    });

    try {
        m_rules.load();
    } catch (const db::Error& e) {
        ui::showFailure(QStringLiteral("读取帐套选项"), e.text());
    }
    fill();
    // Collecting straight after filling puts the values into the form the widgets give them before
    // the snapshot is taken. A page size stored as 0, for example, appears as 1 in a spin box that
    // starts at 1; without this step, closing an untouched window would look like an edit.
    collect();
    m_savedValues = m_rules.editedValues();
    // 2 is the position of the ledger account tab, so a tab inserted before it would need this
    // index changed. The hidden grid is still filled and collected.
    m_pages->setTabVisible(2, m_rules.rolesEditable());
    m_pages->setCurrentIndex(0);
    new dm::WindowKeys(*this, m_dm.MainConnection, objectName(), {});
}

// The partner boxes' leaving must not look a partner up with rules already destroyed.
TFormZT_Option::~TFormZT_Option()
{
    // The members of this class are destroyed before the QWidget base deletes the child widgets,
    // so a signal sent during that deletion could reach a handler whose rules are gone.
    ui::detachFromChildren(*this);
}

// Creates an editable box and registers it under its key, which is all fill() and collect() need
// to load and store it. Its text is the stored value, so entries outside the list are possible.
QComboBox* TFormZT_Option::publicBox(const QString& key, const QStringList& items)
{
    auto* box = new QComboBox(this);
    box->setObjectName(QStringLiteral("Combo_") + key);
    box->setEditable(true);
    box->addItems(items);
    m_publicBoxes[key] = box;
    return box;
}

QWidget* TFormZT_Option::generalPage()
{
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    // The first string is the key in the rules' parameters, so adding a pair here is enough for
    // the field to be filled and collected.
    const QList<std::pair<QString, QString>> texts = {
        {QStringLiteral("DWMC"), QStringLiteral("全称：")},
        {QStringLiteral("DWJC"), QStringLiteral("简称：")},
        {QStringLiteral("DZ"), QStringLiteral("地址：")},
        {QStringLiteral("DH"), QStringLiteral("电话：")}};
    for (const auto& [column, caption] : texts) {
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QStringLiteral("Edit_") + column);
        m_texts[column] = edit;
        form->addRow(caption, edit);
    }
    m_supplierName = new QLabel(page);
    m_customerName = new QLabel(page);
    for (const auto& [column, caption, name] :
         {std::tuple{QStringLiteral("DEFAULT_GHS"), QStringLiteral("供货商："), m_supplierName},
          std::tuple{QStringLiteral("DEFAULT_KH"), QStringLiteral("客户："), m_customerName}}) {
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QStringLiteral("Edit_") + column);
        m_texts[column] = edit;
        const bool supplier = column == QLatin1String("DEFAULT_GHS");
        // Looks up the typed partner when the box is left or Enter is pressed. The box then takes
        // the code held in the parameters, which may differ from what was typed, and the label
        // beside it takes the name.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, supplier] {
            // editingFinished also fires when the user merely passes through the box; the modified
            // flag limits the lookup to text that was really typed.
            if (m_filling || !edit->isModified())
                return;
            m_rules.lookUpPartner(supplier, edit->text(), this);
            // Worked out again from the flag because the handler runs long after the loop variable
            // of the same name has gone.
            const QString column =
                supplier ? QStringLiteral("DEFAULT_GHS") : QStringLiteral("DEFAULT_KH");
            edit->setText(m_rules.parameters.value(column).toString());
            edit->setModified(false);
            (supplier ? m_supplierName : m_customerName)
                ->setText(supplier ? m_rules.supplierName : m_rules.customerName);
        });
        auto* choose = new QPushButton(QStringLiteral("..."), page);
        choose->setObjectName(QStringLiteral("bt_") + column);
        choose->setAutoDefault(false);
        choose->setFixedWidth(choose->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
        connect(choose, &QPushButton::clicked, this, [this, supplier] { choosePartner(supplier); });
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(choose);
        row->addWidget(name);
        form->addRow(caption, row);
    }
    form->addRow(QStringLiteral("汉字输入法："), publicBox(QStringLiteral("SRF"), {}));
    QStringList methods;
    try {
        // Lists the codes of the entries whose QY_FLAG is 'T', in code order. The code is what
        // goes into the box, as its text is stored as it stands.
        QSqlQuery q = m_dm.MainConnection.exec(
            QStringLiteral("select BM,MC from BM_JSFS where QY_FLAG='T' order by BM"), {},
            QStringLiteral("读取结算方式"));
        while (q.next())
            methods << q.value(0).toString();
    } catch (const db::Error&) {
        // The list stays empty; a code can still be typed.
    }
    form->addRow(QStringLiteral("结算方式："), publicBox(QStringLiteral("JSFS"), methods));
    // This box is in none of the maps, so fill() and collect() each treat it by hand under the key
    // CodeBarStorage.
    m_codeBar = new QLineEdit(page);
    m_codeBar->setObjectName(QStringLiteral("Edit_CodeBarStorage"));
    auto* chooseFile = new QPushButton(QStringLiteral("..."), page);
    chooseFile->setObjectName(QStringLiteral("bt_CodeBarStorage"));
    chooseFile->setAutoDefault(false);
    chooseFile->setFixedWidth(chooseFile->fontMetrics().horizontalAdvance(QStringLiteral("...")) +
                              16);
    connect(chooseFile, &QPushButton::clicked, this, [this] { chooseBarcodeLibrary(); });
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_codeBar);
    fileRow->addWidget(chooseFile);
    form->addRow(QStringLiteral("商品条码库文件："), fileRow);
    return page;
}

QWidget* TFormZT_Option::devicePage()
{
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    // These keys belong to posValues. "DH" also occurs among the text columns of the general page,
    // but the two live in separate maps and do not clash.
    const QList<std::pair<QString, QString>> switches = {
        {QStringLiteral("DH"), QStringLiteral("自动新增单号")},
        {QStringLiteral("QX"), QStringLiteral("自动弹出钱箱")},
        {QStringLiteral("DY"), QStringLiteral("自动打印小票")},
        {QStringLiteral("LJ"), QStringLiteral("相同商品自动累加")},
        {QStringLiteral("BX"), QStringLiteral("营业员必选")}};
    auto* switchRow = new QHBoxLayout;
    for (const auto& [key, caption] : switches) {
        auto* box = new QCheckBox(caption, page);
        box->setObjectName(QStringLiteral("Check_POS_") + key);
        m_posBoxes[key] = box;
        switchRow->addWidget(box);
    }
    form->addRow(switchRow);
    // The list holds LPT1 to LPT3, COM1 to COM6, USB1 to USB3 and two further words, 14 entries in
    // all.
    form->addRow(
        QStringLiteral("弹出方式(端口)："),
        publicBox(
            QStringLiteral("QXFS"),
            QStringList{QStringLiteral("LPT1"), QStringLiteral("LPT2"), QStringLiteral("LPT3")}
                << ports(QStringLiteral("COM"), 6) << ports(QStringLiteral("USB"), 3)
                << QStringLiteral("指令") << QStringLiteral("驱动")));
    form->addRow(
        QStringLiteral("波特率："),
        publicBox(QStringLiteral("QXBTL"), {QStringLiteral("1800"), QStringLiteral("4800"),
                                            QStringLiteral("9600"), QStringLiteral("19200")}));
    // An entry is stored whole, including its leading number and colon, since the value of an
    // editable box is its text.
    form->addRow(QStringLiteral("控制符(指令)："),
                 publicBox(QStringLiteral("QXSTR"),
                           {QStringLiteral("01:chr(27)+'p'+chr(7)"),
                            QStringLiteral("02:Chr(27)+'p'+Chr(0)+Chr(17)+Chr(8)"),
                            QStringLiteral("03:Chr(27)+'p'+Chr(0)+Chr(5)+Chr(255)"),
                            QStringLiteral("04:Chr(27)+'p'+Chr(0)+Chr(50)+Chr(200)"),
                            QStringLiteral("05:Chr(27)+'p'+Chr(0)+Chr(60)+Chr(255)"),
                            QStringLiteral("06:Chr(27)+'p'+Chr(0)+Chr(60)+Chr(240)"),
                            QStringLiteral("07:Chr(27)+'p'+Chr(0)+Chr(100)+Chr(150)")}));
    auto* test = new QPushButton(QStringLiteral("测试钱箱"), page);
    test->setObjectName(QStringLiteral("btTestDrawer"));
    test->setAutoDefault(false);
    connect(test, &QPushButton::clicked, this, [this] { btTestDrawerClick(); });
    form->addRow(test);
    form->addRow(QStringLiteral("顾显 型号："),
                 publicBox(QStringLiteral("GXType"),
                           {QString(), QStringLiteral("HK-VC110"), QStringLiteral("VT-LED8CV"),
                            QStringLiteral("DIY PD-LED8"), QStringLiteral("LANPOS IC-851")}));
    form->addRow(QStringLiteral("顾显 端口："),
                 publicBox(QStringLiteral("GXPort"), ports(QStringLiteral("COM"), 8)));
    form->addRow(
        QStringLiteral("读写器 型号："),
        publicBox(QStringLiteral("CardType"),
                  {QStringLiteral("HCE300"), QStringLiteral("YLE300"), QStringLiteral("YLE4442"),
                   QStringLiteral("JBC2900"), QStringLiteral("DKQ-116D"),
                   QStringLiteral("DKQ-A16D"), QStringLiteral("URF-R330")}));
    form->addRow(QStringLiteral("读写器 端口："),
                 publicBox(QStringLiteral("CardPort"), ports(QStringLiteral("COM"), 8)
                                                           << QStringLiteral("USB")));
    m_advertisement = new QPlainTextEdit(page);
    m_advertisement->setObjectName(QStringLiteral("Memo_Adv"));
    m_advertisement->setMaximumHeight(60);
    form->addRow(QStringLiteral("广告词 内容："), m_advertisement);
    // Font name and colour are plain text fields that join the same map as the fields of the
    // general page.
    for (const auto& [column, caption] :
         {std::pair{QStringLiteral("Adv_FontName"), QStringLiteral("字体：")},
          std::pair{QStringLiteral("Adv_FontColor"), QStringLiteral("颜色：")}}) {
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QStringLiteral("Edit_") + column);
        m_texts[column] = edit;
        form->addRow(caption, edit);
    }
    auto* size = new QSpinBox(page);
    size->setObjectName(QStringLiteral("Spin_Adv_FontSize"));
    // A stored size outside this range is shown as the nearest limit, and collect() then takes
    // over that limit.
    size->setRange(0, 200);
    m_numbers[QStringLiteral("Adv_FontSize")] = size;
    form->addRow(QStringLiteral("大小："), size);
    return page;
}

// Creates an empty grid page and hands the grid back through the reference, so the member may be
// used only after this call. Rows come later from fillGrids().
QWidget* TFormZT_Option::gridPage(QTableWidget*& grid, const QStringList& titles, const char* name)
{
    auto* page = new QWidget(this);
    grid = new QTableWidget(0, int(titles.size()), page);
    grid->setObjectName(QLatin1String(name));
    grid->setHorizontalHeaderLabels(titles);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(grid);
    return page;
}

QWidget* TFormZT_Option::pagingPage()
{
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    auto* force = new QCheckBox(QStringLiteral("强制分页"), page);
    force->setObjectName(QStringLiteral("Check_ForcePage"));
    m_flags[QStringLiteral("ForcePage")] = force;
    form->addRow(force);
    // The order matters: the position of a caption selects its column, from PageSize1 for the
    // first to PageSize7 for the last. Moving a caption would attach it to another column's value.
    const QStringList captions = {
        QStringLiteral("商品资料："),     QStringLiteral("商品选择："),
        QStringLiteral("往来单位资料："), QStringLiteral("往来单位选择："),
        QStringLiteral("会员资料："),     QStringLiteral("会员卡列表："),
        QStringLiteral("群发短信：")};
    for (int i = 0; i < captions.size(); ++i) {
        const QString column = QStringLiteral("PageSize%1").arg(i + 1);
        auto* spin = new QSpinBox(page);
        spin->setObjectName(QStringLiteral("Spin_") + column);
        // The minimum of 1 means that a missing or zero page size is shown, and then collected, as
        // 1.
        spin->setRange(1, 10000);
        m_numbers[column] = spin;
        form->addRow(captions.at(i), spin);
    }
    return page;
}

QWidget* TFormZT_Option::otherPage()
{
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    // Kept apart from m_numbers because that map is read and written as whole numbers, while this
    // amount has two decimals.
    m_points = new QDoubleSpinBox(page);
    m_points->setObjectName(QStringLiteral("Spin_JF"));
    m_points->setRange(0, 1e9);
    m_points->setDecimals(2);
    auto* pointsRow = new QHBoxLayout;
    pointsRow->addWidget(new QLabel(QStringLiteral("会员每累计消费："), page));
    pointsRow->addWidget(m_points);
    pointsRow->addWidget(new QLabel(QStringLiteral("元,积1分"), page));
    form->addRow(pointsRow);
    // Each key is a parameter column read as a boolean; registering the box in m_flags is what
    // links the two.
    const QList<std::pair<QString, QString>> flags = {
        {QStringLiteral("BJ_AUTO"), QStringLiteral("软件打开时自动报警")},
        {QStringLiteral("TS_AUTO"), QStringLiteral("低于成本均价销售时提示")},
        {QStringLiteral("JG_AUTO"), QStringLiteral("入库时根据销售折扣自动生成售价")},
        {QStringLiteral("QR_DBD"), QStringLiteral("调拨单需经调入仓库确认才能增加库存")},
        {QStringLiteral("ALLOW_FKC"), QStringLiteral("允许负库存")},
        {QStringLiteral("LIMIT_GHS"), QStringLiteral("通过供货商限制订货时商品的选择")}};
    for (const auto& [column, caption] : flags) {
        auto* box = new QCheckBox(caption, page);
        box->setObjectName(QStringLiteral("Check_") + column);
        m_flags[column] = box;
        form->addRow(box);
    }
    auto* days = new QSpinBox(page);
    days->setObjectName(QStringLiteral("Spin_BJ_DATE"));
    days->setRange(0, 3650);
    m_numbers[QStringLiteral("BJ_DATE")] = days;
    form->addRow(QStringLiteral("离退货期天数<="), days);
    // Unlike publicBox(), this makes a box that cannot be edited, so fill() and collect() store
    // the position of the choice instead of its text. Picking the second of the three precision
    // entries stores "1". Reordering the items would therefore change the meaning of stored
    // values.
    const auto choice = [&](const QString& key, const QStringList& items, const QString& caption) {
        auto* box = new QComboBox(page);
        box->setObjectName(QStringLiteral("Combo_") + key);
        box->addItems(items);
        m_publicBoxes[key] = box;
        form->addRow(caption, box);
    };
    choice(QStringLiteral("TC"),
           {QStringLiteral("根据员工资料中设置的提成比率计算"),
            QStringLiteral("根据商品资料中设置的提成比率计算")},
           QStringLiteral("员工提成计算方法："));
    choice(QStringLiteral("JD"), {QStringLiteral("元"), QStringLiteral("角"), QStringLiteral("分")},
           QStringLiteral("销售额精度："));
    choice(QStringLiteral("FS"),
           {QStringLiteral("数据库(二进制形式)"), QStringLiteral("硬  盘(文件形式)")},
           QStringLiteral("商品图例(片)存放方式："));
    return page;
}

// Copies the rules' values into the widgets; collect() is the way back. A key missing from the
// parameters gives an empty text, an unticked box or 0, the last subject to the spin box's range.
void TFormZT_Option::fill()
{
    // While this is set, the change handlers ignore what the code writes, so filling does not feed
    // values back into the rules.
    m_filling = true;
    const auto& p = m_rules.parameters;
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        it.value()->setText(p.value(it.key()).toString());
    for (auto it = m_flags.cbegin(); it != m_flags.cend(); ++it)
        it.value()->setChecked(p.value(it.key()).toBool());
    for (auto it = m_numbers.cbegin(); it != m_numbers.cend(); ++it)
        it.value()->setValue(p.value(it.key()).toInt());
    m_points->setValue(p.value(QStringLiteral("JF")).toDouble());
    m_advertisement->setPlainText(p.value(QStringLiteral("Adv_Word")).toString());
    m_supplierName->setText(m_rules.supplierName);
    m_customerName->setText(m_rules.customerName);
    for (auto it = m_publicBoxes.cbegin(); it != m_publicBoxes.cend(); ++it) {
        // An editable box takes the text even when it is not in its list. The others read it as a
        // position held within the list: with three items "7" selects the last one, and text that
        // is not a number selects the first.
        const QString value = m_rules.publicValues.value(it.key());
        if (it.value()->isEditable())
            it.value()->setCurrentText(value);
        else
            it.value()->setCurrentIndex(qBound(0, value.toInt(), it.value()->count() - 1));
    }
    m_codeBar->setText(m_rules.publicValues.value(QStringLiteral("CodeBarStorage")));
    for (auto it = m_posBoxes.cbegin(); it != m_posBoxes.cend(); ++it)
        it.value()->setChecked(m_rules.posValues.value(it.key()));
    // Cleared before fillGrids(), which sets and clears the flag itself. The flag is a plain bool,
    // not a counter, so such sections cannot be nested.
    m_filling = false;
    fillGrids();
}

// Rebuilds the three grids from the rules. Grid row r always shows list element r, which the
// change handlers, collect() and deletePromotionPeriod() depend on. Ticks and account codes not
// yet collected are overwritten.
void TFormZT_Option::fillGrids()
{
    m_filling = true;
    // Removes just the editable flag, so the cell can still be selected.
    const auto readOnly = [](const QString& text) {
        auto* item = new QTableWidgetItem(text);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        return item;
    };
    m_roles->setRowCount(int(m_rules.accountRoles.size()));
    for (int r = 0; r < m_rules.accountRoles.size(); ++r) {
        m_roles->setItem(r, 0, readOnly(m_rules.accountRoles.at(r).KMMC));
        m_roles->setItem(r, 1, new QTableWidgetItem(m_rules.accountRoles.at(r).KMBM));
    }
    m_decimals->setRowCount(int(m_rules.decimalPlaces.size()));
    for (int r = 0; r < m_rules.decimalPlaces.size(); ++r) {
        const auto& row = m_rules.decimalPlaces.at(r);
        m_decimals->setItem(r, 0, readOnly(row.XM));
        // An empty cell stands for no value, which is different from a stored 0.
        m_decimals->setItem(r, 1,
                            new QTableWidgetItem(row.XSW ? QString::number(*row.XSW) : QString()));
    }
    m_periods->setRowCount(int(m_rules.promotionPeriods.size()));
    for (int r = 0; r < m_rules.promotionPeriods.size(); ++r) {
        const auto& row = m_rules.promotionPeriods.at(r);
        m_periods->setItem(r, 0, new QTableWidgetItem(OptionsRules::periodTimeText(row.QSSJ)));
        m_periods->setItem(r, 1, new QTableWidgetItem(OptionsRules::periodTimeText(row.JZSJ)));
        m_periods->setItem(r, 2, new QTableWidgetItem(QString::number(row.ZK)));
        auto* inUse = new QTableWidgetItem;
        // The editable flag is left out, so the cell offers a check box but no text editor.
        inUse->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        inUse->setCheckState(row.inUse ? Qt::Checked : Qt::Unchecked);
        m_periods->setItem(r, 3, inUse);
    }
    m_filling = false;
}

// Copies the widgets back into the rules. The grids must have as many rows as the lists, because
// item() returns null for a missing cell; that is why code that changes a list calls fillGrids()
// afterwards. Decimals are not read here, as their change handler has already stored them.
void TFormZT_Option::collect()
{
    auto& p = m_rules.parameters;
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        p[it.key()] = it.value()->text();
    for (auto it = m_flags.cbegin(); it != m_flags.cend(); ++it)
        p[it.key()] = it.value()->isChecked();
    for (auto it = m_numbers.cbegin(); it != m_numbers.cend(); ++it)
        p[it.key()] = it.value()->value();
    p[QStringLiteral("JF")] = m_points->value();
    p[QStringLiteral("Adv_Word")] = m_advertisement->toPlainText();
    // Mirrors fill(): text for an editable box, the position written as a number for the others.
    for (auto it = m_publicBoxes.cbegin(); it != m_publicBoxes.cend(); ++it)
        m_rules.publicValues[it.key()] = it.value()->isEditable()
                                             ? it.value()->currentText()
                                             : QString::number(it.value()->currentIndex());
    m_rules.publicValues[QStringLiteral("CodeBarStorage")] = m_codeBar->text();
    for (auto it = m_posBoxes.cbegin(); it != m_posBoxes.cend(); ++it)
        m_rules.posValues[it.key()] = it.value()->isChecked();
    // Account codes have no change handler, so whether typed or picked they reach the rules only
    // here, without outer blanks.
    for (int r = 0; r < m_rules.accountRoles.size(); ++r)
        m_rules.accountRoles[r].KMBM = m_roles->item(r, 1)->text().trimmed();
    // The times and discounts were taken as typed.
    for (int r = 0; r < m_rules.promotionPeriods.size(); ++r)
        m_rules.promotionPeriods[r].inUse = m_periods->item(r, 3)->checkState() == Qt::Checked;
}

void TFormZT_Option::btSaveClick()
{
    collect();
    // The snapshot moves forward only when the save succeeds. After a failed save the edits still
    // count as unsaved, and closing asks about them.
    if (m_rules.save())
        m_savedValues = m_rules.editedValues();
    // Runs after success and failure alike, so the grids show what the rules hold once save() has
    // returned.
    fillGrids();
}

// The exit button, Escape and the window's close button all lead here, so each of them gets the
// same question.
void TFormZT_Option::reject()
{
    // Needed before comparing, because edits outside the decimal and period grids are mostly still
    // in the widgets. Answering no returns without closing, with everything kept.
    collect();
    if (m_rules.editedValues() != m_savedValues &&
        !ui::askYesNo(QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示")))
        return;
    QDialog::reject();
}

// Copies the drawer settings from the boxes into the session first, so the test uses what is on
// the screen without a save. The session keeps these values after the test.
void TFormZT_Option::btTestDrawerClick()
{
    dm::Session& s = m_dm.session();
    s.DrawerPort = m_publicBoxes.value(QStringLiteral("QXFS"))->currentText();
    s.DrawerCommand = m_publicBoxes.value(QStringLiteral("QXSTR"))->currentText();
    s.DrawerBaud = m_publicBoxes.value(QStringLiteral("QXBTL"))->currentText();
    dm::OpenCashDrawer(m_dm);
}

// Lets the user pick a partner and stores the code in the parameters and the box, and the name in
// the rules and the label. Cancelling changes nothing.
void TFormZT_Option::choosePartner(bool supplier)
{
    QString code;
    QString name;
    if (!dm::ChoosePartner(code, name, supplier ? QStringLiteral("GHS") : QStringLiteral("KH"),
                           this))
        return;
    const QString column = supplier ? QStringLiteral("DEFAULT_GHS") : QStringLiteral("DEFAULT_KH");
    m_rules.parameters[column] = code;
    (supplier ? m_rules.supplierName : m_rules.customerName) = name;
    m_filling = true;
    m_texts.value(column)->setText(code);
    // A box marked as modified would be looked up again when it is next left, though the chosen
    // code is already in place.
    m_texts.value(column)->setModified(false);
    m_filling = false;
    (supplier ? m_supplierName : m_customerName)->setText(name);
}

// Called by the picker button in an account cell. A cancelled choice or an empty path leaves the
// cell alone; otherwise the last element of the path becomes its text, and collect() carries it
// into the rules later.
void TFormZT_Option::chooseAccount(int row)
{
    // Guards the item() call below, which would return null for a row outside the grid.
    if (row < 0 || row >= m_roles->rowCount())
        return;
    QStringList path;
    QString fullName;
    QString auxiliaryKind;
    if (!dm::ChooseLedgerAccountPath(QStringLiteral("1"), path, fullName, auxiliaryKind, this) ||
        path.isEmpty())
        return;
    m_roles->item(row, 1)->setText(path.last().trimmed());
}

void TFormZT_Option::chooseBarcodeLibrary()
{
    ui::FileRequest request;
    request.caption = QStringLiteral("选择条码库文件");
    // The library is an SQLite file, by default beside the account sets in the home's "data".
    request.folder = m_dm.session().ProgramFolder + QStringLiteral("data");
    request.filter = QStringLiteral("SQLite files (*.db)|*.db");
    const std::optional<QString> chosen = ui::Prompter::current().openFileName(request);
    // Only the box changes here; the path reaches the rules with the next collect().
    if (chosen && !chosen->isEmpty())
        m_codeBar->setText(*chosen);
}

void TFormZT_Option::addPromotionPeriod()
{
    // fillGrids() redraws from the rules, so ticks and account codes that exist only in the cells
    // must be collected first or they would be lost.
    collect();
    m_rules.promotionPeriods << m_rules.newPromotionPeriod();
    fillGrids();
}

void TFormZT_Option::deletePromotionPeriod()
{
    const int row = m_periods->currentRow();
    // currentRow() is -1 when no cell is current, in which case nothing is deleted.
    if (row < 0 || row >= m_rules.promotionPeriods.size())
        return;
    // Must come before the removal, since collect() matches grid rows to list elements by
    // position. With rows A, B and C, removing A first would give B the tick of A and C the tick
    // of B.
    collect();
    m_rules.promotionPeriods.removeAt(row);
    fillGrids();
}

}  // namespace accountsets
