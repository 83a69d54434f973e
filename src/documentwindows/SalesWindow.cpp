/*
 * Builds the head, line grid and foot common to the sales slip and the sales return, and turns
 * clicks, hot keys and scans into calls on the rules in m_rules. Head widgets are bound to
 * document fields by name, while customers, goods and prices go through the rules; documentShown
 * then brings the balances and the sale type box up to date. setRules must come before
 * buildSalesPanels, which hands the stored options to the rules and takes the choice lists from
 * them. The options are read from the ini section of the document type and written back by
 * writeOptions.
 */
#include "documentwindows/SalesWindow.h"

#include "datamodule/Choosers.h"
#include "datamodule/GridLayout.h"
#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "platform/data/Dataset.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/DialogRunner.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/FieldEdit.h"
#include "platform/ui/grid/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace documentwindows {

namespace {

const QColor BlueTitle = QColor::fromRgba(dm::BlueTitleColor);

// Widths in characters of a digit, so that columns fit their figures at any font size.
int digits(const QWidget& widget, int count)
{
    return ui::digitsWidth(widget.fontMetrics(), count);
}

// The barcode box takes Enter itself; the window's Enter rule leaves it alone.
class BarcodeBox : public QLineEdit {
public:
    BarcodeBox(std::function<void()> entered, QWidget* parent)
        : QLineEdit(parent), m_entered(std::move(entered))
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Key_Return is the main key and Key_Enter the one on the number pad; a scanner may send
        // either. The event is not passed on to QLineEdit, so the callback is the one thing that
        // runs.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            m_entered();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    std::function<void()> m_entered;
};

// An editor the operator's rights keep read-only in every state: grey and out of the tab order.
void lockEditor(QLineEdit& edit)
{
    edit.setReadOnly(true);
    // A read-only QLineEdit would still take the focus by Tab or click.
    edit.setFocusPolicy(Qt::NoFocus);
    edit.setStyleSheet(QStringLiteral("background: #e0e0e0"));
    // Overwrites a StateTag given earlier, so this function has to be called after the tag is set,
    // as the customer box and addReductionBox do.
    edit.setProperty("tag", 0);
}

// A caption marks a letter only where no button of the window and no main-menu title has it.
QLabel* captionFor(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // The buddy is the widget that receives the focus when the marked letter is pressed, such as
    // Alt+W for 仓库(&W).
    label->setBuddy(buddy);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

}  // namespace

// The base takes the document over first, and m_sales is then bound to the object it holds; the
// parameter itself is empty by that time. The cast is valid because the parameter type admits
// nothing but a SalesDocument. m_rules is still null here, so nothing may use the rules until the
// concrete window has called setRules.
SalesWindow::SalesWindow(dm::TFormDM& module, std::unique_ptr<documents::SalesDocument> document,
                         QWidget* parent)
    : DocumentWindow(module, std::move(document), parent)
    , m_sales(static_cast<documents::SalesDocument&>(DocumentWindow::document()))
{
}

// Lays the head out on columns 0 to 7: row 0 holds customer, warehouse and employee, row 1 sale
// type, balances and options, row 2 the barcode box. Rights are asked once, while the widgets are
// built, and decide which of them are locked or hidden. m_rules is dereferenced on the way and
// must be set.
void SalesWindow::buildSalesPanels()
{
    data::Dataset& head = m_sales.head();
    const dm::Session& session = module().session();
    QGridLayout& top = headLayout();

    m_customer = new ui::FieldEdit(head, QStringLiteral("DWBM"), this);
    m_customer->setProperty("tag", StateTag);
    m_customer->setMaximumWidth(digits(*this, 12));
    if (module().LacksOtherRight(nullptr, QStringLiteral("HY_SG"))) {
        // The customer then comes from the picker or the card dialog only.
        lockEditor(*m_customer);
    }
    m_customerPicker = new QToolButton(this);
    m_customerPicker->setObjectName(QStringLiteral("btTS"));
    m_customerPicker->setText(QStringLiteral("..."));
    m_customerPicker->setProperty("tag", StateTag);
    m_customerPicker->setFocusPolicy(Qt::NoFocus);
    // Qt does not support exceptions that leave a slot, so the work of the handlers that can fail
    // runs inside runGuarded.
    connect(m_customerPicker, &QToolButton::clicked, this,
            [this] { ui::runGuarded(QString(), [this] { btTSClick(); }); });
    auto* customerName = new ui::FieldEdit(head, QStringLiteral("DWMC"), this);
    customerName->setReadOnly(true);
    customerName->setFocusPolicy(Qt::NoFocus);
    auto* customerRow = new QHBoxLayout;
    customerRow->setSpacing(2);
    customerRow->addWidget(m_customer);
    customerRow->addWidget(m_customerPicker);
    customerRow->addWidget(customerName, 1);
    top.addWidget(captionFor(QStringLiteral("客户："), m_customer, this), 0, 0);
    top.addLayout(customerRow, 0, 1, 1, 3);
    bindField(QStringLiteral("DWBM"), m_customer);
    bindFocusKey(121, m_customer);

    m_warehouse = addChoiceBox(top, 0, 4, QStringLiteral("仓库(&W)："), QStringLiteral("CKBM"), 111);
    m_employee =
        addChoiceBox(top, 0, 6, QStringLiteral("经办人："), QStringLiteral("JBRBM"), 161);

    m_saleType = new QComboBox(this);
    m_saleType->setObjectName(QStringLiteral("LX"));
    m_saleType->addItems({QStringLiteral("批发"), QStringLiteral("零售")});
    if (module().LacksOtherRight(nullptr, QStringLiteral("CanUsePFJ"))) {
        // Retail only, whatever the slip's state.
        m_saleType->setCurrentText(QStringLiteral("零售"));
        // This branch sets no StateTag, so the box does not count among the widgets that follow
        // the document's state and stays disabled.
        m_saleType->setEnabled(false);
    } else {
        m_saleType->setProperty("tag", StateTag);
    }
    // activated fires for a choice made by the operator and not for setCurrentText. With
    // currentTextChanged, documentShown would set the sale type again and reprice the slip each
    // time it refreshes the box.
    connect(m_saleType, &QComboBox::activated, this, [this] {
        ui::runGuarded(QString(), [this] { m_rules->setSaleType(m_saleType->currentText()); });
    });
    top.addWidget(captionFor(QStringLiteral("销售类型："), m_saleType, this), 1, 0);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(m_saleType);
    typeRow->addStretch();
    top.addLayout(typeRow, 1, 1);
    bindFocusKey(171, m_saleType);

    // The order must be that of SalesController::balanceTexts: advance, receivable, payable. The
    // tool tip set from here is also the prefix that documentShown puts before the amount.
    const QStringList hints{QStringLiteral("预收余额"), QStringLiteral("应收余额"),
                            QStringLiteral("应付余额")};
    auto* balances = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("balance%1").arg(i + 1));
        label->setToolTip(hints.at(i));
        label->setStyleSheet(QStringLiteral("color: #b00000"));
        m_balances.at(std::size_t(i)) = label;
        balances->addWidget(label);
    }
    balances->addStretch();
    top.addLayout(balances, 1, 2, 1, 2);

    m_barcode = new BarcodeBox(
        [this] { ui::runGuarded(QString(), [this] { Edit_TXMKeyPress(); }); }, this);
    m_barcode->setObjectName(QStringLiteral("Edit_TXM"));
    // Follows the state, and takes Enter itself.
    m_barcode->setProperty("tag", NoEnterTag);
    m_barcode->setPlaceholderText(QStringLiteral("扫描条码或输入商品编码、简拼后回车"));
    top.addWidget(captionFor(QStringLiteral("条码(&M)："), m_barcode, this), 2, 0);
    top.addWidget(m_barcode, 2, 1, 1, 7);
    bindFocusKey(301, m_barcode);

    // May be null; both options then start unchecked.
    ini::IniFile* settings = module().DefaultIni();
    const QString section = type().iniSection;
    m_lastPrice = new QCheckBox(QStringLiteral("使用当前客户最近一次购买价格"), this);
    m_lastPrice->setObjectName(QStringLiteral("CheckBox_Price"));
    m_lastPrice->setFocusPolicy(Qt::NoFocus);
    m_addUp = new QCheckBox(QStringLiteral("相同商品自动累加"), this);
    m_addUp->setObjectName(QStringLiteral("CheckBox_AddUp"));
    m_addUp->setFocusPolicy(Qt::NoFocus);
    m_addUp->setChecked(settings && settings->ReadBool(section, QStringLiteral("AddUp"), false));
    // Decides three things below: whether the last-price box is shown, whether its stored state is
    // used, and whether the price columns are locked.
    const bool mayChangePrices = !module().LacksOtherRight(nullptr, QStringLiteral("SJTZ"));
    m_lastPrice->setVisible(mayChangePrices);
    m_lastPrice->setChecked(mayChangePrices && settings &&
                            settings->ReadBool(section, QStringLiteral("DJ"), false));
    // setChecked emits no clicked signal, so the stored options reach the rules through these two
    // calls and not through the handlers connected below.
    m_rules->setUseLastPrice(m_lastPrice->isChecked());
    m_rules->setAddUpSameGoods(m_addUp->isChecked());
    connect(m_lastPrice, &QCheckBox::clicked, this, [this] { optionClicked(); });
    // Adding up is about the scans to come: the prices of the lines stay as they are.
    connect(m_addUp, &QCheckBox::clicked, this,
            [this] { m_rules->setAddUpSameGoods(m_addUp->isChecked()); });
    auto* options = new QHBoxLayout;
    options->addWidget(m_lastPrice);
    options->addWidget(m_addUp);
    options->addStretch();
    top.addLayout(options, 1, 4, 1, 4);
    top.setColumnStretch(3, 1);

    // The line grid.
    QList<ui::GridColumn> columns;
    // The reference returned points into the list and holds only until the next add, which may
    // move the elements. Finish setting up one column before adding the next.
    const auto add = [&columns](const QString& field, const QString& title, int width,
                                bool readOnly = false) -> ui::GridColumn& {
        columns << ui::columnOf(field, title, width, readOnly);
        return columns.last();
    };
    add(QStringLiteral("XH"), QStringLiteral("序号"), digits(*this, 3), true);
    ui::GridColumn& code = add(QStringLiteral("SPBM"), QStringLiteral("商品编码"), digits(*this, 10));
    code.ellipsisButton = true;
    code.footerValue = ui::FooterValue::Text;
    code.footerText = QStringLiteral("合  计");
    add(QStringLiteral("SPTM"), QStringLiteral("商品条码"), digits(*this, 13), true);
    add(QStringLiteral("SPMC"), QStringLiteral("商品名称"), digits(*this, 22), true);
    for (int i = 0; i < 4; ++i) {
        // All four attribute columns are added, and one without a caption is hidden. With i = 1
        // and no caption the field is SX02 and the title 商品属性2.
        const QString caption = session.GoodsAttributeCaptions.at(std::size_t(i));
        ui::GridColumn& attribute =
            add(QStringLiteral("SX0%1").arg(i + 1),
                caption.isEmpty() ? QStringLiteral("商品属性%1").arg(i + 1) : caption,
                digits(*this, 8), true);
        attribute.visible = !caption.isEmpty();
    }
    add(QStringLiteral("JLDW"), QStringLiteral("单位"), digits(*this, 3), true);
    add(QStringLiteral("SL"), QStringLiteral("数量"), digits(*this, 7));
    add(QStringLiteral("PRICE"), QStringLiteral("定价"), digits(*this, 8));
    add(QStringLiteral("ZK"), QStringLiteral("折扣(%)"), digits(*this, 6));
    add(QStringLiteral("DJ"), QStringLiteral("单价"), digits(*this, 8));
    add(QStringLiteral("JE"), QStringLiteral("实洋"), digits(*this, 10));
    add(QStringLiteral("HJ"), QStringLiteral("码洋"), digits(*this, 10), true);
    for (const char* flag : {"ZP", "DZ", "JF"}) {
        const QString field = QString::fromLatin1(flag);
        const QString title = field == QLatin1String("ZP")   ? QStringLiteral("赠品")
                              : field == QLatin1String("DZ") ? QStringLiteral("打折")
                                                             : QStringLiteral("积分");
        ui::GridColumn& column = add(field, title, digits(*this, 3));
        column.checkBox = true;
        column.visible = false;
    }
    // The titles are plain char literals with Chinese text and need fromUtf8; the field names are
    // ASCII, for which fromLatin1 is enough.
    for (const auto& [field, title] :
         {std::pair{"ZKJE", "折扣额"}, std::pair{"CBJJ", "成本均价"},
          std::pair{"XSCB", "销售成本"}, std::pair{"XSML", "销售毛利"},
          std::pair{"HWBH", "货位编号"}}) {
        ui::GridColumn& column =
            add(QString::fromLatin1(field), QString::fromUtf8(title), digits(*this, 9), true);
        column.visible = false;
    }
    // These nine are exactly the columns added above without the readOnly flag, so a blue title
    // marks a column that can be typed into. Keep the two in step when a column is added.
    const QStringList blue{QStringLiteral("SPBM"), QStringLiteral("SL"), QStringLiteral("PRICE"),
                           QStringLiteral("ZK"),   QStringLiteral("DJ"), QStringLiteral("JE"),
                           QStringLiteral("ZP"),   QStringLiteral("DZ"), QStringLiteral("JF")};
    const QStringList sums{QStringLiteral("SL"), QStringLiteral("JE"), QStringLiteral("HJ"),
                           QStringLiteral("ZKJE"), QStringLiteral("XSCB"),
                           QStringLiteral("XSML")};
    // Names are matched exactly here, so the spelling in both lists must be that of the add calls.
    // Hidden columns such as ZKJE get their sum as well.
    for (ui::GridColumn& column : columns) {
        if (blue.contains(column.fieldName))
            column.titleColor = BlueTitle;
        if (sums.contains(column.fieldName))
            column.footerValue = ui::FooterValue::Sum;
    }
    grid().setColumns(columns);
    grid().setFooterRowCount(1);
    grid().setSumsActive(true);
    grid().setSortOnTitleClick(false);
    // The signal comes with a column number, which is turned back into a field name so that the
    // handler does not depend on the column order.
    connect(&grid(), &ui::DataGrid::ellipsisClicked, this, [this](int column) {
        if (grid().columnField(column) &&
            grid().columnField(column)->name().compare(QStringLiteral("SPBM"),
                                                       Qt::CaseInsensitive) == 0)
            ui::runGuarded(QString(), [this] { pickGoods(); });
    });
    // The goods code comes from the current row of the line dataset and not from the index the
    // signal carries.
    connect(&grid(), &QAbstractItemView::doubleClicked, this, [this] {
        ui::runGuarded(QString(), [this] {
            dm::ShowGoodsPicture(m_sales.lines().field(QStringLiteral("SPBM")).asString(),
                                 m_rules->warehouse(), this);
        });
    });
    // The read-only state set here has a second effect: Edit_TXMKeyPress looks at the ZK column to
    // tell the rules whether the barcode box may change a price. For the type XTD the columns ZP
    // and JF are locked too.
    if (!mayChangePrices) {
        // Prices stay as the rules choose them, in every state.
        dm::SetColumnsReadOnly(grid(), type().code == QLatin1String("XTD")
                                           ? QStringLiteral("PRICE,ZK,DJ,JE,ZP,DZ,JF")
                                           : QStringLiteral("PRICE,ZK,DJ,JE,DZ"),
                               true, QColor());
    }

    // The foot both windows share: settlement method, summary and remark.
    QGridLayout& foot = footLayout();
    m_settlement = addChoiceBox(foot, 0, 8, QStringLiteral("结算方式："),
                                QStringLiteral("JSFSBM"), 341);
    auto* summary = new ui::FieldEdit(head, QStringLiteral("ZY"), this);
    // Read-only, but unlike the customer name it keeps its focus policy, so the text can still be
    // entered, selected and copied.
    summary->setReadOnly(true);
    foot.addWidget(captionFor(QStringLiteral("摘要："), summary, this), 1, 0);
    foot.addWidget(summary, 1, 1, 1, 5);
    bindFocusKey(351, summary);
    auto* remark = new ui::FieldEdit(head, QStringLiteral("BZ"), this);
    foot.addWidget(captionFor(QStringLiteral("备注(&R)："), remark, this), 1, 6);
    foot.addWidget(remark, 1, 7, 1, 3);
    bindFocusKey(352, remark);

    // The warehouse, employee and settlement boxes are filled together, so this waits until the
    // last of them, the one in the foot, exists.
    fillChoices();
    // Whoever sets the customer (typed, picked, the card), the balances follow.
    connect(&head, &data::Dataset::fieldChanged, this, [this](data::Field* field) {
        if (field && field->name().compare(QStringLiteral("DWBM"), Qt::CaseInsensitive) == 0)
            ui::runGuarded(QString(), [this] { documentShown(); });
    });
}

