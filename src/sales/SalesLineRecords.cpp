/*
 * Copies sales lines between plain SalesLine values and the rows of a line dataset. The column
 * tables pair a column name with a SalesLine member and drive both directions, so a column added
 * there is read and written alike. Reading goes through a lookup function, which lets the same
 * code serve a dataset row or another source. Writing matches lines to rows by position, and
 * RowWriter opens an edit at the first real difference, so unchanged existing rows are neither
 * edited nor posted.
 */
#include "sales/SalesLineRecords.h"

#include "platform/data/Dataset.h"
#include "platform/data/Field.h"

#include <QScopeGuard>
#include <QVariant>

namespace sales {

namespace {

struct TextColumn {
    const char* name;
    QString SalesLine::*member;
};
struct NumberColumn {
    const char* name;
    double SalesLine::*member;
};
struct FlagColumn {
    const char* name;
    bool SalesLine::*member;
};

constexpr TextColumn TextColumns[] = {
    {"SPBM", &SalesLine::SPBM}, {"SPTM", &SalesLine::SPTM}, {"SPMC", &SalesLine::SPMC},
    {"JLDW", &SalesLine::JLDW}, {"JFGZ", &SalesLine::JFGZ}, {"HWBH", &SalesLine::HWBH},
    {"ZPCX", &SalesLine::ZPCX}, {"SSSP", &SalesLine::SSSP},
};
constexpr NumberColumn NumberColumns[] = {
    {"SL", &SalesLine::SL},     {"PRICE", &SalesLine::PRICE}, {"ZK", &SalesLine::ZK},
    {"DJ", &SalesLine::DJ},     {"JE", &SalesLine::JE},       {"HJ", &SalesLine::HJ},
    {"CBJJ", &SalesLine::CBJJ}, {"XSCB", &SalesLine::XSCB},   {"XSML", &SalesLine::XSML},
};
constexpr FlagColumn FlagColumns[] = {
    {"ZP", &SalesLine::ZP}, {"DZ", &SalesLine::DZ}, {"JF", &SalesLine::JF}, {"KB", &SalesLine::KB}};
constexpr const char* AttributeColumns[] = {"SX01", "SX02", "SX03", "SX04"};

// True for "T" in either case or a non-text value other than 0; the text "1" is false, since only
// non-text values are tried as numbers.
bool isTrue(const QVariant& value)
{
    return value.toString().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0 ||
           (value.typeId() != QMetaType::QString && value.toInt() != 0);
}

// Writes a value into the current row when it differs, starting the edit on the first one.
class RowWriter {
public:
    RowWriter(data::Dataset& lines) : m_lines(lines) {}

    void put(const char* name, const QVariant& value)
    {
        data::Field* field = m_lines.findField(QLatin1String(name));
        if (!field)
            return;
        const QVariant old = field->value();
        // Null is compared first because a null cell would otherwise read as 0 or empty text and
        // hide the difference. Numeric fields compare as numbers, so 12.5 and "12.50" count as
        // equal.
        if (old.isNull() == value.isNull() &&
            (value.isNull() || (field->isNumeric() ? old.toDouble() == value.toDouble()
                                                   : old.toString() == value.toString())))
            return;
        if (!m_lines.isEditing())
            m_lines.edit();
        field->setValue(value);
    }
    void putFlag(const char* name, bool value)
    {
        data::Field* field = m_lines.findField(QLatin1String(name));
        // A null flag differs from both true and false, so it is written either way.
        if (!field || (!field->isNull() && field->asBool() == value))
            return;
        if (!m_lines.isEditing())
            m_lines.edit();
        field->setAsBool(value);
    }

private:
    data::Dataset& m_lines;
};

void writeRow(data::Dataset& lines, const SalesLine& line)
{
    RowWriter writer(lines);
    for (const TextColumn& column : TextColumns)
        writer.put(column.name, line.*column.member);
    for (int i = 0; i < 4; ++i)
        writer.put(AttributeColumns[i], line.SX[std::size_t(i)]);
    for (const NumberColumn& column : NumberColumns)
        writer.put(column.name, line.*column.member);
    for (const FlagColumn& column : FlagColumns)
        writer.putFlag(column.name, line.*column.member);
    writer.put("ZKJE", line.ZKJE ? QVariant(*line.ZKJE) : QVariant());
    // Still not editing means that no value differed, so there is nothing to post.
    if (lines.isEditing())
        lines.post();
}

}  // namespace

SalesLine salesLineFromValues(const std::function<QVariant(const char* column)>& value)
{
    SalesLine line;
    for (const TextColumn& column : TextColumns)
        line.*column.member = value(column.name).toString();
    for (int i = 0; i < 4; ++i)
        line.SX[std::size_t(i)] = value(AttributeColumns[i]).toString();
    for (const NumberColumn& column : NumberColumns) {
        const QVariant cell = value(column.name);
        // A null cell keeps the member's default, which matters for ZK: it stays 100 instead of
        // becoming 0.
        if (!cell.isNull())
            line.*column.member = cell.toDouble();
    }
    for (const FlagColumn& column : FlagColumns)
        line.*column.member = isTrue(value(column.name));
    if (const QVariant discount = value("ZKJE"); !discount.isNull())
        line.ZKJE = discount.toDouble();
    return line;
}

SalesLine readSalesLine(const data::Dataset& lines, int row)
{
    return salesLineFromValues([&lines, row](const char* name) {
        const data::Field* field = lines.findField(QLatin1String(name));
        return field ? lines.valueAt(row, field->index()) : QVariant();
    });
}

SalesLines readSalesLines(const data::Dataset& lines)
{
    SalesLines values;
    if (!lines.isOpen())
        return values;
    values.reserve(std::size_t(lines.recordCount()));
    for (int row = 0; row < lines.recordCount(); ++row)
        values.push_back(readSalesLine(lines, row));
    return values;
}

void writeSalesLines(const SalesLines& values, data::Dataset& lines)
{
    // An edit left open would look to RowWriter and writeRow like their own, so it is posted
    // before any row is visited.
    if (lines.isEditing())
        lines.post();
    const int current = lines.currentRow();
    const int count = int(values.size());
    lines.disableControls();
    // A refused row ends the write; the grid follows the rows again all the same.
    const auto controlsBack = qScopeGuard([&lines] { lines.enableControls(); });
    for (int row = 0; row < count; ++row) {
        if (row < lines.recordCount()) {
            lines.moveTo(row);
        } else {
            lines.last();
            lines.append();
        }
        writeRow(lines, values[std::size_t(row)]);
    }
    // Rows go from the end, so those already written keep their positions.
    while (lines.recordCount() > count) {
        lines.last();
        lines.remove();
    }
    // With row 4 current and three lines left, the clamp gives row 2. With no rows there is
    // nothing to move to, and the clamp's upper bound would lie below its lower one.
    if (lines.recordCount() > 0)
        lines.moveTo(std::clamp(current, 0, lines.recordCount() - 1));
}

}  // namespace sales
