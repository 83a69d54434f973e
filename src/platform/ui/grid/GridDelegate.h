#pragma once

#include <QStyledItemDelegate>

#include <functional>

class QIcon;
class QLineEdit;

namespace ui {

class DatasetModel;

// The "..." of an editor's picker button, `height` pixels square.
QIcon ellipsisIcon(int height);

// Puts the "..." picker button ("ellipsis") into `line`, an editor of `delegate`. Pressed, it
// closes the editor without its typed text (the picker writes the cell itself) and runs `chosen`
// once the editor is gone.
void addEllipsisButton(QAbstractItemDelegate& delegate, QLineEdit& line,
                       std::function<void()> chosen);

// Editors of a DataGrid: a drop-down of texts for pick-list columns, a drop-down of the lookup
// rows for lookup columns, the usual line edit for the rest (with a "..." button where the column
// asks for one).
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit GridDelegate(DatasetModel& model, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

Q_SIGNALS:
    void ellipsisClicked(int column);

private:
    DatasetModel& m_model;
};

}  // namespace ui
