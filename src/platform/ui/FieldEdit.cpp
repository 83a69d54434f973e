/*
 * Binds three kinds of edit control to one field of a dataset's current row, in both directions.
 * Dataset signals lead to refresh, which copies the field into the control; user input goes
 * through enterText, which puts the row into edit and hands the text to the field. Since entering
 * text can itself raise those signals, m_entering holds refresh back until the entry is done. A
 * line edit enters its text when it is left, the other two at once, so commitFieldEdits has to run
 * before code that relies on the row being complete.
 */
#include "platform/ui/FieldEdit.h"

#include "platform/data/Dataset.h"
#include "platform/db/Error.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/grid/DataGrid.h"

namespace ui {

namespace {

// Calls `refresh` of a control whenever what it shows of the current row may have changed.
template <typename Control>
void followCurrentRow(data::Dataset& rows, const QString& fieldName, Control* control)
{
    // The control is the context object of each connection, so Qt drops them when the control or
    // the dataset is destroyed.
    const auto refresh = [control] { control->refresh(); };
    QObject::connect(&rows, &data::Dataset::rowsReset, control, refresh);
    QObject::connect(&rows, &data::Dataset::currentRowChanged, control, refresh);
    QObject::connect(&rows, &data::Dataset::rowChanged, control, refresh);
    QObject::connect(&rows, &data::Dataset::rowRemoved, control, refresh);
    QObject::connect(&rows, &data::Dataset::stateChanged, control, refresh);
    QObject::connect(&rows, &data::Dataset::fieldChanged, control,
                     [control, fieldName](data::Field* field) {
                         if (field && field->name().compare(fieldName, Qt::CaseInsensitive) == 0)
                             control->refresh();
                     });
}

// The field of the current row, null while there is no row.
data::Field* currentField(data::Dataset* rows, const QString& fieldName)
{
    // The controls pass a QPointer, so a destroyed dataset arrives as null and counts as having no
    // row.
    return rows && rows->isOpen() && !rows->isEmpty() ? rows->findField(fieldName) : nullptr;
}

// Enters text into the current row as typed text; a refusal thrown by the rules is shown.
void enterText(data::Dataset* rows, const QString& fieldName, const QString& text)
{
    data::Field* field = currentField(rows, fieldName);
    // Unchanged text must not put the dataset into edit: merely passing through a box would
    // otherwise leave the row marked as being edited.
    if (!field || field->asString() == text)
        return;
    try {
        if (!rows->isEditing())
            rows->edit();
        field->setText(text);
    } catch (const db::Error& error) {
        warn(error.text());
    } catch (const std::exception& error) {
        warn(QString::fromUtf8(error.what()));
    }
}

}  // namespace

FieldEdit::FieldEdit(data::Dataset& dataset, const QString& fieldName, QWidget* parent)
    : QLineEdit(parent), m_dataset(&dataset), m_fieldName(fieldName)
{
    setObjectName(fieldName);
    followCurrentRow(dataset, fieldName, this);
    connect(this, &QLineEdit::editingFinished, this, &FieldEdit::commit);
    refresh();
}

void FieldEdit::refresh()
{
    if (m_entering)
        return;
    const data::Field* field = currentField(m_dataset, m_fieldName);
    setEnabled(field);
    const QString text = field ? field->displayText() : QString();
    // Setting equal text again would move the cursor to the end and drop the selection.
    if (text != this->text())
        setText(text);
    if (field && field->width() > 0)
        setMaxLength(field->width());
}

void FieldEdit::commit()
{
    if (!isEnabled() || isReadOnly() || !isModified())
        return;
    // Cleared before the text is entered: the warning box of a refusal takes the focus, which can
    // signal editingFinished again, and that nested commit must find nothing left to do.
    setModified(false);
    // The edit's length counts a character outside the basic plane twice and may end in half of
    // one.
    const data::Field* field = currentField(m_dataset, m_fieldName);
    const QString typed = field && field->width() > 0
                              ? data::Field::leftCharacters(text(), field->width())
                              : text();
    m_entering = true;
    enterText(m_dataset, m_fieldName, typed);
    m_entering = false;
    // Catches up on the refreshes skipped during the entry, and puts the stored value back after a
    // refusal.
    refresh();
}

FieldChoice::FieldChoice(data::Dataset& dataset, const QString& fieldName, QWidget* parent)
    : QComboBox(parent), m_dataset(&dataset), m_fieldName(fieldName)
{
    setObjectName(fieldName);
    addItem(QString(), QString());
    followCurrentRow(dataset, fieldName, this);
    // The activated signal comes from a user's choice only, so setCurrentIndex in refresh does not
    // write back into the row.
    connect(this, &QComboBox::activated, this, [this](int index) {
        m_entering = true;
        enterText(m_dataset, m_fieldName, itemData(index).toString());
        m_entering = false;
        refresh();
    });
    refresh();
}

void FieldChoice::refresh()
{
    if (m_entering)
        return;
    const data::Field* field = currentField(m_dataset, m_fieldName);
    setEnabled(field);
    setCurrentIndex(field ? findData(field->asString()) : -1);
}

FieldMemo::FieldMemo(data::Dataset& dataset, const QString& fieldName, QWidget* parent)
    : QPlainTextEdit(parent), m_dataset(&dataset), m_fieldName(fieldName)
{
    setObjectName(fieldName);
    followCurrentRow(dataset, fieldName, this);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // Unlike activated, textChanged also fires for the setPlainText in refresh; without this
        // flag, showing a row would enter its text again.
        if (m_refreshing)
            return;
        const data::Field* field = currentField(m_dataset, m_fieldName);
        QString text = toPlainText();
        if (field && field->width() > 0)
            text = data::Field::leftCharacters(text, field->width());
        m_entering = true;
        enterText(m_dataset, m_fieldName, text);
        m_entering = false;
        // With a width of 3, typing "abcd" stores "abc" while the box still shows four letters.
        // The refresh shows the cut text, and the cursor goes back to the end because setPlainText
        // moves it to the start.
        if (text != toPlainText()) {
            refresh();
            moveCursor(QTextCursor::End);
        }
    });
    refresh();
}

QSize FieldMemo::sizeHint() const
{
    return {QPlainTextEdit::sizeHint().width(), fontMetrics().lineSpacing() * 4};
}

void FieldMemo::refresh()
{
    if (m_entering)
        return;
    const data::Field* field = currentField(m_dataset, m_fieldName);
    setEnabled(field);
    const QString text = field ? field->asString() : QString();
    if (text == toPlainText())
        return;
    m_refreshing = true;
    setPlainText(text);
    m_refreshing = false;
}

void commitFieldEdits(QWidget& parent)
{
    for (FieldEdit* edit : parent.findChildren<FieldEdit*>())
        edit->commit();
    // A toolbar button takes no focus: a grid cell being typed in stays open as it runs.
    for (DataGrid* grid : parent.findChildren<DataGrid*>())
        grid->takeEditedCell();
}

}  // namespace ui
