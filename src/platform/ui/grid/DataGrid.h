#pragma once

#include "platform/data/Dataset.h"
#include "platform/ui/grid/GridColumn.h"

#include <QList>
#include <QPointer>
#include <QTableView>

namespace ui {

class DatasetModel;
class GridFooter;
class GridHeader;

// The data grid every window shows its datasets in: columns bound to fields, two-level titles,
// a footer row with sums and texts, frozen columns on the left, check-box, pick-list and lookup
// columns, sorting by a title click through the dataset's sort. The grid's current row and
// the dataset's cursor follow each other. Rows are read from the dataset when painted, with
// one fixed row height, so a grid over 100,000 rows opens and scrolls like one over ten.
class DataGrid : public QTableView {
    Q_OBJECT

public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // Binds the dataset (not owned) with one column per visible field.
    void setDataset(data::Dataset* dataset);
    data::Dataset* dataset() const;
    DatasetModel& gridModel() const { return *m_model; }

    // Replaces the columns, as a window's design does.
    void setColumns(const QList<GridColumn>& columns);
    int columnCount() const;
    const GridColumn& column(int column) const;
    // The column showing a field, letter case ignored; -1 when none.
    int columnOfField(const QString& fieldName) const;
    // The field a column shows; null for a column without a dataset field.
    data::Field* columnField(int column) const;

    void setColumnTitle(int column, const QString& title);
    void setColumnTitleAlignment(int column, Qt::Alignment alignment);
    void setColumnTitleColor(int column, const QColor& colour);
    void setColumnVisible(int column, bool visible);
    bool isColumnVisible(int column) const;
    // The width a column shows with, also while it is hidden (the header gives 0 then).
    int shownColumnWidth(int column) const;
    // A column's width, kept for showing it again when it is hidden.
    void setShownColumnWidth(int column, int width);
    void setColumnReadOnly(int column, bool readOnly);
    void setColumnCheckBox(int column, bool checkBox);
    void setColumnPickList(int column, const QStringList& items);
    void setColumnLookup(int column, data::Dataset* lookup, const QString& keyField,
                         const QString& resultField);
    void setColumnFooter(int column, FooterValue value, const QString& text = {});
    void setColumnFooterFont(int column, const QFont& font);
    void setSortMarker(int column, SortMarker marker);

    // Columns kept in view on the left while the others scroll; 0 for none. A count that is
    // not below the number of columns freezes nothing.
    void setFrozenColumns(int count);
    int frozenColumns() const { return m_frozenCount; }

    // The footer: 0 rows (none) or 1. Sums show only while sums are active.
    void setFooterRowCount(int rows);
    int footerRowCount() const { return m_footerRows; }
    void setSumsActive(bool active);
    bool sumsActive() const { return m_sumsActive; }
    void setFooterColor(const QColor& colour);
    QColor footerColor() const { return m_footerColor; }
    // What the footer cell of a column shows.
    QString footerText(int column) const;

    // On by default: a title click sorts the dataset by the column's field, ascending, or
    // descending when the column is already sorted ascending. Windows that sort themselves
    // turn it off and answer titleClicked.
    void setSortOnTitleClick(bool on) { m_sortOnTitleClick = on; }
    // Sorts as a title click does.
    void sortByTitle(int column);

    // Off by default: Down on the last row appends a row, as a line grid lets the clerk type one
    // line after another, and Down or a typed key on an empty grid opens its first row. Leaving
    // the new row untouched drops it again.
    void setAppendOnDown(bool on) { m_appendOnDown = on; }

    // Takes the cell being typed in, as leaving it would, and hands the keys back to the grid;
    // nothing while no cell is typed in.
    void takeEditedCell();

    GridHeader& header() const { return *m_header; }
    // The view over the frozen columns, null while none are frozen.
    QTableView* frozenView() const { return m_frozen; }

Q_SIGNALS:
    void titleClicked(int column);
    // The "..." button of a cell editor in the column was clicked.
    void ellipsisClicked(int column);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool focusNextPrevChild(bool next) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void applyColumnGeometry();
    void followDataset(int row);
    void followModelReset();
    void updateFrozenView();
    void placeFrozenView();
    void placeFooter();
    int defaultWidth(int column) const;
    // The column's own width, never narrower than its title.
    int designedWidth(int column) const;
    // A new row below the current one; without a current cell, at the first editable column.
    QModelIndex appendedRow(const QModelIndex& current);
    int firstEditableColumn(int row) const;

    DatasetModel* m_model;
    GridHeader* m_header;
    GridFooter* m_footer;
    QTableView* m_frozen = nullptr;
    QPointer<data::Dataset> m_dataset;
    int m_frozenCount = 0;
    int m_footerRows = 0;
    bool m_sumsActive = false;
    QColor m_footerColor;
    bool m_sortOnTitleClick = true;
    bool m_appendOnDown = false;
    bool m_takingCell = false;
    int m_columnBeforeReset = -1;
    bool m_editingBeforeReset = false;
    // The editor that a reset took away while a cell was typed in; its Tab still moves on.
    QPointer<QWidget> m_editorBeforeReset;
    bool m_resetting = false;
    bool m_following = false;  // the grid is moving to the dataset's row
};

// Labels the fields of `rows` that the grid shows with the grid's titles, so that entry
// messages name a column as the user sees it.
void labelFieldsAsTitled(const DataGrid& grid, data::Dataset& rows);

}  // namespace ui
