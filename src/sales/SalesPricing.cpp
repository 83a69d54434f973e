/*
 * Works out the prices of sales lines and which price column and discount apply to a customer. A
 * PricingContext carries the choices; SalesData supplies earlier prices, promotion lists and
 * goods. priceNewLine and repriceLine take the first source that applies, put a DJ or ZK on the
 * line and let the data module's arithmetic derive the rest, so SL and PRICE must be on the line
 * before. Discounts are percentages still to pay, 100 meaning none, and competing ones are not
 * multiplied: the smallest wins.
 */
#include "sales/SalesPricing.h"

#include "datamodule/Rounding.h"
#include "datamodule/Session.h"
#include "platform/prompts/Prompter.h"
#include "sales/SalesData.h"

#include <algorithm>

namespace sales {

namespace {

// Example: a price of 20 with customer 90 and period 80 gives 20 x 80 / 100 = 16, then rounded to
// the price decimals.
double unitPrice(const PricingContext& context, double columnPrice)
{
    const double discount = std::min(context.customerDiscount, context.periodDiscount);
    return dm::RoundToDigits(context.decimals.price, QStringLiteral("单价"),
                             columnPrice * discount / 100);
}

// A new line's price entered as the user would: the line follows by RecalcLine.
void enterField(SalesLine& line, const char* field, const PricingContext& context)
{
    bool guard = true;
    SalesLineFields fields(line);
    // Only the field's name is passed: the new value must already stand on the line.
    dm::RecalcLine(QLatin1String(field), fields, guard, false, context.decimals);
}

}  // namespace

void priceLineFromUnitPrice(SalesLine& line, const dm::LineDecimals& decimals)
{
    SalesLineFields fields(line);
    dm::CalcLineFromPrice(fields, false, decimals);
}

void priceLineFromDiscount(SalesLine& line, double discount, const dm::LineDecimals& decimals)
{
    line.ZK = discount;
    SalesLineFields fields(line);
    dm::CalcLineFromDiscount(fields, false, discount, decimals);
}

double lastPriceIfAsked(const PricingContext& context, SalesData& data, const QString& goods)
{
    // Without the option no query runs; the 0 makes callers go on to their next rule, as they test
    // for > 0.
    if (!context.useLastPrice)
        return 0;
    return data.lastPrice(context.customer, goods);
}

bool isListPriceColumn(const QString& column)
{
    return column.compare(QLatin1String(PriceColumnPRICE), Qt::CaseInsensitive) == 0;
}

double listPriceDiscount(const PricingContext& context, SalesData& data, const QString& goods,
                         double goodsDiscount, bool withPeriod)
{
    // Example: no list value, goods 85, customer 90 and period 80 give 85, or 80 with
    // `withPeriod`.
    double discount =
        data.promotionListValue(QStringLiteral("ZK_HY"), context.warehouse, goods, context.date);
    if (discount == 0)
        discount = goodsDiscount;
    if (discount == 0)
        discount = 100;
    discount = std::min(discount, context.customerDiscount);
    if (withPeriod)
        discount = std::min(discount, context.periodDiscount);
    return discount;
}

PriceChoice choosePriceColumn(const CustomerPricing& customer, const QString& saleType,
                              double otherDiscount)
{
    PriceChoice choice;
    // Sale type and `otherDiscount` play no part for a member.
    if (customer.isMember) {
        choice.customerDiscount = customer.SYZK == 0 ? 100 : customer.SYZK;
        // The basis is compared exactly, including the two spaces inside "定  价"; a differently
        // spaced text falls through to PFJ.
        const QString basis = customer.SYJG;
        if (basis == QStringLiteral("零售价"))
            choice.priceColumn = QString::fromLatin1(PriceColumnLSJ);
        else if (basis == QStringLiteral("会员价"))
            choice.priceColumn = QString::fromLatin1(PriceColumnHYJ);
        else if (basis == QStringLiteral("定  价"))
            choice.priceColumn = QString::fromLatin1(PriceColumnPRICE);
        else
            choice.priceColumn = QString::fromLatin1(PriceColumnPFJ);
        return choice;
    }
    choice.priceColumn = QString::fromLatin1(
        saleType == QString::fromUtf8(SaleTypeWholesale) ? PriceColumnPFJ : PriceColumnLSJ);
    choice.customerDiscount = otherDiscount;
    return choice;
}

// Leaves the customer, both discounts and the last-price option at their defaults, so a context
// used as it comes prices from LSJ with no customer or period discount.
PricingContext PricingContext::fromSession(const dm::Session& session)
{
    PricingContext context;
    context.decimals = dm::LineDecimals::fromSession(session);
    context.quantityDecimals = session.QuantityDecimals;
    context.pointsDecimals = session.PointsDecimals;
    context.amountPerPoint = session.AmountPerPoint;
    context.warehouse = session.DefaultWarehouse;
    context.date = session.WorkDate;
    return context;
}

double newLineCost(SalesData& data, const QString& warehouse, const GoodsRow& goods,
                   bool stockedOnly)
{
    const double cost = data.stockCost(warehouse, goods.BM, stockedOnly);
    // Only exactly 0 falls back, so a negative stock cost is kept.
    return cost != 0 ? cost : goods.JHJ;
}

void fillLineWithGoods(SalesLine& line, const GoodsRow& goods, const PricingContext& context,
                       SalesData& data, NewLineCost cost)
{
    line.takeGoods(goods);
    // A reused line may still belong to a gift or bundle. SL is set before pricing because the
    // amounts are computed from it.
    line.SSSP.clear();
    line.SL = 1;
    line.CBJJ = cost == NewLineCost::Stock ? newLineCost(data, context.warehouse, goods, false)
                                           : goods.JHJ;
    priceNewLine(line, goods, context, data);
}

void priceNewLine(SalesLine& line, const GoodsRow& goods, const PricingContext& context,
                  SalesData& data)
{
    if (const double last = lastPriceIfAsked(context, data, goods.BM); last > 0) {
        line.DJ = last;
        enterField(line, "DJ", context);
        return;
    }
    if (!goods.DZ_FLAG) {
        line.DJ = goods.PRICE;
        enterField(line, "DJ", context);
        return;
    }
    if (!isListPriceColumn(context.priceColumn)) {
        const double listed =
            data.promotionListValue(context.priceColumn, context.warehouse, goods.BM, context.date);
        // A promotion list price is taken as it is; just the goods' own price is lowered by the
        // discounts. A listed 15 stays 15 even for a customer at 90.
        line.DJ = listed != 0 ? listed : unitPrice(context, goods.price(context.priceColumn));
        enterField(line, "DJ", context);
        return;
    }
    line.ZK = listPriceDiscount(context, data, goods.BM, goods.ZK_HY, true);
    enterField(line, "ZK", context);
}

void repriceLine(SalesLine& line, const PricingContext& context, SalesData& data)
{
    if (const double last = lastPriceIfAsked(context, data, line.SPBM); last > 0) {
        line.DJ = last;
        priceLineFromUnitPrice(line, context.decimals);
        return;
    }
    if (line.DZ && !isListPriceColumn(context.priceColumn)) {
        double price = data.promotionListValue(context.priceColumn, context.warehouse, line.SPBM,
                                               context.date);
        if (price == 0) {
            // The goods are read just when there is no list price; goods not found give a price of
            // 0.
            const std::optional<GoodsRow> goods = data.goods(line.SPBM);
            price = unitPrice(context, goods ? goods->price(context.priceColumn) : 0);
        }
        line.DJ = price;
        priceLineFromUnitPrice(line, context.decimals);
        return;
    }
    if (line.DZ) {
        const std::optional<GoodsRow> goods = data.goods(line.SPBM);
        priceLineFromDiscount(
            line, listPriceDiscount(context, data, line.SPBM, goods ? goods->ZK_HY : 0, true),
            context.decimals);
        return;
    }
    // Uses the PRICE stored on the line, without reading the goods again.
    line.DJ = line.PRICE;
    priceLineFromUnitPrice(line, context.decimals);
}

void applyDocumentDiscount(SalesLine& line, double discount, const dm::LineDecimals& decimals)
{
    if (line.DZ)
        priceLineFromDiscount(line, discount, decimals);
}

bool mayTypeDiscount(const SalesLine& line)
{
    if (line.DZ)
        return true;
    // The refusal shows its own message, so callers need not report it.
    ui::warn(QStringLiteral("该商品不允许打折！"));
    return false;
}

}  // namespace sales
