/*
 * Builds the shared frame of the register windows and routes what the user does to the virtual
 * methods a subclass supplies. Buttons, keys, tree and pager run their work through guarded(),
 * which turns a database error into a warning box. The tree, filter and pager exist only when
 * asked for, so their pointers stay null otherwise and shared code tests them. Paging goes from a
 * button number through pageRequested and pageForButton back to showPager, which may finish the
 * row count later. RegisterDialog puts such a panel in a modal window and lets it decide about
 * closing.
 */
#include "masterdata/RegisterPanel.h"

#include "datamodule/ui/GridSupport.h"
#include "datamodule/ui/Printing.h"
#include "masterdata/PickerPanel.h"
#include "platform/data/Dataset.h"
#include "platform/db/Error.h"
#include "platform/prompts/DialogRunner.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/EnterKey.h"
#include "platform/ui/FieldEdit.h"
#include "platform/ui/WindowSize.h"
#include "platform/ui/grid/DataGrid.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <utility>

namespace masterdata {

QList<ui::GridColumn> fieldColumns(
    const data::Dataset& rows, const QStringList& wide, int width,
    const std::function<void(const data::Field&, ui::GridColumn&)>& adjust)
{
    QList<ui::GridColumn> columns;
    for (int i = 0; i < rows.fieldCount(); ++i) {
        const data::Field& field = rows.fieldAt(i);
        if (!field.isVisible())
            continue;
        ui::GridColumn column;
        column.fieldName = field.name();
        column.title = field.displayLabel();
        // Names are matched without regard to case, so an entry "mc" in `wide` also widens a field
        // called "MC".
        column.width = wide.contains(field.name(), Qt::CaseInsensitive) ? 160 : width;
        column.checkBox = field.isNamed(u"QY_FLAG");
        // Runs after the defaults are set, so what it writes into the column wins over the width
        // and check box chosen above.
        if (adjust)
            adjust(field, column);
        columns << column;
    }
    return columns;
}

namespace {

// Enter in a control of a panel moves to the next one (MoveFocusOnEnter); a box takes its Enter
// first, so that what was typed in it is taken as Return takes it.
class EnterKeys : public QObject {
public:
    // The panel is the parent, so the filter is deleted with it and Qt then drops it from the
    // application's filter list.
    explicit EnterKeys(QWidget& panel) : QObject(&panel), m_panel(panel)
    {
        // Key events go to the control with the focus, not to the panel, so the filter sits on the
        // application and eventFilter picks out the presses that belong to this panel.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The key sent below passes through the application's filters again and so comes back
        // here; without m_passing it would be handled a second time, and send itself on without
        // end.
        if (m_passing || !ui::isPlainEnter(event))
            return false;
        QKeyEvent* key = keyPressWithin(m_panel, watched, event);
        if (!key)
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        // Only a plain edit gets its Enter early. A box tagged 8, as enterMovesFocus tags the
        // filter text, and a cell editor inside a grid are left out, and moveFocusOnEnter alone
        // decides about them.
        if (qobject_cast<QLineEdit*>(widget) && dm::WidgetTag(*widget) != 8 && !inView(widget)) {
            const QScopedValueRollback passing(m_passing, true);
            // Sent before the focus moves, so the box's Return handlers run while it still has the
            // focus. The event is sent straight to the box, and the answer returned below decides
            // whether the original press goes on.
            QCoreApplication::sendEvent(widget, key);
        }
        return moveFocusOnEnter(m_panel, widget, *key);
    }

private:
    // A cell editor is a descendant of its view, so the climb through the parents finds the view;
    // it stops at the panel, whose own surroundings don't count.
    bool inView(const QWidget* widget) const
    {
        for (; widget && widget != &m_panel; widget = widget->parentWidget())
            if (qobject_cast<const QAbstractItemView*>(widget))
                return true;
        return false;
    }

