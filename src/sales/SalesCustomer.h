#pragma once

#include "sales/SalesPricing.h"
#include "sales/SalesSettlement.h"

#include <QString>

#include <optional>
#include <vector>

namespace db {
class Database;
}

namespace sales {

// The partner row of BM_WLDW as the sales slip reads it.
struct CustomerRow {
    QString BM;
    QString MC;
    int DWLX = 3;  // 1 supplier, 2 member, 3 ordinary customer
    QString SYJG;
    double SYZK = 0;
    QString LLR;
    int XYTS = 0;
    double YUSYE = 0;
    double YINSYE = 0;
    double YINFYE = 0;

    bool isMember() const { return DWLX == 2; }
    CustomerPricing pricing() const { return {isMember(), SYJG, SYZK}; }
};

// The enabled partners matching a customer entry: the code; for a typed entry also short
// spelling, phone and mobile containing it (taken literally), in code order. Throws db::Error.
std::vector<CustomerRow> findCustomers(db::Database& database, const QString& text, bool typed);
// The first ordinary customer by code; with none, the walk-in customer "30001" "零散客户" is
// created. Throws db::Error when it cannot be.
CustomerRow walkInCustomer(db::Database& database);
// The partner row by code, none when absent.
std::optional<CustomerRow> customerByCode(db::Database& database, const QString& code);

// What a chosen customer sets on the head of a slip that is not approved.
struct CustomerChoice {
    QString DWBM;
    QString DWMC;
    QString JBRBM;  // the partner's LLR, else the operator
    int SKQX = 0;   // the partner's credit days
    PriceChoice prices;
    // The stored-value method to preset for a member holding an advance, else empty (the slip
    // keeps its method).
    QString settlementMethod;
};

// A customer chosen on a new slip or changed on a saved one: the member's own discount and the
// stored-value preset apply.
CustomerChoice chooseCustomer(const CustomerRow& customer, const QString& operatorCode,
                              const QString& saleType, const SettlementMethods& methods);

// A saved slip loaded: the price column from the customer, the discount the slip stored
// (ZDZK). Nothing of the slip's stored fields changes, neither its settlement method nor its
// discount.
PriceChoice pricesOfLoadedSlip(const CustomerRow& customer, const QString& saleType,
                               double storedDiscount);

}  // namespace sales
