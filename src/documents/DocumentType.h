#pragma once

#include <QString>

namespace documents {

// What tells one kind of business document from another: its type code (rights, numbering,
// print formats), its tables, and the names its window files its settings under.
struct DocumentType {
    QString code;             // "XSD": rights, numbers, GetNewDocNo, SaveDocNo
    QString headTable;        // "XSD_ZB", key ID
    QString lineTable;        // "XSD_MX", key ID + XH
    QString settlementTable;  // "XSD_JS", key ID + XH; empty for documents without money
    QString caption;          // the window caption, "销售出库单"
    QString iniSection;       // Default.ini section of the window's options
    QString hotKeyCode;       // window code of its GG_KEY_HOT rows; empty without hot keys
    QString gridName;         // grid layout name
    QString warehouseField;   // head field of the warehouse ("CKBM"); empty without stock
    QString printTitle;       // title given to the print variables

    bool hasSettlements() const { return !settlementTable.isEmpty(); }
    bool hasWarehouse() const { return !warehouseField.isEmpty(); }

    // The statements of the window's three queries, each with the number as its one parameter,
    // selecting `columns` (a comma-separated list, or "*" for every column).
    QString headSql(const QString& columns = QStringLiteral("*")) const;
    QString lineSql(const QString& columns = QStringLiteral("*")) const;
    // Empty without a settlement table.
    QString settlementSql(const QString& columns = QStringLiteral("*")) const;
};

// The longest document number the number box takes.
inline constexpr int DocNoMaxLength = 16;

// Sales issue slip: XSD_ZB / XSD_MX / XSD_JS.
const DocumentType& SalesSlipType();
// Sales return slip: XTD_ZB / XTD_MX / XTD_JS.
const DocumentType& SalesReturnType();
// Manager-signed price change of a saved sales slip: the slip's head and lines, no settlement
// rows, no hot keys; its grid layout is "XS_QDYH".
const DocumentType& PriceChangeType();

}  // namespace documents