    QWidget& m_panel;
    bool m_passing = false;
};

}  // namespace

// The page-size box's leaving must not ask a panel that is going for a page.
RegisterPanel::~RegisterPanel()
{
    // Has to happen here: the child widgets are deleted later, in QWidget's destructor, and by
    // then the subclass with its pageRequested is already gone.
    ui::detachFromChildren(*this);
}

RegisterPanel::RegisterPanel(const QString& caption, Parts parts, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(m_toolBar);
    connect(m_toolBar->addAction(QStringLiteral("保存[&S]")), &QAction::triggered, this, [this] {
        guarded([this] {
            // Toolbar buttons take no focus: text still in a detail edit goes in first.
            ui::commitFieldEdits(*this);
            // The offer to reload is made after every failed save; offerReloadAfterConflict itself
            // does nothing unless the cause was another user's change.
            if (!saveRows())
                offerReloadAfterConflict(rows());
        });
    });
    connect(m_toolBar->addAction(QStringLiteral("导出[&O]")), &QAction::triggered, this, [this] {
        guarded([this] {
            if (rows().isOpen())
                dm::ExportToExcel(grid(), printTitle(), QStringLiteral("黑体"), 18);
        });
    });
    connect(m_toolBar->addAction(QStringLiteral("打印[&P]")), &QAction::triggered, this, [this] {
        guarded([this] {
            if (rows().isOpen())
                dm::PrintDataset(printTitle(), {}, {}, 0, 1, true, paperCode(), grid());
        });
    });
    // Kept because addToolButton inserts further buttons before it, so that it stays the last one.
    m_exit = m_toolBar->addAction(QStringLiteral("退出[&E]"));
    connect(m_exit, &QAction::triggered, this, [this] { closeWindow(); });

    auto* navigator = new QToolBar(this);
    const QList<std::pair<QString, QString>> moves{{QStringLiteral("首条"), QStringLiteral("|<")},
                                                   {QStringLiteral("上条"), QStringLiteral("<")},
                                                   {QStringLiteral("下条"), QStringLiteral(">")},
                                                   {QStringLiteral("末条"), QStringLiteral(">|")}};
    for (int i = 0; i < moves.size(); ++i) {
        QAction* move = navigator->addAction(moves[i].second);
        move->setToolTip(moves[i].first);
        // The position in `moves` is the step navigate() switches on, so the order of the list and
        // the cases there must agree.
        connect(move, &QAction::triggered, this, [this, i] { navigate(i); });
    }
    connect(navigator->addAction(QStringLiteral("+")), &QAction::triggered, this,
            [this] { guarded([this] { addRow(); }); });
    connect(navigator->addAction(QStringLiteral("-")), &QAction::triggered, this,
            [this] { guarded([this] { removeRow(); }); });
    // The navigator's buttons take no focus: the keys typed next go to the grid's row, as
    // after a move or a new row the clerk types on there.
    for (QAction* action : navigator->actions()) {
        // Connected after the button's own handler, and Qt runs slots in the order of connection,
        // so the grid takes the focus once the move, the new row or the removal is done.
        connect(action, &QAction::triggered, this, [this] { grid().setFocus(Qt::OtherFocusReason); });
        if (QWidget* button = navigator->widgetForAction(action))
            button->setFocusPolicy(Qt::NoFocus);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(navigator);
    top->addStretch();
    if (parts.filter) {
        top->addWidget(new QLabel(QStringLiteral("过滤："), this));
        m_filterField = new QComboBox(this);
        m_filterText = new QLineEdit(this);
        m_filterText->setMinimumWidth(160);
        top->addWidget(m_filterField);
        top->addWidget(m_filterText);
        // Clearing the text emits textChanged but not textEdited, so filterEdited runs once per
        // change of field, not twice. Adding the first entry to the empty box also comes through
        // here, as its index goes from -1 to 0.
        connect(m_filterField, &QComboBox::currentIndexChanged, this, [this] {
            m_filterText->clear();
            guarded([this] { filterEdited(false); });
        });
        connect(m_filterText, &QLineEdit::textEdited, this,
                [this] { guarded([this] { filterEdited(false); }); });
        connect(m_filterText, &QLineEdit::returnPressed, this,
                [this] { guarded([this] { filterEdited(true); }); });
    }
    layout->addLayout(top);

    m_grid = new ui::DataGrid(this);
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_grid, 1);
    if (parts.pager) {
        auto* pager = new QHBoxLayout;
        const QStringList pages{QStringLiteral("首页"), QStringLiteral("上页"),
                                QStringLiteral("下页"), QStringLiteral("尾页")};
        for (int i = 0; i < pages.size(); ++i) {
            auto* button = new QToolButton(right);
            button->setText(pages[i]);
            // showPager finds the buttons again by these object names, so the two lists of texts
            // must stay the same.
            button->setObjectName(pages[i]);
            pager->addWidget(button);
            // The index is the button number pageForButton expects: 0 first, 1 previous, 2 next, 3
            // last.
            connect(button, &QToolButton::clicked, this,
                    [this, i] { guarded([this, i] { pageRequested(i); }); });
        }
        m_pagerLabel = new QLabel(right);
        pager->addWidget(m_pagerLabel);
        pager->addStretch();
        pager->addWidget(new QLabel(QStringLiteral("每页记录数："), right));
        m_pageSize = new QLineEdit(right);
        m_pageSize->setMaximumWidth(60);
        m_pageSize->setToolTip(QStringLiteral("值为[0]时不分页"));
        pager->addWidget(m_pageSize);
        // Both Enter and leaving the box can end the edit. The -1 is no button number, so
        // pageForButton takes its default branch and reads the page size.
        connect(m_pageSize, &QLineEdit::editingFinished, this,
                [this] { guarded([this] { pageRequested(-1); }); });
        rightLayout->addLayout(pager);
    }
    m_below = new QVBoxLayout;
    rightLayout->addLayout(m_below);

    if (parts.tree) {
        auto* splitter = new QSplitter(this);
        m_splitter = splitter;
        m_tree = new QTreeWidget(splitter);
        m_tree->setHeaderHidden(true);
        m_tree->setMinimumWidth(180);
        splitter->addWidget(m_tree);
        splitter->addWidget(right);
        splitter->setStretchFactor(1, 1);
        layout->addWidget(splitter, 1);
        // nodeChosen is called during a rebuild of the tree too, so an override has to ask
        // buildingTree() itself. Only a plain false sends the tree back to the previous node:
        // after a database error `shown` is still true and the new node stays current.
        connect(m_tree, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem* item, QTreeWidgetItem* previous) {
                    // There is no current item when the tree is emptied, and so nothing to show.
                    if (!item)
                        return;
                    bool shown = true;
                    guarded([this, item, &shown] { shown = nodeChosen(item); });
                    if (!shown && previous && !m_buildingTree)
                        showNodeAgain(previous->data(0, NodeCodeRole));
                });
        connect(m_tree, &QTreeWidget::itemClicked, this,
                [this](QTreeWidgetItem* item) { guarded([this, item] { nodeClicked(item); }); });
        // Enter on a node is its click, else the keys reach no sub-category and no command.
        for (const int enter : {Qt::Key_Return, Qt::Key_Enter}) {
            auto* click = new QShortcut(QKeySequence(enter), m_tree);
            // Works only while the tree itself has the focus, so Enter elsewhere in the panel is
            // untouched.
            click->setContext(Qt::WidgetShortcut);
            connect(click, &QShortcut::activated, this, [this] {
                if (QTreeWidgetItem* item = m_tree->currentItem())
                    guarded([this, item] { nodeClicked(item); });
            });
        }
    } else {
        layout->addWidget(right, 1);
    }

