/*
 * Supplies the in-cell editors of a grid and carries values between them and the model. The
 * column's GridColumn decides the kind of editor in createEditor, and setEditorData and
 * setModelData later recognise it by its widget type and the column's lookupDataset. The three
 * methods therefore have to agree on the order of cases: lookup first, then pick list, then Qt's
 * standard editor.
 */
#include "platform/ui/grid/GridDelegate.h"

#include "platform/data/Dataset.h"
#include "platform/ui/grid/DatasetModel.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

namespace ui {

QIcon ellipsisIcon(int height)
{
    QPixmap pixmap(height, height);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("..."));
    return QIcon(pixmap);
}

void addEllipsisButton(QAbstractItemDelegate& delegate, QLineEdit& line,
                       std::function<void()> chosen)
{
    QAction* button =
        line.addAction(ellipsisIcon(line.fontMetrics().height()), QLineEdit::TrailingPosition);
    button->setObjectName(QStringLiteral("ellipsis"));
    button->setToolTip(QStringLiteral("选择"));
    // The signal goes out without commitData, which is why the typed text is dropped. The zero
    // timer lets the view finish closing before `chosen` runs, and with the delegate as context
    // nothing runs once the delegate is destroyed.
    QObject::connect(button, &QAction::triggered, &delegate,
                     [&delegate, editor = &line, chosen = std::move(chosen)] {
                         Q_EMIT delegate.closeEditor(editor, QAbstractItemDelegate::NoHint);
                         QTimer::singleShot(0, &delegate, chosen);
                     });
}

GridDelegate::GridDelegate(DatasetModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const GridColumn& column = m_model.column(index.column());
    if (column.lookupDataset) {
        auto* combo = new QComboBox(parent);
        data::Dataset& lookup = *column.lookupDataset;
        const data::Field* key = lookup.findField(column.lookupKeyField);
        const data::Field* result = lookup.findField(column.lookupResultField);
        // A row with key 7 and result "Bolt" shows "Bolt" and carries 7 as item data, the value
        // setModelData writes. If either field is missing the list stays empty.
        if (key && result) {
            for (int row = 0; row < lookup.recordCount(); ++row)
                combo->addItem(lookup.valueAt(row, result->index()).toString(),
                               lookup.valueAt(row, key->index()));
        }
        return combo;
    }
    if (!column.pickList.isEmpty()) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->addItems(column.pickList);
        return combo;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto* line = qobject_cast<QLineEdit*>(editor);
    // Editors that are not line edits, such as Qt's spin box for integers, are returned without a
    // button.
    if (!column.ellipsisButton || !line)
        return editor;
    // createEditor is const, but emitting the signal later needs a mutable delegate. The lambda
    // keeps the column number because a QModelIndex should not be stored.
    auto* self = const_cast<GridDelegate*>(this);
    const int columnIndex = index.column();
    addEllipsisButton(*self, *line,
                      [self, columnIndex] { Q_EMIT self->ellipsisClicked(columnIndex); });
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return QStyledItemDelegate::setEditorData(editor, index);
    const QVariant value = index.data(Qt::EditRole);
    // A key absent from the lookup gives index -1, so nothing is selected and setModelData leaves
    // the cell's key untouched.
    if (m_model.column(index.column()).lookupDataset)
        combo->setCurrentIndex(combo->findData(value));
    else
        combo->setCurrentText(value.toString());
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return QStyledItemDelegate::setModelData(editor, model, index);
    if (m_model.column(index.column()).lookupDataset) {
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentData(), Qt::EditRole);
    } else {
        model->setData(index, combo->currentText(), Qt::EditRole);
    }
}

}  // namespace ui
