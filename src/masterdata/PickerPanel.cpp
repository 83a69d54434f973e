/*
 * Gives a picker window its buttons, keys and paging, then wraps it in a modal dialog. The button,
 * a double click and the plus key all end in choose(), which writes open edits back, asks
 * chooseNow() and emits chosen(); PickerDialog answers that with accept(). A cancel goes through
 * reject(), which asks the panel first, and both ways out meet in done(), where the panel's
 * closing hook runs before the window goes. The goods helpers share the same rows and tree, and
 * setUpGoodsPicker() must settle the page state before it selects the tree's root, since that
 * selection loads the first page.
 */
#include "masterdata/PickerPanel.h"

#include "datamodule/CategoryTree.h"
#include "datamodule/Paging.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/ShortSpelling.h"
#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/FieldEdit.h"
#include "platform/ui/grid/DataGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace masterdata {

PickerPanel::PickerPanel(const QString& caption, Parts parts, const Features& features,
                         QWidget* parent)
    : RegisterPanel(caption, parts, parent), m_features(features)
{
    // Pickers neither export nor print.
    action(QStringLiteral("导出[&O]"))->setVisible(false);
    action(QStringLiteral("打印[&P]"))->setVisible(false);
    // A read-only picker loses the buttons that change rows and also the grid's edit triggers,
    // since hiding the buttons alone would still let a cell be edited in place.
    if (!features.editable) {
        action(QStringLiteral("保存[&S]"))->setVisible(false);
        action(QStringLiteral("+"))->setVisible(false);
        action(QStringLiteral("-"))->setVisible(false);
        grid().setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    connect(addToolButton(QStringLiteral("选中[&O]")), &QAction::triggered, this,
            [this] { choose(); });
    if (features.editable) {
        connect(addToolButton(QStringLiteral("简拼[&J]")), &QAction::triggered, this, [this] {
            guarded([this] {
                // The button exists before any rows are loaded, so a click on a closed dataset
                // does nothing.
                if (rows().isOpen())
                    dm::RegeneratePinyinInitials(QStringLiteral("MC"), QStringLiteral("JP"),
                                                 rows());
            });
        });
    }
    if (!features.gridName.isEmpty())
        addColumnSettingsButton(features.gridName);
    if (!features.hotKeyText.isEmpty()) {
        // The lambda reads the member copy of the features, because the constructor's parameter is
        // a reference that may be gone by the time of the click.
        connect(addToolButton(QStringLiteral("热键[&H]")), &QAction::triggered, this,
                [this] { ui::inform(m_features.hotKeyText, QStringLiteral("[热键]提示：")); });
    }
    // setPagerVisible() finds this label again by its new text, so the two strings must stay the
    // same.
    if (parts.pager) {
        for (QLabel* label : findChildren<QLabel*>())
            if (label->text() == QStringLiteral("每页记录数："))
                label->setText(QStringLiteral("每页显示行数："));
    }
    // Without the box m_doubleClick stays null, and the double-click handler below takes null as
    // "always choose".
    if (features.doubleClickBox) {
        m_doubleClick = new QCheckBox(QStringLiteral("双击选中"), this);
        m_doubleClick->setObjectName(QStringLiteral("cbDoubleClick"));
        m_doubleClick->setChecked(true);
        belowGrid().addWidget(m_doubleClick);
    }
    connect(&grid(), &QAbstractItemView::doubleClicked, this, [this] {
        if (!m_doubleClick || m_doubleClick->isChecked())
            choose();
    });
    // The category tree needs little room; the goods need it all.
    if (auto* splitter = tree() ? qobject_cast<QSplitter*>(tree()->parentWidget()) : nullptr)
        splitter->setSizes({170, 1000});
    // From here on the events of the whole application's main thread pass through eventFilter(),
    // which therefore returns false at once for whatever is not a key press in this window.
    qApp->installEventFilter(this);
}

PickerPanel::~PickerPanel()
{
    // Taken off before the base classes destroy the child widgets, so that no event is filtered
    // through a half-destroyed panel.
    qApp->removeEventFilter(this);
}

void PickerPanel::choose()
{
    // Starts as false and is set only by chooseNow(), so a guarded block that ends early emits
    // nothing.
    bool agreed = false;
    guarded([&] {
        // A value still being typed in a field reaches the rows first; otherwise chooseNow() would
        // work on the old one.
        ui::commitFieldEdits(*this);
        agreed = chooseNow();
    });
    // Emitted after the guarded block has ended, because the receiver closes the dialog around
    // this panel.
    if (agreed)
        Q_EMIT chosen();
}

QKeyEvent* keyPressWithin(const QWidget& window, QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return nullptr;
    // An application filter also sees objects that are no widgets, such as the native window that
    // gets a key before the focused control; the cast gives null for them and they are passed
    // over.
    auto* widget = qobject_cast<QWidget*>(watched);
    // isAncestorOf() stops at window borders, so keys typed in a dialog opened above the picker
    // are not taken for the picker's own.
    if (!widget || (widget != &window && !window.isAncestorOf(widget)))
        return nullptr;
    // A key the focused control left unused travels on to its parents: it counts once, where it
    // was typed (else Enter in the filter text would filter and then move the focus away).
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != widget && widget->isAncestorOf(focus))
        return nullptr;
    return static_cast<QKeyEvent*>(event);
}

