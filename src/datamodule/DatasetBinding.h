#pragma once

#include "datamodule/BarcodeCheck.h"
#include "datamodule/LineArithmetic.h"
#include "datamodule/NumericEntry.h"
#include "platform/data/Field.h"

namespace db {
class Database;
}

namespace data {
class Dataset;
}

namespace dm {

// The line arithmetic, numeric entry and barcode check over datasets, as the document and goods
// grids call them. Fields are found by name, letter case ignored; a field the dataset lacks reads
// as 0 (false) and is not written. Writes go through Field::setValue, so the dataset must be in
// edit or insert state and the fields' change handlers run.

// The current row of a line dataset.
class DatasetLine : public LineFields {
public:
    explicit DatasetLine(data::Dataset& dataset) : m_dataset(dataset) {}

    double number(const QString& field) const override;
    bool flag(const QString& field) const override;
    void setNumber(const QString& field, double value) override;

private:
    data::Dataset& m_dataset;
};

// The current row of a goods dataset (BM the goods code).
class DatasetGoodsRow : public GoodsRow {
public:
    explicit DatasetGoodsRow(data::Dataset& dataset) : m_dataset(dataset) {}

    QString code() const override;
    bool hasField(const QString& name) const override;
    void setField(const QString& name, const QVariant& value) override;

private:
    data::Dataset& m_dataset;
};

// A dataset field that typed text is entered into; stores with setValue, never through the
// field's set-text hook, so the hook may call SetDecimalField itself.
class FieldEntry : public EntryField {
public:
    explicit FieldEntry(data::Field& field) : m_field(field) {}

    int scale() const override { return m_field.scale(); }
    QString displayLabel() const override { return m_field.displayLabel(); }
    void store(const QVariant& value) override { m_field.setValue(value); }

private:
    data::Field& m_field;
};

void RecalcLine(const QString& changedField, data::Dataset& lines, bool& guard, bool purchase,
                const LineDecimals& decimals);
void CalcLineFromDiscount(data::Dataset& lines, bool purchase, double discount,
                          const LineDecimals& decimals);
void CalcLineFromPrice(data::Dataset& lines, bool purchase, const LineDecimals& decimals);

bool SetDecimalField(data::Field& field, const QString& text, const QString& caption);
bool IsBadDecimalText(data::Field& field, const QString& text, const QString& caption);
bool SetIntegerField(data::Field& field, const QString& text, const QString& caption);

// The typed-text hook most decimal fields take: SetDecimalField naming the field's own label.
data::Field::SetTextHook decimalEntryHook();
// Makes the hook the typed-text event of every decimal field of the dataset whose tag is below 2.
void HookBCDSetText(data::Dataset& dataset, const data::Field::SetTextHook& hook);

bool CheckBarcode(db::Database& database, data::Dataset& goods, const QString& goodsTable,
                  const QString& barcode, const QString& libraryPath);

}  // namespace dm
