#include "sales/GoodsLookup.h"

#include "datamodule/Isbn.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/TFormDM.h"
#include "masterdata/GoodsPicker.h"
#include "platform/db/Database.h"
#include "platform/db/TextSearch.h"
#include "sales/SalesData.h"

#include <QSqlQuery>

namespace sales {

namespace {

// The literal pattern of a text ending a column's value: the picker's contains-pattern without
// its trailing "%".
QString literalEndingPattern(const QString& text)
{
    return db::Dialect::literalContainsPattern(text).chopped(1);
}

}  // namespace

GoodsLookup::GoodsLookup(dm::TFormDM& module, const QString& warehouse, Stock stock)
    : m_module(module), m_warehouse(warehouse), m_stock(stock)
{
}

std::vector<GoodsRow> GoodsLookup::byCode(const QString& code)
{
    if (code.isEmpty())
        return {};
    return run({{QStringLiteral("BM=?"), {code}}});
}

std::vector<GoodsRow> GoodsLookup::exact(const QString& text)
{
    const QString code = text.trimmed();
    if (code.isEmpty())
        return {};
    // One branch per index: an OR over several columns would let the planner walk the table.
    std::vector<dm::SqlCondition> branches{{QStringLiteral("BM=?"), {code}},
                                           {QStringLiteral("TM=?"), {code}}};
    if (const QString isbn10 = dm::ConvertIsbn13To10(code); !isbn10.isEmpty())
        branches.push_back({QStringLiteral("SX04=?"), {isbn10}});
    if (const QString ean = dm::ConvertIsbn10To13(code); !ean.isEmpty()) {
        branches.push_back({QStringLiteral("SX04=?"), {code}});
        branches.push_back({QStringLiteral("TM=?"), {ean}});
    }
    return run(branches);
}

std::vector<GoodsRow> GoodsLookup::typed(const QString& text)
{
    if (text.isEmpty())
        return {};
    db::Database& database = m_module.MainConnection;
    const db::Dialect& dialect = database.dialect();
    const QString ending = literalEndingPattern(text);
    if (database.kind() == db::DatabaseKind::SQLite) {
        // The barcodes and short spellings holding the text are found by one read of the text
        // index, then tested as below; the filled ISBNs and the code through their own indexes.
        const db::TextCondition holding =
            db::containsAny(database, QStringLiteral("BM_SP"), {},
                            {QStringLiteral("TM"), QStringLiteral("JP")}, text, true);
        if (holding.narrowed)
            return run({{QStringLiteral("(%1) and (%2 or %3)")
                             .arg(holding.text, dialect.literalContainsMatch(QStringLiteral("TM")),
                                  dialect.literalContainsMatch(QStringLiteral("JP"))),
                         holding.params +
                             QVariantList{ending, db::Dialect::literalContainsPattern(text)}},
                        {QStringLiteral("SX04>'' and ") +
                             dialect.literalContainsMatch(QStringLiteral("SX04")),
                         {ending}},
                        {QStringLiteral("BM=?"), {text}}});
    }
    QString barcode = dialect.literalContainsMatch(QStringLiteral("TM"));
    QString isbn = dialect.literalContainsMatch(QStringLiteral("SX04"));
    QVariantList barcodeParams{ending};
    if (database.kind() == db::DatabaseKind::SQLite) {
        // Each test through an index of its own, so that SQLite takes their rows one index after
        // the other: the barcodes holding the text through the text index, the filled ISBNs
        // through theirs.
        const db::TextCondition holding = db::containsAny(
            database, QStringLiteral("BM_SP"), {}, {QStringLiteral("TM")}, text, true);
        barcode = QStringLiteral("%1 and (%2)").arg(barcode, holding.text);
        barcodeParams += holding.params;
        isbn = QStringLiteral("SX04>'' and ") + isbn;
    }
    dm::SqlCondition condition{QStringLiteral("(%1) or (%2) or BM=?").arg(barcode, isbn),
                               barcodeParams + QVariantList{ending, text}};
    // The short spelling as the pickers' filter matches it.
    dm::SqlCondition spelling;
    dm::BuildLiteralGoodsCondition(m_module.session(), QStringLiteral("简拼"), text, {}, spelling,
                                   m_module.MainConnection);
    if (!spelling.text.isEmpty()) {
        condition.text += QStringLiteral(" or ") + spelling.text;
        condition.params += spelling.params;
    }
    // The search index holds every column tested, so the test reads the index, not the table.
    // A text shorter than a trigram is tested row by row, which parallel workers share.
    return run({condition}, text.toUcs4().size() >= 3);
}

std::vector<GoodsRow> GoodsLookup::run(const std::vector<dm::SqlCondition>& branches,
                                       bool serial)
{
    db::Database& database = m_module.MainConnection;
    const bool anyStock = m_stock == Stock::Any || m_module.session().AllowNegativeStock;
    QVariantList params;
    QString sql;
    if (database.kind() == db::DatabaseKind::PostgreSQL) {
        // The goods of the branches through their indexes, each joined to its stock row by the
        // key (warehouse, goods): every key compare of citext costs, so each row is read once.
        QStringList tests;
        for (const dm::SqlCondition& branch : branches) {
            tests << QLatin1Char('(') + branch.text + QLatin1Char(')');
            params += branch.params;
        }
        const QString columns = goodsColumnsForLines();
        sql = QStringLiteral("select %1,K.KCSL as SL from (select %2,QY_FLAG from BM_SP where %3) "
                             "S left join KC_KCDTB K on K.CKBM=? and K.SPBM=S.BM where ")
                  .arg(columns, QString(columns).remove(QStringLiteral("S.")),
                       tests.join(QStringLiteral(" or ")));
        params << m_warehouse;
        sql += masterdata::inUseCondition(database.dialect(), QStringLiteral("S.QY_FLAG"), params);
        if (!anyStock)
            sql += QStringLiteral(" and K.KCSL>0");
    } else {
        // The goods codes are found first, through the indexes of the conditions; the stock is
        // then read by its key (warehouse, goods) for each of them. Joined to the stock or
        // ordered by category at once, the planner would walk the warehouse's stock or the
        // category index.
        const QString stock =
            QStringLiteral("select K.KCSL from KC_KCDTB K where K.CKBM=? and K.SPBM=S.BM");
        params << m_warehouse;
        QStringList selects;
        for (const dm::SqlCondition& branch : branches) {
            selects << QStringLiteral("select BM from BM_SP where ") + branch.text;
            params += branch.params;
        }
        sql = QStringLiteral("select %1,(%2) as SL from BM_SP S where S.BM in (%3) and ")
                  .arg(goodsColumnsForLines(), stock, selects.join(QStringLiteral(" union ")));
        sql += masterdata::inUseCondition(database.dialect(), QStringLiteral("S.QY_FLAG"), params);
        if (!anyStock) {
            sql += QStringLiteral(" and exists (%1 and K.KCSL>0)").arg(stock);
            params << m_warehouse;
        }
    }
    if (const QString test = db::serialTest(database, QStringLiteral("BM_SP"));
        serial && !test.isEmpty())
        sql += QStringLiteral(" and ") + test;
    sql += QStringLiteral(" order by S.LB,S.BM");
    // Kept prepared: the box asks again at every text typed.
    db::Statement statement = database.statement(sql, QStringLiteral("查找商品"));
    return goodsRowsFromQuery(statement.read(params));
}

}  // namespace sales
