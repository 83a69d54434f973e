#pragma once

#include "masterdata/RegisterHelpers.h"
#include "platform/data/Dataset.h"

#include <QString>
#include <QStringList>

namespace dm {
class TFormDM;
}

namespace masterdata {

// The rules of the employee register: every row of BM_YG in batch mode. Employees are the
// operators who log in: their login name, password and rights lists are what the login checks.
class EmployeeRegister {
public:
    explicit EmployeeRegister(dm::TFormDM& module);

    data::Dataset& employees() { return m_employees; }
    // The positions and warehouses in use, offered by name for ZW and MRCK.
    data::Dataset& positions() { return m_positions; }
    data::Dataset& warehouses() { return m_warehouses; }

    // Loads every employee by code; the cash-drawer float is editable by the administrator only.
    void open();
    bool addRow();
    // No check: a deletion is written by the next save.
    bool removeCurrent();
    bool save();
    bool mayClose() const;

    // Sets the current employee's password (stored as a salted hash; an empty text clears it).
    void setPassword(const QString& password);
    // Sets the current employee's four rights lists from their codes.
    void setRights(const QStringList& menu, const QStringList& documents,
                   const QStringList& warehouses, const QStringList& other);
    // The two check-box columns over a print-format field: "1" own formats, "2" global ones.
    static bool showsOwnFormats(const QVariant& value) { return value.toString() == u"1"; }
    void setOwnFormats(const QString& field, bool own);

private:
    QString nextEmployeeCode(const QString& candidate);
    // Inside the save: why a new or changed default warehouse may not be written (another
    // program deleted it since the list was read), with the cursor on that employee.
    QString goneWarehouse();
    void addFormatTicks();
    // Shows each print-format field as its two opposite ticks.
    void showTicks(data::Dataset& rows);

    dm::TFormDM& m_module;
    data::Dataset m_employees;
    GeneratedCodes m_generated;  // codes proposed for new rows
    data::Dataset m_positions;
    data::Dataset m_warehouses;
    bool m_showingTicks = false;
};

// A stored rights list: the codes in single quotes, separated by commas.
QString rightsListText(const QStringList& codes);

}  // namespace masterdata