bool moveFocusOnEnter(QWidget& window, QWidget* widget, const QKeyEvent& key)
{
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        return false;
    // The helper gets a variable because it reports through it: a code set to 0 means the key was
    // used. Both Enter codes are nonzero, so an untouched code returns false and the control still
    // receives the key.
    int code = key.key();
    dm::MoveFocusOnEnter(window, widget, code, 0);
    return code == 0;
}

bool PickerPanel::eventFilter(QObject* watched, QEvent* event)
{
    QKeyEvent* key = keyPressWithin(*this, watched, event);
    if (!key)
        return false;
    // Tested before the filter text, so with plusChooses on a plus typed there chooses too and
    // never becomes part of the text.
    if (m_features.plusChooses && key->key() == Qt::Key_Plus) {
        choose();
        return true;
    }
    // The up and down keys move the dataset's row while the cursor stays in the text. They are
    // swallowed even when the rows are closed, so the line edit never sees them.
    if (watched == filterText() && filterText()) {
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            guarded([&] {
                if (rows().isOpen()) {
                    if (key->key() == Qt::Key_Up)
                        rows().prior();
                    else
                        rows().next();
                }
            });
            return true;
        }
        return false;  // Enter in the filter text is the picker's own
    }
    // The cast holds because keyPressWithin() returns a key only when `watched` is a widget.
    // window() is the surrounding dialog once the panel sits in one, so the focus moves within the
    // whole window.
    return moveFocusOnEnter(*window(), static_cast<QWidget*>(watched), *key);
}

void PickerPanel::filterEdited(bool enter)
{
    PageState* pages = pagedState();
    if (!pages)
        return;
    // A page size of 0 or less means no paging. Typing "ab" then reloads twice, once per letter,
    // so Enter finds the rows already filtered and can choose; with a size of 50 the same typing
    // loads nothing until Enter.
    if (pages->pageSize <= 0) {
        if (enter)
            enterInFilter();
        else
            reload(1);
        return;
    }
    if (enter)
        reload(1);
}

void PickerPanel::pageRequested(int button)
{
    if (PageState* pages = pagedState())
        turnPage(pageForButton(button, *pages));
}

void PickerPanel::enterInFilter()
{
    if (filterText()->text().isEmpty())
        focusNextChild();
    else
        choose();
}

QList<ui::GridColumn> PickerPanel::simpleColumns(
    const QList<std::pair<const char*, const char*>>& fields, int width)
{
    QList<ui::GridColumn> columns;
    // Field names are plain ASCII, but the titles are Chinese and need UTF-8. With a width of 100
    // the column MC gets 200 and the others 100.
    for (const auto& [field, title] : fields) {
        ui::GridColumn column;
        column.fieldName = QString::fromLatin1(field);
        column.title = QString::fromUtf8(title);
        column.width = column.fieldName == QLatin1String("MC") ? 2 * width : width;
        column.checkBox = column.fieldName == QLatin1String("QY_FLAG");
        columns << column;
    }
    return columns;
}