// Uses two columns, the caption in the given one and the box in the next. The warehouse at column
// 4 therefore takes 4 and 5, and the employee starts at 6.
ui::FieldChoice* SalesWindow::addChoiceBox(QGridLayout& layout, int row, int column,
                                           const QString& caption, const QString& fieldName,
                                           int focusKey)
{
    auto* box = new ui::FieldChoice(m_sales.head(), fieldName, this);
    box->setProperty("tag", StateTag);
    layout.addWidget(captionFor(caption, box, this), row, column);
    layout.addWidget(box, row, column + 1);
    bindField(fieldName, box);
    bindFocusKey(focusKey, box);
    return box;
}

// Takes two columns like addChoiceBox. With stateDriven the edit gets the StateTag and is left
// open for input; without it the edit only displays and cannot take the focus. A focusKey of 0
// binds no key.
ui::FieldEdit* SalesWindow::addFootEdit(int row, int column, const QString& caption,
                                        const QString& fieldName, bool stateDriven, int focusKey)
{
    auto* edit = new ui::FieldEdit(m_sales.head(), fieldName, this);
    edit->setAlignment(Qt::AlignRight);
    edit->setMaximumWidth(digits(*this, 11));
    if (stateDriven) {
        edit->setProperty("tag", StateTag);
    } else {
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
    }
    footLayout().addWidget(captionFor(caption, edit, this), row, column);
    footLayout().addWidget(edit, row, column + 1);
    bindField(fieldName, edit);
    if (focusKey)
        bindFocusKey(focusKey, edit);
    return edit;
}

