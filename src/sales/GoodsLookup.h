#pragma once

#include "datamodule/Rights.h"
#include "sales/SalesLine.h"

#include <QString>

#include <vector>

namespace dm {
class TFormDM;
}

namespace sales {

// The goods lookup of a sales line (FillSP), with the stock in the slip's warehouse: without
// negative stock only goods with stock above 0 there are found, unless the lookup asks for any
// stock (goods coming back need none). Goods not in use never are. Results come in category and
// code order. Throws db::Error.
class GoodsLookup {
public:
    // Checked: in stock unless the session allows negative stock.
    enum class Stock { Checked, Any };

    GoodsLookup(dm::TFormDM& module, const QString& warehouse,
                Stock stock = Stock::Checked);

    // By exact goods code (pickers, split, reference copy).
    std::vector<GoodsRow> byCode(const QString& code);
    // A scanned or typed code, barcode or ISBN, exactly: the code or the barcode TM; an ISBN-13
    // also finds its ISBN-10 in SX04, an ISBN-10 itself in SX04 and its EAN-13 in TM.
    std::vector<GoodsRow> exact(const QString& text);
    // A typed text (the goods cell or the barcode box): a barcode or SX04 ending in it, the
    // exact code, or a short spelling containing it, all taken literally.
    std::vector<GoodsRow> typed(const QString& text);

private:
    // The goods of any of the branches (each a condition on BM_SP without alias); `serial`: the
    // branches find few rows through their indexes, sooner than parallel workers would start.
    std::vector<GoodsRow> run(const std::vector<dm::SqlCondition>& branches, bool serial = true);

    dm::TFormDM& m_module;
    QString m_warehouse;
    Stock m_stock;
};

}  // namespace sales
