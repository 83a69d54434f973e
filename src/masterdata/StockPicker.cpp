#include "masterdata/StockPicker.h"

#include "datamodule/CodeRename.h"
#include "datamodule/Paging.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/TFormDM.h"
#include "masterdata/GoodsPicker.h"
#include "platform/db/Database.h"

namespace masterdata {

namespace {

// The goods are named by the table's name: the statements of their stock name theirs K.
const QString Goods = QStringLiteral("BM_SP");

// Digits and ASCII signs only: no other text equals the code once letter case is ignored.
bool caseFreeCode(const QString& code)
{
    for (const QChar c : code)
        if (c.unicode() > 0x7f || c.isLetter())
            return false;
    return true;
}

// The stock rows of the goods row in the warehouse (its code bound after), only those to sell
// unless `all`. PostgreSQL finds them by the lowered codes through an index of their own: the
// codes then compare as the citext key compares them, without lowering at every step of the
// look-up, which cost most of a common text's page.
QString stockRowsOfGoods(const db::Database& database, bool all)
{
    const QString goods =
        database.kind() == db::DatabaseKind::PostgreSQL
            ? QStringLiteral("lower(K.SPBM::text) collate \"C\"=lower(BM_SP.BM::text) collate "
                             "\"C\"")
            : QStringLiteral("K.SPBM=BM_SP.BM");
    return QStringLiteral("from KC_KCDTB K where %1 and K.CKBM=?%2")
        .arg(goods, all ? QString() : QStringLiteral(" and K.KCSL>0"));
}

// PostgreSQL gives a statement two workers unless told otherwise; the count's join of the goods
// and the stock rows takes at least four (as the tables allow), the setting put back after it.
class WiderCount {
public:
    static constexpr const char* Setting = "max_parallel_workers_per_gather";
    explicit WiderCount(db::Database& database) : m_database(database)
    {
        m_before = database.scalar(QStringLiteral("select current_setting(?)"),
                                   {QLatin1String(Setting)}, QStringLiteral("统计记录数"))
                       .toString();
        database.exec(QStringLiteral("select set_config(?,?,false)"),
                      {QLatin1String(Setting), QString::number(qMax(m_before.toInt(), 4))},
                      QStringLiteral("统计记录数"));
    }
    ~WiderCount()
    {
        m_database.tryExec(QStringLiteral("select set_config(?,?,false)"),
                           {QLatin1String(Setting), m_before});
    }
    WiderCount(const WiderCount&) = delete;
    WiderCount& operator=(const WiderCount&) = delete;

private:
    db::Database& m_database;
    QString m_before;
};

}  // namespace

StockPicker::StockPicker(dm::TFormDM& module, const QStringList& options)
    : m_module(module), m_goods(module.MainConnection)
{
    m_warehouse = options.value(0).trimmed();
    m_priceColumn = options.value(1).trimmed().toUpper();
    if (m_priceColumn == QLatin1String("CBJJ"))
        m_priceColumn = QStringLiteral("LSJ");
    m_kind = options.value(2).trimmed().toUpper();
    m_single = options.value(3) == QLatin1String("0");
    if (m_kind == QLatin1String("XSD") &&
        module.LacksOtherRight(nullptr, QStringLiteral("POS_SEE_KCSL")))
        m_hidden = QStringLiteral("[SL]");
    if (!m_priceColumn.isEmpty()) {
        QString prices = QStringLiteral("[PFJ][LSJ][HYJ]");
        prices.remove(QLatin1Char('[') + m_priceColumn + QLatin1Char(']'));
        m_hidden += prices;
    }
    m_goods.setReadOnly(true);
    m_selection.showOn(m_goods);
}

QStringList StockPicker::searchFields() const
{
    return dm::FillGoodsSearchFields(m_module.session());
}

void StockPicker::setFilter(const QString& item, const QString& text)
{
    m_filterItem = item;
    m_filterText = text;
}

void StockPicker::selectCategory(const QString& code)
{
    m_category = code;
    loadPage(1);
}

bool StockPicker::stockedOnly() const
{
    return !m_module.session().AllowNegativeStock && m_kind != QLatin1String("XDD");
}

dm::SqlCondition StockPicker::goodsCondition() const
{
    db::Database& database = m_module.MainConnection;
    dm::SqlCondition goods = goodsListCondition(database.dialect(), Goods, m_category);
    dm::SqlCondition filter;
    dm::BuildLiteralGoodsCondition(m_module.session(), m_filterItem, m_filterText, Goods, filter,
                                   database);
    dm::AndCondition(goods, filter);
    return goods;
}

dm::SqlPart StockPicker::countStatement(const dm::SqlCondition& goods) const
{
    // Counted from the warehouse's stock rows, one a goods item (KC_KCDTB is unique by warehouse
    // and goods), rather than by probing the stock of every goods item.
    const QString condition = QLatin1Char('(') + goods.text + QLatin1Char(')');
    if (m_module.MainConnection.kind() != db::DatabaseKind::PostgreSQL)
        return {QStringLiteral("select count(*) from KC_KCDTB K inner join BM_SP on "
                               "BM_SP.BM=K.SPBM where K.CKBM=? and K.KCSL>0 and ") +
                    condition,
                QVariantList{m_warehouse} + goods.params};
    // Codes compare without letter case, as the list matches them, but a join that folds case
    // hashes several times slower than one on the codes as written. So the rows whose codes match
    // as written are joined, and those that match only by case are added: they belong to goods
    // whose code holds a letter or a non-ASCII character, found through their own index (usually
    // none), each looking up its stock rows by the case-free key.
    const QString warehouse = caseFreeCode(m_warehouse)
                                  ? QStringLiteral("K.CKBM::text=?")
                                  : QStringLiteral("lower(K.CKBM::text)=lower(?)");
    return {QStringLiteral("select (select count(*) from KC_KCDTB K inner join BM_SP on "
                           "BM_SP.BM::text=K.SPBM::text where %1 and K.KCSL>0 and %2)+(select "
                           "count(*) from BM_SP inner join KC_KCDTB K on K.CKBM=? and "
                           "K.SPBM=BM_SP.BM where BM_SP.BM::text~'%3' and "
                           "BM_SP.BM::text<>K.SPBM::text and K.KCSL>0 and %2)")
                .arg(warehouse, condition, QLatin1String(dm::CasedCodePattern)),
            QVariantList{m_warehouse} + goods.params + QVariantList{m_warehouse} + goods.params};
}

void StockPicker::loadPage(int page)
{
    db::Database& database = m_module.MainConnection;
    dm::SqlCondition condition = goodsCondition();
    // The stock of one goods item in the warehouse: its rows there (only the positive ones unless
    // negative stock is allowed), null for a goods item without any.
    dm::PageExtras extras;
    extras.computed = {
        QStringLiteral("(select sum(K.KCSL) %1) as SL")
            .arg(stockRowsOfGoods(database, m_module.session().AllowNegativeStock)),
        {m_warehouse}};
    if (stockedOnly()) {
        extras.plainCount = countStatement(condition);
        if (database.kind() == db::DatabaseKind::PostgreSQL)
            extras.counting = [&database](const std::function<qint64()>& count) {
                const WiderCount wider(database);
                return count();
            };
        dm::AndCondition(condition, {QStringLiteral("exists(select 1 %1)")
                                         .arg(stockRowsOfGoods(database, false)),
                                     {m_warehouse}});
    }
    m_page.page = page;
    openPickerPage(m_goods, QStringLiteral("BM_SP"), condition, m_page, extras);
}

void StockPicker::toggleCurrent()
{
    if (!m_single)
        m_selection.toggleCurrent(m_goods);
}

void StockPicker::tickPage()
{
    if (!m_single)
        m_selection.tickAll(m_goods);
}

void StockPicker::untickPage()
{
    if (!m_single)
        m_selection.untickAll(m_goods);
}

QStringList StockPicker::choose() const
{
    return m_selection.chosen(m_goods, m_single);
}

}  // namespace masterdata
