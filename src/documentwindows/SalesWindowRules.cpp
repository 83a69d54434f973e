/*
 * Applies the sales rules between the document's datasets and the pricing object m_slip. Most
 * actions take the same path: readLines copies the grid into m_slip, a call there prices or sums
 * it, writeLines copies it back, and applyTotals fills the head and has totalsChanged adjust the
 * settlement. The field handlers installed by hookFields start that path when the operator edits a
 * cell. m_writing and RecalcPause keep the values written here from starting it again. opened has
 * to run for each document shown, since it sets the handlers up and resets the pricing context.
 */
#include "documentwindows/SalesWindowRules.h"

#include "datamodule/Choosers.h"
#include "datamodule/DatasetBinding.h"
#include "datamodule/GridLayout.h"
#include "datamodule/NumericEntry.h"
#include "datamodule/PromotionDiscount.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/Rounding.h"
#include "datamodule/TFormDM.h"
#include "documents/SalesDocuments.h"
#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/DialogRunner.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"
#include "sales/GoodsLookup.h"
#include "sales/SalesEntry.h"
#include "sales/SalesLineRecords.h"
#include "sales/SalesPricing.h"

#include <QSqlQuery>

namespace documentwindows {

// Reads the warehouses, employees, settlement methods and, for a sale, the promotions in force.
// They are not read again while the window lives, which is why methodChosen has to deal with a
// method it does not find. A return gets an empty set of promotions.
SalesWindowRules::SalesWindowRules(dm::TFormDM& module, documents::SalesDocument& document, Kind kind)
    : m_module(module)
    , m_document(document)
    , m_kind(kind)
    , m_warehouses(module.MainConnection)
    , m_employees(module.MainConnection)
    , m_data(module.MainConnection)
{
    dm::OpenWarehouseList(module, m_warehouses, QString());
    m_employees.setSql(QStringLiteral("select BM,MC from BM_YG where QY_FLAG='T' order by BM"));
    dm::OpenEmployeeList(module.session(), m_employees);
    m_methodList = sales::loadSettlementMethods(module.MainConnection,
                                                module.session().DefaultSettlementMethod);
    m_slip = std::make_unique<sales::SalesSlipLines>(
        m_data, kind == Kind::Sale ? sales::loadPromotionsInForce(module.MainConnection)
                                   : sales::GiftPromotions{});
    // Replaces the whole context, so the fields set individually, such as the price column below,
    // must come after it.
    m_slip->context() = sales::PricingContext::fromSession(module.session());
    const QString section = document.type().iniSection;
    ini::IniFile* settings = module.DefaultIni();
    m_saleType = settings ? settings->ReadString(section, QStringLiteral("LX"),
                                                 QStringLiteral("零售"))
                          : QStringLiteral("零售");
    // A stored empty type falls back to retail. Without the right CanUsePFJ a stored 批发 is
    // overruled too, in line with the window, which locks its box on 零售.
    if (m_saleType.isEmpty() || module.LacksOtherRight(nullptr, QStringLiteral("CanUsePFJ")))
        m_saleType = QStringLiteral("零售");
    m_document.setSaleType(m_saleType);
    // Until a customer is chosen the slip is priced as for anyone who is not a member.
    m_slip->context().priceColumn =
        sales::choosePriceColumn(sales::CustomerPricing{}, m_saleType, 100).priceColumn;
}

SalesWindowRules::~SalesWindowRules() = default;

// BM becomes the code and MC the name. Rows are read by number, so the list's current row stays
// where it is. A list that is not open gives no choices.
QList<SalesController::Choice> SalesWindowRules::choicesOf(data::Dataset& list)
{
    QList<Choice> choices;
    if (!list.isOpen())
        return choices;
    for (int row = 0; row < list.recordCount(); ++row)
        choices << Choice{list.valueAt(row, list.field(QStringLiteral("BM")).index()).toString(),
                          list.valueAt(row, list.field(QStringLiteral("MC")).index()).toString()};
    return choices;
}

QList<SalesController::Choice> SalesWindowRules::warehouses()
{
    return choicesOf(m_warehouses);
}

QList<SalesController::Choice> SalesWindowRules::employees()
{
    return choicesOf(m_employees);
}

// Taken from the same m_methodList that methodChosen searches, so every method offered in the box
// can be found when it is chosen.
QList<SalesController::Choice> SalesWindowRules::settlementMethods()
{
    QList<Choice> choices;
    for (const sales::SettlementMethod& method : m_methodList.methods)
        choices << Choice{method.BM, method.MC};
    return choices;
}

void SalesWindowRules::setMemberCard(const QString& cardNumber)
{
    m_document.setMemberCardNo(cardNumber);
}

// Asks the database on each call, so the amounts are current and not those of the time the slip
// was opened. Null and zero give an empty text: null, 120.5 and 0 become "", "120.50" and "". A
// negative balance is shown with its sign.
std::array<QString, 3> SalesWindowRules::balanceTexts()
{
    std::array<QString, 3> texts;
    const QString customer = m_document.head().field(QStringLiteral("DWBM")).asString();
    if (customer.isEmpty())
        return texts;
    QSqlQuery row = m_module.MainConnection.exec(
        QStringLiteral("select YUSYE,YINSYE,YINFYE from BM_WLDW where BM=?"), {customer},
        QStringLiteral("读取客户余额"));
    if (!row.next())
        return texts;
    for (int i = 0; i < 3; ++i) {
        const double value = row.value(i).toDouble();
        if (value != 0)
            texts.at(std::size_t(i)) = QString::number(value, 'f', 2);
    }
    return texts;
}

// Empty both when no document is open and when none is chosen yet, so callers need a single test.
QString SalesWindowRules::warehouse()
{
    if (!m_document.isOpen())
        return QString();
    return m_document.head().field(QStringLiteral("CKBM")).asString();
}

// The type is remembered even when the lines may not change, and then counts for the next new
// slip. On a changeable slip it is stored in LX, and the current customer is chosen again, because
// the price column follows from customer and sale type together.
void SalesWindowRules::setSaleType(const QString& saleType)
{
    m_saleType = saleType;
    m_document.setSaleType(saleType);
    if (!m_document.controls().linesChangeable)
        return;
    data::Dataset& head = m_document.head();
    if (!head.isEditing())
        head.edit();
    head.field(QStringLiteral("LX")).setValue(saleType);
    setCustomer(head.field(QStringLiteral("DWBM")).asString());
}

// Changes the switch only. Lines already priced keep their prices until the slip is repriced,
// which the window brings about by choosing the customer again.
void SalesWindowRules::setUseLastPrice(bool on)
{
    m_slip->context().useLastPrice = on;
}

void SalesWindowRules::setAddUpSameGoods(bool on)
{
    // Read in fillGoods for scanned goods, mode 3; goods typed into the grid or picked from the
    // list are not added up.
    m_addUp = on;
}

// One box takes four kinds of entry, and readBarcodeBox tells them apart by the text, the right to
// edit prices and the known settlement methods. Quantity and price go to the current line, a
// method to the head, and anything taken as goods to fillGoods. With no document open the entry is
// dropped.
void SalesWindowRules::barcodeEntered(const QString& typed, bool priceEditable)
{
    if (!m_document.isOpen())
        return;
    const sales::BarcodeBoxEntry entry = sales::readBarcodeBox(typed, priceEditable, m_methodList);
    data::Dataset& lines = m_document.lines();
    switch (entry.kind) {
    case sales::BarcodeBoxEntry::Quantity:
    case sales::BarcodeBoxEntry::UnitPrice:
        if (lines.isEmpty())
            return;
        lines.edit();
        // As typed into the column: its entry check, then the line and the totals follow.
        lines.field(entry.kind == sales::BarcodeBoxEntry::Quantity ? QStringLiteral("SL")
                                                                   : QStringLiteral("DJ"))
            .setText(entry.text);
        return;
    case sales::BarcodeBoxEntry::SettlementChoice: {
        data::Dataset& head = m_document.head();
        if (!head.isEditing())
            head.edit();
        // Setting the field runs its change handler, methodChosen, which updates the settlement
        // rows.
        head.field(QStringLiteral("JSFSBM")).setValue(entry.text);
        return;
    }
    case sales::BarcodeBoxEntry::Goods:
        fillGoods(entry.text, 3);
        return;
    case sales::BarcodeBoxEntry::Nothing:
        return;
    }
}

}  // namespace documentwindows


