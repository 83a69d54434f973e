#include "platform/ui/grid/DataGrid.h"

#include "platform/data/Dataset.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/grid/DatasetModel.h"
#include "platform/ui/grid/GridDelegate.h"
#include "platform/ui/grid/GridFooter.h"
#include "platform/ui/grid/GridHeader.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace ui {

namespace {

void setFixedRowHeight(QTableView& view, int height)
{
    QHeaderView& rows = *view.verticalHeader();
    rows.setSectionResizeMode(QHeaderView::Fixed);
    rows.setDefaultSectionSize(height);
    rows.setMinimumSectionSize(height);
    rows.hide();
}

}  // namespace

DataGrid::DataGrid(QWidget* parent)
    : QTableView(parent)
    , m_model(new DatasetModel(this))
    , m_header(new GridHeader(this))
    , m_footer(new GridFooter(*this))
    , m_footerColor(palette().color(QPalette::Button))
{
    setHorizontalHeader(m_header);
    setModel(m_model);
    auto* delegate = new GridDelegate(*m_model, this);
    connect(delegate, &GridDelegate::ellipsisClicked, this, &DataGrid::ellipsisClicked);
    setItemDelegate(delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFixedRowHeight(*this, fontMetrics().height() + 6);
    setWordWrap(false);
    m_footer->hide();

    connect(m_header, &QHeaderView::sectionClicked, this, [this](int column) {
        if (m_sortOnTitleClick)
            sortByTitle(column);
        Q_EMIT titleClicked(column);
    });
    connect(m_header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (width <= 0)
            return;  // hidden: the header keeps the width for showing it again
        m_model->changeColumnQuietly(column, [width](GridColumn& c) { c.width = width; });
        if (m_frozen && column < m_frozenCount) {
            m_frozen->setColumnWidth(column, width);
            placeFrozenView();
        }
        m_footer->update();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer,
            qOverload<>(&QWidget::update));
    connect(m_model, &DatasetModel::footerChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_resetting = true;
        m_columnBeforeReset = currentIndex().column();
        const QWidget* focus = QApplication::focusWidget();
        m_editingBeforeReset = focus && viewport()->isAncestorOf(focus);
        QWidget* editor = m_editingBeforeReset ? QApplication::focusWidget() : nullptr;
        while (editor && editor->parentWidget() != viewport())
            editor = editor->parentWidget();
        m_editorBeforeReset = editor;
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::followModelReset);
}

DataGrid::~DataGrid() = default;

void DataGrid::setDataset(data::Dataset* dataset)
{
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    m_model->setDataset(dataset);
    if (dataset)
        connect(dataset, &data::Dataset::currentRowChanged, this, &DataGrid::followDataset);
    applyColumnGeometry();
    followDataset(dataset ? dataset->currentRow() : -1);
}

data::Dataset* DataGrid::dataset() const
{
    return m_dataset;
}

void DataGrid::setColumns(const QList<GridColumn>& columns)
{
    m_model->setColumns(columns);
    applyColumnGeometry();
}

int DataGrid::columnCount() const
{
    return m_model->columnCount();
}

const GridColumn& DataGrid::column(int column) const
{
    return m_model->column(column);
}

int DataGrid::columnOfField(const QString& fieldName) const
{
    return m_model->columnOfField(fieldName);
}

data::Field* DataGrid::columnField(int column) const
{
    return m_model->fieldOf(column);
}

int DataGrid::defaultWidth(int column) const
{
    const data::Field* field = m_model->fieldOf(column);
    int characters = 0;
    if (field) {
        characters = field->displayWidth();
        if (characters <= 0 && field->kind() == data::FieldKind::Text && field->width() > 0)
            characters = std::clamp(field->width(), 4, 30);
    }
    if (characters <= 0)
        return m_header->defaultSectionSize();
    return characters * fontMetrics().averageCharWidth() + 8;
}

int DataGrid::designedWidth(int column) const
{
    const GridColumn& definition = m_model->column(column);
    const int width = definition.width > 0 ? definition.width : defaultWidth(column);
    const QString title = definition.title.section(QLatin1Char('|'), -1);
    return std::max(width, m_header->fontMetrics().horizontalAdvance(title) + 10);
}

void DataGrid::applyColumnGeometry()
{
    for (int column = 0; column < columnCount(); ++column) {
        setColumnWidth(column, designedWidth(column));
        setColumnHidden(column, !m_model->column(column).visible);
    }
    updateFrozenView();
    m_footer->update();
}

void DataGrid::followModelReset()
{
    // A reset forgets the sections' sizes and hidden states.
    applyColumnGeometry();
    // It takes the current cell too: the cursor comes back on the dataset's row, in its column,
    // and the keys of a cell being typed in, whose editor the reset closed, come back to the grid.
    const int row = m_dataset ? m_dataset->currentRow() : -1;
    const int column = std::exchange(m_columnBeforeReset, -1);
    if (row >= 0 && row < m_model->rowCount() && column >= 0 && column < columnCount()) {
        const QScopedValueRollback following(m_following, true);
        const QModelIndex index = m_model->index(row, column);
        if (currentIndex() != index)
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    } else {
        followDataset(row);
    }
    m_resetting = false;
    if (std::exchange(m_editingBeforeReset, false))
        setFocus();
}

bool DataGrid::focusNextPrevChild(bool next)
{
    // A reset hides the editor that had the keys; the keys stay in the grid rather than going on
    // as a Tab would, which moved the cursor away from the row being typed in.
    if (m_resetting) {
        setFocus();
        return true;
    }
    return QTableView::focusNextPrevChild(next);
}

void DataGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Tab or Shift+Tab in a cell whose value set off a recalculation: the reset already took the
    // editor, and the view would drop the move; the cursor goes on from the cell put back.
    const bool next = hint == QAbstractItemDelegate::EditNextItem;
    if (!editor || editor != m_editorBeforeReset ||
        (!next && hint != QAbstractItemDelegate::EditPreviousItem)) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    m_editorBeforeReset = nullptr;
    const QModelIndex index = moveCursor(next ? MoveNext : MovePrevious, Qt::NoModifier);
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    if ((model()->flags(index) & Qt::ItemIsEditable) && !(editTriggers() & CurrentChanged))
        edit(index);
}

