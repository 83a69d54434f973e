#pragma once

#include "datamodule/LineArithmetic.h"
#include "sales/SalesLine.h"

#include <QDate>
#include <QString>

namespace dm {
struct Session;
}

namespace sales {

class SalesData;

// Sale types of the head's LX.
inline constexpr const char* SaleTypeWholesale = "批发";
inline constexpr const char* SaleTypeRetail = "零售";

// What a customer is priced by: the member fields of BM_WLDW.
struct CustomerPricing {
    bool isMember = false;  // DWLX 2
    QString SYJG;           // price basis of a member
    double SYZK = 0;        // a member's own discount %
};

// The choice of GetJG: the goods price column of new lines and the customer discount.
struct PriceChoice {
    QString priceColumn = QString::fromLatin1(PriceColumnLSJ);
    double customerDiscount = 100;
};

// For a member: the discount SYZK (100 when 0) and the column of SYJG ("批发价" PFJ, "零售价"
// LSJ, "会员价" HYJ, "定  价" PRICE, anything else PFJ). For anyone else: PFJ for a wholesale sale,
// else LSJ, and `otherDiscount` (100 after a customer change, the slip's ZDZK on loading).
PriceChoice choosePriceColumn(const CustomerPricing& customer, const QString& saleType,
                              double otherDiscount);

// Everything the price of a line depends on beside the goods.
struct PricingContext {
    QString priceColumn = QString::fromLatin1(PriceColumnLSJ);
    double customerDiscount = 100;
    double periodDiscount = 100;  // the promotion period's discount (GetPromotionDiscount)
    bool useLastPrice = false;    // "使用当前客户最近一次购买价格"
    QString customer;             // DWBM
    QString warehouse;            // CKBM
    QDate date;                   // the slip date, for the promotion price lists
    dm::LineDecimals decimals;
    int quantityDecimals = 0;
    int pointsDecimals = 0;
    double amountPerPoint = 1;  // GG_XTBL.JF; 0 counts as 1

    // Price and quantity decimals, points settings and the retail column from the session.
    static PricingContext fromSession(const dm::Session& session);
};

// A line priced by its DJ: ZK = DJ / PRICE x 100, then JE and HJ follow (CalcLineFromPrice).
void priceLineFromUnitPrice(SalesLine& line, const dm::LineDecimals& decimals);
// A line priced by a discount: ZK := discount, then DJ, JE and HJ follow (CalcLineFromDiscount).
void priceLineFromDiscount(SalesLine& line, double discount, const dm::LineDecimals& decimals);
// The customer's last price of the goods when the context asks for it ("使用当前客户最近一次
// 购买价格"), else 0.
double lastPriceIfAsked(const PricingContext& context, SalesData& data, const QString& goods);

// True for the list-price column PRICE, which is priced by discount rather than by price.
bool isListPriceColumn(const QString& column);

// The discount of a sale at list price: the promotion price list's ZK_HY, else the goods' own
// `goodsDiscount`, 0 meaning 100, then lowered to the customer's discount and, `withPeriod`,
// to the period's.
double listPriceDiscount(const PricingContext& context, SalesData& data, const QString& goods,
                         double goodsDiscount, bool withPeriod);

// CBJJ of a new line of `goods`: the cost of its stock row in the warehouse (see
// SalesData::stockCost), the goods' JHJ when that is 0 or there is none.
double newLineCost(SalesData& data, const QString& warehouse, const GoodsRow& goods,
                   bool stockedOnly);

// Where the CBJJ of a new line comes from: the stock (newLineCost), or the goods' JHJ alone (goods
// coming back on a return, whatever the stock holds).
enum class NewLineCost { Stock, PurchasePrice };

// Fills a line with the goods as a new line of the slip: the goods' values and flags, SL 1,
// CBJJ as `cost` says, then its price by priceNewLine.
void fillLineWithGoods(SalesLine& line, const GoodsRow& goods, const PricingContext& context,
                       SalesData& data, NewLineCost cost = NewLineCost::Stock);

// The price of a line just filled with `goods`, the first rule that applies: the customer's
// last price (option ticked and > 0); the list price PRICE for goods that may not be
// discounted; for a price column other than PRICE the promotion price list's value, else the
// column price x the smaller of customer and period discount at the price decimals; for PRICE
// the discount (price list's ZK_HY, else the goods' ZK_HY, 0 meaning 100) lowered to the
// customer and period discount. The line follows (ZK, JE, HJ).
void priceNewLine(SalesLine& line, const GoodsRow& goods, const PricingContext& context,
                  SalesData& data);

// Prices an existing line again by its own flags after a customer, option or sale-type change.
// Gift lines are priced too; their amount is the gift rule's (see SalesSlipLines::reprice).
void repriceLine(SalesLine& line, const PricingContext& context, SalesData& data);

// The whole-document discount on one line: a discountable line gets ZK := discount and its
// prices from it (JE 0 on a gift line); a line that may not be discounted keeps its prices.
void applyDocumentDiscount(SalesLine& line, double discount, const dm::LineDecimals& decimals);

// A discount typed on a line: refused with "该商品不允许打折！" when the line may not be
// discounted (DZ not set). True when it may be stored.
bool mayTypeDiscount(const SalesLine& line);

}  // namespace sales