void SalesWindow::addReductionBox(int row, int column)
{
    // Created as a state-driven edit first. Without the right, lockEditor then takes the tag away
    // again, so the document's state does not open the box.
    ui::FieldEdit* reduction = addFootEdit(row, column, QStringLiteral("调减："),
                                           QStringLiteral("TJE"), true, 311);
    if (module().LacksOtherRight(nullptr, QStringLiteral("JETJ")))
        lockEditor(*reduction);
}

void SalesWindow::fillChoices()
{
    // All three lists are fetched before the first box is filled, so a failure in any of them
    // leaves every box without choices. Nothing is cleared first: the function is meant to run
    // once, from buildSalesPanels.
    ui::runGuarded(QString(), [this] {
        for (const auto& [box, list] :
             {std::pair{m_warehouse, m_rules->warehouses()},
              std::pair{m_employee, m_rules->employees()},
              std::pair{m_settlement, m_rules->settlementMethods()}}) {
            for (const SalesController::Choice& choice : list)
                box->addChoice(choice.name, choice.code);
            box->refresh();
        }
    });
}

// Does nothing while the lines may not change, since a new customer reprices them. A cancelled
// picker leaves the customer alone.
void SalesWindow::btTSClick()
{
    if (!document().controls().linesChangeable)
        return;
    QString code;
    QString name;
    if (!dm::ChoosePartner(code, name, QStringLiteral("KH"), this))
        return;
    m_rules->setCustomer(code);
    // A changed DWBM already refreshes the balances through fieldChanged. Picking the same
    // customer again changes no field, and this call covers that case.
    documentShown();
}

