/*
 * Presents a dataset's records to Qt item views as a table, reading each cell from the dataset on
 * request and keeping no copy of the rows. Columns are bound to fields by name, and resolveFields
 * turns those names into field positions that fieldOf then uses for reads, edits and sums. The
 * dataset's signals are translated into model resets, inserts, removals and data changes, and
 * these also drop the cached footer sums. Edits run the other way: setData brings the dataset to
 * the row, puts it into editing and writes through the field.
 */
#include "platform/ui/grid/DatasetModel.h"

#include "platform/data/Dataset.h"
#include "platform/data/DisplayFormat.h"
#include "platform/prompts/Prompter.h"

namespace ui {

namespace {

// A value that is not a bool counts as ticked only when its text is "T" in either case; a null,
// "1" or "true" stored as text gives false.
bool isChecked(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return value.toString().compare(QStringLiteral("T"), Qt::CaseInsensitive) == 0;
}

}  // namespace

DatasetModel::DatasetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DatasetModel::setDataset(data::Dataset* dataset)
{
    // Without this, a dataset shown earlier would go on resetting the model, and binding the same
    // one twice would deliver each signal twice.
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    // Set before setColumns runs below, because resolveFields looks the names up in m_dataset.
    m_dataset = dataset;
    QList<GridColumn> columns;
    if (dataset) {
        for (int i = 0; i < dataset->fieldCount(); ++i) {
            const data::Field& field = dataset->fieldAt(i);
            if (!field.isVisible())
                continue;
            GridColumn column;
            column.fieldName = field.name();
            column.title = field.displayLabel();
            column.readOnly = field.isReadOnly();
            columns.append(column);
        }
        // Field positions are looked up again inside the reset, so views that read cells once it
        // ends already get the right fields.
        connect(dataset, &data::Dataset::rowsReset, this, [this] {
            beginResetModel();
            resolveFields();
            endResetModel();
            rowsChangedInDataset();
        });
        connect(dataset, &data::Dataset::rowChanged, this, [this](int row) {
            // Without columns the last index would be for column -1, which is not a valid cell, so
            // only the sums are refreshed.
            if (row >= 0 && row < rowCount() && columnCount() > 0)
                Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
            rowsChangedInDataset();
        });
        // The dataset reports after the fact; the views only ask for rows once the end call
        // comes, so announcing both at once keeps them right.
        connect(dataset, &data::Dataset::rowInserted, this, [this](int row) {
            beginInsertRows({}, row, row);
            endInsertRows();
            rowsChangedInDataset();
        });
        connect(dataset, &data::Dataset::rowRemoved, this, [this](int row) {
            beginRemoveRows({}, row, row);
            endRemoveRows();
            rowsChangedInDataset();
        });
        // With both lists emptied, fieldOf gives null for every column, so no cell is read through
        // the dataset that has gone.
        connect(dataset, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_columns.clear();
            m_fieldIndex.clear();
            endResetModel();
        });
    }
    setColumns(columns);
}

// The sums have to go as well: they are kept by column position, and a new list of the same length
// would otherwise show the old columns' totals.
void DatasetModel::setColumns(const QList<GridColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    resolveFields();
    endResetModel();
    rowsChangedInDataset();
}

// Keeps m_fieldIndex exactly as long as m_columns, with -1 for a column that has no field. Three
// columns whose fields sit at 0, nowhere and 2 give 0, -1, 2.
void DatasetModel::resolveFields()
{
    m_fieldIndex.assign(std::size_t(m_columns.size()), -1);
    if (!m_dataset)
        return;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (const data::Field* field = m_dataset->findField(m_columns[i].fieldName))
            m_fieldIndex[std::size_t(i)] = field->index();
    }
}

// Repaints one column's title, cells and footer. It does not look up fields again, so a column
// given another field name here would still read the old field until the next reset.
void DatasetModel::columnChanged(int column)
{
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column));
    m_sumValid.clear();
    Q_EMIT footerChanged();
}

void DatasetModel::rowsChangedInDataset()
{
    m_sumValid.clear();
    Q_EMIT footerChanged();
}

data::Field* DatasetModel::fieldOf(int column) const
{
    if (!m_dataset || column < 0 || column >= int(m_fieldIndex.size()))
        return nullptr;
    const int index = m_fieldIndex[std::size_t(column)];
    // The position was stored earlier, so it is checked against the present field count before
    // use.
    return index < 0 || index >= m_dataset->fieldCount() ? nullptr : &m_dataset->fieldAt(index);
}

// When two columns show the same field, the leftmost one is returned.
int DatasetModel::columnOfField(const QString& fieldName) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Adds up a column over all rows once and remembers the result, so repainting the footer doesn't
// read every row again. The column must be in range; footerText checks that before calling.
double DatasetModel::columnSum(int column) const
{
    // Clearing m_sumValid is how the other methods drop the sums: its size of 0 no longer matches,
    // say, 3 columns, so both lists are rebuilt with nothing marked as valid.
    if (m_sumValid.size() != std::size_t(m_columns.size())) {
        m_sumValid.assign(std::size_t(m_columns.size()), 0);
        m_sums.assign(std::size_t(m_columns.size()), 0.0);
    }
    if (m_sumValid[std::size_t(column)])
        return m_sums[std::size_t(column)];
    double sum = 0;
    const data::Field* field = fieldOf(column);
    // A field that is not numeric keeps the sum 0, which is cached like any other.
    if (field && field->isNumeric()) {
        const int rows = m_dataset->recordCount();
        for (int row = 0; row < rows; ++row)
            sum += m_dataset->valueAt(row, field->index()).toDouble();
    }
    m_sums[std::size_t(column)] = sum;
    m_sumValid[std::size_t(column)] = 1;
    return sum;
}

