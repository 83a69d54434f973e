#pragma once

#include "platform/data/Dataset.h"

#include <QString>
#include <QStringList>

namespace db {
class Database;
}

namespace masterdata {

// The rules of the employee picker TFormChoiceYG: the employees in use, those of a warehouse
// (with no warehouse or an empty one) when a code is given, filtered on the client.
class EmployeePicker {
public:
    explicit EmployeePicker(db::Database& database);

    data::Dataset& rows() { return m_rows; }
    static QStringList searchFields();
    void open(const QString& warehouse);
    void setFilter(const QString& item, const QString& text);
    bool choose(QString& code, QString& name) const;

private:
    data::Dataset m_rows;
};

}  // namespace masterdata
