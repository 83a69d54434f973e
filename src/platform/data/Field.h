#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>

namespace data {

class Dataset;

enum class FieldKind { Text, Integer, Float, Boolean, DateTime, Binary, Memo };

// One column of a Dataset. Reads and writes go to the dataset's current row (to its edit buffer
// while editing or inserting). Fields are owned by their dataset and keep their settings (label,
// formats, hooks) when the dataset is closed and opened again.
class Field {
public:
    // Receives the text a user typed and decides the value (usually through setAsString or
    // setValue; calling setText from inside the hook would call the hook again).
    using SetTextHook = std::function<void(Field& field, const QString& text)>;
    // Called after the field's value changed while editing or inserting.
    using ChangeHandler = std::function<void(Field& field)>;

    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    Dataset& dataset() const { return *m_dataset; }
    // The spelling of the catalog or the SQL where known ("BM", not PostgreSQL's "bm").
    const QString& name() const { return m_name; }
    // Whether the field has this name, letter case aside: PostgreSQL reports a name that no SQL
    // or code spelled yet in lower case.
    bool isNamed(QStringView name) const { return m_name.compare(name, Qt::CaseInsensitive) == 0; }
    // Position among the dataset's fields, from 0.
    int index() const { return m_index; }
    FieldKind kind() const { return m_kind; }
    bool isNumeric() const { return m_kind == FieldKind::Integer || m_kind == FieldKind::Float; }
    // An added field (calculated or lookup) lives in memory only and is never written back.
    bool isAdded() const { return m_added; }

    // Caption for grids and messages; the name when none was set.
    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString& label) { m_label = label; }
    // Characters of a text field (0 when unknown). Where the driver tells none, the declared
    // width of the column in the dataset's update table.
    int width() const;
    void setWidth(int width) { m_width = width; }
    // The first `width` characters of a text as the engines count them (a character outside the
    // basic plane is one), never half of such a character.
    static QString leftCharacters(const QString& text, int width);
    // Characters a grid shows (0: the grid decides).
    int displayWidth() const { return m_displayWidth; }
    void setDisplayWidth(int width) { m_displayWidth = width; }
    // Decimal places of a number field.
    int scale() const { return m_scale; }
    void setScale(int scale) { m_scale = scale; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    // Free number for the windows' own marks (the original's Tag).
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // Numbers: "0.00", "#,##0.00", "0.###"; dates: "yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss".
    const QString& displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& format) { m_displayFormat = format; }
    const QString& editFormat() const { return m_editFormat; }
    void setEditFormat(const QString& format) { m_editFormat = format; }

    void setOnSetText(SetTextHook hook) { m_setTextHook = std::move(hook); }
    bool hasSetTextHook() const { return bool(m_setTextHook); }
    void setOnChange(ChangeHandler handler) { m_onChange = std::move(handler); }

    // The value of the current row: a null QVariant for null; otherwise QString (text, memo),
    // qlonglong (integer), double (float), bool, QDateTime or QByteArray.
    QVariant value() const;
    // The value as it was read from the database or last written (before pending edits).
    QVariant oldValue() const;
    bool isNull() const { return value().isNull(); }

    // Text as the value converts: "" for null, numbers in their shortest form, dates as
    // "yyyy-MM-dd hh:mm:ss", booleans as "True"/"False".
    QString asString() const;
    // The value shaped by the display format, as a grid shows it.
    QString displayText() const;
    int asInt() const;  // numbers rounded; a text that is not a number gives 0
    qlonglong asLongLong() const;
    double asDouble() const;  // a text that is not a number gives 0
    bool asBool() const;      // text fields: 'T' (or "True", "1", "Y") is true
    QDateTime asDateTime() const;
    QByteArray asBytes() const;

    // Writing needs the dataset in edit or insert state (added fields may also be written by the
    // calculation callback). A value is converted to the field's kind; one that does not
    // convert throws DatasetError. A read-only field still takes values from code.
    void setValue(const QVariant& value);
    // Empty text gives null for every kind but text and memo.
    void setAsString(const QString& text);
    // Text fields store 'T'/'F'; integer fields 1/0.
    void setAsBool(bool value);
    void setAsInt(qlonglong value) { setValue(value); }
    void setAsDouble(double value) { setValue(value); }
    void setAsDateTime(const QDateTime& value) { setValue(value); }
    void clear() { setValue(QVariant()); }
    // Typed text: through the set-text hook when one is set, else setAsString.
    void setText(const QString& text);

private:
    friend class Dataset;
    Field(Dataset* dataset, const QString& name, FieldKind kind, bool added);
    QString textOf(const QVariant& value) const;

    Dataset* m_dataset;
    QString m_name;
    int m_index = -1;
    FieldKind m_kind;
    bool m_added;
    bool m_spellingKnown = true;
    QString m_label;
    int m_width = 0;
    int m_displayWidth = 0;
    int m_scale = 0;
    bool m_readOnly = false;
    bool m_visible = true;
    int m_tag = 0;
    QString m_displayFormat;
    QString m_editFormat;
    SetTextHook m_setTextHook;
    ChangeHandler m_onChange;
};

}  // namespace data