namespace documentwindows {

namespace {

const QString SaleSlipHead = QStringLiteral("XSD_ZB");

// A number field of a row as the rules read it.
double number(const data::Dataset& rows, int row, const char* name)
{
    // A field the dataset does not have counts as 0, and the text reader below gives an empty
    // string for it, so callers need not know which columns a table carries.
    const data::Field* field = rows.findField(QLatin1String(name));
    return field ? rows.valueAt(row, field->index()).toDouble() : 0;
}

QString text(const data::Dataset& rows, int row, const char* name)
{
    const data::Field* field = rows.findField(QLatin1String(name));
    return field ? rows.valueAt(row, field->index()).toString() : QString();
}

// Writes a value into a field of the row being edited when the dataset has it and it differs.
void put(data::Dataset& rows, const char* name, const QVariant& value)
{
    data::Field* field = rows.findField(QLatin1String(name));
    if (!field)
        return;
    // An unchanged value is not written, so its change handler does not run. Null and 0 count as
    // different here: a 0 put over a null field is stored.
    const QVariant old = field->value();
    if (old.isNull() == value.isNull() && old == value)
        return;
    // The same number can arrive in different types, such as a field holding 30.0 and the integer
    // 30 written for a return's credit days. Comparing both as doubles treats them as equal.
    if (field->isNumeric() && !old.isNull() && !value.isNull() &&
        old.toDouble() == value.toDouble())
        return;
    field->setValue(value);
}

QVariant decimalValue(const sales::Decimal& value)
{
    return value.toDouble();
}

QVariant optionalDecimal(const std::optional<sales::Decimal>& value)
{
    // An amount that is not set becomes null in the field, which readSettlement can later tell
    // from 0.
    return value ? QVariant(value->toDouble()) : QVariant();
}

}  // namespace

bool SalesWindowRules::editable() const
{
    return m_document.controls().linesChangeable;
}

namespace {

// Field events come from editors and the grid: whatever goes wrong in them is told, and the
// entry goes on.
data::Field::ChangeHandler guarded(std::function<void(data::Field&)> handler)
{
    return [handler = std::move(handler)](data::Field& field) {
        ui::runGuarded(QString(), [&] { handler(field); });
    };
}

data::Field::SetTextHook guardedText(std::function<void(data::Field&, const QString&)> hook)
{
    return [hook = std::move(hook)](data::Field& field, const QString& typed) {
        ui::runGuarded(QString(), [&] { hook(field, typed); });
    };
}

}  // namespace

// Runs once, as m_hooked records, and only when the head is open, because the fields must exist. A
// SetText hook sees typed text and decides what gets into the field. A change handler runs for any
// new value, whether typed or set by code, which is why the handlers that recalculate test
// m_writing and editable first.
void SalesWindowRules::hookFields()
{
    if (m_hooked || !m_document.head().isOpen())
        return;
    m_hooked = true;
    data::Dataset& head = m_document.head();
    data::Dataset& lines = m_document.lines();
    dm::ApplyNumericFormats(head);
    dm::ApplyNumericFormats(lines);
    const auto decimalEntry = [](const QString& caption) {
        return [caption](data::Field& field, const QString& typed) {
            dm::FieldEntry entry(field);
            dm::SetDecimalField(entry, typed, caption);
        };
    };
    // The typed text is not stored as it is. chooseCustomer searches with it and writes DWBM
    // itself once a customer is settled; true makes it warn when there is none.
    head.field(QStringLiteral("DWBM")).setOnSetText(guardedText([this](data::Field&, const QString& typed) {
        chooseCustomer(typed.trimmed(), true);
    }));
    head.field(QStringLiteral("TJE")).setOnSetText(decimalEntry(QStringLiteral("调减")));
    head.field(QStringLiteral("TJE")).setOnChange(guarded([this](data::Field&) { totalsChanged(); }));
    // The same pair that applyCustomer fills: SKQX for a sale, FKQX for a return.
    const QString days = m_kind == Kind::Sale ? QStringLiteral("SKQX") : QStringLiteral("FKQX");
    head.field(days).setOnSetText([](data::Field& field, const QString& typed) {
        dm::FieldEntry entry(field);
        dm::SetIntegerField(entry, typed, field.displayLabel());
    });
    // On a sale the received amount passes through receivedTyped, which stores it together with
    // the rest of the settlement. On a return XJS is stored by the entry check first, and its
    // change handler then adjusts the other amounts.
    if (m_kind == Kind::Sale) {
        head.field(QStringLiteral("SK")).setOnSetText(
            guardedText([this](data::Field& field, const QString& typed) {
                receivedTyped(field, typed);
            }));
    } else {
        head.field(QStringLiteral("XJS")).setOnSetText(decimalEntry(QStringLiteral("本次现付")));
        head.field(QStringLiteral("XJS")).setOnChange(guarded([this](data::Field&) { paidNowChanged(); }));
    }
    head.field(QStringLiteral("JSFSBM")).setOnChange(guarded([this](data::Field&) { methodChosen(); }));
    // The name is taken from MZ, or from MC when the lookup of MZ gives null. The warehouse also
    // becomes the one that later goods are priced for.
    head.field(QStringLiteral("CKBM")).setOnChange(guarded([this](data::Field& field) {
        if (!editable() || m_writing)
            return;
        const QString code = field.asString();
        const QVariant name = m_warehouses.lookup(QStringLiteral("BM"), {code}, QStringLiteral("MZ"));
        put(m_document.head(), "CKMC", (name.isNull() ? m_warehouses.lookup(QStringLiteral("BM"), {code}, QStringLiteral("MC")) : name).toString().trimmed());
        // The session belongs to the module and not to this window, so the choice is also seen by
        // other code that reads DefaultWarehouse.
        m_module.session().DefaultWarehouse = code;
        m_slip->context().warehouse = code;
    }));
    head.field(QStringLiteral("JBRBM")).setOnChange(guarded([this](data::Field& field) {
        if (!editable() || m_writing)
            return;
        put(m_document.head(), "JBRMC",
            m_employees.lookup(QStringLiteral("BM"), {field.asString()}, QStringLiteral("MC")));
    }));

    // The text is a search for goods, and fillGoods writes the code and the rest of the line when
    // it finds them. Emptying the cell does nothing, so a line cannot lose its goods this way.
    lines.field(QStringLiteral("SPBM"))
        .setOnSetText(guardedText([this](data::Field&, const QString& typed) {
            if (!typed.trimmed().isEmpty())
                fillGoods(typed.trimmed(), 2);
        }));
    // Named by the field's label as it is when typed into (the grid's title).
    for (const char* name : {"SL", "PRICE", "DJ", "JE"})
        lines.field(QLatin1String(name)).setOnSetText(decimalEntry(QString()));
    // mayTypeDiscount judges the current line as it stands in the grid. When it says no, the typed
    // text is dropped and the old discount stays.
    lines.field(QStringLiteral("ZK")).setOnSetText(guardedText([this](data::Field& field,
                                                                   const QString& typed) {
        const data::Dataset& rows = m_document.lines();
        if (!sales::mayTypeDiscount(sales::readSalesLine(rows, rows.currentRow())))
            return;
        dm::FieldEntry entry(field);
        dm::SetDecimalField(entry, typed, field.displayLabel());
    }));
    // Each of these fields starts lineEdited, which gets the field's name so that the pricing
    // knows which value was typed. The flag ZP is followed on a return only.
    QStringList edited{QStringLiteral("SL"), QStringLiteral("PRICE"), QStringLiteral("ZK"),
                       QStringLiteral("DJ"), QStringLiteral("JE"), QStringLiteral("JF")};
    if (m_kind == Kind::Return)
        edited << QStringLiteral("ZP");
    for (const QString& name : edited)
        lines.field(name).setOnChange(
            guarded([this](data::Field& field) { lineEdited(field.name()); }));
    // Throwing before the insert or delete stops it, so an approved document keeps its rows.
    const auto refuseWhenApproved = [this](data::Dataset&) {
        if (m_document.isApproved())
            throw db::Refusal(QString());
    };
    lines.setBeforeInsert(refuseWhenApproved);
    // The line number must be taken before the row goes, since afterwards the current row is a
    // different one. The refusal comes first, so lineRemoving runs only for a delete that is
    // allowed.
    lines.setBeforeDelete([this, refuseWhenApproved](data::Dataset& rows) {
        refuseWhenApproved(rows);
        lineRemoving();
    });
    // The new row is already counted: it gets the number after the lines before it.
    lines.setOnNewRecord([](data::Dataset& rows) {
        rows.field(QStringLiteral("XH")).setValue(rows.recordCount());
    });
    lines.setAfterDelete(
        [this](data::Dataset&) { ui::runGuarded(QString(), [this] { linesRemoved(); }); });
}

// Resets what the slip shown before left in the pricing, then takes one of two ways. A created
// document gets the default customer, its settlement row and a first empty line. A stored one gets
// its pricing context from its own customer and discount and is not repriced.
void SalesWindowRules::opened(bool created)
{
    hookFields();
    sales::PricingContext& context = m_slip->context();
    const dm::Session& session = m_module.session();
    context.warehouse = warehouse();
    // 100 is the neutral discount in percent; it applies until a customer brings another.
    context.customerDiscount = 100;
    // A return is priced at the promotion lists of the work date and knows no promotion period.
    context.date = m_kind == Kind::Sale ? m_document.documentDate().date() : session.WorkDate;
    context.periodDiscount =
        m_kind == Kind::Sale ? dm::GetPromotionDiscount(m_module.MainConnection) : 100;
    m_slip->lines().clear();
    m_slip->setMember(false);
    data::Dataset& head = m_document.head();
    if (created) {
        // A new slip starts without the customer of the slip shown before: until one is
        // chosen it is priced as for anyone who is not a member.
        context.customer.clear();
        context.priceColumn =
            sales::choosePriceColumn(sales::CustomerPricing{}, m_saleType, 100).priceColumn;
        chooseCustomer(session.DefaultCustomer, false);
        // The default method gets its settlement row at once, as choosing it would: otherwise
        // money paid on the new document would be saved without any settlement row.
        if (m_document.settlements().isOpen() && m_document.settlements().isEmpty())
            methodChosen();
        // The pause covers the append alone, so the empty line starts no recalculation. It must
        // not begin earlier: methodChosen returns at once while recalculation is off, and the
        // settlement row would be missing.
        documents::DocumentModel::RecalcPause pause(m_document);
        m_document.lines().append();
        return;
    }
    // A stored slip keeps every stored field: its price column and discount only price the
    // lines added from now on.
    context.customer = head.field(QStringLiteral("DWBM")).asString();
    const double stored = head.field(QStringLiteral("ZDZK")).asDouble();
    if (const auto customer = sales::customerByCode(m_module.MainConnection, context.customer)) {
        // The discount stored in ZDZK takes part in the choice, so added lines are priced like
        // those already on the slip.
        const sales::PriceChoice prices = sales::pricesOfLoadedSlip(*customer, m_saleType, stored);
        context.priceColumn = prices.priceColumn;
        context.customerDiscount = prices.customerDiscount;
        m_slip->setMember(customer->isMember());
    }
    // Besides the totals, lineEdited depends on this: it takes the line to go back to from m_slip
    // when the first edit is refused.
    readLines();
}

void SalesWindowRules::setCustomer(const QString& code)
{
    // Not typed, so an unknown code brings no warning: a sale then goes to the walk-in customer,
    // and a return keeps the customer it has.
    chooseCustomer(code, false);
}

// Turns a text into one customer and hands it to applyCustomer. A single hit is taken directly,
// and several are offered in a list. With no hit, typed text is answered with a warning and
// empties the customer fields. An empty text changes nothing.
void SalesWindowRules::chooseCustomer(const QString& text, bool typed)
{
    if (!m_document.isOpen() || text.isEmpty())
        return;
    m_slip->context().customerDiscount = 100;
    // The card belongs to the customer chosen before. Whoever sets a card must therefore do it
    // after choosing the customer.
    m_document.setMemberCardNo(QString());
    db::Database& database = m_module.MainConnection;
    const std::vector<sales::CustomerRow> rows = sales::findCustomers(database, text, typed);
    sales::CustomerRow chosen;
    if (rows.empty()) {
        if (typed) {
            ui::warn(QStringLiteral("无符合条件的客户！"));
            data::Dataset& head = m_document.head();
            if (!head.isEditing())
                head.edit();
            put(head, "DWBM", QVariant());
            put(head, "DWMC", QVariant());
            Q_EMIT m_document.focusRequested(QStringLiteral("DWBM"));
            return;
        }
        if (m_kind == Kind::Return)
            return;
        chosen = sales::walkInCustomer(database);
    } else if (rows.size() == 1) {
        chosen = rows.front();
    } else {
        // One question mark for each hit keeps the codes bound as parameters: three hits give "BM
        // in (?,?,?)".
        QStringList marks;
        QVariantList codes;
        for (const sales::CustomerRow& row : rows) {
            marks << QStringLiteral("?");
            codes << row.BM;
        }
        data::Dataset partners(database);
        partners.setSql(QStringLiteral("select * from BM_WLDW where BM in (%1) order by BM")
                            .arg(marks.join(QLatin1Char(','))),
                        codes);
        partners.open();
        // The result is true when the list was cancelled, the reverse of the choosers used in
        // SalesWindow.
        const bool cancelled = dm::PickPartnerFromList(m_module, partners);
        // The row the list stood on is taken, even when it was cancelled.
        const QString code = partners.isOpen() && !partners.isEmpty()
                                 ? partners.field(QStringLiteral("BM")).asString()
                                 : rows.front().BM;
        // The list yields only a code, so the full customer row is looked up among the hits,
        // ignoring case. If none matches, the first hit is used and chosen is never left empty.
        for (const sales::CustomerRow& row : rows)
            if (row.BM.compare(code, Qt::CaseInsensitive) == 0)
                chosen = row;
        if (chosen.BM.isEmpty())
            chosen = rows.front();
        if (cancelled && typed)
            Q_EMIT m_document.focusRequested(QStringLiteral("DWBM"));
    }
    // A customer refused here is not applied, so the fields DWBM and DWMC keep their values.
    // Returns and customers with a DWLX of 3 or more skip the check.
    if (m_kind == Kind::Sale && chosen.DWLX < 3 && !overdueCheckPasses(chosen))
        return;
    applyCustomer(chosen);
}

// True lets the sale go on: the program has no overdue list, the list has no rows, or the operator
// accepted it.
bool SalesWindowRules::overdueCheckPasses(const sales::CustomerRow& customer)
{
    const QString overdueList = QStringLiteral("TFormCX_CQWFKJL");
    // No overdue list in this program: nothing is overdue.
    if (!ui::DialogRunner::current().provides(overdueList))
        return true;
    const ui::DialogResult result =
        ui::runDialog(overdueList, nullptr,
                      {{QStringLiteral("name"), customer.MC}, {QStringLiteral("code"), customer.BM}});
    // The list shows itself only when the customer has overdue items.
    if (!result.values.value(QStringLiteral("hasRows"), true).toBool())
        return true;
    // A result that does not say whether there are rows is treated as having some, so the
    // operator's answer decides.
    return result.accepted();
}

// Writes the customer's data to the head, moves the pricing context to the new customer and then
// prices all lines again. With reprice false it stops before the lines, which copyFromReference
// uses to keep their prices.
void SalesWindowRules::applyCustomer(const sales::CustomerRow& customer, bool reprice)
{
    const dm::Session& session = m_module.session();
    const sales::CustomerChoice choice =
        sales::chooseCustomer(customer, session.OperatorCode, m_saleType, m_methodList);
    data::Dataset& head = m_document.head();
    if (!head.isEditing())
        head.edit();
    {
        documents::DocumentModel::RecalcPause pause(m_document);
        put(head, "DWBM", choice.DWBM);
        put(head, "DWMC", choice.DWMC);
        put(head, "JBRBM", choice.JBRBM);
        const QVariant employee =
            m_employees.lookup(QStringLiteral("BM"), {choice.JBRBM}, QStringLiteral("MC"));
        // The operator may be absent from the employee list; the name then comes from the session.
        // Any other code that is not found leaves the name null.
        put(head, "JBRMC", employee.isNull() && choice.JBRBM == session.OperatorCode
                               ? QVariant(session.OperatorName)
                               : employee);
        if (m_kind == Kind::Sale)
            put(head, "SKQX", choice.SKQX);
        else
            put(head, "FKQX", 30);  // the partner's credit days are not used for a return
    }
    sales::PricingContext& context = m_slip->context();
    context.customer = choice.DWBM;
    context.priceColumn = choice.prices.priceColumn;
    context.customerDiscount = choice.prices.customerDiscount;
    m_slip->setMember(customer.isMember());
    // Stands outside the pause on purpose: the change handler methodChosen does nothing while
    // recalculation is off, and the settlement rows would keep the former method.
    if (m_kind == Kind::Sale && !choice.settlementMethod.isEmpty())
        put(head, "JSFSBM", choice.settlementMethod);
    if (!reprice)
        return;
    readLines();
    // A slip with nothing but empty lines has nothing to price, so its lines and totals are left
    // untouched.
    bool anyGoods = false;
    for (const sales::SalesLine& line : m_slip->lines())
        anyGoods = anyGoods || line.hasGoods();
    if (!anyGoods)
        return;
    const sales::SlipTotals totals = m_slip->reprice();
    writeLines();
    applyTotals(totals);
}

// Enters the codes one after another through fillGoods. For "A", "", "B" the first goes to the
// current line, the empty one is skipped, and B gets an appended line.
void SalesWindowRules::fillPickedGoods(const QStringList& codes)
{
    data::Dataset& lines = m_document.lines();
    bool first = true;
    for (const QString& code : codes) {
        if (code.isEmpty())
            continue;
        // The first item fills the current line, every further one a line of its own.
        if (!first || lines.isEmpty()) {
            // Ends with this block, before fillGoods runs: totalsChanged needs recalculation
            // switched on, or the settlement would not follow the new goods.
            documents::DocumentModel::RecalcPause pause(m_document);
            lines.append();
        }
        fillGoods(code, 1);
        first = false;
    }
}

// Mode 1 takes the text as a goods code, the other modes as something typed that may match several
// goods. Returns nothing when no goods are found or the list is cancelled; in mode 2 the focus
// then goes back to the code cell of the current line.
std::optional<sales::GoodsRow> SalesWindowRules::lookUpGoods(const QString& text, int mode)
{
    // A return needs no stock: any goods in use.
    using Stock = sales::GoodsLookup::Stock;
    sales::GoodsLookup lookup(m_module, warehouse(),
                              m_kind == Kind::Return ? Stock::Any : Stock::Checked);
    const std::vector<sales::GoodsRow> rows = mode == 1 ? lookup.byCode(text) : lookup.typed(text);
    if (rows.empty()) {
        ui::warn(QStringLiteral("无符合条件的商品！"));
        if (mode == 2)
            Q_EMIT m_document.lineFocusRequested(m_document.lines().currentRow(),
                                                 QStringLiteral("SPBM"));
        return std::nullopt;
    }
    if (rows.size() == 1)
        return rows.front();
    // An in-memory list without a database connection, filled with the hits so that the operator
    // sees them with the price in the column that applies to this slip.
    data::Dataset list;
    for (const char* name : {"BM", "TM", "MC", "SX01", "SX02", "SX03", "SX04", "JLDW"})
        list.addField(QLatin1String(name), data::FieldKind::Text, 100);
    const QString column = priceColumn();
    list.addField(column, data::FieldKind::Float, 0, 2);
    list.createDataset();
    // The values are placed by position and must follow the order of the addField calls, with the
    // price last.
    for (const sales::GoodsRow& row : rows)
        list.appendRecord({row.BM, row.TM, row.MC, row.SX[0], row.SX[1], row.SX[2], row.SX[3],
                           row.JLDW, row.price(column)});
    list.first();
    // True means cancelled, as with the customer list.
    if (dm::PickGoodsFromList(m_module.session(), list, column)) {
        if (mode == 2)
            Q_EMIT m_document.lineFocusRequested(m_document.lines().currentRow(),
                                                 QStringLiteral("SPBM"));
        return std::nullopt;
    }
    // Only the code comes back from the list; it is matched with the hits to return the full goods
    // row.
    const QString chosen = list.field(QStringLiteral("BM")).asString();
    for (const sales::GoodsRow& row : rows)
        if (row.BM == chosen)
            return row;
    return std::nullopt;
}

// Puts goods on a line. Mode 1 is a picked code, mode 2 text typed in the code column, mode 3 an
// entry from the barcode box. A sale needs its warehouse first, because the lookup checks stock; a
// return does without one.
void SalesWindowRules::fillGoods(const QString& text, int mode)
{
    if (!editable())
        return;
    if (m_kind == Kind::Sale && warehouse().isEmpty()) {
        ui::warn(QStringLiteral("请先填写[仓库]！"));
        Q_EMIT m_document.focusRequested(QStringLiteral("CKBM"));
        return;
    }
    const std::optional<sales::GoodsRow> goods = lookUpGoods(text, mode);
    if (!goods)
        return;
    data::Dataset& rows = m_document.lines();
    // Done after the lookup, whose dialogs may take a while, so that m_slip starts from the lines
    // as they are in the grid now.
    readLines();
    sales::SalesLines& lines = m_slip->lines();
    int index = rows.currentRow();
    sales::SlipTotals totals;
    if (m_kind == Kind::Sale) {
        // Both calls report through index where the goods ended up, which need not be the current
        // line. With no current line, index is -1 and filled goods go one past the last line.
        totals = mode == 3 ? m_slip->enterScanned(index, *goods, m_addUp, &index)
                           : m_slip->fillGoods(index < 0 ? int(lines.size()) : index, *goods,
                                               &index);
    } else {
        // Scanned again with "相同商品自动累加": one more on the goods' line.
        if (mode == 3 && m_addUp) {
            // Looks for a line with the same code, ignoring case and passing over lines marked ZP.
            // A line with quantity 2 becomes 3 and is then recalculated as if the quantity had
            // been typed.
            for (int i = 0; i < int(lines.size()); ++i) {
                sales::SalesLine& same = lines[std::size_t(i)];
                if (same.ZP || same.SPBM.compare(goods->BM, Qt::CaseInsensitive) != 0)
                    continue;
                same.SL += 1;
                totals = m_slip->lineEdited(i, QStringLiteral("SL"));
                writeLines();
                rows.moveTo(i);
                applyTotals(totals);
                return;
            }
            // No line to add to, so the last one is looked at: it is used while it is empty,
            // otherwise the goods get a new line. With three filled lines index goes from 2 to 3,
            // and the line is pushed to the back.
            index = int(lines.size()) - 1;
        }
        // Goods come back at their purchase price; a return knows neither bundles nor gifts.
        if (index < 0 || (mode == 3 && lines[std::size_t(index)].hasGoods()))
            index = int(lines.size());
        sales::SalesLine line;
        if (index < int(lines.size()))
            line = lines[std::size_t(index)];
        sales::fillLineWithGoods(line, *goods, m_slip->context(), m_data,
                                 sales::NewLineCost::PurchasePrice);
        line.KB = false;
        if (index < int(lines.size()))
            lines[std::size_t(index)] = line;
        else
            lines.push_back(line);
        totals = m_slip->calculate();
    }
    writeLines();
    // The move has to wait for writeLines, since a new line has no row in the dataset before that.
    if (index < rows.recordCount())
        rows.moveTo(index);
    applyTotals(totals);
}

// Replaces all lines in m_slip. A change made there and not yet written is lost, and references to
// single lines taken before are no longer valid.
void SalesWindowRules::readLines()
{
    m_slip->lines() = sales::readSalesLines(m_document.lines());
}

// Copies m_slip back to the grid. While m_writing is set, lineEdited, lineRemoving and
// linesRemoved ignore what happens to the rows, so the rules do not answer their own writes.
void SalesWindowRules::writeLines()
{
    documents::DocumentModel::RecalcPause pause(m_document);
    // The former value is put back, not plain false, so a nested call does not end the mark of the
    // outer one. This also holds when writing throws; otherwise the handlers would stay silent
    // from then on.
    const bool wasWriting = std::exchange(m_writing, true);
    try {
        sales::writeSalesLines(m_slip->lines(), m_document.lines());
    } catch (...) {
        m_writing = wasWriting;
        throw;
    }
    m_writing = wasWriting;
}

// Stores the sums in the head and then adjusts the settlement. The pause keeps a written TJE from
// running totalsChanged halfway through; the single call comes after the block, because that
// method does nothing while recalculation is off.
void SalesWindowRules::applyTotals(const sales::SlipTotals& totals)
{
    data::Dataset& head = m_document.head();
    if (!head.isEditing())
        head.edit();
    {
        documents::DocumentModel::RecalcPause pause(m_document);
        put(head, "ZSL", decimalValue(totals.ZSL));
        put(head, "ZJE", decimalValue(totals.ZJE));
        put(head, "ZHJ", decimalValue(totals.ZHJ));
        put(head, "ZZK", decimalValue(totals.ZZK));
        put(head, "ZCB", decimalValue(totals.ZCB));
        put(head, "ZML", decimalValue(totals.ZML));
        put(head, "BCJF", optionalDecimal(totals.BCJF));
        // A return knows no tier promotions: its reduction is only what the clerk typed.
        if (totals.TJE && m_kind == Kind::Sale)
            put(head, "TJE", decimalValue(*totals.TJE));
    }
    totalsChanged();
}

// Follows an edit of one cell: the field's name tells the pricing which value was typed, so that
// it can work out the others. Returns early for writes by the rules themselves, while
// recalculation is off and for a line without goods.
void SalesWindowRules::lineEdited(const QString& field)
{
    if (!m_document.recalcEnabled() || m_writing || !editable())
        return;
    data::Dataset& rows = m_document.lines();
    const int index = rows.currentRow();
    if (index < 0)
        return;
    // The line as the rules last wrote it, to go back to when the edit is refused.
    std::optional<sales::SalesLine> before;
    // Must be copied before readLines, which overwrites m_slip with the edited values from the
    // grid.
    if (index < int(m_slip->lines().size()))
        before = m_slip->lines()[std::size_t(index)];
    readLines();
    sales::SalesLine& edited = m_slip->lines()[std::size_t(index)];
    if (!edited.hasGoods())
        return;
    // The reference edited is not used after this call, which may change the list of lines; the
    // line is fetched again by its index.
    sales::SlipTotals totals = m_slip->lineEdited(index, field);
    // An amount beyond the stored columns was told and came out as 0: the edit that made it
    // is refused, or the line would keep its quantity at no amount.
    const sales::SalesLine& result = m_slip->lines()[std::size_t(index)];
    if (dm::isOutOfRange(result.SL * result.DJ) || dm::isOutOfRange(result.SL * result.PRICE)) {
        // The earlier line is put back only if it held the same goods. A line whose goods have
        // changed since has no fitting earlier state, so its quantity becomes 0. Either way the
        // totals must be calculated again.
        if (before && before->SPBM == result.SPBM)
            m_slip->lines()[std::size_t(index)] = *before;
        else
            m_slip->lines()[std::size_t(index)].SL = 0;
        totals = m_slip->calculate();
    }
    writeLines();
    applyTotals(totals);
}

// First half of a delete, run while the row still exists: it brings m_slip up to date and notes
// the row number for linesRemoved. The -1 set first marks a delete made by the rules themselves,
// for which nothing is to be done.
void SalesWindowRules::lineRemoving()
{
    m_removedLine = -1;
    if (m_writing)
        return;
    readLines();
    m_removedLine = m_document.lines().currentRow();
}

void SalesWindowRules::linesRemoved()
{
    // A return sums again whatever the switch says; a sale only while it is on.
    if (m_writing || m_removedLine < 0 ||
        (m_kind == Kind::Sale && !m_document.recalcEnabled()))
        return;
    // For a return the comma expression erases the line first and then yields the totals of what
    // is left. A sale leaves the removal to m_slip, which has promotions to consider.
    const sales::SlipTotals totals = m_kind == Kind::Sale
                                         ? m_slip->removeLine(m_removedLine)
                                         : (m_slip->lines().erase(m_slip->lines().begin() +
                                                                   m_removedLine),
                                            m_slip->calculate());
    // Used up, so the same number cannot remove a second line.
    m_removedLine = -1;
    writeLines();
    applyTotals(totals);
}

// Runs the common path with no change of its own: the lines are taken from the grid as they are,
// calculated and written back.
void SalesWindowRules::recalculate()
{
    readLines();
    const sales::SlipTotals totals = m_slip->calculate();
    writeLines();
    applyTotals(totals);
}

void SalesWindowRules::setWholeDiscount(const QString& typed)
{
    const double discount = sales::documentDiscountFromText(typed.trimmed());
    data::Dataset& head = m_document.head();
    if (!head.isEditing())
        head.edit();
    // Kept in the head so that opened can use it for the price choice when the slip is loaded
    // again.
    put(head, "ZDZK", discount);
    readLines();
    const sales::SlipTotals totals = m_slip->setDocumentDiscount(discount);
    writeLines();
    applyTotals(totals);
}

// Appends the lines of another document. A sale takes them from the table that belongs to
// headTable, for its own warehouse. A return reads the sales slip tables whatever headTable says,
// and first takes over the customer, giving up with a warning when that customer does not exist.
void SalesWindowRules::copyFromReference(const QString& headTable, const QString& number)
{
    // The part before the underscore names the document type: XSD_ZB gives XSD_MX.
    const QString lineTable = headTable.left(headTable.indexOf(QLatin1Char('_'))) +
                              QStringLiteral("_MX");
    db::Database& database = m_module.MainConnection;
    if (m_kind == Kind::Return) {
        QSqlQuery source = database.exec(
            QStringLiteral("select DWBM,DWMC,JBRBM from XSD_ZB where ID=?"), {number},
            QStringLiteral("读取参考单据"));
        const QString customer = source.next() ? source.value(0).toString() : QString();
        const auto row = sales::customerByCode(database, customer);
        if (!row) {
            ui::warn(QStringLiteral("参考单据中的客户不存在！"));
            return;
        }
        // Lines copied before keep the prices they were sold at.
        applyCustomer(*row, false);
        data::Dataset& head = m_document.head();
        // Replaces the employee that applyCustomer has just chosen by the one of the source slip;
        // the change handler of JBRBM then sets the name. The query still stands on the row that
        // next() read above.
        put(head, "JBRBM", source.value(2));
    }
    readLines();
    sales::SalesLines& lines = m_slip->lines();
    // An empty last line takes the first copied line.
    if (!lines.empty() && !lines.back().hasGoods())
        lines.pop_back();
    if (m_kind == Kind::Sale) {
        for (sales::SalesLine& line :
             sales::referenceLines(database, lineTable, number, warehouse()))
            lines.push_back(std::move(line));
    } else {
        // The goods come back at the cost they were sold at.
        data::Dataset source(database);
        source.setSql(QStringLiteral("select * from XSD_MX where ID=? order by XH"), {number});
        source.open();
        for (sales::SalesLine& line : sales::readSalesLines(source)) {
            line.KB = false;
            lines.push_back(std::move(line));
        }
    }
    // The lines are calculated and not repriced, so copied lines are not given new prices for the
    // customer.
    const sales::SlipTotals totals = m_slip->calculate();
    writeLines();
    if (!m_document.lines().isEmpty())
        m_document.lines().first();
    applyTotals(totals);
}

QString SalesWindowRules::priceColumn() const
{
    // Changes with the customer and the sale type, so it should be asked for at each use and not
    // kept.
    return m_slip->context().priceColumn;
}

// Gathers the head's amounts and the settlement rows into one value that the caller changes and
// gives to writeSettlement. SK and ZL are read for a sale only. Without open settlement rows the
// list stays empty.
sales::SlipSettlement SalesWindowRules::readSettlement()
{
    const data::Dataset& head = m_document.head();
    const int row = head.currentRow();
    const auto decimal = [&](const char* name) {
        return sales::Decimal::fromDouble(number(head, row, name));
    };
    sales::SlipSettlement slip;
    slip.ZJE = decimal("ZJE");
    slip.TJE = decimal("TJE");
    slip.YJS = decimal("YJS");
    slip.XJS = decimal("XJS");
    slip.EJS = decimal("EJS");
    // A null amount is left unset and not read as 0, so writeSettlement can put the null back.
    if (!head.field(QStringLiteral("WJS")).isNull())
        slip.WJS = decimal("WJS");
    if (m_kind == Kind::Sale) {
        slip.SK = decimal("SK");
        if (!head.field(QStringLiteral("ZL")).isNull())
            slip.ZL = decimal("ZL");
    }
    slip.JSFSBM = text(head, row, "JSFSBM");
    slip.JSFSMC = text(head, row, "JSFSMC");
    slip.JSFSLX = head.field(QStringLiteral("JSFSLX")).asInt();
    const data::Dataset& rows = m_document.settlements();
    if (rows.isOpen()) {
        for (int i = 0; i < rows.recordCount(); ++i) {
            // Filled by position: the order here must be that of the members of SettlementMethod.
            sales::SettlementMethod method{text(rows, i, "BM"),    text(rows, i, "MC"),
                                           text(rows, i, "KM1BM"), text(rows, i, "KM2BM"),
                                           text(rows, i, "KM3BM"), text(rows, i, "KMBM"),
                                           text(rows, i, "KMQC"),  int(number(rows, i, "LX"))};
            slip.rows.push_back({method, sales::Decimal::fromDouble(number(rows, i, "JSJE"))});
        }
    }
    return slip;
}

// Writes the amounts, the method and the rows back in one go. The fields XJS and JSFSBM have
// change handlers that would call this method again; m_writing and the pause hold them off.
void SalesWindowRules::writeSettlement(const sales::SlipSettlement& slip)
{
    data::Dataset& head = m_document.head();
    documents::DocumentModel::RecalcPause pause(m_document);
    const bool wasWriting = std::exchange(m_writing, true);
    if (!head.isEditing())
        head.edit();
    put(head, "YJS", decimalValue(slip.YJS));
    put(head, "XJS", decimalValue(slip.XJS));
    put(head, "EJS", decimalValue(slip.EJS));
    put(head, "WJS", optionalDecimal(slip.WJS));
    if (m_kind == Kind::Sale) {
        put(head, "SK", decimalValue(slip.SK));
        put(head, "ZL", optionalDecimal(slip.ZL));
    }
    put(head, "JSFSBM", slip.JSFSBM);
    put(head, "JSFSMC", slip.JSFSMC);
    put(head, "JSFSLX", slip.JSFSLX);
    data::Dataset& rows = m_document.settlements();
    if (rows.isOpen()) {
        // Existing rows are overwritten in place, missing ones appended and surplus ones removed
        // from the end. With three rows stored and one wanted, the first is rewritten and the
        // third and second go. XH is numbered from 1 again each time.
        for (int i = 0; i < int(slip.rows.size()); ++i) {
            if (i < rows.recordCount()) {
                rows.moveTo(i);
                rows.edit();
            } else {
                rows.append();
            }
            const sales::SettlementRow& row = slip.rows[std::size_t(i)];
            put(rows, "ID", m_document.docNo());
            put(rows, "XH", i + 1);
            put(rows, "BM", row.method.BM);
            put(rows, "MC", row.method.MC);
            put(rows, "KM1BM", row.method.KM1BM);
            put(rows, "KM2BM", row.method.KM2BM);
            put(rows, "KM3BM", row.method.KM3BM);
            put(rows, "KMBM", row.method.KMBM);
            put(rows, "KMQC", row.method.KMQC);
            put(rows, "LX", row.method.LX);
            put(rows, "JSJE", decimalValue(row.JSJE));
            rows.post();
        }
        while (rows.recordCount() > int(slip.rows.size())) {
            rows.moveTo(rows.recordCount() - 1);
            rows.remove();
        }
    }
    m_writing = wasWriting;
}

// Brings the settlement in line with a new total or reduction. It runs from applyTotals and when
// TJE is typed, and does nothing while the rules are writing, while recalculation is off or on a
// slip that may not change.
void SalesWindowRules::totalsChanged()
{
    if (!m_document.recalcEnabled() || m_writing || !editable())
        return;
    sales::SlipSettlement slip = readSettlement();
    const data::Dataset& head = m_document.head();
    const sales::Decimal total = sales::Decimal::fromDouble(number(head, head.currentRow(), "ZJE"));
    const sales::Decimal reduction =
        sales::Decimal::fromDouble(number(head, head.currentRow(), "TJE"));
    if (m_kind == Kind::Sale) {
        sales::SalesSettlement(slip, m_methodList).totalsChanged(total, reduction);
    } else {
        // With a total of 100, a reduction of 5 and 30 paid now, YJS becomes 95, WJS 65 and EJS
        // 30.
        slip.YJS = total - reduction;
        slip.WJS = slip.YJS - slip.XJS;
        slip.EJS = slip.XJS;
    }
    writeSettlement(slip);
}

// Takes the place of the plain entry of SK: the typed text never goes into the field directly. The
// amount is worked through the settlement and reaches SK with writeSettlement. A text that fails
// the check changes nothing.
void SalesWindowRules::receivedTyped(data::Field& field, const QString& typed)
{
    dm::FieldEntry entry(field);
    if (dm::IsBadDecimalText(entry, typed, QStringLiteral("收款")))
        return;
    sales::Decimal amount;
    // The check passed: a text the exact reading does not take ("1e3") is read as its value.
    const QString text = typed.trimmed();
    // An empty text counts as 0, so clearing the cell takes the payment back.
    if (!sales::Decimal::parse(text.isEmpty() ? QStringLiteral("0") : text, amount))
        amount = sales::Decimal::fromDouble(text.toDouble());
    sales::SlipSettlement slip = readSettlement();
    // receive can refuse the amount. Nothing is written then, and the field keeps the value it
    // had.
    if (!sales::SalesSettlement(slip, m_methodList).receive(amount))
        return;
    writeSettlement(slip);
}

void SalesWindowRules::paidNowChanged()
{
    if (!m_document.recalcEnabled() || m_writing || !editable())
        return;
    sales::SlipSettlement slip = readSettlement();
    // With 95 due and 40 paid now, 55 stay open and 40 count as settled.
    slip.WJS = slip.YJS - slip.XJS;
    slip.EJS = slip.XJS;
    // On a return methodChosen leaves exactly one row, which therefore carries the whole amount
    // paid.
    for (sales::SettlementRow& row : slip.rows)
        row.JSJE = slip.XJS;
    writeSettlement(slip);
}

// Makes the settlement rows follow the method in JSFSBM, whether it was picked, entered in the
// barcode box or set with the customer. An empty code changes nothing.
void SalesWindowRules::methodChosen()
{
    if (!m_document.recalcEnabled() || m_writing || !editable())
        return;
    sales::SlipSettlement slip = readSettlement();
    const sales::SettlementMethod* method = m_methodList.find(slip.JSFSBM);
    if (!method) {
        if (slip.JSFSBM.isEmpty())
            return;
        // A method stopped since the window opened: the head goes back to the method its
        // settlement row holds.
        ui::warn(QStringLiteral("结算方式[%1]不存在或已停用！").arg(slip.JSFSBM));
        // Written while m_writing is set, so putting the old code back does not run this handler a
        // second time. Without any row the method becomes empty.
        slip.JSFSBM = slip.rows.empty() ? QString() : slip.rows.front().method.BM;
        writeSettlement(slip);
        Q_EMIT m_document.focusRequested(QStringLiteral("JSFSBM"));
        return;
    }
    if (m_kind == Kind::Sale) {
        sales::SalesSettlement(slip, m_methodList).chooseMethod(slip.JSFSBM);
    } else {
        slip.JSFSMC = method->MC;
        slip.JSFSLX = method->LX;
        // Replaces whatever rows there were by a single one of the new method, carrying the amount
        // already paid.
        slip.rows.assign(1, {*method, slip.XJS});
    }
    writeSettlement(slip);
}

}  // namespace documentwindows
