#pragma once

#include <QString>

#include <functional>
#include <vector>

class QObject;

namespace db {
class Database;
}

namespace dm {
class TFormDM;
}

namespace accountsets {

// One table of the clearing list (a GG_TB_ZB row); the tick lives in the list only.
struct ClearingTable {
    QString id;
    QString tableName;
    QString displayName;
    QString type;  // IsType
    bool ticked = false;
};

// The catalog's tables (GG_TB_ZB) by group and ID, every tick cleared; the group `leftOut` is
// never listed. Throws db::Error.
std::vector<ClearingTable> readCatalogTables(db::Database& database, const QString& leftOut = {});
// Ticks or unticks every row of a group.
void setGroupTicked(std::vector<ClearingTable>& tables, const QString& type, bool ticked);

// The right that guards both clearing actions.
inline constexpr const char* ClearingRight = "SJQL";

// Empties chosen tables of the connected account set and deletes goods never put into use.
// Every step that can lose data first backs the account set up and runs in one transaction: on
// any failure nothing is changed.
class DataClearing {
public:
    explicit DataClearing(dm::TFormDM& dm);

    // Reads the list, every tick cleared; group "5" is never listed. Throws db::Error.
    void load();
    std::vector<ClearingTable>& tables() { return m_tables; }
    // Ticks or unticks every row of a group.
    void setGroupTicked(const QString& type, bool ticked)
    {
        accountsets::setGroupTicked(m_tables, type, ticked);
    }

    // The clearing of the ticked tables with its refusals, question and messages; `owner` is
    // the window the right refusal names. `progress` is told each row number from 1. True when
    // the tables were emptied.
    bool clear(const QObject* owner, const std::function<void(int row)>& progress = {});
    // Deletes the goods that are switched off and appear in no document line table or stock
    // table nor as a component of a bundle or split, with their SP_ rows. True when it ran;
    // `deleted` receives the number of goods.
    bool deleteUnusedGoods(const QObject* owner, int* deleted = nullptr);

private:
    // A catalog table name that may go into SQL: an identifier of a table that exists.
    bool usableTable(const QString& name) const;
    // GG_XTBL says the account set is activated.
    bool activatedInDatabase();

    dm::TFormDM& m_dm;
    std::vector<ClearingTable> m_tables;
};

}  // namespace accountsets
