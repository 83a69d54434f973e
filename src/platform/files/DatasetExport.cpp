/*
 * Feeds the rows of a dataset to TCovExcel through an adapter that maps output columns to dataset
 * fields. The overload without a field list only collects the visible fields and passes them to
 * the other, which does the export. Cells are read from the dataset when asked for, so it must
 * stay alive and unchanged until exportRows returns.
 */
#include "platform/files/DatasetExport.h"

#include "platform/data/Dataset.h"
#include "platform/files/TCovExcel.h"

#include <vector>

namespace files {

namespace {

ColumnKind kindOf(const data::Field& field)
{
    switch (field.kind()) {
        case data::FieldKind::Integer:
            return ColumnKind::Integer;
        case data::FieldKind::Float:
            return ColumnKind::Number;
        case data::FieldKind::DateTime:
            return field.tag() != 0 ? ColumnKind::DateTime : ColumnKind::Date;
        default:
            return ColumnKind::Text;
    }
}

// Column numbers here are positions in the export, not field indexes: with fields {0, 3}, column 1
// reads field 3. Both vectors must have one entry for each exported column.
class DatasetRows : public ExportRows {
public:
    DatasetRows(const data::Dataset& dataset, std::vector<int> fields,
                std::vector<ColumnKind> kinds)
        : m_dataset(dataset), m_fields(std::move(fields)), m_kinds(std::move(kinds))
    {
    }
    int rowCount() const override { return m_dataset.recordCount(); }
    QVariant value(int row, int column) const override
    {
        const int field = m_fields[std::size_t(column)];
        // Text columns take the formatted display text; the other kinds pass the raw value, so
        // that numbers and dates keep their type.
        if (m_kinds[std::size_t(column)] == ColumnKind::Text)
            return m_dataset.displayTextAt(row, field);
        return m_dataset.valueAt(row, field);
    }

private:
    const data::Dataset& m_dataset;
    std::vector<int> m_fields;
    std::vector<ColumnKind> m_kinds;
};

}  // namespace

void exportDataset(data::Dataset& dataset, const QString& fileName, const QString& title,
                   const QString& titleFontName, int titleFontSize)
{
    std::vector<ExportedField> visible;
    // The dataset index is kept with the caption because hidden fields leave gaps: if field 1 of
    // three is hidden, the columns hold indexes 0 and 2.
    for (int i = 0; i < dataset.fieldCount(); ++i) {
        const data::Field& field = dataset.fieldAt(i);
        if (field.isVisible())
            visible.push_back({i, field.displayLabel()});
    }
    exportDataset(dataset, visible, fileName, title, titleFontName, titleFontSize);
}

void exportDataset(data::Dataset& dataset, const std::vector<ExportedField>& fields,
                   const QString& fileName, const QString& title, const QString& titleFontName,
                   int titleFontSize)
{
    // Named so that it lasts to the end of the function, also when the export throws; an unnamed
    // temporary would be gone after this statement.
    const data::ControlsOff quiet(dataset);
    std::vector<ExportColumn> columns;
    std::vector<int> indexes;
    std::vector<ColumnKind> kinds;
    for (const ExportedField& exported : fields) {
        // The kind is stored twice, for the writer in columns and for the adapter in kinds. The
        // three vectors grow in step, so one position means the same column in each.
        const ColumnKind kind = kindOf(dataset.fieldAt(exported.index));
        columns.push_back({exported.caption, kind});
        indexes.push_back(exported.index);
        kinds.push_back(kind);
    }
    TCovExcel excel;
    excel.setFileName(fileName);
    excel.setTitle(title);
    excel.setTitleFont(titleFontName, titleFontSize);
    excel.setColumns(std::move(columns));
    excel.exportRows(DatasetRows(dataset, std::move(indexes), std::move(kinds)));
}

}  // namespace files
