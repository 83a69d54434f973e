#pragma once

#include "platform/print/ReportData.h"
#include "platform/print/TableReport.h"

#include <functional>
#include <vector>

namespace data {
class Dataset;
class Field;
}

namespace print {

// A document's head and line datasets as report data: head fields from the head's current
// row, line fields from the line dataset's visible rows. Either dataset may be missing. The
// datasets must outlive this object and not change while a report is laid out.
class DatasetReportData : public ReportData {
public:
    // Answers a print variable for a line (-1 outside the lines); an invalid value when the
    // name is not one it knows. The document windows plug their print-variable lookup in here.
    using VariableLookup = std::function<QVariant(const QString& name, int line)>;

    DatasetReportData(const data::Dataset* head, const data::Dataset* lines);
    void setVariableLookup(VariableLookup lookup) { m_lookup = std::move(lookup); }

    QVariant headValue(const QString& name) const override;
    int lineCount() const override;
    QVariant lineValue(int line, const QString& name) const override;
    QVariant variable(const QString& name, int line) const override;

private:
    const data::Dataset* m_head;
    const data::Dataset* m_lines;
    VariableLookup m_lookup;
};

// The table printer's columns for the visible fields of a dataset: display labels as titles,
// numbers right-aligned with the field's decimals.
std::vector<TableColumn> tableColumnsOf(const data::Dataset& dataset);
// The table printer's column for one field, visible or not.
TableColumn tableColumnOf(const data::Field& field);

}  // namespace print