// Reads the box and hands the text to the rules, which find out whether it is goods, a quantity, a
// price or a settlement method. With no document open the text stays in the box.
void SalesWindow::Edit_TXMKeyPress()
{
    if (!document().isOpen())
        return;
    const QString text = m_barcode->text().trimmed();
    if (text.isEmpty()) {
        // Enter in an empty box moves on to the next widget, as Tab would.
        focusNextChild();
        return;
    }
    // Cleared before the rules run, so the box is ready for the next code even when the entry
    // fails with an exception.
    m_barcode->clear();
    // columnOfField is tested for a negative result: without a ZK column, or with a read-only one,
    // the rules are told that prices may not be edited.
    const int discount = grid().columnOfField(QStringLiteral("ZK"));
    m_rules->barcodeEntered(text, discount >= 0 && !grid().column(discount).readOnly);
    documentShown();
    m_barcode->setFocus();
}

// The list carries the request into the picker and the chosen codes back out. With stock it starts
// as warehouse, price column, a blank and "1"; without stock as two empty strings.
void SalesWindow::pickGoods()
{
    if (!document().controls().linesChangeable)
        return;
    const QString warehouse = m_rules->warehouse();
    QStringList list;
    bool chosen = false;
    if (pickerNeedsWarehouse()) {
        if (warehouse.isEmpty()) {
            ui::warn(QStringLiteral("请先填写[仓库]！"));
            focusField(QStringLiteral("CKBM"));
            return;
        }
        list << warehouse << m_rules->priceColumn() << QStringLiteral(" ")
             << QStringLiteral("1");
        chosen = dm::ChooseGoodsWithStock(list, this);
    } else {
        list << QString() << QString();
        chosen = dm::ChooseGoods(list, this);
    }
    if (!chosen || list.isEmpty())
        return;
    m_rules->fillPickedGoods(list);
    // The goods are in place, so the quantity is the next thing to type.
    focusField(QStringLiteral("SL"));
}

