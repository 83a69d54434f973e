#pragma once

#include "accountsets/DatabaseBackup.h"

#include <QString>

namespace dm {
class TFormDM;
}

namespace accountsets {

// The year-end of an account set in place: the closing balances of year Y become approved
// opening documents dated 1 January of Y + 1 (stock, account balances, open partner items and
// members' balances) and the period moves to that January; the clearing then empties the
// business tables of Y and older. Each step refuses what would lose or double data (a second
// carry-forward of one year, a clearing before the carry-forward), backs the account set up
// first and writes in one transaction. Messages go through the Prompter.
class YearEndCarryForward {
public:
    explicit YearEndCarryForward(dm::TFormDM& dm);

    // The year the box starts with: the work date's year minus 1.
    int defaultYear() const;

    // Carries the year typed into the box forward; true when it was written.
    bool carryForward(const QString& yearText, const Progress& progress = {});
    // Clears the business tables of the year typed and older; true when done.
    bool clearYear(const QString& yearText, const Progress& progress = {});

    // Whether the year's carry-forward was made (its partner-item document exists).
    bool carriedForward(int year);

private:
    // The year of the box, or 0 after telling why it is not one.
    int yearOf(const QString& yearText);
    void writeOpeningStock(int year, const Progress& progress);
    void writeOpeningAccounts(int year);
    void writeOpeningPartnerItems(int year);

    dm::TFormDM& m_dm;
};

}  // namespace accountsets
