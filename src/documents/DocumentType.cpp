/*
 * Builds the select statements for a document's head, lines and settlement rows, and defines three
 * document types as shared constants. The sales slip and the return differ only in code and
 * caption, so one builder derives both; the price change starts as a copy of the slip and blanks
 * what it must not use. Table and column names go into the SQL as text, while the document number
 * stays a bound parameter.
 */
#include "documents/DocumentType.h"

namespace documents {

QString DocumentType::headSql(const QString& columns) const
{
    return QStringLiteral("select %1 from %2 where ID=?").arg(columns, headTable);
}

QString DocumentType::lineSql(const QString& columns) const
{
    return QStringLiteral("select %1 from %2 where ID=? order by XH").arg(columns, lineTable);
}

QString DocumentType::settlementSql(const QString& columns) const
{
    if (!hasSettlements())
        return {};
    return QStringLiteral("select %1 from %2 where ID=? order by XH").arg(columns, settlementTable);
}

namespace {

DocumentType salesType(const QString& code, const QString& caption)
{
    DocumentType type;
    type.code = code;
    type.headTable = code + QStringLiteral("_ZB");
    type.lineTable = code + QStringLiteral("_MX");
    type.settlementTable = code + QStringLiteral("_JS");
    type.caption = caption;
    type.iniSection = code;
    type.hotKeyCode = code;
    type.gridName = code;
    type.warehouseField = QStringLiteral("CKBM");
    type.printTitle = caption;
    return type;
}

}  // namespace

const DocumentType& SalesSlipType()
{
    static const DocumentType type = salesType(QStringLiteral("XSD"), QStringLiteral("销售出库单"));
    return type;
}

const DocumentType& SalesReturnType()
{
    static const DocumentType type = salesType(QStringLiteral("XTD"), QStringLiteral("销售退货单"));
    return type;
}

const DocumentType& PriceChangeType()
{
    static const DocumentType type = [] {
        DocumentType t = SalesSlipType();
        // Clearing the name makes hasSettlements() false and settlementSql() empty; the code, head
        // and line tables and warehouse field stay those of the slip.
        t.settlementTable.clear();
        t.caption = QStringLiteral("店长签单优惠");
        t.iniSection.clear();
        t.hotKeyCode.clear();
        t.gridName = QStringLiteral("XS_QDYH");
        t.printTitle.clear();
        return t;
    }();
    return type;
}

}  // namespace documents
