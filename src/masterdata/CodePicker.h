#pragma once

#include "masterdata/RegisterHelpers.h"
#include "platform/data/Dataset.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Database;
}

namespace masterdata {

// One column a picker's local filter searches: anywhere in the text, or only at its start.
struct FilterColumn {
    QString field;
    bool fromStart = false;
};

// Filters an open list on the client: rows whose column (one of `columns`, or any of them for
// the item "全部", the first of `items`) holds the text literally, letter case ignored; an empty
// text shows every row. `items` and `columns` pair up after "全部".
void setLocalFilter(data::Dataset& rows, const QStringList& items,
                    const QList<FilterColumn>& columns, const QString& item, const QString& text);

// The rules of the code-table picker TFormChoiceCode over any simple code table (BM, MC, JP,
// QY_FLAG), edited in batch mode: every entry, enabled or not, filtered on the client.
class CodePicker {
public:
    // Throws std::invalid_argument for a table the database lacks.
    CodePicker(db::Database& database, const QString& table);

    const QString& table() const { return m_table; }
    data::Dataset& rows() { return m_rows; }
    static QStringList searchFields();

    // Opens the whole table ordered by code, the fields sized by the account set's column catalog.
    void open();
    void setFilter(const QString& item, const QString& text);

    // A new row at the end with the next free code ("01" in an empty table) and in use.
    bool addRow();
    // No check: the deletion is written by the next save.
    bool removeCurrent();
    // Needs 名称 and 编码 on every row; writes in one transaction. A proposed code that another
    // program saved first is given again.
    bool save(bool announce = true);
    bool mayClose() const;
    // The current row's code and name; pending changes are saved first (silently). False when
    // there is nothing to choose or that save failed.
    bool choose(QString& code, QString& name);

private:
    QString nextTableCode(const QString& candidate);

    db::Database& m_database;
    QString m_table;
    data::Dataset m_rows;
    GeneratedCodes m_generated;  // codes proposed for new rows
};

// The current row's BM and MC of a list read from `table`, false when it has no row or an empty
// code, or when another program has deleted the row since (which is told).
bool currentCodeAndName(const data::Dataset& rows, const QString& table, QString& code,
                        QString& name);

}  // namespace masterdata
