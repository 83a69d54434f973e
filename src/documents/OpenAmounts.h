#pragma once

#include <QVariant>

namespace data {
class Dataset;
}

namespace documents {

// The open-amount fields of a document head with money: YJS due, XJS paid at entry, EJS
// settled (by this document and later receipts or payments), WJS unsettled, and ZL change for
// a sales slip. Null values (QVariant()) are stored as null.
struct OpenAmounts {
    QVariant due;        // YJS
    QVariant paid;       // XJS
    QVariant settled;    // EJS
    QVariant unsettled;  // WJS
    QVariant change;     // ZL (sales slip only)
};

// Due amount of a head: ZJE - TJE at 2 decimals.
double DueAmount(double total, double reduction);

// The received-amount rule of a sales slip: a receipt up to the due amount is paid and settled
// and leaves the rest unsettled, without change; a receipt above it pays the due amount and
// gives the difference as change, with nothing unsettled (WJS null, as the slip stores it).
OpenAmounts ReceivedAmounts(double due, double received);
// The paid-now rule of documents without change (sales return and the others): XJS as
// entered, EJS = XJS, WJS = YJS - XJS (negative when more was paid than is due, which the
// head check refuses).
OpenAmounts PaidNowAmounts(double due, double paidNow);

// Writes the amounts into the head (put into edit state when it is not); ZL only when the head
// has that field.
void ApplyOpenAmounts(data::Dataset& head, const OpenAmounts& amounts);

// True when other documents settled part of it: EJS differs from XJS (at 2 decimals, nulls
// read as 0). Such a document may not be un-approved.
bool SettledByOthers(double settled, double paid);

}  // namespace documents
