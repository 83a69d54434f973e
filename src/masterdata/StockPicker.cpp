#include "masterdata/StockPicker.h"

#include "datamodule/CodeRename.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/TFormDM.h"
#include "masterdata/GoodsPicker.h"
#include "platform/db/Database.h"
#include "platform/db/RowCount.h"

namespace masterdata {

namespace {

// Digits and ASCII signs only: no other text equals the code once letter case is ignored.
bool caseFreeCode(const QString& code)
{
    for (const QChar c : code)
        if (c.unicode() > 0x7f || c.isLetter())
            return false;
    return true;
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

QString StockPicker::condition(const QString& after, QVariantList& params) const
{
    const auto& s = m_module.session();
    const db::Dialect& dialect = m_module.MainConnection.dialect();
    QString sql = goodsListCondition(dialect, QStringLiteral("S"), m_category, params);
    if (!after.isEmpty()) {
        sql += QStringLiteral(" and S.BM>?");
        params << after;
    }
    dm::SqlCondition filter;
    dm::BuildLiteralGoodsCondition(s, m_filterItem, m_filterText, QStringLiteral("S"), filter,
                                   m_module.MainConnection);
    if (!filter.text.isEmpty()) {
        sql += QStringLiteral(" and (") + filter.text + QLatin1Char(')');
        params += filter.params;
    }
    return sql;
}

QString StockPicker::statement(const QString& select, const QString& after,
                               QVariantList& params) const
{
    // The stock of one goods item in the warehouse: its rows there (only the positive ones unless
    // negative stock is allowed), null for a goods item without any.
    QString sql = select;
    if (select.endsWith(QLatin1String("*"))) {
        sql += QStringLiteral(
            ",(select sum(K.KCSL) from KC_KCDTB K where K.CKBM=? and "
            "K.SPBM=S.BM");
        params << m_warehouse;
        if (!m_module.session().AllowNegativeStock)
            sql += QStringLiteral(" and K.KCSL>0");
        sql += QStringLiteral(") as SL");
    }
    sql += QStringLiteral(" from BM_SP S where ") + condition(after, params);
    if (stockedOnly()) {
        sql += QStringLiteral(
            " and exists(select 1 from KC_KCDTB K where K.CKBM=? and "
            "K.SPBM=S.BM and K.KCSL>0)");
        params << m_warehouse;
    }
    return sql + QStringLiteral(" order by S.BM");
}

QString StockPicker::countStatement(QVariantList& params) const
{
    if (!stockedOnly())
        return QStringLiteral("select count(*) from BM_SP S where ") + condition({}, params);
    // Counted from the warehouse's stock rows, one a goods item (KC_KCDTB is unique by warehouse
    // and goods), rather than by probing the stock of every goods item.
    if (m_module.MainConnection.kind() != db::DatabaseKind::PostgreSQL) {
        params << m_warehouse;
        return QStringLiteral(
                   "select count(*) from KC_KCDTB K inner join BM_SP S on S.BM=K.SPBM where "
                   "K.CKBM=? and K.KCSL>0 and ") +
               condition({}, params);
    }
    // Codes compare without letter case, as the list matches them, but a join that folds case
    // hashes several times slower than one on the codes as written. So the rows whose codes match
    // as written are joined, and those that match only by case are added: they belong to goods
    // whose code holds a letter or a non-ASCII character, found through their own index (usually
    // none), each looking up its stock rows by the case-free key.
    const QString warehouse = caseFreeCode(m_warehouse)
                                  ? QStringLiteral("K.CKBM::text=?")
                                  : QStringLiteral("lower(K.CKBM::text)=lower(?)");
    QString sql = QStringLiteral(
                      "select (select count(*) from KC_KCDTB K inner join BM_SP S on "
                      "S.BM::text=K.SPBM::text where %1 and K.KCSL>0 and ")
                      .arg(warehouse);
    params << m_warehouse;
    sql += condition({}, params);
    sql += QStringLiteral(
               ")+(select count(*) from BM_SP S inner join KC_KCDTB K on K.CKBM=? and "
               "K.SPBM=S.BM where S.BM::text~'%1' and S.BM::text<>K.SPBM::text and K.KCSL>0 and ")
               .arg(QLatin1String(dm::CasedCodePattern));
    params << m_warehouse;
    return sql + condition({}, params) + QLatin1Char(')');
}

void StockPicker::loadPage(int page)
{
    db::Database& database = m_module.MainConnection;
    const db::Dialect& dialect = database.dialect();
    const int size = m_page.pageSize;
    m_page.page = size > 0 ? qMax(1, page) : 1;
    m_page.pendingCount = {};
    QString after;
    if (size > 0 && m_page.page > 1) {
        QVariantList params;
        const QString skipped = statement(QStringLiteral("select S.BM"), {}, params) +
                                dialect.limit(size * (m_page.page - 1));
        after =
            database
                .scalar(QStringLiteral("select max(BM) from (") + skipped + QStringLiteral(") T"),
                        params, QStringLiteral("读取商品库存"))
                .toString();
    }
    QVariantList params;
    QString sql = statement(QStringLiteral("select S.*"), after, params);
    if (size > 0)
        sql += dialect.limit(size);
    m_goods.close();
    m_goods.setSql(sql, params);
    m_goods.open();
    const int rows = m_goods.recordCount();
    if (rows == 0) {
        m_page.total = 0;
        m_page.pages = 0;
        return;
    }
    if (size <= 0) {
        m_page.total = rows;
        m_page.pages = 1;
        return;
    }
    // Counted over the whole condition, not over the page's key limit, so every page shows the
    // same total; a page that is not full is the last one and gives it without counting.
    if (rows < size) {
        m_page.total = size * (m_page.page - 1) + rows;
    } else {
        QVariantList countParams;
        const QString counting = countStatement(countParams);
        std::function<qint64()> later;
        std::optional<qint64> known = db::countNowOrLater(
            database, counting, countParams, QStringLiteral("统计记录数"), &later);
        if (!known) {
            if (database.kind() == db::DatabaseKind::PostgreSQL && stockedOnly())
                later = [&database, count = std::move(later)] {
                    const WiderCount wider(database);
                    return count();
                };
            if (m_page.countLater) {
                leaveCountForLater(m_page, std::move(later));
                return;
            }
            known = later();
        }
        m_page.total = int(*known);
    }
    m_page.pages = (m_page.total + size - 1) / size;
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