void PickerPanel::addStatusLine(const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("StatusBar1"));
    belowGrid().addWidget(label);
}

void PickerPanel::setPagerVisible(bool visible)
{
    // A panel built without a pager has no label, and then there is nothing to show or hide.
    if (!pagerLabel())
        return;
    QWidget* pager = pagerLabel()->parentWidget();
    // The parts are switched one by one, found by object name or by text, so anything else under
    // the same parent keeps its state; a button that is not found is skipped.
    for (const char* name : {"首页", "上页", "下页", "尾页"})
        if (auto* button = pager->findChild<QToolButton*>(QString::fromUtf8(name)))
            button->setVisible(visible);
    for (QLabel* label : pager->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("每页显示行数："))
            label->setVisible(visible);
    pagerLabel()->setVisible(visible);
    pageSizeBox()->setVisible(visible);
}

void PickerPanel::buildCategoryTree(dm::TFormDM& module)
{
    // The flag covers clearing, filling and expanding. setUpGoodsPicker() selects the root only
    // after it is down again, so that this selection counts as a real one.
    setBuildingTree(true);
    tree()->clear();
    dm::CategoryTree categories = dm::FillCategoryTree(
        module.MainConnection, QStringLiteral("商品类别"), 2, QStringLiteral("BM_SPLB"));
    const dm::CategoryNode& top = categories.root();
    QTreeWidgetItem* root = nodeItem(top.caption, top.code);
    for (const dm::CategoryNode& child : top.children)
        root->addChild(nodeItem(child.caption, child.code));
    tree()->addTopLevelItem(root);
    // Expanding works only on an item that already belongs to a tree, so this follows
    // addTopLevelItem().
    root->setExpanded(true);
    setBuildingTree(false);
}

void PickerPanel::expandCategoryItem(dm::TFormDM& module, QTreeWidgetItem* item)
{
    // The root has no parent and was filled by buildCategoryTree(); a node with children was
    // filled by an earlier click. A category without sub-categories keeps a count of 0 and is
    // asked for again at each click.
    if (!item || item->childCount() > 0 || !item->parent())
        return;
    dm::CategoryNode node;
    node.caption = item->text(0);
    node.code = item->data(0, NodeCodeRole).toString();
    dm::ExpandCategoryNode(true, module.MainConnection, node, QStringLiteral("BM_SPLB"), 2);
    for (const dm::CategoryNode& child : node.children)
        item->addChild(nodeItem(child.caption, child.code));
    item->setExpanded(true);
}

void PickerPanel::setUpGoodsPicker(dm::TFormDM& module, const GoodsCommands& commands,
                                   const QString& windowName, PageState& pages)
{
    filterField()->addItems(dm::FillGoodsSearchFields(module.session()));
    QAction* all = addToolButton(QStringLiteral("全选(&C)"));
    QAction* none = addToolButton(QStringLiteral("全撤(&R)"));
    all->setEnabled(!commands.single);
    none->setEnabled(!commands.single);
    // The commands are captured by value, as the caller's struct need not outlive this call;
    // whatever its functions refer to must live as long as the panel.
    connect(all, &QAction::triggered, this, [this, commands] { guarded(commands.tickAll); });
    connect(none, &QAction::triggered, this, [this, commands] { guarded(commands.untickAll); });
    // The settings may show the tick column again; a single choice keeps it hidden.
    if (QAction* columns = action(QStringLiteral("表栏[&B]")))
        connect(columns, &QAction::triggered, this, commands.columnsAgain);
    connect(&grid(), &QAbstractItemView::clicked, this, [this, commands](const QModelIndex& index) {
        if (grid().column(index.column()).fieldName == QLatin1String("XZ"))
            guarded(commands.toggle);
    });
    addGoodsMenu(module);
    // Without an ini the page size that the caller put into `pages` stays in force.
    if (module.DefaultIni())
        pages.pageSize = dm::ReadPageSize(*module.DefaultIni(), windowName, module.session(), 2);
    pageSizeBox()->setText(QString::number(pages.pageSize));
    // The rows first; the count of a long list follows.
    pages.countLater = true;
    // Comes last: selecting the root loads page 1, which needs the page size and countLater set
    // above.
    guarded([this, &module] {
        buildCategoryTree(module);
        tree()->setCurrentItem(tree()->topLevelItem(0));
    });
}

