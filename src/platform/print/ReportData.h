#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <vector>

namespace print {

// What a report prints: the head fields of a document and its lines. A dataset, a document
// window or a plain table stands behind it.
class ReportData {
public:
    virtual ~ReportData() = default;
    // Invalid when there is no such head field.
    virtual QVariant headValue(const QString& name) const = 0;
    virtual int lineCount() const = 0;
    // Invalid when there is no such line field.
    virtual QVariant lineValue(int line, const QString& name) const = 0;
    // A print variable the caller works out itself (a document's capital amount, a partner's
    // balance); looked up before the fields. `line` is -1 outside the lines. Invalid when the
    // caller does not know the name.
    virtual QVariant variable(const QString& name, int line) const
    {
        Q_UNUSED(name);
        Q_UNUSED(line);
        return {};
    }
};

// Head values and rows held in memory; names compare without letter case.
class ReportTable : public ReportData {
public:
    void setHeadValue(const QString& name, const QVariant& value);
    void setColumns(const QStringList& names);
    QStringList columns() const { return m_columns; }
    // Values in column order.
    void appendRow(const QVariantList& values) { m_rows.push_back(values); }
    void clearRows() { m_rows.clear(); }

    QVariant headValue(const QString& name) const override;
    int lineCount() const override { return int(m_rows.size()); }
    QVariant lineValue(int line, const QString& name) const override;

private:
    QHash<QString, QVariant> m_head;
    QStringList m_columns;
    QHash<QString, int> m_columnIndex;
    std::vector<QVariantList> m_rows;
};

}  // namespace print
