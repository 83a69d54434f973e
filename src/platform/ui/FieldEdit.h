#pragma once

#include <QLineEdit>
#include <QPointer>

namespace data {
class Dataset;
}

namespace ui {

// A line edit over one field of a dataset's current row, as a window's detail tabs show them:
// it shows the field's text and follows the cursor and every change; text typed and left (or
// ended with Enter) goes into the row through the field's typed-text hook, so the field's entry
// rules decide, and the edit shows what was stored. Disabled while the dataset has no row.
class FieldEdit : public QLineEdit {
    Q_OBJECT

public:
    FieldEdit(data::Dataset& dataset, const QString& fieldName, QWidget* parent = nullptr);

    const QString& fieldName() const { return m_fieldName; }
    // Shows the field's value again.
    void refresh();

private:
    void enter();

    QPointer<data::Dataset> m_dataset;
    QString m_fieldName;
    bool m_entering = false;
};

}  // namespace ui
