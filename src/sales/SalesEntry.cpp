/*
 * Sorts a barcode box text into one kind of entry by trying the readings in a fixed order, reads
 * the document discount as a number, and totals lines in Decimal.
 */
#include "sales/SalesEntry.h"

#include "datamodule/NumericEntry.h"
#include "datamodule/Rounding.h"

namespace sales {

BarcodeBoxEntry readBarcodeBox(const QString& text, bool priceEditable,
                               const SettlementMethods& methods)
{
    BarcodeBoxEntry entry;
    if (text.isEmpty())
        return entry;
    if (dm::IsPlusInput(text)) {
        entry.kind = BarcodeBoxEntry::Quantity;
        entry.text = text.mid(1);
        entry.number = entry.text.toDouble();
        return entry;
    }
    // Tested before the method codes, so while the price is editable a decimal text is a price
    // even if a method has that code.
    if (priceEditable && dm::IsDecimalInput(text)) {
        entry.kind = BarcodeBoxEntry::UnitPrice;
        entry.text = text;
        entry.number = text.toDouble();
        return entry;
    }
    if (text.size() <= 2) {
        if (const SettlementMethod* method = methods.find(text)) {
            entry.kind = BarcodeBoxEntry::SettlementChoice;
            entry.text = method->BM;
            return entry;
        }
    }
    entry.kind = BarcodeBoxEntry::Goods;
    entry.text = text;
    return entry;
}

double documentDiscountFromText(const QString& text)
{
    if (!dm::IsNumeric(text))
        return 100;
    return dm::RoundMoney(QStringLiteral("整单折扣"), text.toDouble());
}

LineSums sumLines(const SalesLines& lines)
{
    LineSums sums;
    for (const SalesLine& line : lines) {
        // Converted before adding, so binary rounding errors do not pile up over the lines.
        sums.SL += Decimal::fromDouble(line.SL);
        sums.JE += Decimal::fromDouble(line.JE);
    }
    return sums;
}

}  // namespace sales