    const auto key = [this](QKeySequence sequence, auto slot) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    key(Qt::Key_Escape, [this] { closeWindow(); });
    // In the grid, as in the navigator: Insert adds a row, Ctrl+Delete removes the current one.
    const auto gridKey = [this](QKeySequence sequence, const QString& button) {
        // Limited to the grid itself: while a cell editor has the focus, Insert and Ctrl+Delete
        // stay with the editor.
        auto* shortcut = new QShortcut(sequence, m_grid);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, button] {
            // Looked up at each key press, so a button that a subclass has hidden or disabled
            // since blocks its key as well. Triggering the action also brings along its error
            // guard and the return of the focus.
            QAction* found = action(button);
            if (found && found->isVisible() && found->isEnabled())
                found->trigger();
        });
    };
    gridKey(Qt::Key_Insert, QStringLiteral("+"));
    gridKey(QKeySequence(Qt::CTRL | Qt::Key_Delete), QStringLiteral("-"));
    key(Qt::Key_F1, [this] {
        if (m_filterText)
            m_filterText->setFocus();
    });
    key(Qt::Key_F2, [this] {
        // In the grid F2 opens the current cell for editing, its text kept, as grids do.
        if (m_grid->hasFocus() && m_grid->editTriggers() != QAbstractItemView::NoEditTriggers)
            m_grid->edit(m_grid->currentIndex());
        else
            m_grid->setFocus();
    });
    key(Qt::Key_F3, [this] {
        if (m_tree)
            m_tree->setFocus();
    });
}

// Compares the whole text, including the "[&S]" part, over the actions of all descendants, and
// gives the first match or null. Changing a button's text therefore breaks the callers that look
// it up by the old one.
QAction* RegisterPanel::action(const QString& text) const
{
    for (QAction* found : findChildren<QAction*>())
        if (found->text() == text)
            return found;
    return nullptr;
}

