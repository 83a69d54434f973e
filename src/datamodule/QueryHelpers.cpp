/*
 * Builds the conditions, lookups and list openings that windows share over the goods, partner,
 * warehouse and ledger tables. A search runs from a caption chosen in a combo to column names,
 * from there to a like condition, and then either into a dataset opened here or back to the caller
 * as an SqlCondition. Names that cannot be bound as parameters go through the name checks before
 * they are put into a statement. The list openers load the rows first and then indent or extend
 * them in memory under MemoryChanges. The table names of the connections are cached for the whole
 * process behind a mutex.
 */
#include "datamodule/QueryHelpers.h"

#include "datamodule/DatasetBinding.h"
#include "datamodule/Session.h"
#include "datamodule/TFormDM.h"
#include "platform/data/Dataset.h"
#include "platform/db/Database.h"
#include "platform/db/LikePattern.h"
#include "platform/db/TextSearch.h"
#include "platform/prompts/Prompter.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>

#include <stdexcept>

namespace dm {

namespace {

bool isPlainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

// The tables of each connection, read once: a statement per helper call would cost more than
// the helper. A name not found reads the list again, so tables made later are seen.
class TableNames {
public:
    // Compares in upper case, so bm_sp finds BM_SP. A hit costs no statement; the mutex stays
    // locked while the list is read again, so other threads wait for the finished set.
    bool holds(db::Database& database, const QString& table)
    {
        const QString key = table.toUpper();
        QMutexLocker lock(&m_mutex);
        // A connection seen for the first time gets an empty set here, which leads straight to
        // reading its tables.
        QSet<QString>& names = m_names[database.connectionName()];
        if (names.contains(key))
            return true;
        // Emptied before refilling, so that tables dropped since the last reading do not stay in
        // the set.
        names.clear();
        for (const QString& name : database.handle().tables())
            names.insert(name.toUpper());
        return names.contains(key);
    }

private:
    QMutex m_mutex;
    QHash<QString, QSet<QString>> m_names;
};

// One cache for all callers, built at the first call; the language makes that first construction
// safe between threads.
TableNames& tableNames()
{
    static TableNames names;
    return names;
}

// Percent signs and underscores in the text keep their wildcard meaning: a%b becomes %a%b%.
QString likeContaining(const QString& text)
{
    return QLatin1Char('%') + text + QLatin1Char('%');
}

}  // namespace

// Carries a text match over into the form the callers combine with their own SQL. The key fields
// are filled just for a match that is not narrowed yet and does offer keys; otherwise they keep
// their defaults and text with params is the whole condition.
SqlCondition TextSqlCondition(const db::TextCondition& match)
{
    SqlCondition condition{match.text, match.params};
    condition.textRows = match.rows;
    if (!match.narrowed && !match.keys.isEmpty()) {
        condition.keys = match.keys;
        condition.keysParams = match.keysParams;
        condition.keysCount = match.count;
        condition.keysCountParams = match.countParams;
        // The test that goes with the keys is the full match again, so it needs its own copy of
        // the parameters.
        condition.keysTest = match.text;
        condition.keysTestParams = match.params;
    }
    return condition;
}

namespace {

// Without a dialect the plain "like ?", which both engines take; with a database the test goes
// through the table's text index.
void buildLikeCondition(const QStringList& columns, const QString& text, const QString& alias,
                        SqlCondition& condition, const db::Dialect* dialect, bool literal = false,
                        db::Database* database = nullptr, const QString& table = {})
{
    // Reset first, so an empty text or an unknown search item leaves an empty condition.
    // SearchPartners and SearchGoods read that as no restriction and leave the clause out.
    condition = {};
    if (text.isEmpty() || columns.isEmpty())
        return;
    // A database takes precedence over a dialect; the dialect counts when no database is given.
    if (database || dialect) {
        const db::TextCondition match =
            database ? db::containsAny(*database, table, alias, columns, text, literal)
                     : db::plainContainsAny(*dialect, alias, columns, text, literal);
        condition = TextSqlCondition(match);
        return;
    }
    QStringList terms;
    // One parameter per column, in column order: BM and MC with alias Z and text ab give "Z.BM
    // like ? or Z.MC like ?" with %ab% twice. The terms are joined by a bare "or", so a caller
    // adding another test with "and" must put parentheses around them.
    for (const QString& column : columns) {
        terms << (alias.isEmpty() ? column : alias + QLatin1Char('.') + column) +
                     QStringLiteral(" like ?");
        condition.params << likeContaining(text);
    }
    condition.text = terms.join(QStringLiteral(" or "));
}

struct SearchItem {
    const char16_t* caption;
    const char* column;
};

// The captions must stay equal to those of FillPartnerSearchFields, because the caption picked
// there comes back as the search item.
constexpr SearchItem partnerItems[] = {
    {u"编码", "BM"}, {u"名称", "MC"}, {u"地址", "DZ"}, {u"电话", "DH"},   {u"手机", "SJ"},
    {u"传真", "CZ"}, {u"简拼", "JP"}, {u"生日", "SR"}, {u"卡号", "CARD"}, {u"状态", "STATE"},
};

// Serves as the search item for all fields, as the name of the row added by addAllRow and as the
// first entry of a combo in mode ALL, so changing it changes all three.
const QString all = QStringLiteral("全部");

// The item for all fields covers seven columns, plus CARD and STATE for kind 1 or SR for kind 2. A
// single caption is looked up without regard to the kind, and an unknown one gives no columns.
QStringList partnerColumns(const QString& item, int kind)
{
    if (item == all) {
        QStringList columns{QStringLiteral("BM"), QStringLiteral("MC"), QStringLiteral("DZ"),
                            QStringLiteral("DH"), QStringLiteral("SJ"), QStringLiteral("CZ"),
                            QStringLiteral("JP")};
        if (kind == 1)
            columns << QStringLiteral("CARD") << QStringLiteral("STATE");
        else if (kind == 2)
            columns << QStringLiteral("SR");
        return columns;
    }
    for (const SearchItem& searchItem : partnerItems)
        if (item == QString::fromUtf16(searchItem.caption))
            return {QLatin1String(searchItem.column)};
    return {};
}

// The columns stand in the order of the captions of FillGoodsSearchFields, which has the item for
// all fields in front. Caption 2 (条码) therefore means column 1 (TM), and captions 5 to 7 mean SX01
// to SX03. Both lists must be changed together.
QStringList goodsColumns(const Session& session, const QString& item)
{
    const QStringList columns{QStringLiteral("BM"),   QStringLiteral("TM"),
                              QStringLiteral("MC"),   QStringLiteral("JP"),
                              QStringLiteral("SX01"), QStringLiteral("SX02"),
                              QStringLiteral("SX03"), QStringLiteral("HWBH")};
    if (item == all)
        return columns;
    const QStringList captions = FillGoodsSearchFields(session);
    // The attribute captions are the account set's own words; an empty one matches nothing.
    for (qsizetype i = 1; i < captions.size(); ++i)
        if (!item.isEmpty() && item == captions[i])
            return {columns[i - 1]};
    return {};
}

// Writes in-memory changes to an opened list without ever writing them to the database.
class MemoryChanges {
public:
    // Keeps the dataset's mode and read-only state before changing them. Batch mode holds posted
    // rows as pending instead of sending them to the database.
    explicit MemoryChanges(data::Dataset& query)
        : m_query(query), m_mode(query.updateMode()), m_readOnly(query.isReadOnly())
    {
        m_query.setReadOnly(false);
        m_query.setUpdateMode(data::Dataset::UpdateMode::Batch);
    }
    // Runs at the end of the enclosing block, also when an exception leaves it, so the dataset
    // does not stay writable or in batch mode.
    ~MemoryChanges()
    {
        // The changes become the rows as read: nothing is pending, nothing is ever written.
        m_query.commitUpdates();
        // The old mode comes back after the pending changes are settled, not before.
        m_query.setUpdateMode(m_mode);
        m_query.setReadOnly(m_readOnly);
    }
    MemoryChanges(const MemoryChanges&) = delete;
    MemoryChanges& operator=(const MemoryChanges&) = delete;

private:
    // Held by reference, so the dataset must outlive this object.
    data::Dataset& m_query;
    data::Dataset::UpdateMode m_mode;
    bool m_readOnly;
};

// Puts blanks before MC according to the level in CC: level 2 with 4 blanks per level gives 8. It
// adds to whatever name is there, so a second run on the same rows would indent twice; the callers
// reopen the list first and hold a MemoryChanges around the call.
void indentNames(data::Dataset& query, int blanksPerLevel)
{
    // Fetched once and used for all rows, as a field gives the value of the row the cursor is on.
    data::Field& name = query.field(QStringLiteral("MC"));
    data::Field& level = query.field(QStringLiteral("CC"));
    for (int row = 0; row < query.recordCount(); ++row) {
        query.moveTo(row);
        const int blanks = blanksPerLevel * level.asInt();
        if (blanks <= 0)
            continue;
        query.edit();
        name.setValue(QString(blanks, QLatin1Char(' ')) + name.asString());
        query.post();
    }
}

// The code % serves as a like pattern that matches any code. The sort by BM moves the appended row
// from the end to its place, and % comes before digits and letters in ASCII order.
void addAllRow(data::Dataset& query)
{
    query.append();
    query.field(QStringLiteral("BM")).setValue(QStringLiteral("%"));
    query.field(QStringLiteral("MC")).setValue(all);
    query.post();
    query.setSort(QStringLiteral("BM"));
}

}  // namespace

// Checks the form of the name, not whether such a column exists. An alias can be checked the same
// way, since it follows the same rule.
QString CheckedColumnName(const QString& column)
{
    if (!isPlainName(column))
        throw std::invalid_argument("not a column name: " + column.toStdString());
    return column;
}

// The form is tested first, so a malformed name is refused without asking the database. The name
// comes back in the caller's spelling.
QString CheckedTableName(db::Database& database, const QString& table)
{
    if (!isPlainName(table) || !tableNames().holds(database, table))
        throw std::invalid_argument("not a table of the account set: " + table.toStdString());
    return table;
}

// Takes plain and qualified names and stars, such as "*", "Z.*" or "Z.BM, MC". Expressions, column
// aliases and empty items are refused, so "count(*)", "BM as X" and "BM,,MC" throw, as does an
// empty list.
QString CheckedColumnList(const QString& columns)
{
    static const QRegularExpression item(
        QStringLiteral("^\\s*(\\*|([A-Za-z_][A-Za-z0-9_]*\\.)?([A-Za-z_][A-Za-z0-9_]*|\\*))\\s*$"));
    for (const QString& column : columns.split(QLatin1Char(',')))
        if (!item.match(column).hasMatch())
            throw std::invalid_argument("not a column list: " + columns.toStdString());
    return columns.trimmed();
}

// For display, where a missing name must not stop the caller: an empty code, an unknown code and a
// failed statement all give an empty name. The table check sits inside the try block, so a wrong
// table name ends the same way.
void LookupName(db::Database& database, const QString& table, const QString& code, QString& name)
{
    name.clear();
    if (code.isEmpty())
        return;
    try {
        name = database
                   .scalar(QStringLiteral("select MC from %1 where BM=?")
                               .arg(CheckedTableName(database, table)),
                           {code}, QStringLiteral("读取名称"))
                   .toString();
    } catch (const std::exception&) {
        name.clear();
    }
}

// Asks through HasCode and adds the warning box. Database errors are not caught here, unlike in
// LookupName.
bool CodeExists(db::Database& database, const QString& table, const QString& code)
{
    if (!HasCode(database, table, code, QStringLiteral("检查编码")))
        return false;
    ui::warn(QStringLiteral("该编码已存在!"));
    return true;
}

// Selects a constant, so a valid result means that a row was found, whatever its columns hold.
// With `lock` the dialect's row lock clause is put last, after the limit.
bool HasCode(db::Database& database, const QString& table, const QString& code,
             const QString& purpose, bool lock)
{
    const db::Dialect& dialect = database.dialect();
    const QString sql =
        QStringLiteral("select 1 from %1 where BM=?%2%3")
            .arg(CheckedTableName(database, table), dialect.limit(1),
                 lock ? dialect.forUpdate() : QString());
    return database.scalar(sql, {code}, purpose).isValid();
}

namespace {

// The tables of the column catalog that have `column` and that this database holds.
QStringList catalogTablesWith(db::Database& database, const QString& column)
{
    QSqlQuery tables =
        database.exec(QStringLiteral("select distinct TableName from GG_TB_MX where MC=?"),
                      {column}, QStringLiteral("读取字段目录"));
    QStringList listed;
    while (tables.next())
        listed << tables.value(0).toString();
    // Checked once read: the check may ask the database, which ends a query still being read.
    QStringList names;
    // Catalog entries that are no plain name or no table of this database are passed over
    // silently, where CheckedTableName would throw. The names that remain can be put into a
    // statement as they are.
    for (const QString& table : listed) {
        if (isPlainName(table) && tableNames().holds(database, table))
            names << table;
    }
    return names;
}

}  // namespace

// Asks the catalog's tables one after another and stops at the first that holds the code, so the
// answer is one table in use and not a full list. `onlyTable` narrows the search to one table and
// ignores letter case.
QString TableUsingCode(db::Database& database, const QString& column, const QString& code,
                       const QString& onlyTable)
{
    const QString checkedColumn = CheckedColumnName(column);
    for (const QString& table : catalogTablesWith(database, column)) {
        if (!onlyTable.isEmpty() && table.compare(onlyTable, Qt::CaseInsensitive) != 0)
            continue;
        const QString sql = QStringLiteral("select 1 from %1 where %2=?%3")
                                .arg(table, checkedColumn, database.dialect().limit(1));
        if (database.scalar(sql, {code}, QStringLiteral("检查编码使用")).isValid())
            return table;
    }
    return {};
}

// For columns that hold a list of quoted codes, such as '01','02'. The quotes belong to the
// pattern, so code 01 is found in '01' but not in '101'.
QString TableListingCode(db::Database& database, const QString& column, const QString& code)
{
    const QString checkedColumn = CheckedColumnName(column);
    const QString quoted = u'\'' + code + u'\'';
    for (const QString& table : catalogTablesWith(database, column)) {
        // likeEscaped and escapedForLike belong together: the value is escaped for the test that
        // the first one writes, so a percent sign or underscore in a code stands for itself.
        const QString sql = QStringLiteral("select 1 from %1 where ").arg(table) +
                            db::likeEscaped(checkedColumn) + database.dialect().limit(1);
        if (database
                .scalar(sql, {u'%' + db::escapedForLike(quoted) + u'%'},
                        QStringLiteral("检查编码使用"))
                .isValid())
            return table;
    }
    return {};
}

// Empty when the catalog has no row for the table.
QString TableDisplayName(db::Database& database, const QString& table)
{
    return database
        .scalar(QStringLiteral("select DisplayName from GG_TB_ZB where TableName=?"), {table},
                QStringLiteral("读取表目录"))
        .toString();
}

// True means the code must stay, and the user has already been told which table holds it; the
// caller needs no box of its own.
bool IsCodeInUse(db::Database& database, const QString& column, const QString& code,
                 const QString& caption)
{
    const QString table = TableUsingCode(database, column, code);
    if (table.isEmpty())
        return false;
    ui::warn(QStringLiteral("该[%1]在[%2]中已使用，不能删除！")
                 .arg(caption, TableDisplayName(database, table)));
    return true;
}

// The pattern has its wildcard in front alone, so the account name must end with `purpose`.
// Without such an account the code becomes empty.
void FindLedgerAccountCode(db::Database& database, const QString& purpose, QString& code)
{
    code = database
               .scalar(QStringLiteral("select KMBM from GG_KM where KMMC like ?"),
                       {QLatin1Char('%') + purpose}, QStringLiteral("读取会计科目设置"))
               .toString();
}

// Takes the level with the highest ZK, and among equals the lowest BM: levels with 90, 95 and null
// give the one with 95.
void GetTopMemberLevel(db::Database& database, QString& levelCode, QString& priceKind,
                       double& discount)
{
    // Levels without a discount come last on both engines, as they did on the original's.
    QSqlQuery query = database.exec(
        QStringLiteral("select BM,JG,ZK from BM_HYJB order by ZK is null,ZK desc,BM") +
            database.dialect().limit(1),
        {}, QStringLiteral("读取会员级别"));
    // Without any level the tag price at 100 percent applies, and `levelCode` keeps what the
    // caller had in it.
    if (!query.next()) {
        priceKind = QStringLiteral("吊牌价");
        discount = 100;
        return;
    }
    levelCode = query.value(0).toString();
    priceKind = query.value(1).toString();
    discount = query.value(2).toDouble();
}

// Takes texts of up to two characters for a code and moves the cursor to it. A longer text gives
// false before the dataset is touched, so the caller can go on to a text search.
bool LocateShortCode(const QString& text, data::Dataset& query)
{
    if (text.size() > 2)
        return false;
    return query.locate(QStringLiteral("BM"), {text}, data::Dataset::LocateOption::CaseInsensitive);
}

// Removes both prefixes wherever they occur, minding letter case: "Z.BM=M.BM" becomes "BM=BM".
void StripAliases(const QString& text, QString& result)
{
    result = text;
    result.remove(QStringLiteral("Z.")).remove(QStringLiteral("M."));
}

// Posts a row still being edited first, because its changes would otherwise be missing from the
// pending count. Asking therefore ends the edit.
bool HasUnsavedChanges(data::Dataset& query)
{
    if (!query.isOpen())
        return false;
    if (query.isEditing())
        query.post();
    return query.pendingCount() > 0;
}

QStringList FillPartnerSearchFields(int kind)
{
    QStringList items{all,
                      QStringLiteral("编码"),
                      QStringLiteral("名称"),
                      QStringLiteral("地址"),
                      QStringLiteral("电话"),
                      QStringLiteral("手机"),
                      QStringLiteral("传真"),
                      QStringLiteral("简拼")};
    if (kind == 1)
        items << QStringLiteral("卡号") << QStringLiteral("状态");
    else if (kind == 2)
        items << QStringLiteral("生日");
    return items;
}

// The alias becomes part of the statement text, so it must be a plain name or empty. The result
// uses the "like ?" form that needs no dialect.
void BuildPartnerCondition(const QString& item, const QString& text, const QString& alias,
                           SqlCondition& condition, int kind)
{
    if (!alias.isEmpty())
        CheckedColumnName(alias);
    buildLikeCondition(partnerColumns(item, kind), text, alias, condition, nullptr);
}

// Same columns and alias rule, with the test written by the dialect instead of the common form.
void BuildPartnerCondition(const QString& item, const QString& text, const QString& alias,
                           SqlCondition& condition, int kind, const db::Dialect& dialect)
{
    if (!alias.isEmpty())
        CheckedColumnName(alias);
    buildLikeCondition(partnerColumns(item, kind), text, alias, condition, &dialect);
}

// Lists the partners of one kind. The columns are taken for kind 0, so the item for all fields
// searches the seven common columns whatever `partnerKind` is. An empty text lists the whole kind.
void SearchPartners(const QString& item, const QString& text, data::Dataset& query, int partnerKind)
{
    db::Database* database = query.database();
    if (!database)
        throw std::invalid_argument("partner search without a database");
    SqlCondition condition;
    buildLikeCondition(partnerColumns(item, 0), text, {}, condition, nullptr, false, database,
                       QStringLiteral("BM_WLDW"));
    QString sql = QStringLiteral("select * from BM_WLDW where DWLX=?");
    QVariantList params{partnerKind};
    if (!condition.text.isEmpty()) {
        // Without the parentheses the "or" terms would bring in partners of other kinds. The
        // kind's parameter was added first, matching its place in the statement.
        sql += QStringLiteral(" and (") + condition.text + QLatin1Char(')');
        params += condition.params;
    }
    sql += QStringLiteral(" order by BM");
    query.close();
    query.setSql(sql, params);
    query.open();
}

// The three attribute captions come from the session and may be empty; their positions are what
// goodsColumns relies on.
QStringList FillGoodsSearchFields(const Session& session)
{
    return {all,
            QStringLiteral("编码"),
            QStringLiteral("条码"),
            QStringLiteral("名称"),
            QStringLiteral("简拼"),
            session.GoodsAttributeCaptions[0],
            session.GoodsAttributeCaptions[1],
            session.GoodsAttributeCaptions[2],
            QStringLiteral("货位编号")};
}

// Needs the session because the attribute captions in it decide which column an item means.
void BuildGoodsCondition(const Session& session, const QString& item, const QString& text,
                         const QString& alias, SqlCondition& condition)
{
    if (!alias.isEmpty())
        CheckedColumnName(alias);
    buildLikeCondition(goodsColumns(session, item), text, alias, condition, nullptr);
}

void BuildGoodsCondition(const Session& session, const QString& item, const QString& text,
                         const QString& alias, SqlCondition& condition, const db::Dialect& dialect)
{
    if (!alias.isEmpty())
        CheckedColumnName(alias);
    buildLikeCondition(goodsColumns(session, item), text, alias, condition, &dialect);
}

// The code's parameter stands before those of the text match, in the order of the placeholders.
// The text comes back without parentheses around its "or" terms.
SqlCondition CodeOrTextCondition(db::Database& database, const QString& table, const QString& text,
                                 const QStringList& columns)
{
    SqlCondition condition{QStringLiteral("BM=?"), {text}};
    db::TextCondition match = db::containsAny(database, table, {}, columns, text, false);
    // When the text gives no test to append, a bare % takes its place; otherwise the condition
    // would end in a dangling "or".
    if (match.text.isEmpty())
        match = db::plainContainsAny(database.dialect(), {}, columns, QStringLiteral("%"), false);
    condition.text += QStringLiteral(" or ") + match.text;
    condition.params += match.params;
    return condition;
}

// Asks for a literal match through the text search of BM_SP, where SearchGoods lets wildcards in
// the text work.
void BuildLiteralGoodsCondition(const Session& session, const QString& item, const QString& text,
                                const QString& alias, SqlCondition& condition,
                                db::Database& database)
{
    if (!alias.isEmpty())
        CheckedColumnName(alias);
    buildLikeCondition(goodsColumns(session, item), text, alias, condition, nullptr, true,
                       &database, QStringLiteral("BM_SP"));
}

// The partner counterpart, over BM_WLDW; here `kind` does widen the columns of the item for all
// fields.
void BuildLiteralPartnerCondition(const QString& item, const QString& text, const QString& alias,
                                  SqlCondition& condition, int kind, db::Database& database)
{
    if (!alias.isEmpty())
        CheckedColumnName(alias);
    buildLikeCondition(partnerColumns(item, kind), text, alias, condition, nullptr, true,
                       &database, QStringLiteral("BM_WLDW"));
}

// The coalesce turns an unknown comparison into 0, so goods with a null LB or a null QY_FLAG count
// as unlisted, like those with an empty LB. Other engines get an empty text.
QString UnlistedGoods(db::DatabaseKind kind)
{
    if (kind != db::DatabaseKind::SQLite)
        return {};
    return QStringLiteral("not coalesce(LB<>'' and QY_FLAG in ('T','t'),0)");
}

// The fallback value differs because PostgreSQL wants a boolean in coalesce where SQLite has 0 and
// 1. On SQLite the first part repeats the where clause of INDEX_BM_SP_UNLISTED, which the planner
// must find in a query before it can use that partial index.
QString UnusedGoods(db::DatabaseKind kind)
{
    if (kind != db::DatabaseKind::SQLite)
        return QStringLiteral("not coalesce(QY_FLAG='T',false)");
    return UnlistedGoods(kind) + QStringLiteral(" and not coalesce(QY_FLAG='T',0)");
}

// Built from UnusedGoods itself, so the index and the queries cannot drift apart. An empty answer
// means that the engine gets no such index.
QString UnusedGoodsIndex(db::DatabaseKind kind)
{
    if (kind != db::DatabaseKind::PostgreSQL)
        return {};
    return QStringLiteral("create index INDEX_BM_SP_UNUSED on BM_SP(BM) where ") +
           UnusedGoods(kind);
}

// An index already created keeps its old where clause when the text of UnlistedGoods changes, so
// it would have to be created anew.
QString UnlistedGoodsIndex(db::DatabaseKind kind)
{
    if (kind != db::DatabaseKind::SQLite)
        return {};
    return QStringLiteral("create index INDEX_BM_SP_UNLISTED on BM_SP(BM) where ") +
           UnlistedGoods(kind);
}

// SQLite also gets the failing cases and a sampling statement. The sample takes N from 0 to 255
// and reads rowid min + N*2654435761 % (max-min+1), which stays between min and max: with rowids 1
// to 1000, N=1 gives 762 and N=2 gives 523. Gaps in the rowids make the sample smaller, so the
// test compares with the rows found: 100 of 200 counts as few, 101 does not. An empty table counts
// as few through the coalesce.
SqlCondition PartnerKindCondition(db::DatabaseKind kind, int partnerKind)
{
    SqlCondition condition{QStringLiteral("DWLX=?"), {partnerKind}};
    if (kind != db::DatabaseKind::SQLite)
        return condition;
    // Each value of the column is below, at or above the kind, or null.
    condition.failing = {{QStringLiteral("DWLX<?"), {partnerKind}},
                         {QStringLiteral("DWLX>?"), {partnerKind}},
                         {QStringLiteral("DWLX is null")}};
    // Few are of the kind when at most half of 256 rows are, their rowids spread over the
    // table by a multiplier that does not follow a pattern of the codes: a few lookups by rowid,
    // not a pass over the kind.
    condition.fewMeeting = {
        QStringLiteral("with recursive J(N) as (select 0 union all select N+1 from J where N<255) "
                       "select coalesce(sum(DWLX=?)*2<=count(*),1) from BM_WLDW where rowid in "
                       "(select (select min(rowid) from BM_WLDW)+N*2654435761%((select "
                       "max(rowid) from BM_WLDW)-(select min(rowid) from BM_WLDW)+1) from J)"),
        {partnerKind}};
    return condition;
}

// A null flag counts as unused, and both letter cases of the flag count as used.
QString UnusedPartners(db::DatabaseKind kind)
{
    if (kind != db::DatabaseKind::SQLite)
        return {};
    return QStringLiteral("not coalesce(QY_FLAG in ('T','t'),0)");
}

namespace {

// By kind and code, holding the flag and the searched columns, so that a pass over a kind's
// partners in code order reads the index alone.
const char* const partnerKindColumns = "DWLX,BM,QY_FLAG,MC,DZ,DH,SJ,CZ,JP,SR";

}  // namespace

// DWLX comes first and BM second, so the rows of one kind already lie in code order and need no
// sorting.
QString PartnerKindsIndex(db::DatabaseKind kind)
{
    if (kind != db::DatabaseKind::SQLite)
        return {};
    return QStringLiteral("create index INDEX_BM_WLDW_KIND on BM_WLDW(%1)")
        .arg(QLatin1String(partnerKindColumns));
}

QString UnusedPartnersIndex(db::DatabaseKind kind)
{
    if (kind != db::DatabaseKind::SQLite)
        return {};
    // The same columns: a partial index over them is the one the planner takes for its rows.
    return QStringLiteral("create index INDEX_BM_WLDW_UNUSED on BM_WLDW(%1) where %2")
        .arg(QLatin1String(partnerKindColumns), UnusedPartners(kind));
}

// Mode 1 filters the rows already loaded and needs no database; any other mode runs a new
// statement on BM_SP.
void SearchGoods(const Session& session, const QString& item, const QString& text,
                 data::Dataset& query, int mode)
{
    if (mode == 1) {
        QStringList terms;
        if (!text.isEmpty()) {
            // A filter text has no parameters, so the value is written into it and its quotes are
            // doubled: O'N becomes '%O''N%'.
            QString quoted = likeContaining(text);
            quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
            // Columns that the loaded dataset lacks are skipped, as a filter naming them could not
            // be evaluated.
            for (const QString& column : goodsColumns(session, item))
                if (query.findField(column))
                    terms << column + QStringLiteral(" like '") + quoted + QLatin1Char('\'');
        }
        query.setFilterText(terms.join(QStringLiteral(" or ")));
        // Without terms the filter is switched off, so an empty text shows the loaded rows again.
        query.setFiltered(!terms.isEmpty());
        return;
    }
    db::Database* database = query.database();
    if (!database)
        throw std::invalid_argument("goods search without a database");
    SqlCondition condition;
    buildLikeCondition(goodsColumns(session, item), text, {}, condition, nullptr, false, database,
                       QStringLiteral("BM_SP"));
    QString sql = QStringLiteral("select * from BM_SP");
    if (!condition.text.isEmpty())
        sql += QStringLiteral(" where ") + condition.text;
    // At most 50 goods are fetched, the first by code, so a short text does not load the whole
    // table.
    sql += QStringLiteral(" order by BM") + database->dialect().limit(50);
    query.close();
    query.setSql(sql, condition.params);
    query.open();
}

// `expression` is the rest of the statement after "select distinct", for example "MC from BM_CK".
// It is used as it stands, so values belong in `params`. Null and empty values are left out of the
// list.
QStringList FillDBComboDistinct(db::Database& database, const QString& expression,
                                const QVariantList& params)
{
    QSqlQuery query = database.exec(QStringLiteral("select distinct ") + expression, params,
                                    QStringLiteral("读取列表"));
    QStringList items;
    while (query.next()) {
        const QString value = query.value(0).toString();
        if (!value.isEmpty())
            items << value;
    }
    return items;
}

QStringList FillComboDistinct(db::Database& database, const QString& expression,
                              const QString& mode, const QVariantList& params)
{
    QStringList items = FillDBComboDistinct(database, expression, params);
    // Put in front after the reading, so the entry is there even when the query finds nothing.
    if (mode == QLatin1String("ALL"))
        items.prepend(all);
    return items;
}

// Opens the enabled warehouses, fills the session's default warehouse if it is still empty, then
// indents the names. MZ keeps the plain name, because the indenting changes MC alone.
void OpenWarehouseList(TFormDM& module, data::Dataset& query, const QString& mode)
{
    QString sql = QStringLiteral("select BM_CK.*,BM_CK.MC as MZ from BM_CK where QY_FLAG=?");
    QVariantList params{QStringLiteral("T")};
    // These two modes leave out the operator's warehouse filter.
    const bool everyWarehouse = mode == QLatin1String("QX") || mode == QLatin1String("DR");
    if (!everyWarehouse) {
        const SqlCondition filter =
            module.GetWarehouseFilter(QStringLiteral("BM"), QStringLiteral("and"));
        sql += filter.text;
        params += filter.params;
    }
    sql += QStringLiteral(" order by BM");
    query.close();
    // Drops the sort that addAllRow may have set at an earlier opening, so the rows follow the
    // statement's order again.
    query.setSort({});
    query.setSql(sql, params);
    query.open();
    Session& session = module.session();
    // A list of every warehouse gives the default only from the operator's own warehouses: new
    // documents must not start in a warehouse the operator has no right to.
    for (query.first(); session.DefaultWarehouse.isEmpty() && !query.eof(); query.next()) {
        const QString code = query.field(QStringLiteral("BM")).asString();
        if (!everyWarehouse || session.isAdministrator() ||
            RightsListGrants(session.WarehouseRights, code))
            session.DefaultWarehouse = code;
    }
    {
        // Comes after the default has been chosen: with the row for all warehouses already added,
        // its % could be taken as the default warehouse.
        MemoryChanges changes(query);
        indentNames(query, 4);
        if (mode == QLatin1String("ALL"))
            addAllRow(query);
    }
    // The indenting leaves the cursor further down the list.
    query.first();
}

// Runs the statement already set in the dataset, which must deliver MC and CC, and BM too for mode
// ALL. The reopening brings back the names without blanks before they are indented.
void OpenIndentedList(data::Dataset& query, const QString& mode)
{
    query.close();
    query.setSort({});
    query.open();
    {
        MemoryChanges changes(query);
        indentNames(query, 4);
        if (mode == QLatin1String("ALL"))
            addAllRow(query);
    }
    query.first();
}

// An administrator is added as a row in memory so that the list offers that operator too; others
// get the list as read.
void OpenEmployeeList(const Session& session, data::Dataset& query)
{
    query.close();
    query.open();
    if (!session.isAdministrator())
        return;
    MemoryChanges changes(query);
    query.append();
    query.field(QStringLiteral("BM")).setValue(session.OperatorCode);
    query.field(QStringLiteral("MC")).setValue(session.OperatorName);
    query.post();
}

// Mode "fc" indents the names by 2 blanks per level. A year merges that year's opening balances
// into the accounts, in memory; without a year or a database the balances stay as read.
void OpenLedgerAccountList(data::Dataset& query, const QString& mode, const QString& year)
{
    query.close();
    query.open();
    db::Database* database = query.database();
    {
        MemoryChanges changes(query);
        if (mode == QLatin1String("fc"))
            indentNames(query, 2);
        if (!year.isEmpty() && database) {
            bool isYear = false;
            // A text that is no number throws after the list was opened; MemoryChanges still
            // restores the dataset on the way out.
            const int yearNumber = year.trimmed().toInt(&isYear);
            if (!isYear)
                throw std::invalid_argument("not a year: " + year.toStdString());
            QSqlQuery lines = database->exec(
                QStringLiteral("select M.KMID,M.FX,M.NC_JF,M.NC_DF,M.LJ_JF,M.LJ_DF,M.YE_JF,"
                               "M.YE_DF from QCKMD_ZB Z,QCKMD_MX M where Z.ID=M.ID and ") +
                    database->dialect().yearOf(QStringLiteral("Z.RQ")) +
                    QStringLiteral("=? and Z.SH=?"),
                {yearNumber, QStringLiteral("T")}, QStringLiteral("读取期初科目余额"));
            // In the order of result columns 2 to 5 of the statement above, which the loop below
            // relies on.
            static const char* const added[] = {"NC_JF", "NC_DF", "LJ_JF", "LJ_DF"};
            while (lines.next()) {
                // Balance lines whose account is not in the list are passed over.
                if (!query.locate(QStringLiteral("ID"), {lines.value(0)}))
                    continue;
                const double nc_jf = lines.value(2).toDouble();
                const double nc_df = lines.value(3).toDouble();
                const double ye_jf = lines.value(6).toDouble();
                const double ye_df = lines.value(7).toDouble();
                const bool debit = lines.value(1).toString() == QStringLiteral("借");
                // The balance is counted on the account's own side: 500 debit and 200 credit give
                // 300 when the direction is 借, and -300 otherwise.
                const double opening = debit ? nc_jf - nc_df : nc_df - nc_jf;
                const double closing = debit ? ye_jf - ye_df : ye_df - ye_jf;
                query.edit();
                for (int i = 0; i < 4; ++i) {
                    data::Field& field = query.field(QLatin1String(added[i]));
                    // Added to the value present, so several lines for one account sum up.
                    field.setValue(field.asDouble() + lines.value(2 + i).toDouble());
                }
                // A balance of 0 leaves the field as it was read.
                if (opening != 0)
                    query.field(QStringLiteral("NC")).setValue(opening);
                if (closing != 0)
                    query.field(QStringLiteral("YE")).setValue(closing);
                query.post();
            }
        }
    }
    query.first();
}

// Finds the barcode library's path and hands over to the overload that does the check. The file
// name falls back to DB_Codebar.mdb when there is no settings file or no entry in it.
bool CheckBarcode(TFormDM& module, data::Dataset& goods, const QString& goodsTable,
                  const QString& barcode)
{
    const ini::IniFile* settings = module.DefaultIni();
    const QString setting =
        settings ? settings->ReadString(QStringLiteral("Public"), QStringLiteral("CodeBarStorage"),
                                        QStringLiteral("DB_Codebar.mdb"))
                 : QStringLiteral("DB_Codebar.mdb");
    return CheckBarcode(module.MainConnection, goods, goodsTable, barcode,
                        BarcodeLibraryPath(setting, module.session().ProgramFolder));
}

}  // namespace dm
