/*
 * Gives the sales tests two sources of data: a database fixture with helpers that insert goods,
 * stock and promotion lists, and an in-memory SalesData that needs no database. Both derive the
 * other prices of a goods item from its price by the same factors, so a price of 10 gives PFJ 8,
 * HYJ 9 and JHJ 5 either way. Suites on the database fixture are started through
 * SALES_ON_BOTH_ENGINES, while a test fills the maps of the in-memory class itself.
 */
#pragma once

#include "masterdata/RegisterFixture.h"
#include "sales/SalesData.h"

#include <gtest/gtest.h>

#include <QMap>

#include <memory>

namespace salestest {

// The account set and data module of the register tests, with warehouse "01" as the default.
class SalesDatabaseTest : public mdtest::RegisterTest {
protected:
    void SetUp() override
    {
        RegisterTest::SetUp();
        module->session().DefaultWarehouse = QStringLiteral("01");
    }

    // A goods item in use with its prices; `discountable` sets DZ_FLAG.
    void addGoods(const QString& code, double price, double retail, bool discountable = true,
                  const QString& barcode = {}, const QString& spelling = {})
    {
        // Goods start with LB '01' and in use (QY_FLAG 'T'); a test that needs something else
        // updates the row afterwards.
        exec(QStringLiteral("insert into BM_SP(BM,TM,MC,JP,LB,PRICE,PFJ,LSJ,HYJ,ZK_HY,JHJ,"
                            "DZ_FLAG,ZP_FLAG,JF_FLAG,KB_FLAG,QY_FLAG)"
                            " values(?,?,?,?,'01',?,?,?,?,0,?,?,'F','F','F','T')"),
             {code, barcode, QStringLiteral("商品") + code, spelling, price, price * 0.8, retail,
              price * 0.9, price * 0.5, QString::fromLatin1(discountable ? "T" : "F")});
    }
    void addStock(const QString& goods, double quantity, double cost,
                  const QString& warehouse = QStringLiteral("01"))
    {
        // KCJE is kept equal to quantity times cost: 5 pieces at 4 store 20.
        exec(QStringLiteral("insert into KC_KCDTB(CKBM,SPBM,KCSL,KCJE,CBJJ) values(?,?,?,?,?)"),
             {warehouse, goods, quantity, quantity * cost, cost});
    }
    // An approved (or not) promotion price list with one line.
    void addPriceList(const QString& id, const QString& warehouse, const QString& from,
                      const QString& to, const QString& goods, const QString& column, double value,
                      bool approved = true, const QString& date = QStringLiteral("2026-01-01"))
    {
        exec(QStringLiteral("insert into TJD_ZB(ID,RQ,CKBM,SSSJ1,SSSJ2,SH) values(?,?,?,?,?,?)"),
             {id, date + QStringLiteral(" 09:00:00"), warehouse, from, to,
              QString::fromLatin1(approved ? "T" : "F")});
        // The column goes into the statement's text because a bound value can't stand for a name,
        // so it has to be a real column of TJD_MX.
        exec(QStringLiteral("insert into TJD_MX(ID,XH,SPBM,%1) values(?,1,?,?)").arg(column),
             {id, goods, value});
    }
};

#define SALES_ON_BOTH_ENGINES(Suite) MASTERDATA_ON_BOTH_ENGINES(Suite)

// Goods, stock costs, last prices, price lists and bundles held in memory.
class MemorySalesData : public sales::SalesData {
public:
    QMap<QString, sales::GoodsRow> goodsRows;
    QMap<QString, double> costs;       // by goods code
    QMap<QString, double> lastPrices;  // by goods code
    QMap<QString, double> listValues;  // "<column>/<goods>"
    QMap<QString, std::vector<sales::BundleComponent>> bundles;

    // The returned reference is to the row inside the map, so a test can go on to change its
    // fields; adding the same code again replaces the row.
    sales::GoodsRow& add(const QString& code, double price, double retail, bool discountable = true)
    {
        sales::GoodsRow row;
        row.BM = code;
        row.MC = QStringLiteral("商品") + code;
        row.PRICE = price;
        row.PFJ = price * 0.8;
        row.LSJ = retail;
        row.HYJ = price * 0.9;
        row.JHJ = price / 2;
        row.DZ_FLAG = discountable;
        return goodsRows[code] = row;
    }

    std::optional<sales::GoodsRow> goods(const QString& code) override
    {
        if (!goodsRows.contains(code))
            return std::nullopt;
        return goodsRows.value(code);
    }
    double stockCost(const QString&, const QString& goods, bool) override
    {
        // The warehouse and the flag are ignored, and goods without an entry cost 0.0, QMap's
        // default.
        return costs.value(goods);
    }
    double lastPrice(const QString&, const QString& goods) override
    {
        return lastPrices.value(goods);
    }
    double promotionListValue(const QString& column, const QString&, const QString& goods,
                              const QDate&) override
    {
        // The key joins column and goods, as in "PFJ/A"; warehouse and date play no part, and a
        // missing entry gives 0.0.
        return listValues.value(column + QLatin1Char('/') + goods);
    }
    std::vector<sales::BundleComponent> bundleComponents(const QString& goods) override
    {
        return bundles.value(goods);
    }
};

}  // namespace salestest
