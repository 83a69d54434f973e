#include "platform/ui/FieldEdit.h"

#include "platform/data/Dataset.h"
#include "platform/db/Error.h"
#include "platform/prompts/Prompter.h"

namespace ui {

FieldEdit::FieldEdit(data::Dataset& dataset, const QString& fieldName, QWidget* parent)
    : QLineEdit(parent), m_dataset(&dataset), m_fieldName(fieldName)
{
    setObjectName(fieldName);
    connect(&dataset, &data::Dataset::rowsReset, this, &FieldEdit::refresh);
    connect(&dataset, &data::Dataset::currentRowChanged, this, &FieldEdit::refresh);
    connect(&dataset, &data::Dataset::rowChanged, this, &FieldEdit::refresh);
    connect(&dataset, &data::Dataset::rowRemoved, this, &FieldEdit::refresh);
    connect(&dataset, &data::Dataset::stateChanged, this, &FieldEdit::refresh);
    connect(&dataset, &data::Dataset::fieldChanged, this, [this](data::Field* field) {
        if (field && field->name().compare(m_fieldName, Qt::CaseInsensitive) == 0)
            refresh();
    });
    connect(this, &QLineEdit::editingFinished, this, &FieldEdit::enter);
    refresh();
}

void FieldEdit::refresh()
{
    if (m_entering)
        return;
    data::Field* field =
        m_dataset && m_dataset->isOpen() ? m_dataset->findField(m_fieldName) : nullptr;
    const bool hasRow = field && !m_dataset->isEmpty();
    setEnabled(hasRow);
    const QString text = hasRow ? field->displayText() : QString();
    if (text != this->text())
        setText(text);
    if (field && field->width() > 0)
        setMaxLength(field->width());
}

void FieldEdit::enter()
{
    if (!m_dataset || !isEnabled() || isReadOnly() || !isModified())
        return;
    data::Field* field = m_dataset->findField(m_fieldName);
    if (!field || m_dataset->isEmpty())
        return;
    const QString typed = text();
    setModified(false);
    m_entering = true;
    try {
        if (!m_dataset->isEditing())
            m_dataset->edit();
        field->setText(typed);
    } catch (const db::Error& error) {
        ui::warn(error.text());
    } catch (const std::exception& error) {
        ui::warn(QString::fromUtf8(error.what()));
    }
    m_entering = false;
    refresh();
}

}  // namespace ui