void DataGrid::followDataset(int row)
{
    if (m_following)
        return;
    m_following = true;
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clearCurrentIndex();
    } else if (currentIndex().row() != row) {
        int column = currentIndex().column();
        if (column < 0) {
            column = 0;
            while (column < columnCount() - 1 && isColumnHidden(column))
                ++column;
        }
        const QModelIndex index = m_model->index(row, column);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
    }
    m_following = false;
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base class takes the cell being left, which may reset the rows (a recalculation of the
    // lines) and with them `current` and the grid's current cell: keep where the cursor goes.
    const int row = current.row();
    const int column = current.column();
    QTableView::currentChanged(current, previous);
    // While the rows reset, the view puts its cursor anywhere (the first cell, when the keys
    // come back): the dataset's row stands, and the reset's end brings the cursor back to it.
    if (m_following || m_resetting || !m_dataset || row < 0 || row >= m_model->rowCount())
        return;
    m_following = true;
    if (row != m_dataset->currentRow()) {
        try {
            m_dataset->moveTo(row);
        } catch (const db::Error& error) {
            m_following = false;
            // The dataset refused to leave its row (a post that failed): the grid goes back
            // there.
            QMetaObject::invokeMethod(
                this, [this] { followDataset(m_dataset ? m_dataset->currentRow() : -1); },
                Qt::QueuedConnection);
            warn(error.text());
            return;
        }
    }
    // A reset on the way put the cursor back on the row left: it goes where the dataset now
    // stands, so that what is typed next lands in the line the cursor shows.
    const int at = m_dataset->currentRow();
    if (at >= 0 && at < m_model->rowCount() &&
        (currentIndex().row() != at || currentIndex().column() != column)) {
        const QModelIndex index = m_model->index(at, column);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
    }
    m_following = false;
}