QString DatasetModel::footerText(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const GridColumn& definition = m_columns[column];
    switch (definition.footerValue) {
        case FooterValue::None:
            return {};
        case FooterValue::Text:
            return definition.footerText;
        case FooterValue::Sum: {
            const data::Field* field = fieldOf(column);
            if (!field)
                return {};
            const double sum = columnSum(column);
            if (!field->displayFormat().isEmpty())
                return data::formatNumber(sum, field->displayFormat());
            return QString::number(sum, 'g', QLocale::FloatingPointShortest);
        }
    }
    return {};
}

// The caller must have checked that the column has a lookup dataset. A null key gives empty text
// without a search.
QString DatasetModel::lookupText(const GridColumn& column, const QVariant& key) const
{
    if (key.isNull())
        return {};
    return column.lookupDataset->lookup(column.lookupKeyField, {key}, column.lookupResultField)
        .toString();
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_dataset ? 0 : m_dataset->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    // A field found here also proves that m_dataset is set and that the column is a valid position
    // in m_columns, so neither is checked again below.
    const data::Field* field = fieldOf(index.column());
    if (!field)
        return {};
    const GridColumn& column = m_columns[index.column()];
    switch (role) {
        case Qt::DisplayRole:
            if (column.checkBox)
                return {};
            if (column.lookupDataset)
                return lookupText(column, m_dataset->valueAt(index.row(), field->index()));
            return m_dataset->displayTextAt(index.row(), field->index());
        case Qt::EditRole: {
            const QVariant value = m_dataset->valueAt(index.row(), field->index());
            if (column.checkBox)
                return isChecked(value);
            // The editor gets the raw key, not the text shown, and setData stores a key back
            // unchanged.
            if (column.lookupDataset)
                return value;
            return value.isNull() ? QString() : value.toString();
        }
        case Qt::CheckStateRole:
            if (!column.checkBox)
                return {};
            return isChecked(m_dataset->valueAt(index.row(), field->index())) ? Qt::Checked
                                                                              : Qt::Unchecked;
        case Qt::ForegroundRole:
            if (m_rowColour) {
                const QColor colour = m_rowColour(*m_dataset, index.row());
                if (colour.isValid())
                    return colour;
            }
            return {};
        case Qt::TextAlignmentRole:
            // An alignment set on the column wins; one with no flags set leaves the choice to the
            // kind of column.
            if (column.alignment)
                return int(column.alignment);
            if (column.checkBox)
                return int(Qt::AlignCenter);
            // A lookup shows its result (a name), not the number it is keyed by.
            if (column.lookupDataset) {
                const data::Field* shown =
                    column.lookupDataset->findField(column.lookupResultField);
                return int((shown && shown->isNumeric() ? Qt::AlignRight : Qt::AlignLeft) |
                           Qt::AlignVCenter);
            }
            return int((field->isNumeric() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        default:
            return {};
    }
}

void DatasetModel::setRowTextColour(RowColour colour)
{
    m_rowColour = std::move(colour);
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::ForegroundRole});
}

// A check-box column is made checkable instead of editable, so no text editor opens on it, and
// DataGrid::firstEditableColumn passes over it.
Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const data::Field* field = fieldOf(index.column());
    if (!field || m_columns[index.column()].readOnly || field->isReadOnly() ||
        m_dataset->isReadOnly())
        return flags;
    return flags |
           (m_columns[index.column()].checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    data::Field* field = fieldOf(index.column());
    if (!field || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const GridColumn& column = m_columns[index.column()];
    if (role != Qt::EditRole && !(role == Qt::CheckStateRole && column.checkBox))
        return false;
    try {
        // The field writes to the dataset's current row, so the order matters: move to the row,
        // start editing, then set the value.
        if (m_dataset->currentRow() != index.row())
            m_dataset->moveTo(index.row());
        if (!m_dataset->isEditing())
            m_dataset->edit();
        if (column.checkBox) {
            // A tick arrives as a Qt::CheckState number, where only Checked (2) means true, while
            // an editor hands over a plain bool.
            const bool checked =
                role == Qt::CheckStateRole ? value.toInt() == Qt::Checked : value.toBool();
            field->setAsBool(checked);
        } else if (column.lookupDataset) {
            field->setValue(value);
        } else {
            field->setText(value.toString());
        }
    } catch (const db::Error& error) {
        // A refusal at any of the three steps is shown to the user, and false tells the view that
        // the value was not taken.
        warn(error.text());
        return false;
    }
    return true;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and sections out of range get Qt's default answer.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const GridColumn& column = m_columns[section];
    switch (role) {
        case Qt::DisplayRole:
            // Only the last part of a two-level title is given: "Address|City" shows "City", and a
            // title without a bar is shown whole. FullTitleRole hands out both levels.
            return column.title.section(u'|', -1);
        case FullTitleRole:
            return column.title;
        case SortMarkerRole:
            return int(column.sortMarker);
        case Qt::ForegroundRole:
            return column.titleColor.isValid() ? QVariant(column.titleColor) : QVariant();
        case Qt::TextAlignmentRole:
            return int(column.titleAlignment | Qt::AlignVCenter);
        default:
            return {};
    }
}

}  // namespace ui