// Setting the switch alone changes no line. Choosing the current customer once more makes the
// rules price the existing lines again under the new setting. With no customer yet, chooseCustomer
// returns at once and the switch counts for the goods entered later.
void SalesWindow::optionClicked()
{
    ui::runGuarded(QString(), [this] {
        m_rules->setUseLastPrice(m_lastPrice->isChecked());
        if (document().controls().linesChangeable)
            m_rules->setCustomer(m_sales.head().field(QStringLiteral("DWBM")).asString());
    });
}

// Needs a warehouse before the dialog opens, because the rules read the lines of a sale's
// reference for that warehouse. The current customer is handed to the dialog as partner.
void SalesWindow::copyReference(const QString& caption, const QString& headTable)
{
    if (!document().controls().linesChangeable)
        return;
    if (m_rules->warehouse().isEmpty()) {
        ui::warn(QStringLiteral("请先填写[仓库]！"));
        focusField(QStringLiteral("CKBM"));
        return;
    }
    const ui::DialogResult result = ui::runDialogIfProvided(
        QStringLiteral("TFormCX_CKDJ"), this,
        {{QStringLiteral("mode"), 0},
         {QStringLiteral("caption"), caption},
         {QStringLiteral("table"), headTable},
         {QStringLiteral("partner"), m_sales.head().field(QStringLiteral("DWBM")).asString()}});
    // An accepted dialog that brings no number is treated like a cancelled one.
    const QString number = result.values.value(QStringLiteral("number")).toString();
    if (!result.accepted() || number.isEmpty())
        return;
    m_rules->copyFromReference(headTable, number);
    documentShown();
}

