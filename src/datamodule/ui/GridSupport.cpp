/*
 * Lets the toolkit-neutral grid helpers work on a DataGrid and gives windows their keyboard and
 * placement behaviour. The free grid functions wrap the grid in a short-lived DataGridColumns and
 * hand it to the helper of the same name, which reads and changes the grid through that adapter.
 * WindowKeys filters the key events of the whole application, keeps those of its own window, looks
 * them up among the window's hot keys and passes what is left to MoveFocusOnEnter. Placement takes
 * two steps: a window's wish is stored in dynamic properties, and PlaceForm turns a position code
 * and the session's sizes into geometry.
 */
#include "datamodule/ui/GridSupport.h"

#include "datamodule/HotKeys.h"
#include "datamodule/Session.h"
#include "platform/prompts/DialogRunner.h"
#include "platform/ui/grid/DataGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

namespace dm {

namespace {

ui::SortMarker toGrid(dm::ColumnSortMarker marker)
{
    switch (marker) {
        case dm::ColumnSortMarker::Ascending:
            return ui::SortMarker::Ascending;
        case dm::ColumnSortMarker::Descending:
            return ui::SortMarker::Descending;
        case dm::ColumnSortMarker::None:
            break;
    }
    return ui::SortMarker::None;
}

// Climbs from the widget towards the window, so an in-cell editor counts as part of the grid
// although it is only a descendant of the view. The view test comes before the window test, so a
// window that is itself an item view counts too.
bool insideGrid(const QWidget& window, const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(widget))
            return true;
        if (widget == &window)
            break;
    }
    return false;
}

bool isEditor(const QWidget& widget)
{
    return qobject_cast<const QLineEdit*>(&widget) || qobject_cast<const QComboBox*>(&widget) ||
           qobject_cast<const QTextEdit*>(&widget) ||
           qobject_cast<const QPlainTextEdit*>(&widget) ||
           qobject_cast<const QPushButton*>(&widget) ||
           qobject_cast<const QToolButton*>(&widget) ||
           qobject_cast<const QDateTimeEdit*>(&widget);
}

}  // namespace

data::Dataset* DataGridColumns::dataset() const
{
    return m_grid.dataset();
}

int DataGridColumns::columnCount() const
{
    return m_grid.columnCount();
}

data::Field* DataGridColumns::columnField(int column) const
{
    return m_grid.columnField(column);
}

// The previous state is kept in a single flag, so a grid whose updates the caller had already
// switched off stays off after endUpdate. Pairs must not nest on one adapter: a second beginUpdate
// would record false, and the grid would stay frozen.
void DataGridColumns::beginUpdate()
{
    m_updatesWereEnabled = m_grid.updatesEnabled();
    m_grid.setUpdatesEnabled(false);
}

void DataGridColumns::endUpdate()
{
    m_grid.setUpdatesEnabled(m_updatesWereEnabled);
}

void DataGridColumns::setFrozenColumns(int count)
{
    m_grid.setFrozenColumns(count);
}

void DataGridColumns::setTitle(int column, const QString& title)
{
    m_grid.setColumnTitle(column, title);
}

void DataGridColumns::setTitleRightAligned(int column)
{
    m_grid.setColumnTitleAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
}

void DataGridColumns::setWidth(int column, int width)
{
    m_grid.setShownColumnWidth(column, width);
}

bool DataGridColumns::isVisible(int column) const
{
    return m_grid.isColumnVisible(column);
}

void DataGridColumns::setVisible(int column, bool visible)
{
    m_grid.setColumnVisible(column, visible);
}

void DataGridColumns::setReadOnly(int column, bool readOnly)
{
    m_grid.setColumnReadOnly(column, readOnly);
}

// 0 stands for "no colour of its own". The validity test is needed because an invalid QColor
// reports opaque black, 0xFF000000, which would look like a chosen colour.
quint32 DataGridColumns::titleColor(int column) const
{
    const QColor& colour = m_grid.column(column).titleColor;
    return colour.isValid() ? colour.rgba() : 0;
}

void DataGridColumns::setTitleColor(int column, quint32 colour)
{
    // The value carries its alpha in the top byte: 0xFF0000FF is opaque blue, while 0x000000FF
    // would be fully transparent.
    m_grid.setColumnTitleColor(column, colour == 0 ? QColor() : QColor::fromRgba(colour));
}

dm::ColumnSortMarker DataGridColumns::sortMarker(int column) const
{
    switch (m_grid.column(column).sortMarker) {
        case ui::SortMarker::Ascending:
            return dm::ColumnSortMarker::Ascending;
        case ui::SortMarker::Descending:
            return dm::ColumnSortMarker::Descending;
        case ui::SortMarker::None:
            break;
    }
    return dm::ColumnSortMarker::None;
}

void DataGridColumns::setSortMarker(int column, dm::ColumnSortMarker marker)
{
    m_grid.setSortMarker(column, toGrid(marker));
}

