#include "sales/GoodsLookup.h"

#include "datamodule/Isbn.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/TFormDM.h"
#include "masterdata/GoodsPicker.h"
#include "platform/db/Database.h"
#include "sales/SalesData.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace sales {

namespace {

// The literal pattern of a text ending a column's value: the picker's contains-pattern without
// its trailing "%".
QString literalEndingPattern(const QString& text)
{
    return db::Dialect::literalContainsPattern(text).chopped(1);
}

}  // namespace

GoodsLookup::GoodsLookup(dm::TFormDM& module, const QString& warehouse)
    : m_module(module), m_warehouse(warehouse)
{
}

std::vector<GoodsRow> GoodsLookup::byCode(const QString& code)
{
    if (code.isEmpty())
        return {};
    return run(QStringLiteral("S.BM=?"), {code});
}

std::vector<GoodsRow> GoodsLookup::exact(const QString& text)
{
    const QString code = text.trimmed();
    if (code.isEmpty())
        return {};
    QString condition = QStringLiteral("S.BM=? or S.TM=? or S.SX04=?");
    QVariantList params{code, code, code};
    if (const QString isbn10 = dm::ConvertIsbn13To10(code); !isbn10.isEmpty()) {
        condition += QStringLiteral(" or S.SX04=?");
        params << isbn10;
    }
    if (const QString ean = dm::ConvertIsbn10To13(code); !ean.isEmpty()) {
        condition += QStringLiteral(" or S.TM=?");
        params << ean;
    }
    return run(condition, params);
}

std::vector<GoodsRow> GoodsLookup::typed(const QString& text)
{
    if (text.isEmpty())
        return {};
    const db::Dialect& dialect = m_module.MainConnection.dialect();
    const QString ending = literalEndingPattern(text);
    QString condition =
        dialect.literalContainsMatch(QStringLiteral("S.TM")) + QStringLiteral(" or ") +
        dialect.literalContainsMatch(QStringLiteral("S.SX04")) + QStringLiteral(" or S.BM=?");
    QVariantList params{ending, ending, text};
    // The short spelling as the pickers' filter matches it.
    dm::SqlCondition spelling;
    dm::BuildLiteralGoodsCondition(m_module.session(), QStringLiteral("简拼"), text,
                                   QStringLiteral("S"), spelling, dialect);
    if (!spelling.text.isEmpty()) {
        condition += QStringLiteral(" or ") + spelling.text;
        params += spelling.params;
    }
    return run(condition, params);
}

std::vector<GoodsRow> GoodsLookup::run(const QString& condition, const QVariantList& params)
{
    db::Database& database = m_module.MainConnection;
    const bool negativeAllowed = m_module.session().AllowNegativeStock;
    QVariantList all{m_warehouse};
    QString sql = QStringLiteral(
                      "select S.*,K.SL from BM_SP S %1 join"
                      " (select SPBM,KCSL as SL from KC_KCDTB where CKBM=?%2) K"
                      " on S.BM=K.SPBM where (%3) and ")
                      .arg(negativeAllowed ? QStringLiteral("left") : QStringLiteral("inner"),
                           negativeAllowed ? QString() : QStringLiteral(" and KCSL>0"), condition);
    all += params;
    sql += masterdata::inUseCondition(database.dialect(), QStringLiteral("S.QY_FLAG"), all);
    sql += QStringLiteral(" order by S.LB,S.BM");
    QSqlQuery query = database.exec(sql, all, QStringLiteral("查找商品"));
    std::vector<GoodsRow> rows;
    while (query.next())
        rows.push_back(goodsRowFromRecord(query.record()));
    return rows;
}

}  // namespace sales
