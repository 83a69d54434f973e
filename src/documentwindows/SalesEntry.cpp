/*
 * Feeds the drop-downs of the sales windows and turns operator entries into fields of the sales
 * document it shares with its caller. The constructor opens three lookup lists that stay in use
 * afterwards, because the choice methods and the barcode box both read them. The sale type is held
 * here and in the document, so the constructor and setSaleType write both. Entries put the head or
 * line dataset into edit state, and nothing here posts them.
 */
#include "documentwindows/SalesEntry.h"

#include "datamodule/NumericEntry.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/TFormDM.h"
#include "documents/SalesDocuments.h"
#include "platform/db/Database.h"
#include "platform/ini/IniFile.h"

#include <QSqlQuery>

namespace documentwindows {

SalesEntry::SalesEntry(dm::TFormDM& module, documents::SalesDocument& document, Kind kind)
    : m_module(module)
    , m_document(document)
    , m_kind(kind)
    , m_warehouses(module.MainConnection)
    , m_employees(module.MainConnection)
    , m_methods(module.MainConnection)
{
    dm::OpenWarehouseList(module, m_warehouses, QString());
    m_employees.setSql(QStringLiteral("select BM,MC from BM_YG where QY_FLAG='T' order by BM"));
    dm::OpenEmployeeList(module.session(), m_employees);
    m_methods.setSql(QStringLiteral("select * from BM_JSFS where QY_FLAG='T' order by BM"));
    m_methods.open();
    const QString section = document.type().iniSection;
    ini::IniFile* settings = module.DefaultIni();
    m_saleType = settings ? settings->ReadString(section, QStringLiteral("LX"),
                                                 QStringLiteral("零售"))
                          : QStringLiteral("零售");
    // 零售 also replaces a type stored in the ini file when LacksOtherRight answers true for
    // CanUsePFJ, so the setting alone cannot select another type.
    if (m_saleType.isEmpty() || module.LacksOtherRight(nullptr, QStringLiteral("CanUsePFJ")))
        m_saleType = QStringLiteral("零售");
    m_document.setSaleType(m_saleType);
}

SalesEntry::~SalesEntry() = default;

// Reads the rows by number rather than stepping through the dataset; a list that is not open gives
// no choices.
QList<SalesController::Choice> SalesEntry::choicesOf(data::Dataset& list)
{
    QList<Choice> choices;
    if (!list.isOpen())
        return choices;
    for (int row = 0; row < list.recordCount(); ++row)
        choices << Choice{list.valueAt(row, list.field(QStringLiteral("BM")).index()).toString(),
                          list.valueAt(row, list.field(QStringLiteral("MC")).index()).toString()};
    return choices;
}

QList<SalesController::Choice> SalesEntry::warehouses()
{
    return choicesOf(m_warehouses);
}

QList<SalesController::Choice> SalesEntry::employees()
{
    return choicesOf(m_employees);
}

QList<SalesController::Choice> SalesEntry::settlementMethods()
{
    return choicesOf(m_methods);
}

void SalesEntry::setMemberCard(const QString& cardNumber)
{
    m_document.setMemberCardNo(cardNumber);
}

std::array<QString, 3> SalesEntry::balanceTexts()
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
    // The index follows the column order of the select, so both must change together. A balance of
    // 1234.5 becomes "1234.50"; zero or a database null converts to 0 and leaves its text empty.
    for (int i = 0; i < 3; ++i) {
        const double value = row.value(i).toDouble();
        if (value != 0)
            texts.at(std::size_t(i)) = QString::number(value, 'f', 2);
    }
    return texts;
}

QString SalesEntry::warehouse()
{
    if (!m_document.isOpen())
        return QString();
    return m_document.head().field(QStringLiteral("CKBM")).asString();
}

void SalesEntry::setSaleType(const QString& saleType)
{
    m_saleType = saleType;
    m_document.setSaleType(saleType);
    // The document model has the new type by now in either case; LX in the head is written only
    // while the lines may still be changed.
    if (!m_document.controls().linesChangeable)
        return;
    data::Dataset& head = m_document.head();
    if (!head.isEditing())
        head.edit();
    head.field(QStringLiteral("LX")).setValue(saleType);
    setCustomer(head.field(QStringLiteral("DWBM")).asString());
}

void SalesEntry::setUseLastPrice(bool on)
{
    // Stores the flag only; lines already entered are not touched here.
    m_useLastPrice = on;
}

void SalesEntry::setAddUpSameGoods(bool on)
{
    m_addUp = on;
}

// The order of the tests decides what an entry means: plus input, then a decimal, then a
// settlement short code, and whatever is left goes to fillGoods. The first match ends the call.
void SalesEntry::barcodeEntered(const QString& text, bool priceEditable)
{
    if (!m_document.isOpen())
        return;
    data::Dataset& lines = m_document.lines();
    if (dm::IsPlusInput(text)) {
        if (lines.isEmpty())
            return;
        lines.edit();
        // The leading plus is cut off, so "+12" puts "12" into SL.
        lines.field(QStringLiteral("SL")).setText(text.mid(1));
        return;
    }
    if (dm::IsDecimalInput(text)) {
        // A decimal is used up here even when there is no line or the price is locked, so it never
        // reaches the short code or goods steps.
        if (lines.isEmpty() || !priceEditable)
            return;
        lines.edit();
        lines.field(QStringLiteral("DJ")).setText(text);
        return;
    }
    if (dm::LocateShortCode(text, m_methods)) {
        data::Dataset& head = m_document.head();
        if (!head.isEditing())
            head.edit();
        // BM is taken from the current row of m_methods, which relies on LocateShortCode having
        // left the list on the row it matched.
        head.field(QStringLiteral("JSFSBM")).setText(m_methods.field(QStringLiteral("BM")).asString());
        return;
    }
    fillGoods(text, 3);
}

}  // namespace documentwindows

// --- awaiting the sales rules ---
namespace documentwindows {
void SalesEntry::opened(bool) {}
void SalesEntry::setCustomer(const QString&) {}
void SalesEntry::fillPickedGoods(const QStringList&) {}
QString SalesEntry::priceColumn() const { return QStringLiteral("LSJ"); }
void SalesEntry::setWholeDiscount(const QString&) {}
void SalesEntry::copyFromReference(const QString&, const QString&) {}
void SalesEntry::recalculate() {}
void SalesEntry::fillGoods(const QString&, int) {}
}  // namespace documentwindows