void DataGridColumns::setFooter(int column, dm::ColumnFooter footer, const QString& text)
{
    const ui::FooterValue value = footer == dm::ColumnFooter::Sum    ? ui::FooterValue::Sum
                                  : footer == dm::ColumnFooter::Text ? ui::FooterValue::Text
                                                                     : ui::FooterValue::None;
    m_grid.setColumnFooter(column, value, text);
}

void DataGridColumns::setFooterFont(int column, const QString& family, int pointSize)
{
    QFont font(family);
    font.setPointSize(pointSize);
    m_grid.setColumnFooterFont(column, font);
}

void DataGridColumns::showFooterRow()
{
    m_grid.setFooterRowCount(1);
    m_grid.setSumsActive(true);
    m_grid.setFooterColor(m_grid.palette().color(QPalette::Button));
}

void ApplyGridLayout(ui::DataGrid& grid, const QString& gridName, const QString& extraCostFields)
{
    DataGridColumns columns(grid);
    // The adapter argument selects the overload for GridColumns; passing the grid itself would
    // call this function again without end.
    dm::ApplyGridLayout(columns, gridName, extraCostFields);
}

void SetColumnsReadOnly(ui::DataGrid& grid, const QString& fieldNames, bool readOnly,
                        const QColor& titleColor)
{
    DataGridColumns columns(grid);
    dm::SetColumnsReadOnly(columns, fieldNames, readOnly,
                           titleColor.isValid() ? titleColor.rgba() : 0);
}

void SetBlueColumnsReadOnly(ui::DataGrid& grid, bool readOnly)
{
    DataGridColumns columns(grid);
    dm::SetBlueColumnsReadOnly(columns, readOnly);
}

void ShowPriceColumns(ui::DataGrid& grid, const QString& priceFields)
{
    DataGridColumns columns(grid);
    dm::ShowPriceColumns(columns, priceFields);
}

void ShowGridSetup(ui::DataGrid& grid, const QString& gridName, QObject* owner,
                   const QString& costFields)
{
    // The grid travels as a plain QObject pointer without ownership, so it must outlive the
    // dialog, and the receiver has to cast it back. "costFields" is left out of the map when there
    // are none.
    QVariantMap arguments{{QStringLiteral("grid"), QVariant::fromValue(static_cast<QObject*>(&grid))},
                          {QStringLiteral("gridName"), gridName}};
    if (!costFields.isEmpty())
        arguments.insert(QStringLiteral("costFields"), costFields);
    ui::runDialogIfProvided(QStringLiteral("TFormSetDisplayStyle"), owner, arguments);
}

void ShowHotKeySetup(const QString& windowCode, QObject* owner)
{
    ui::runDialogIfProvided(QStringLiteral("TFormHotKeyDef"), owner,
                            {{QStringLiteral("windowCode"), windowCode}});
}

void SetupGridFooter(ui::DataGrid& grid, const QString& countField, const QString& sumFields)
{
    DataGridColumns columns(grid);
    dm::SetupGridFooter(columns, countField, sumFields);
}

void SortQueryByColumn(data::Dataset& query, ui::DataGrid& grid, int column)
{
    DataGridColumns columns(grid);
    dm::SortQueryByColumn(query, columns, column);
}

int WidgetTag(const QWidget& widget)
{
    return widget.property("tag").toInt();
}

// The search covers all descendants, not just direct children. An untagged editor has tag 0, so a
// minimum of 1 leaves it as it is, while a minimum of 0 includes it.
void EnableEditors(QWidget& window, bool enabled, int minimumTag)
{
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (isEditor(*child) && WidgetTag(*child) >= minimumTag)
            child->setEnabled(enabled);
    }
}

void MoveFocusOnEnter(QWidget& window, QWidget* activeControl, int& key, int lastHotKeyAction)
{
    // Tested first, so a hot key that is itself Enter does not move the focus as well.
    if (lastHotKeyAction > 0) {
        key = 0;
        return;
    }
    // A focused button takes Enter as a click, before any window sees the key press.
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !activeControl ||
        WidgetTag(*activeControl) == 8 || insideGrid(window, activeControl) ||
        qobject_cast<const QAbstractButton*>(activeControl))
        return;
    // The focus chain is a ring through the whole top-level window, so the walk ends when it comes
    // back to the start, and each candidate must be checked for belonging to this window.
    for (QWidget* next = activeControl->nextInFocusChain(); next && next != activeControl;
         next = next->nextInFocusChain()) {
        // Visibility is judged relative to the window, which skips controls on hidden pages.
        // Controls with a focus proxy are passed over because focus given to them lands elsewhere:
        // the line edit inside an editable combo box would send it straight back to the box.
        if (window.isAncestorOf(next) && next->isVisibleTo(&window) && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus) && !next->focusProxy()) {
            next->setFocus(Qt::TabFocusReason);
            key = 0;
            return;
        }
    }
    // No control to move to (the others disabled): the control itself takes its Enter.
}

// These pointers are only compared, never dereferenced, so they may outlive what they point to. As
// a later event can reuse the same address, the timestamp and the expected parent must match too.
const QEvent* WindowKeys::s_travelling = nullptr;
const QWidget* WindowKeys::s_reachedParent = nullptr;
quint64 WindowKeys::s_travellingTime = 0;