void RegisterPanel::trigger(const QString& text)
{
    if (QAction* found = action(text))
        found->trigger();
}

int RegisterPanel::pageForButton(int button, PageState& page)
{
    switch (button) {
        case 0:
            return 1;
        case 1:
            // Not held to 1 here: on page 1 the result is 0, but showPager disables this button
            // there.
            return page.page - 1;
        case 2:
            // On page 3 of 3 this gives min(4, 3) = 3, so the page stays; with no pages at all it
            // gives 1.
            return qMin(page.page + 1, qMax(1, page.pages));
        case 3:
            try {
                // The count may still be pending, and without it the number of the last page is
                // not known.
                finishCount(page);
            } catch (const db::Error&) {
                showPager(std::as_const(page));  // not known: the page shown stays
                throw;
            }
            return qMax(1, page.pages);
        default: {
            bool ok = false;
            // Text that is no number and negative numbers both become 0, which means no paging:
            // "50" gives 50, "abc" and "-5" give 0. The box then shows the value taken, and the
            // list starts again at page 1.
            const int size = pageSizeBox()->text().toInt(&ok);
            page.pageSize = ok ? qMax(0, size) : 0;
            pageSizeBox()->setText(QString::number(page.pageSize));
            return 1;
        }
    }
}

// This overload only draws the state; the one for a changeable page also starts a pending count.
// Callers that must not start a count choose this one with std::as_const.
void RegisterPanel::showPager(const PageState& page)
{
    if (!m_pagerLabel)
        return;
    const bool paging = page.pageSize > 0;
    m_pagerLabel->setVisible(paging);
    m_pagerLabel->setText(pagerText(page));
    const bool many = paging && page.pages > 1;
    const QStringList names{QStringLiteral("首页"), QStringLiteral("上页"), QStringLiteral("下页"),
                            QStringLiteral("尾页")};
    for (int i = 0; i < names.size(); ++i) {
        auto* button = findChild<QToolButton*>(names[i]);
        if (!button)
            continue;
        // The first two buttons go back and the last two forward: on page 1 of 3 only the last two
        // are enabled, on page 2 of 3 all four.
        const bool enabled = many && (i < 2 ? page.page > 1 : page.page < page.pages);
        // Else the focus would pass on to the page size, and leaving that reloads page 1.
        if (!enabled && button->hasFocus() && m_grid)
            m_grid->setFocus();
        button->setEnabled(enabled);
    }
}

void RegisterPanel::showPager(PageState& page)
{
    showPager(std::as_const(page));
    if (!page.pendingCount)
        return;
    // After the rows are painted; a page opened meanwhile leaves its own count, which this runs.
    QTimer::singleShot(0, this, [this, &page] {
        guarded([&page] { finishCount(page); });
        showPager(std::as_const(page));  // counted, or a count that failed shown as not known
    });
}

// The item has no parent yet; the caller owns it until it is added to a tree or to another item.
QTreeWidgetItem* RegisterPanel::nodeItem(const QString& caption, const QString& code)
{
    auto* item = new QTreeWidgetItem(QStringList{caption});
    item->setData(0, NodeCodeRole, code);
    return item;
}

void RegisterPanel::fillChildren(QTreeWidgetItem* item)
{
    // The old children go before the new ones are asked for. If childNodes throws, the node is
    // left empty, and the next click on it loads again.
    qDeleteAll(item->takeChildren());
    for (const TreeNode& node : childNodes(item->data(0, NodeCodeRole).toString()))
        item->addChild(nodeItem(node.caption, node.code));
}

void RegisterPanel::nodeClicked(QTreeWidgetItem* item)
{
    // A node without children is asked again at every click, so children added in the meantime
    // appear; a node that has some is left as it is.
    if (item->childCount() == 0) {
        fillChildren(item);
        item->setExpanded(true);
    }
}

void RegisterPanel::refillCurrentNode()
{
    if (QTreeWidgetItem* item = m_tree ? m_tree->currentItem() : nullptr) {
        m_buildingTree = true;
        fillChildren(item);
        item->setExpanded(true);
        m_buildingTree = false;
    }
}