// True means that the action belongs to this window, also when the operator cancels or lacks the
// right; false is returned for actions not listed here.
bool SalesWindow::windowHotKey(int action)
{
    switch (action) {
    case 361:
        focusField(QStringLiteral("SPBM"));
        return true;
    case 401:
        m_customer->setFocus();
        btTSClick();
        return true;
    case 402:
        focusField(QStringLiteral("SPBM"));
        pickGoods();
        return true;
    case 408: {
        QString member;
        QString card;
        if (!dm::InputMemberCard(member, card, this))
            return true;
        // The order matters: setCustomer clears the member card number, so the card has to be set
        // after it.
        m_rules->setCustomer(member);
        m_rules->setMemberCard(card);
        documentShown();
        return true;
    }
    case 409: {
        if (module().LacksOtherRight(this, QStringLiteral("SJTZ")))
            return true;
        // The dialog starts with the discount the slip has now. The answer goes to the rules as
        // text, which they turn into a number.
        QString text = m_sales.head().field(QStringLiteral("ZDZK")).asString();
        if (!dm::InputQueryText(QStringLiteral("整单折扣"), QStringLiteral("请输入整单折扣："), 0,
                                text, this))
            return true;
        m_rules->setWholeDiscount(text);
        documentShown();
        return true;
    }
    default:
        return false;
    }
}

