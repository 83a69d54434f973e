#pragma once

namespace db {
class Database;
}

namespace dm {

// The discount percentage of the enabled promotion period (GG_CXSD) that covers the database
// server's current time; 100 when there is none or its discount is 0 or empty. Of overlapping
// periods the one with the lowest XH counts. Throws db::Error.
double GetPromotionDiscount(db::Database& database);

}  // namespace dm
