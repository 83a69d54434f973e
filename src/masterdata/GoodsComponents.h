#pragma once

#include "platform/data/Dataset.h"
#include "platform/ui/grid/GridColumn.h"

#include <array>

#include <QDialog>
#include <QString>
#include <QVariantList>

#include <functional>

class QToolBar;

namespace dm {
class TFormDM;
}

namespace masterdata {

// The goods that a typed or chosen component code stands for, from `sql` with its bound values:
// none shows "无符合条件的商品！", several open the goods match list. Answers true with `goods`
// on the chosen row; false when nothing was found or the choice was cancelled.
bool findComponentGoods(dm::TFormDM& module, data::Dataset& goods, const QString& sql,
                        const QVariantList& params, QObject* owner);

// Fills the current row of `rows` (editing it, or a new one in an empty list) from the found
// goods: code and name into the given fields, the attributes and the unit, a quantity of 1.
// The goods `ownCode` itself is refused with a message and changes nothing.
bool fillComponentRow(data::Dataset& rows, const data::Dataset& goods, const QString& ownCode,
                      const QString& codeField, const QString& nameField,
                      const QString& quantityField);

// The goods picker with no supplier filter and a single choice; the chosen code, or empty.
QString chooseComponentCode(QObject* owner);

// Writes the component list of the goods item `key` anew: deletes the table's rows of `keyField`
// = `key`, then inserts every row of `rows` with its non-null values. The caller holds the
// transaction; so rows renumbered or reordered never meet their old keys. Refused (db::Refusal)
// when no goods has that code: a list kept for them would turn up on new goods given the code;
// and when a component code of `componentField` names no goods any more (deleted or given
// another code since it was chosen). The goods rows are held to the commit.
void rewriteComponentRows(db::Database& database, data::Dataset& rows, const QString& table,
                          const QString& keyField, const QString& key,
                          const QString& componentField);

// Runs `write` in one transaction on `database`: "保存成功！" after the commit; an exception
// rolls back and shows "保存失败！原因：<text>". Answers whether it was written.
bool saveInTransaction(db::Database& database, const std::function<void()>& write);

// A grid column of a component list.
ui::GridColumn componentColumn(const QString& field, const QString& title, int width,
                               bool readOnly = true);
// The columns of the component goods: the code (with its ellipsis button), the name, the
// attributes that have captions and the unit, all but the code read-only.
QList<ui::GridColumn> componentColumns(const std::array<QString, 4>& attributeCaptions,
                                       const QString& codeField, const QString& codeTitle,
                                       const QString& nameField, const QString& nameTitle);

// A modal list window that asks its rules before it closes (Esc, 退出 or the title bar).
class ComponentListDialog : public QDialog {
    Q_OBJECT

public:
    using QDialog::QDialog;
    void reject() override;

protected:
    virtual bool mayClose() = 0;
    void closeEvent(QCloseEvent* event) override;
};

// The navigator of a list window: first, prior, next, last, insert and delete on `rows`.
void addNavigator(QToolBar& bar, data::Dataset& rows);

}  // namespace masterdata
