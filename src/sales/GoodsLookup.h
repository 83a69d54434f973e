#pragma once

#include "sales/SalesLine.h"

#include <QString>

#include <vector>

namespace dm {
class TFormDM;
}

namespace sales {

// The goods lookup of a sales line (FillSP), with the stock in the slip's warehouse: without
// negative stock only goods with stock above 0 there are found. Goods not in use never are.
// Results come in category and code order. Throws db::Error.
class GoodsLookup {
public:
    GoodsLookup(dm::TFormDM& module, const QString& warehouse);

    // By exact goods code (pickers, split, reference copy).
    std::vector<GoodsRow> byCode(const QString& code);
    // A scanned or typed code, barcode or ISBN, exactly: the code, the barcode TM or the ISBN
    // SX04, and the other form of an ISBN (an ISBN-13 finds its ISBN-10 in SX04, an ISBN-10 its
    // EAN-13 in TM).
    std::vector<GoodsRow> exact(const QString& text);
    // A typed text (the goods cell or the barcode box): a barcode or SX04 ending in it, the
    // exact code, or a short spelling containing it, all taken literally.
    std::vector<GoodsRow> typed(const QString& text);

private:
    std::vector<GoodsRow> run(const QString& condition, const QVariantList& params);

    dm::TFormDM& m_module;
    QString m_warehouse;
};

}  // namespace sales