void DataGrid::setColumnTitle(int column, const QString& title)
{
    m_model->changeColumn(column, [&](GridColumn& c) { c.title = title; });
    if (m_frozen)
        m_frozen->horizontalHeader()->update();
}

void DataGrid::setColumnTitleAlignment(int column, Qt::Alignment alignment)
{
    m_model->changeColumn(column, [&](GridColumn& c) { c.titleAlignment = alignment; });
}

void DataGrid::setColumnTitleColor(int column, const QColor& colour)
{
    m_model->changeColumn(column, [&](GridColumn& c) { c.titleColor = colour; });
}

void DataGrid::setColumnVisible(int column, bool visible)
{
    m_model->changeColumnQuietly(column, [&](GridColumn& c) { c.visible = visible; });
    setColumnHidden(column, !visible);
    if (m_frozen && column < m_frozenCount) {
        m_frozen->setColumnHidden(column, !visible);
        placeFrozenView();
    }
    m_footer->update();
}

bool DataGrid::isColumnVisible(int column) const
{
    return m_model->column(column).visible;
}

int DataGrid::shownColumnWidth(int column) const
{
    return isColumnHidden(column) ? designedWidth(column) : columnWidth(column);
}

void DataGrid::setShownColumnWidth(int column, int width)
{
    // A hidden section takes the width without telling, so the column is told here.
    if (width > 0)
        m_model->changeColumnQuietly(column, [width](GridColumn& c) { c.width = width; });
    setColumnWidth(column, width);
}

void DataGrid::setColumnReadOnly(int column, bool readOnly)
{
    m_model->changeColumn(column, [&](GridColumn& c) { c.readOnly = readOnly; });
}

void DataGrid::setColumnCheckBox(int column, bool checkBox)
{
    m_model->changeColumn(column, [&](GridColumn& c) { c.checkBox = checkBox; });
}

void DataGrid::setColumnPickList(int column, const QStringList& items)
{
    m_model->changeColumn(column, [&](GridColumn& c) { c.pickList = items; });
}

void DataGrid::setColumnLookup(int column, data::Dataset* lookup, const QString& keyField,
                               const QString& resultField)
{
    m_model->changeColumn(column, [&](GridColumn& c) {
        c.lookupDataset = lookup;
        c.lookupKeyField = keyField;
        c.lookupResultField = resultField;
    });
}

void DataGrid::setColumnFooter(int column, FooterValue value, const QString& text)
{
    m_model->changeColumnQuietly(column, [&](GridColumn& c) {
        c.footerValue = value;
        c.footerText = text;
    });
    m_footer->update();
}

void DataGrid::setColumnFooterFont(int column, const QFont& font)
{
    m_model->changeColumnQuietly(column, [&](GridColumn& c) { c.footerFont = font; });
    m_footer->update();
}

void DataGrid::setSortMarker(int column, SortMarker marker)
{
    m_model->changeColumnQuietly(column, [&](GridColumn& c) { c.sortMarker = marker; });
    m_header->viewport()->update();
    if (m_frozen)
        m_frozen->horizontalHeader()->viewport()->update();
}

void DataGrid::sortByTitle(int column)
{
    const data::Field* field = columnField(column);
    if (!m_dataset || !m_dataset->isOpen() || !field)
        return;
    const bool descending = m_model->column(column).sortMarker == SortMarker::Ascending;
    try {
        m_dataset->setSort(descending ? field->name() + QStringLiteral(" DESC") : field->name());
    } catch (const db::Error& error) {
        warn(error.text());
        return;
    }
    for (int other = 0; other < columnCount(); ++other)
        setSortMarker(other, SortMarker::None);
    setSortMarker(column, descending ? SortMarker::Descending : SortMarker::Ascending);
}

QString DataGrid::footerText(int column) const
{
    if (m_footerRows <= 0)
        return {};
    if (m_model->column(column).footerValue == FooterValue::Sum && !m_sumsActive)
        return {};
    return m_model->footerText(column);
}

