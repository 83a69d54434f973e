/*
 * Supplies the shared steps for editing the list of goods that make up a goods item. A search or
 * the picker yields the goods, and fillComponentRow copies them into the current row.
 * rewriteComponentRows then replaces the stored list as a whole and refuses by throwing, so it
 * relies on a surrounding transaction such as the one saveInTransaction opens. Closing a list
 * dialog always passes through mayClose().
 */
#include "masterdata/GoodsComponents.h"

#include "datamodule/Choosers.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/TFormDM.h"
#include "platform/db/Database.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"

#include <QAction>
#include <QCloseEvent>
#include <QStringList>
#include <QToolBar>

namespace masterdata {

// On true, `goods` stands on the record to use. On false its content must not be taken: nothing
// matched, or the picking ended without a choice.
bool findComponentGoods(dm::TFormDM& module, data::Dataset& goods, const QString& sql,
                        const QVariantList& params, QObject* owner)
{
    goods.close();
    goods.setDatabase(&module.MainConnection);
    goods.setSql(sql, params);
    goods.open();
    if (goods.isEmpty()) {
        ui::warn(QStringLiteral("无符合条件的商品！"));
        return false;
    }
    if (dm::PickGoodsFromList(module.session(), goods, QString(), owner))
        return false;
    return goods.isOpen() && !goods.isEmpty();
}

bool fillComponentRow(data::Dataset& rows, const data::Dataset& goods, const QString& ownCode,
                      const QString& codeField, const QString& nameField,
                      const QString& quantityField)
{
    // A goods item made of itself would feed its own quantity back into every sale.
    if (goods.field(QStringLiteral("BM")).asString() == ownCode) {
        ui::warn(QStringLiteral("不能选择当前商品本身！"));
        return false;
    }
    // A row just appended is already being edited and is filled in place. Otherwise the current
    // row is overwritten, so a further component needs an append first; only an empty list gets
    // its row here.
    if (!rows.isEditing())
        rows.isEmpty() ? rows.append() : rows.edit();
    rows.field(codeField).setValue(goods.field(QStringLiteral("BM")).value());
    rows.field(nameField).setValue(goods.field(QStringLiteral("MC")).value());
    for (const char* name : {"SX01", "SX02", "SX03", "SX04", "JLDW"})
        rows.field(QString::fromLatin1(name)).setValue(goods.field(QString::fromLatin1(name)).value());
    rows.field(quantityField).setValue(1);
    return true;
}

QString chooseComponentCode(QObject* owner)
{
    QStringList list{QString(), QStringLiteral("0")};
    if (!dm::ChooseGoods(list, owner) || list.isEmpty())
        return {};
    return list.first();
}

// `table` and the field names become part of the SQL text, so they must be fixed names; only
// values are bound. Both checks come before the delete, so a refusal leaves the stored rows
// untouched.
void rewriteComponentRows(db::Database& database, data::Dataset& rows, const QString& table,
                          const QString& keyField, const QString& key,
                          const QString& componentField)
{
    if (!dm::HasCode(database, QStringLiteral("BM_SP"), key, QStringLiteral("查找商品"), true))
        throw db::Refusal(
            QStringLiteral("商品[%1]还没有保存或已被其他用户删除，不能保存！").arg(key));
    const int component = rows.field(componentField).index();
    for (int row = 0; row < rows.recordCount(); ++row) {
        const QString code = rows.valueAt(row, component).toString();
        if (!code.isEmpty() &&
            !dm::HasCode(database, QStringLiteral("BM_SP"), code, QStringLiteral("查找商品"), true))
            throw db::Refusal(
                QStringLiteral("商品[%1]已不存在，可能已被其他用户删除，请重新选择商品！")
                    .arg(code));
    }
    // Deleting everything under the key first also drops the rows the user removed from the list,
    // with no need to track them.
    database.execute(QStringLiteral("delete from %1 where %2=?").arg(table, keyField), {key},
                     QStringLiteral("删除原有明细"));
    for (int row = 0; row < rows.recordCount(); ++row) {
        QStringList columns;
        QStringList marks;
        QVariantList values;
        for (int index = 0; index < rows.fieldCount(); ++index) {
            const QVariant value = rows.valueAt(row, index);
            // Null fields are left out of the statement: with A and C filled and B null, it names
            // A,C with two marks. Every filled field must therefore be a column of `table`, and
            // the rows must already hold their key, since `key` is not filled in here.
            if (value.isNull())
                continue;
            columns << rows.fieldAt(index).name();
            marks << QStringLiteral("?");
            values << value;
        }
        database.execute(QStringLiteral("insert into %1(%2) values(%3)")
                             .arg(table, columns.join(u','), marks.join(u',')),
                         values, QStringLiteral("写入明细"));
    }
}

// `write` has to throw to report a failure; a normal return is committed. The transaction object
// is gone before the catch block runs, so it is not held open behind the failure message.
bool saveInTransaction(db::Database& database, const std::function<void()>& write)
{
    try {
        db::Transaction transaction(database);
        write();
        transaction.commit();
    } catch (...) {
        ui::showFailure(QStringLiteral("保存"),
                        ui::failureReason(std::current_exception(), QStringLiteral("保存")));
        return false;
    }
    ui::inform(QStringLiteral("保存成功！"));
    return true;
}

ui::GridColumn componentColumn(const QString& field, const QString& title, int width, bool readOnly)
{
    ui::GridColumn column;
    column.fieldName = field;
    column.title = title;
    column.width = width;
    column.readOnly = readOnly;
    return column;
}

QList<ui::GridColumn> componentColumns(const std::array<QString, 4>& attributeCaptions,
                                       const QString& codeField, const QString& codeTitle,
                                       const QString& nameField, const QString& nameTitle)
{
    ui::GridColumn code = componentColumn(codeField, codeTitle, 120, false);
    code.ellipsisButton = true;
    QList<ui::GridColumn> columns{code, componentColumn(nameField, nameTitle, 200)};
    for (std::size_t i = 0; i < attributeCaptions.size(); ++i) {
        ui::GridColumn attribute =
            componentColumn(QStringLiteral("SX0%1").arg(i + 1), attributeCaptions[i], 100);
        // An attribute without a caption is hidden, not left out, so the list has seven columns in
        // the same order whatever the captions.
        attribute.visible = !attributeCaptions[i].isEmpty();
        columns << attribute;
    }
    columns << componentColumn(QStringLiteral("JLDW"), QStringLiteral("单位"), 50);
    return columns;
}

void ComponentListDialog::reject()
{
    // Starts as false so that the dialog stays open when mayClose() fails with an error.
    bool may = false;
    ui::runGuarded(QStringLiteral("退出"), [this, &may] { may = mayClose(); });
    if (may)
        QDialog::reject();
}

void ComponentListDialog::closeEvent(QCloseEvent* event)
{
    // The event is ignored in every case and reject() decides, so the window's close button asks
    // the same question as Esc.
    event->ignore();
    reject();
}

void addNavigator(QToolBar& bar, data::Dataset& rows)
{
    const auto step = [&bar](const QString& text, const QString& tip,
                             const std::function<void()>& work) {
        QAction* action = bar.addAction(text);
        action->setToolTip(tip);
        QObject::connect(action, &QAction::triggered, &bar,
                         [work, tip] { ui::runGuarded(tip, work); });
    };
    // The actions keep a pointer to the dataset, so `rows` must live as long as the toolbar can
    // trigger them.
    data::Dataset* set = &rows;
    step(QStringLiteral("|<"), QStringLiteral("第一条"), [set] { set->first(); });
    step(QStringLiteral("<"), QStringLiteral("上一条"), [set] { set->prior(); });
    step(QStringLiteral(">"), QStringLiteral("下一条"), [set] { set->next(); });
    step(QStringLiteral(">|"), QStringLiteral("最后一条"), [set] { set->last(); });
    step(QStringLiteral("+"), QStringLiteral("插入"), [set] { set->append(); });
    step(QStringLiteral("-"), QStringLiteral("删除"), [set] {
        if (!set->isEmpty())
            set->remove();
    });
}

}  // namespace masterdata