void PickerPanel::addGoodsMenu(dm::TFormDM& module)
{
    grid().setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&grid(), &QWidget::customContextMenuRequested, this, [this, &module](QPoint at) {
        data::Dataset& goods = rows();
        // No menu opens without a current goods item. The order matters, since the field is read
        // only once the rows are known to be open and not empty.
        if (!goods.isOpen() || goods.isEmpty() || goods.field("BM").asString().isEmpty())
            return;
        // Code and name come from the dataset's current row; the click position only places the
        // menu.
        const QString code = goods.field("BM").asString();
        const QString name = goods.field("MC").asString();
        const QVariantMap record{{QStringLiteral("goodsName"), name},
                                 {QStringLiteral("goods"), code},
                                 {QStringLiteral("warehouseName"), QStringLiteral("全部")},
                                 {QStringLiteral("warehouse"), QStringLiteral("%")}};
        QMenu menu(this);
        if (!module.session().CostHidden) {
            connect(menu.addAction(QStringLiteral("采购记录(&J)")), &QAction::triggered, this,
                    [this, record] {
                        ui::runDialogIfProvided(QStringLiteral("TFormCX_RKJL"), this, record);
                    });
        }
        connect(menu.addAction(QStringLiteral("销售记录(&X)")), &QAction::triggered, this,
                [this, record] {
                    ui::runDialogIfProvided(QStringLiteral("TFormCX_XSJL"), this, record);
                });
        connect(menu.addAction(QStringLiteral("库存分布(&F)")), &QAction::triggered, this,
                [this, code] {
                    ui::runDialogIfProvided(QStringLiteral("TFormKc006"), this,
                                            {{QStringLiteral("goods"), code}});
                });
        // A scroll area reports the position in viewport coordinates, so it is mapped from the
        // viewport and not from the grid, whose header and frame would shift the menu.
        menu.exec(grid().viewport()->mapToGlobal(at));
    });
}

PickerDialog::PickerDialog(PickerPanel* panel, QWidget* owner)
    : PickerDialog(
          static_cast<RegisterPanel*>(panel), [panel] { return panel->outputs(); }, owner)
{
    m_closing = [panel] { panel->windowClosing(); };
    connect(panel, &PickerPanel::chosen, this, &QDialog::accept);
}

PickerDialog::PickerDialog(RegisterPanel* panel, std::function<QVariantMap()> outputs,
                           QWidget* owner)
    : QDialog(owner), m_panel(panel), m_outputs(std::move(outputs))
{
    // Makes the dialog the panel's owner, so the raw panel pointers held by the callbacks stay
    // valid as long as the dialog does.
    panel->setParent(this);
    setWindowTitle(panel->windowTitle());
    setObjectName(panel->objectName());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    resize(panel->size());
}

void PickerDialog::reject()
{
    // When the panel refuses, nothing is called and the modal loop simply goes on; accept() does
    // not ask this question.
    if (m_panel->mayCloseNow())
        QDialog::reject();
}

void PickerDialog::done(int result)
{
    // QDialog sends both accept() and reject() through here, so the hook runs after either while
    // the panel still exists. It is empty for a dialog made from a plain RegisterPanel.
    if (m_closing)
        m_closing();
    QDialog::done(result);
}

void PickerDialog::closeEvent(QCloseEvent* event)
{
    // reject() asks the panel; a refused close leaves the window open.
    event->ignore();
    reject();
}

}  // namespace masterdata