void DataGrid::setFooterRowCount(int rows)
{
    m_footerRows = std::clamp(rows, 0, 1);
    m_footer->setVisible(m_footerRows > 0);
    updateGeometries();
}

void DataGrid::setSumsActive(bool active)
{
    m_sumsActive = active;
    m_footer->update();
}

void DataGrid::setFooterColor(const QColor& colour)
{
    m_footerColor = colour;
    m_footer->update();
}

void DataGrid::setFrozenColumns(int count)
{
    m_frozenCount = count > 0 && count < columnCount() ? count : 0;
    updateFrozenView();
}

void DataGrid::updateFrozenView()
{
    if (m_frozenCount >= columnCount())
        m_frozenCount = 0;
    if (m_frozenCount == 0) {
        delete m_frozen;
        m_frozen = nullptr;
        m_footer->update();
        return;
    }
    if (!m_frozen) {
        m_frozen = new QTableView(this);
        auto* header = new GridHeader(m_frozen);
        m_frozen->setHorizontalHeader(header);
        m_frozen->setModel(m_model);
        m_frozen->setSelectionModel(selectionModel());
        auto* frozenDelegate = new GridDelegate(*m_model, m_frozen);
        connect(frozenDelegate, &GridDelegate::ellipsisClicked, this, &DataGrid::ellipsisClicked);
        m_frozen->setItemDelegate(frozenDelegate);
        m_frozen->setFocusPolicy(Qt::NoFocus);
        m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_frozen->setVerticalScrollMode(verticalScrollMode());
        m_frozen->setSelectionMode(selectionMode());
        m_frozen->setWordWrap(false);
        m_frozen->setFrameShape(QFrame::NoFrame);
        setFixedRowHeight(*m_frozen, verticalHeader()->defaultSectionSize());
        header->setSectionResizeMode(QHeaderView::Fixed);
        connect(header, &QHeaderView::sectionClicked, m_header, &QHeaderView::sectionClicked);
        // A click on a frozen column is a click on the grid: a tick, a double-click to choose.
        connect(m_frozen, &QAbstractItemView::pressed, this, &QAbstractItemView::pressed);
        connect(m_frozen, &QAbstractItemView::clicked, this, &QAbstractItemView::clicked);
        connect(m_frozen, &QAbstractItemView::doubleClicked, this,
                &QAbstractItemView::doubleClicked);
        connect(m_frozen, &QAbstractItemView::activated, this, &QAbstractItemView::activated);
        connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
                &QScrollBar::setValue);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(),
                &QScrollBar::setValue);
        viewport()->stackUnder(m_frozen);
        m_frozen->show();
    }
    for (int column = 0; column < columnCount(); ++column) {
        m_frozen->setColumnHidden(column, column >= m_frozenCount || isColumnHidden(column));
        if (column < m_frozenCount)
            m_frozen->setColumnWidth(column, columnWidth(column));
    }
    placeFrozenView();
    m_footer->update();
}

void DataGrid::placeFrozenView()
{
    if (!m_frozen)
        return;
    int width = 0;
    for (int column = 0; column < m_frozenCount; ++column) {
        if (!isColumnHidden(column))
            width += columnWidth(column);
    }
    const QRect area = viewport()->geometry();
    m_frozen->setGeometry(area.left(), frameWidth(), width, area.bottom() + 1 - frameWidth());
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void DataGrid::placeFooter()
{
    const int height = m_footerRows > 0 ? m_footer->rowHeight() : 0;
    QMargins margins = viewportMargins();
    if (margins.bottom() != height) {
        margins.setBottom(height);
        setViewportMargins(margins);
    }
    const QRect area = viewport()->geometry();
    m_footer->setGeometry(area.left(), area.bottom() + 1, area.width(), height);
}

void DataGrid::updateGeometries()
{
    QTableView::updateGeometries();
    placeFooter();
    placeFrozenView();
}

void DataGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    placeFooter();
    placeFrozenView();
}

