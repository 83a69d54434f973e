#pragma once

#include "accountsets/DataClearing.h"
#include "accountsets/TableFiles.h"

#include <QString>

#include <functional>
#include <vector>

class QObject;

namespace dm {
class TFormDM;
}

namespace accountsets {

// The operations of the import and export, in the order the window lists them.
enum class TransferOperation { ImportAdd = 0, ImportReplace = 1, Export = 2 };

// The rights of the two directions.
inline constexpr const char* ImportRight = "SJIN";
inline constexpr const char* ExportRight = "SJOUT";

// Copies whole tables of the connected account set to files and back, one file per table
// named after it. An import checks every file it will read before anything is written, runs in
// one transaction (after an automatic backup when it replaces rows) and copies the fields that
// the table has by name. Messages go through the Prompter.
class TableTransfer {
public:
    explicit TableTransfer(dm::TFormDM& dm);

    // Reads the list of every group, ticks cleared. Throws db::Error.
    void load();
    std::vector<ClearingTable>& tables() { return m_tables; }
    void setGroupTicked(const QString& type, bool ticked)
    {
        accountsets::setGroupTicked(m_tables, type, ticked);
    }

    // [Public] InOutPath, by default <home>Backup; written back by saveFolder, which tells when
    // the settings file cannot be written.
    QString folder() const;
    void saveFolder(const QString& folder);
    // The file of `table` in `folder`.
    static QString fileOf(const QString& folder, const QString& table, TableFileType type);

    // Runs the operation over the ticked tables after its refusals and question; `progress` is
    // told each row number from 1, and 0 at the end. True when it succeeded.
    bool start(const QObject* owner, TransferOperation operation, TableFileType type,
               const QString& folder, const std::function<void(int row)>& progress = {});

private:
    // The work after the right and the question.
    bool importTables(bool replace, TableFileType type, const QString& folder,
                      const std::function<void(int row)>& progress);
    bool exportTables(TableFileType type, const QString& folder,
                      const std::function<void(int row)>& progress);
    // The columns of a table of the account set in their order, typed by their declaration.
    std::vector<TableColumn> tableColumns(const QString& table);

    dm::TFormDM& m_dm;
    std::vector<ClearingTable> m_tables;
};

// Whether a table holds logins, rights or passwords (employees, rights groups, the rights list,
// the system parameters with the administrator's password, member cards, remembered logins, the
// account-set directory): only the administrator imports into these.
bool holdsLoginsOrRights(const QString& table);

// The value a file holds as the column takes it: numbers for number columns, date-time text
// for date columns, text for text columns. Throws TableFileError naming the value.
QVariant valueForColumn(const QVariant& value, const TableColumn& column);

}  // namespace accountsets