WindowKeys::WindowKeys(QWidget& window, db::Database& database, const QString& windowCode,
                       Handler handler)
    : QObject(&window)
    , m_window(&window)
    , m_windowCode(windowCode)
    , m_hotKeys(database)
    , m_handler(std::move(handler))
{
    // Read before the filter is installed, so a database error leaves the constructor with no
    // filter registered. The filter sits on the application because key presses go to the focused
    // child, not to the window.
    reload();
    qApp->installEventFilter(this);
}

WindowKeys::~WindowKeys()
{
    qApp->removeEventFilter(this);
}

void WindowKeys::reload()
{
    dm::OpenHotKeys(m_windowCode, m_hotKeys);
}

// Objects that are not widgets give false, which is what permits the unchecked cast in
// eventFilter. The window test must precede the search for other keys, since this object is itself
// a direct child of its window. The search stays at direct children; otherwise a container around
// an MDI child would be taken for a window with keys.
bool WindowKeys::ownsFocus(QObject* watched) const
{
    // A widget belongs to the nearest window with keys of its own (an MDI child's widgets to
    // the child, not to the main window around it).
    for (auto* widget = qobject_cast<QWidget*>(watched); widget && m_window;
         widget = widget->parentWidget()) {
        if (widget == m_window)
            return true;
        if (widget->findChild<WindowKeys*>(QString(), Qt::FindDirectChildrenOnly))
            return false;
    }
    return false;
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    if (!ownsFocus(watched))
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // A key press nobody took travels up to the parents, through the windows around its
    // window too; only its first receiver counts.
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    // For an edit in a panel, the edit's press is handled and the panel noted as next; when the
    // same event arrives at the panel it is let through and the panel's parent is noted. Without
    // this, one Enter could be evaluated again at each level.
    if (event == s_travelling && widget == s_reachedParent &&
        keyEvent->timestamp() == s_travellingTime) {
        s_reachedParent = widget->parentWidget();
        return false;
    }
    s_travelling = nullptr;

    const int action = dm::FindHotKey(dm::VirtualKeyOf(keyEvent->key(), keyEvent->modifiers()),
                                      keyEvent->modifiers(), m_hotKeys);
    // Accepting the override makes Qt deliver the key as an ordinary press instead of firing the
    // shortcut. The handler runs on that press, not here, so it runs once.
    if (event->type() == QEvent::ShortcutOverride) {
        // A hot key of the window wins over the menu shortcuts of the main window.
        if (action > 0)
            event->accept();
        return action > 0;
    }
    // Stored before the handler runs, so the handler can already read it through lastHotKeyAction.
    m_lastAction = action;
    if (action > 0) {
        if (m_handler)
            m_handler(action);
        // A hot key is swallowed even when no handler was given.
        return true;
    }
    int key = keyEvent->key();
    MoveFocusOnEnter(*m_window, widget, key, action);
    if (key == 0)
        return true;
    s_travelling = event;
    s_travellingTime = keyEvent->timestamp();
    s_reachedParent = widget->parentWidget();
    return false;
}

void PlaceForm(QWidget& window, const QString& position, const QString& captionFlag,
               const dm::Session& session)
{
    if (captionFlag == QStringLiteral("N")) {
        // Changing the window flags hides a visible widget, so its state is noted first and it is
        // shown again afterwards.
        const bool shown = window.isVisible();
        window.setWindowFlags(window.windowFlags() | Qt::FramelessWindowHint);
        if (shown)
            window.show();
    }
    const int width = session.MainClientWidth;
    const int height = session.MainClientHeight;
    if (position == QStringLiteral("C")) {
        // With a client area of 1000 by 700, a window of 400 by 300 and a top panel of 40, the
        // window goes to (300, 160). A window larger than the area gets negative coordinates.
        window.move((width - window.width()) / 2,
                    (height - window.height()) / 2 - session.MainTopPanelHeight);
    } else if (position == QStringLiteral("L")) {
        window.move((width - window.width()) / 2, 0);
    } else if (position == QStringLiteral("F")) {
        // The height here is MainAvailableHeight, not the client height used for centring. A
        // position code outside the four leaves the geometry alone.
        window.setGeometry(0, 0, width, session.MainAvailableHeight);
    } else if (position == QStringLiteral("LT")) {
        window.move(0, 0);
    }
}

// Only records the wish on the window itself; nothing moves until PlaceForm is called with the
// values read back. Asking again replaces the earlier wish.
void AskPlacement(QWidget& window, const QString& position, const QString& captionFlag)
{
    window.setProperty("placeForm", position);
    window.setProperty("placeFormCaption", captionFlag);
}

QString AskedPosition(const QWidget& window)
{
    const QString position = window.property("placeForm").toString();
    return position.isEmpty() ? QStringLiteral("C") : position;
}

QString AskedCaptionFlag(const QWidget& window)
{
    return window.property("placeFormCaption").toString();
}

}  // namespace dm