QModelIndex DataGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    takeEditedCell();
    if (action == MoveDown && modifiers == Qt::NoModifier && m_appendOnDown && m_dataset &&
        currentIndex().isValid() && currentIndex().row() == m_model->rowCount() - 1)
        return appendedRow(currentIndex());
    const QModelIndex current = QTableView::moveCursor(action, modifiers);
    if (!m_frozen || !current.isValid())
        return current;
    // Keep a cell reached with the keys from hiding under the frozen columns.
    int frozenWidth = 0;
    for (int column = 0; column < m_frozenCount; ++column)
        frozenWidth += isColumnHidden(column) ? 0 : columnWidth(column);
    if (action == MoveLeft && current.column() >= m_frozenCount &&
        visualRect(current).topLeft().x() < frozenWidth) {
        const int value =
            horizontalScrollBar()->value() + visualRect(current).topLeft().x() - frozenWidth;
        horizontalScrollBar()->setValue(value);
    }
    return current;
}

void DataGrid::takeEditedCell()
{
    // The cell being typed in is taken before the cursor moves, as leaving it would; taking it
    // may reset the rows (a recalculation of the lines), so the move starts from the dataset's
    // row, and the keys go to the grid, not to the closed editor.
    if (m_takingCell || state() != EditingState)
        return;
    QWidget* found = QApplication::focusWidget();
    while (found && found->parentWidget() != viewport())
        found = found->parentWidget();
    if (!found || !found->isVisible())
        return;
    const QScopedValueRollback taking(m_takingCell, true);
    const QPointer<QWidget> editor(found);
    commitData(editor);
    if (editor && editor->isVisible() && state() == EditingState)
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    setFocus();
}

QModelIndex DataGrid::appendedRow(const QModelIndex& current)
{
    if (!m_dataset || !m_dataset->isOpen() || editTriggers() == NoEditTriggers)
        return current;
    // A new row nobody typed in gets no second one below it.
    if (m_dataset->state() == data::Dataset::State::Insert && !m_dataset->isModified())
        return current;
    try {
        m_dataset->append();
    } catch (const db::Error& error) {
        // A refusal without words (a document that may not take lines) says nothing.
        if (!error.text().isEmpty())
            warn(error.text());
        return current.isValid()
                   ? m_model->index(std::max(m_dataset->currentRow(), 0), current.column())
                   : current;
    }
    const int row = m_dataset->currentRow();
    return m_model->index(row, current.isValid() ? current.column() : firstEditableColumn(row));
}

int DataGrid::firstEditableColumn(int row) const
{
    int firstShown = -1;
    for (int visual = 0; visual < m_model->columnCount(); ++visual) {
        const int column = horizontalHeader()->logicalIndex(visual);
        if (isColumnHidden(column))
            continue;
        if (firstShown < 0)
            firstShown = column;
        if (m_model->flags(m_model->index(row, column)) & Qt::ItemIsEditable)
            return column;
    }
    return firstShown;
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    // A line grid left without lines: Down or a typed character opens its first line, as a new
    // document starts with one.
    const bool typed = !event->text().isEmpty() && event->text().at(0).isPrint() &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    const bool down = event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier;
    if (m_appendOnDown && m_dataset && m_model->rowCount() == 0 && (down || typed)) {
        const QModelIndex first = appendedRow(QModelIndex());
        if (first.isValid())
            setCurrentIndex(first);
        if (down || !first.isValid()) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (m_frozen && index.column() < m_frozenCount) {
        // Frozen cells are always in view horizontally; only the row may need scrolling (a
        // column of the scrolled part taken instead would pull the columns under the frozen ones
        // whenever it is not wholly in view).
        const int horizontal = horizontalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(horizontal);
        return;
    }
    QTableView::scrollTo(index, hint);
}

void labelFieldsAsTitled(const DataGrid& grid, data::Dataset& rows)
{
    for (int c = 0; c < grid.columnCount(); ++c) {
        const GridColumn& column = grid.column(c);
        if (data::Field* field = rows.findField(column.fieldName))
            field->setDisplayLabel(column.title);
    }
}

}  // namespace ui