void SalesWindow::documentOpened(bool created)
{
    // Gives the line fields the grid titles as labels. The rules' entry checks name a field by
    // that label when something is typed into it.
    ui::labelFieldsAsTitled(grid(), document().lines());
    m_rules->opened(created);
    // The rules give the amounts their formats on the first document; a stored one was
    // already shown without them.
    for (ui::FieldEdit* edit : findChildren<ui::FieldEdit*>())
        edit->refresh();
}

// Refreshes what no bound widget shows by itself. Without an open document the balances are
// emptied, while the sale type box keeps its last value.
void SalesWindow::documentShown()
{
    const bool open = document().isOpen();
    const std::array<QString, 3> texts =
        open ? m_rules->balanceTexts() : std::array<QString, 3>{};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // A text of 120.00 on the second label is shown as 应收余额：120.00. An empty text, which the
        // rules give for a zero balance, empties the label and leaves no bare prefix.
        m_balances.at(i)->setText(texts.at(i).isEmpty()
                                      ? QString()
                                      : m_balances.at(i)->toolTip() + QStringLiteral("：") +
                                            texts.at(i));
    }
    if (open)
        m_saleType->setCurrentText(m_rules->saleType());
}

void SalesWindow::takeDocumentDate(const QDateTime& date)
{
    m_sales.setDocumentDate(date);
}

// The section and the keys LX, DJ and AddUp must match the reads in buildSalesPanels and in the
// constructor of the rules. Without settings nothing is kept.
void SalesWindow::writeOptions()
{
    ini::IniFile* settings = module().DefaultIni();
    if (!settings)
        return;
    const QString section = type().iniSection;
    settings->WriteString(section, QStringLiteral("LX"), m_rules->saleType());
    settings->WriteBool(section, QStringLiteral("DJ"), m_lastPrice->isChecked());
    settings->WriteBool(section, QStringLiteral("AddUp"), m_addUp->isChecked());
}

}  // namespace documentwindows