void RegisterPanel::fitWidthToColumns()
{
    // Wide enough that every column of the grid shows beside the tree, never narrower.
    const QHeaderView* rows = m_grid->verticalHeader();
    // Adds up the columns, both frame edges, the scroll bar, the row header unless hidden and 8
    // pixels more. With columns of 900, a frame of 1, a scroll bar of 17 and no row header that is
    // 927; a tree of 180 and a handle of 5 make it 1112. A window of 1000 then grows to 1112, one
    // of 1200 keeps its width.
    int needed = m_grid->horizontalHeader()->length() + 2 * m_grid->frameWidth() +
                 m_grid->verticalScrollBar()->sizeHint().width() +
                 (rows->isHidden() ? 0 : rows->sizeHint().width()) + 8;
    int treeWidth = 0;
    if (m_splitter) {
        treeWidth = std::max(m_tree->minimumWidth(), m_tree->sizeHint().width());
        needed += treeWidth + m_splitter->handleWidth();
    }
    const int width = std::max(this->width(), needed);
    resize(width, height());
    if (m_splitter)
        m_splitter->setSizes({treeWidth, width - treeWidth});
}

void RegisterPanel::enterMovesFocus()
{
    if (m_filterText)
        m_filterText->setProperty("tag", 8);
    // Not leaked: the constructor makes the panel its parent.
    new EnterKeys(*this);
}

void RegisterPanel::addColumnSettingsButton(const QString& gridName)
{
    connect(addToolButton(QStringLiteral("表栏[&B]")), &QAction::triggered, this, [this, gridName] {
        ui::runDialogIfProvided(
            QStringLiteral("TFormSetDisplayStyle"), this,
            {{QStringLiteral("grid"), QVariant::fromValue(static_cast<QObject*>(m_grid))},
             {QStringLiteral("gridName"), gridName}});
    });
}

QAction* RegisterPanel::addToolButton(const QString& text)
{
    auto* added = new QAction(text, m_toolBar);
    // Each new button goes directly before the exit button, so several calls keep their order from
    // left to right.
    m_toolBar->insertAction(m_exit, added);
    return added;
}

void RegisterPanel::closeWindow()
{
    ui::closeHostWindow(*this);
}

// Edits still in the controls are stored first, so that closeAllowed sees them as changes. A
// database error on the way is shown and leaves `allowed` true, so the window can still close.
bool RegisterPanel::mayCloseNow()
{
    bool allowed = true;
    guarded([&] {
        ui::commitFieldEdits(*this);
        allowed = closeAllowed();
    });
    return allowed;
}

void RegisterPanel::showNodeAgain(const QVariant& code)
{
    // The view selects the clicked item after telling its choice: go back after that.
    QTimer::singleShot(0, this, [this, code] {
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
            // Searched by code, not by a kept item pointer, since the item may have been deleted
            // before the timer runs. If no node has the code, the current one stays.
            if ((*it)->data(0, NodeCodeRole) == code) {
                // With the tree's signals blocked, currentItemChanged is not emitted, so going
                // back doesn't call nodeChosen and ask about saving once more.
                const QSignalBlocker quiet(m_tree);
                m_tree->setCurrentItem(*it);
                return;
            }
        }
    });
}

void RegisterPanel::navigate(int step)
{
    data::Dataset& dataset = rows();
    if (!dataset.isOpen())
        return;
    guarded([&] {
        switch (step) {
            case 0:
                dataset.first();
                break;
            case 1:
                dataset.prior();
                break;
            case 2:
                dataset.next();
                break;
            default:
                dataset.last();
        }
    });
}

// Catches only db::Error; any other exception passes through. Qt doesn't support exceptions
// leaving a slot, so a new slot that reaches the database needs this wrapper too.
void RegisterPanel::guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const db::Error& error) {
        ui::warn(error.text());
    }
}

void RegisterPanel::closeEvent(QCloseEvent* event)
{
    if (mayCloseNow())
        event->accept();
    else
        event->ignore();
}

// Meant for one call per dialog, since a widget takes only one layout. Title and size are copied
// now, so the panel must have both before it is handed over.
void RegisterDialog::setPanel(RegisterPanel* panel)
{
    m_panel = panel;
    setWindowTitle(panel->windowTitle());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    resize(panel->size());
}

// Esc and the window's close button both end up here, so the panel is asked on either way out; a
// dialog without a panel just closes.
void RegisterDialog::reject()
{
    if (!m_panel || m_panel->mayCloseNow())
        QDialog::reject();
}

void RegisterDialog::closeEvent(QCloseEvent* event)
{
    // reject() asks the register; a refused close leaves the dialog open.
    event->ignore();
    reject();
}

}  // namespace masterdata
