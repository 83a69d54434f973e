/*
 * Turns the ledger-account window into a picker. The constructor opens the wanted class tab and
 * selects the initial account in its tree. The toolbar button and the double clicks all go through
 * chooseNow, which commits open edits, saves pending rows and lets takeAccount read the account
 * from BM_KM again. A successful read alone replaces m_chosen and leads to the chosen() signal, so
 * outputs() is empty until then.
 */
#include "masterdata/TFormChoiceKM.h"

#include "platform/db/Database.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/FieldEdit.h"
#include "platform/ui/grid/DataGrid.h"

#include <QAction>
#include <QSqlQuery>
#include <QTabBar>
#include <QTreeWidget>

namespace masterdata {

TFormChoiceKM::TFormChoiceKM(db::Database& database, const QString& initialName,
                             const QString& accountClass, QWidget* parent)
    : TFormZL_KM(database, parent), m_database(database)
{
    setWindowTitle(QStringLiteral("<<会计科目>>选择"));
    setObjectName(QStringLiteral("FormChoiceKM"));
    action(QStringLiteral("导出[&O]"))->setVisible(false);
    action(QStringLiteral("打印[&P]"))->setVisible(false);
    connect(addToolButton(QStringLiteral("选中[&O]")), &QAction::triggered, this,
            [this] { chooseNow(tree()->hasFocus()); });
    connect(tree(), &QTreeWidget::itemDoubleClicked, this, [this] { chooseNow(true); });
    connect(&grid(), &QAbstractItemView::doubleClicked, this, [this] { chooseNow(false); });
    // The position in "12345" is the tab index, so "3" gives 2. The size test is needed because
    // "23" would also be found, at 1.
    const qsizetype digit = QStringLiteral("12345").indexOf(accountClass);
    if (accountClass.size() == 1 && digit >= 0 && digit != classTabs().currentIndex())
        classTabs().setCurrentIndex(int(digit));  // rebuilds the tree
    // Searches the direct children of the first root, not deeper levels. A node text is compared
    // from after its first dot: "1001.Cash" matches the name "Cash". Without a match the current
    // item stays.
    QTreeWidgetItem* root = tree()->topLevelItem(0);
    for (int i = 0; root && !initialName.isEmpty() && i < root->childCount(); ++i) {
        QTreeWidgetItem* item = root->child(i);
        if (item->text(0).section(u'.', 1) == initialName) {
            tree()->setCurrentItem(item);
            break;
        }
    }
}

bool TFormChoiceKM::nodeChosen(QTreeWidgetItem* item)
{
    // The base class handles the node first, then the columns are adapted to the level the rules
    // report.
    const bool shown = TFormZL_KM::nodeChosen(item);
    showColumnsOfLevel();
    return shown;
}

void TFormChoiceKM::showColumnsOfLevel()
{
    const int level = rules().selectedLevel();
    const auto show = [this](const char* field, bool visible) {
        const int column = grid().columnOfField(QString::fromLatin1(field));
        if (column >= 0)
            grid().setColumnVisible(column, visible);
    };
    // At level 0 LX and the three flags show, at level 1 the flags alone, from level 2 on neither.
    // FZ_BM stays hidden at each level.
    show("LX", level == 0);
    for (const char* flag : {"FZ_DW", "FZ_CK", "FZ_YG"})
        show(flag, level < 2);
    show("FZ_BM", false);
}

bool TFormChoiceKM::takeAccount(const QString& id)
{
    QSqlQuery account = m_database.exec(
        QStringLiteral("select ID,QC,FZ_DW,FZ_CK,FZ_BM,FZ_YG,FL from BM_KM where ID=?"), {id},
        QStringLiteral("读取科目"));
    // The tree or grid may still list an account that has since been deleted, so a missing row is
    // told to the user and m_chosen keeps its old value.
    if (!account.next()) {
        ui::warn(QStringLiteral("该科目已被其他用户删除，请刷新后重新选择！"));
        return false;
    }
    if (account.value(6).toString() == QLatin1String("*"))
        return false;  // a class root is no account
    // The indexes follow the order of the select list. FL, at index 6, serves the root test above
    // and is not handed back.
    m_chosen = {
        {QStringLiteral("ID"), account.value(0)},    {QStringLiteral("QC"), account.value(1)},
        {QStringLiteral("FZ_DW"), account.value(2)}, {QStringLiteral("FZ_CK"), account.value(3)},
        {QStringLiteral("FZ_BM"), account.value(4)}, {QStringLiteral("FZ_YG"), account.value(5)}};
    return true;
}

bool TFormChoiceKM::chooseNow(bool fromTree)
{
    bool taken = false;
    guarded([&] {
        // Comes before hasChanges, so that text still standing in an editor counts as a change.
        ui::commitFieldEdits(*this);
        data::Dataset& accounts = rules().rows();
        // An account typed but not saved has no code path yet: it is saved first.
        if (accounts.isOpen() && accounts.hasChanges() && !saveRows())
            return;
        if (fromTree) {
            // An item without a parent is a class root and leaves taken false.
            if (QTreeWidgetItem* item = tree()->currentItem(); item && item->parent())
                taken = takeAccount(item->data(0, NodeCodeRole).toString());
            return;
        }
        if (accounts.isOpen() && !accounts.isEmpty() && !accounts.field("ID").asString().isEmpty())
            taken = takeAccount(accounts.field("ID").asString());
    });
    // Emitted outside the guarded block, so connected slots do not run inside it.
    if (taken)
        Q_EMIT chosen();
    return taken;
}

}  // namespace masterdata
