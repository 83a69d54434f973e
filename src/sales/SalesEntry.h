#pragma once

#include "sales/Decimal.h"
#include "sales/SalesLine.h"
#include "sales/SalesSettlement.h"

#include <QString>

namespace sales {

// What a text entered in the barcode box of a sales window asks for.
struct BarcodeBoxEntry {
    enum Kind {
        Nothing,           // empty: the focus moves on
        Quantity,          // "+3": the current line's SL
        UnitPrice,         // "12.5" while the discount column is editable: the current line's DJ
        SettlementChoice,  // a settlement method's code of at most two characters
        Goods,             // anything else: the goods lookup of the barcode box
    };
    Kind kind = Nothing;
    double number = 0;
    QString text;  // the number as typed, the method code or the goods text
};

BarcodeBoxEntry readBarcodeBox(const QString& text, bool priceEditable,
                               const SettlementMethods& methods);

// The whole-document discount typed in its input box: the number rounded to 2 decimals, 100
// for a text that is not a number.
double documentDiscountFromText(const QString& text);

// The quantity and amount totals of the manager-signed price change.
struct LineSums {
    Decimal SL;
    Decimal JE;
};
LineSums sumLines(const SalesLines& lines);

}  // namespace sales
