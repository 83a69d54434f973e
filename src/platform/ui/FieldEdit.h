#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

namespace data {
class Dataset;
class Field;
}  // namespace data

namespace ui {

// Controls over one field of a dataset's current row, as a window's detail tabs show them. Each
// shows the field and follows the cursor and every change; what the user enters goes into the
// row through the field's typed-text hook (the dataset put into edit first), so the field's
// entry rules decide, and the control then shows what was stored. A refusal thrown by the rules
// is shown in a warning box. Disabled while the dataset has no row.

// A line edit: text typed and left (or ended with Enter, or handed in by commit) is entered.
class FieldEdit : public QLineEdit {
    Q_OBJECT

public:
    FieldEdit(data::Dataset& dataset, const QString& fieldName, QWidget* parent = nullptr);

    const QString& fieldName() const { return m_fieldName; }
    // Shows the field's value again.
    void refresh();
    // Enters text typed but not yet left; toolbar buttons take no focus, so a save calls this.
    void commit();

private:
    QPointer<data::Dataset> m_dataset;
    QString m_fieldName;
    bool m_entering = false;
};

// A drop-down: shows the item whose value the field holds (none for another value) and enters
// the value of the item chosen. The first item is empty.
class FieldChoice : public QComboBox {
    Q_OBJECT

public:
    FieldChoice(data::Dataset& dataset, const QString& fieldName, QWidget* parent = nullptr);

    void addChoice(const QString& shown, const QString& value) { addItem(shown, value); }
    void refresh();

private:
    QPointer<data::Dataset> m_dataset;
    QString m_fieldName;
    bool m_entering = false;
};

// A memo over a text field: every change goes into the row at once, cut to the field's width.
class FieldMemo : public QPlainTextEdit {
    Q_OBJECT

public:
    FieldMemo(data::Dataset& dataset, const QString& fieldName, QWidget* parent = nullptr);

    // A few lines: detail tabs are as high as their tallest page.
    QSize sizeHint() const override;
    void refresh();

private:
    QPointer<data::Dataset> m_dataset;
    QString m_fieldName;
    bool m_entering = false;
    bool m_refreshing = false;
};

// Hands in what every field edit and grid cell below `parent` holds typed but not yet entered.
void commitFieldEdits(QWidget& parent);

}  // namespace ui
