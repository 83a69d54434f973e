#pragma once

#include "platform/data/Dataset.h"
#include "platform/ui/grid/GridColumn.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

#include <functional>
#include <vector>

namespace ui {

// A table model over a data::Dataset: one row per visible dataset row, one column per grid
// column. Values are read from the dataset's rows on demand, nothing is copied; edits go to
// the dataset's current row (moving the cursor there first) through the fields' set-text hooks.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The whole title ("a|b") of a column, for the two-level header.
    static constexpr int FullTitleRole = Qt::UserRole + 1;
    // The column's SortMarker as an int.
    static constexpr int SortMarkerRole = Qt::UserRole + 2;

    explicit DatasetModel(QObject* parent = nullptr);

    data::Dataset* dataset() const { return m_dataset; }
    // Binds the dataset and makes one column per visible field, titled with its label.
    void setDataset(data::Dataset* dataset);
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return m_columns; }
    const GridColumn& column(int column) const { return m_columns.at(column); }
    // Changes a column and tells the views; `change` receives the column to modify.
    template <typename Change>
    void changeColumn(int column, Change change)
    {
        change(m_columns[column]);
        columnChanged(column);
    }
    // Changes what the views do not read from the model (width, visibility, footer, marker).
    template <typename Change>
    void changeColumnQuietly(int column, Change change)
    {
        change(m_columns[column]);
    }
    // The field a column shows, null when the dataset lacks it.
    data::Field* fieldOf(int column) const;
    int columnOfField(const QString& fieldName) const;

    // The text colour of a row (its index among the visible rows); an invalid colour keeps the
    // view's own. Asked when a row is painted.
    using RowColour = std::function<QColor(const data::Dataset&, int row)>;
    void setRowTextColour(RowColour colour);

    // The footer text of a column: its sum, its static text or nothing.
    QString footerText(int column) const;
    // Sum of the column's field over the visible rows; cached until the rows change.
    double columnSum(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value,
                 int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void footerChanged();

private:
    void resolveFields();
    void columnChanged(int column);
    void rowsChangedInDataset();
    QString lookupText(const GridColumn& column, const QVariant& key) const;

    QPointer<data::Dataset> m_dataset;
    QList<GridColumn> m_columns;
    RowColour m_rowColour;
    std::vector<int> m_fieldIndex;  // per column, -1 when the dataset lacks the field
    mutable std::vector<double> m_sums;
    mutable std::vector<char> m_sumValid;
};

}  // namespace ui
