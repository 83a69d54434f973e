/*
 * Lets the line arithmetic, numeric entry and barcode check work on datasets. Each free function
 * wraps its dataset or field in an adapter on the stack and calls the overload of the same name
 * that takes the adapter's interface, so no rule is computed here. The adapters hold a reference
 * and no copy: they act on whatever row is current at each call, and must not outlive the dataset
 * or field.
 */
#include "datamodule/DatasetBinding.h"

#include "platform/data/Dataset.h"

namespace dm {

double DatasetLine::number(const QString& field) const
{
    const data::Field* found = m_dataset.findField(field);
    return found ? found->asDouble() : 0.0;
}

bool DatasetLine::flag(const QString& field) const
{
    const data::Field* found = m_dataset.findField(field);
    return found && found->asBool();
}

void DatasetLine::setNumber(const QString& field, double value)
{
    if (data::Field* found = m_dataset.findField(field))
        found->setValue(value);
}

QString DatasetGoodsRow::code() const
{
    const data::Field* found = m_dataset.findField(QStringLiteral("BM"));
    return found ? found->asString() : QString();
}

bool DatasetGoodsRow::hasField(const QString& name) const
{
    return m_dataset.findField(name) != nullptr;
}

void DatasetGoodsRow::setField(const QString& name, const QVariant& value)
{
    if (data::Field* found = m_dataset.findField(name))
        found->setValue(value);
}

void RecalcLine(const QString& changedField, data::Dataset& lines, bool& guard, bool purchase,
                const LineDecimals& decimals)
{
    DatasetLine line(lines);
    RecalcLine(changedField, line, guard, purchase, decimals);
}

void CalcLineFromDiscount(data::Dataset& lines, bool purchase, double discount,
                          const LineDecimals& decimals)
{
    DatasetLine line(lines);
    CalcLineFromDiscount(line, purchase, discount, decimals);
}

void CalcLineFromPrice(data::Dataset& lines, bool purchase, const LineDecimals& decimals)
{
    DatasetLine line(lines);
    CalcLineFromPrice(line, purchase, decimals);
}

bool SetDecimalField(data::Field& field, const QString& text, const QString& caption)
{
    FieldEntry entry(field);
    return SetDecimalField(entry, text, caption);
}

bool IsBadDecimalText(data::Field& field, const QString& text, const QString& caption)
{
    // The entry is const, so the check cannot store: store() is not a const method.
    const FieldEntry entry(field);
    return IsBadDecimalText(entry, text, caption);
}

bool SetIntegerField(data::Field& field, const QString& text, const QString& caption)
{
    FieldEntry entry(field);
    return SetIntegerField(entry, text, caption);
}

// The hook captures nothing, so one copy can serve any number of fields and datasets. The result
// of SetDecimalField is dropped here.
data::Field::SetTextHook decimalEntryHook()
{
    return [](data::Field& field, const QString& text) {
        SetDecimalField(field, text, QString());
    };
}

// Covers the fields present at the time of the call, so the fields must be declared first; one
// added later gets no hook. A Float field tagged 0 or 1 takes the hook, while one tagged 2 keeps
// what it had.
void HookBCDSetText(data::Dataset& dataset, const data::Field::SetTextHook& hook)
{
    for (int i = 0; i < dataset.fieldCount(); ++i) {
        data::Field& field = dataset.fieldAt(i);
        if (field.kind() == data::FieldKind::Float && field.tag() < 2)
            field.setOnSetText(hook);
    }
}

bool CheckBarcode(db::Database& database, data::Dataset& goods, const QString& goodsTable,
                  const QString& barcode, const QString& libraryPath)
{
    DatasetGoodsRow row(goods);
    return CheckBarcode(database, row, goodsTable, barcode, libraryPath);
}

}  // namespace dm
