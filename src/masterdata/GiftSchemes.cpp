/*
 * Keeps the gift-promotion schemes of BM_ZPCX and moves goods of BM_SP in and out of them through
 * the field ZPCX. The register edits in batch mode: additions, edits and deletions stay in its
 * dataset until save() passes them to saveRegister with the rules from saveSteps(). The assignment
 * writes at once, one update per goods item, and its list is only a view. It needs a scheme and a
 * category before list(), and list() before a move. Both classes protect the link by code: a
 * scheme that goods name is not removed, and goods do not join a scheme whose code is gone.
 */
#include "masterdata/GiftSchemes.h"

#include "datamodule/Choosers.h"
#include "datamodule/CodeGeneration.h"
#include "datamodule/CodeRename.h"
#include "datamodule/DatasetBinding.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/ShortSpelling.h"
#include "datamodule/TFormDM.h"
#include "masterdata/GoodsCategoryTree.h"
#include "platform/db/Database.h"
#include "platform/prompts/Prompter.h"

#include <QScopedValueRollback>

namespace masterdata {

namespace {

// The gift's code, name, attributes, unit and quantity, emptied together so that no part of an
// earlier gift stays in the row.
const QStringList GiftGoodsFields{
    QStringLiteral("ZPBM"), QStringLiteral("ZPMC"), QStringLiteral("SX01"), QStringLiteral("SX02"),
    QStringLiteral("SX03"), QStringLiteral("SX04"), QStringLiteral("JLDW"), QStringLiteral("ZPSL")};

}  // namespace

// `moment` goes into the SQL text as it stands, so it has to be an expression or a placeholder,
// not a plain value. With QSSJ and JZSJ both on the 5th, the range runs from the 5th 00:00 to the
// 6th 00:00, which covers the whole last day.
QString GiftSchemesInForceCondition(const db::Dialect& dialect, const QString& moment)
{
    return moment + QStringLiteral(" between ") + dialect.dayStartOf(QStringLiteral("QSSJ")) +
           QStringLiteral(" and ") + dialect.dayStartOf(QStringLiteral("JZSJ"), 1) +
           QStringLiteral(" and QY_FLAG='T'");
}

QString GoneSchemeText(const QString& scheme)
{
    return QStringLiteral("赠品促销方案[%1]已不存在，可能已被其他用户删除，请重新选择方案！")
        .arg(scheme);
}

void OpenGiftSchemesInForce(db::Database& database, data::Dataset& query, const QDateTime& moment)
{
    // The caller's dataset may still be open from an earlier call, so it is closed before its
    // database and SQL change.
    query.close();
    query.setDatabase(&database);
    // The given time is bound as a parameter, with a cast to timestamp outside SQLite. An invalid
    // `moment`, the default, binds nothing and leaves the time to the database clock.
    if (moment.isValid())
        query.setSql(QStringLiteral("select * from BM_ZPCX where ") +
                         GiftSchemesInForceCondition(database.dialect(),
                                                     database.kind() == db::DatabaseKind::SQLite
                                                         ? QStringLiteral("?")
                                                         : QStringLiteral("cast(? as timestamp)")),
                     {db::dateTimeText(moment)});
    else
        query.setSql(
            QStringLiteral("select * from BM_ZPCX where ") +
            GiftSchemesInForceCondition(database.dialect(), database.dialect().currentTime()));
    query.open();
}

GiftSchemeRegister::GiftSchemeRegister(dm::TFormDM& module)
    : m_module(module), m_rows(module.MainConnection)
{
    m_rows.setSql(QStringLiteral("select * from BM_ZPCX where QY_FLAG='T' order by BM"));
    m_rows.setUpdateTable(QStringLiteral("BM_ZPCX"), {QStringLiteral("BM")});
    m_rows.setUpdateMode(data::Dataset::UpdateMode::Batch);
}

// Derives both ticks from LX. Any value other than '1', an empty one included, shows as the single
// item. m_showingType is raised meanwhile, because the ticks' change handlers would otherwise
// write LX back while it is being shown.
void GiftSchemeRegister::showType(data::Dataset& rows)
{
    const QScopedValueRollback showing(m_showingType, true);
    const bool single = rows.field(QStringLiteral("LX")).asString() != u"1";
    rows.field(QString::fromLatin1(SingleItemTick))
        .setAsString(single ? QStringLiteral("T") : QStringLiteral("F"));
    rows.field(QString::fromLatin1(CombinationTick))
        .setAsString(single ? QStringLiteral("F") : QStringLiteral("T"));
}

void GiftSchemeRegister::open()
{
    // No fields yet means the first opening. The tick fields and the hooks stay for later calls,
    // so a reload must not add them again.
    const bool first = m_rows.fieldCount() == 0;
    m_rows.close();
    if (first) {
        // The promotion type LX shown as two ticks, 单品 ('0') and 组合 ('1').
        for (const auto& [tick, type] :
             {std::pair{SingleItemTick, "0"}, std::pair{CombinationTick, "1"}}) {
            const QString value = QString::fromLatin1(type);
            const QString other = QString::fromLatin1(type[0] == '0' ? "1" : "0");
            // Ticking writes the tick's own type and unticking writes the opposite one: clearing
            // CombinationTick sets LX to '0', whose change handler then ticks SingleItemTick. The
            // lambda copies both texts because they end with the loop pass.
            m_rows.addField(QString::fromLatin1(tick), data::FieldKind::Text, 1)
                .setOnChange([this, value, other](data::Field& changed) {
                    if (!m_showingType)
                        m_rows.field(QStringLiteral("LX"))
                            .setAsString(changed.asString() == u"T" ? value : other);
                });
        }
        m_rows.setOnCalcFields([this](data::Dataset& rows) { showType(rows); });
    }
    m_rows.open();
    // Both lists describe unsaved changes of the previous load, which the reopening has dropped.
    m_generated.clear();
    m_removed.clear();
    if (!first)
        return;
    // The table's own fields are known only after the query has been opened, so their hooks are
    // set here and not beside the ticks above.
    hookCodeEntry(m_rows.field(QStringLiteral("BM")), m_module.MainConnection,
                  QStringLiteral("BM_ZPCX"), 3);
    // JP follows every change of MC, so a JP typed by hand lasts only until the name changes
    // again. A spelling longer than 50 characters keeps its first 50.
    m_rows.field(QStringLiteral("MC")).setOnChange([this](data::Field& field) {
        m_rows.field(QStringLiteral("JP"))
            .setAsString(dm::GetPinyinInitials(field.asString(), &m_module.MainConnection)
                             .left(ShortSpellingWidth));
    });
    m_rows.field(QStringLiteral("LX")).setOnChange([this](data::Field&) { showType(m_rows); });
    // The typed text is not stored as it is: it serves as a search, and ZPBM is filled from the
    // goods found, together with the fields that belong to it.
    m_rows.field(QStringLiteral("ZPBM")).setOnSetText([this](data::Field&, const QString& text) {
        giftGoodsTyped(text.trimmed());
    });
    for (int i = 0; i < m_rows.fieldCount(); ++i) {
        data::Field& field = m_rows.fieldAt(i);
        if (field.kind() == data::FieldKind::Float)
            field.setDisplayFormat(QStringLiteral("0.00"));
        if (field.kind() == data::FieldKind::DateTime)
            field.setDisplayFormat(QStringLiteral("yyyy/mm/dd"));
    }
    dm::HookBCDSetText(m_rows, dm::decimalEntryHook());
}

bool GiftSchemeRegister::addRow()
{
    // An edit in progress is posted first, because the cursor moves below.
    if (m_rows.isEditing())
        m_rows.post();
    QString code;
    // The last row seeds the numbering. Loaded rows are in BM order and new ones are appended
    // behind them, so a second new scheme counts on from the first one's unsaved code. An empty
    // list passes an empty seed.
    if (!m_rows.isEmpty()) {
        m_rows.last();
        code = m_rows.field(QStringLiteral("BM")).asString();
    }
    dm::GetNextCode(m_module.MainConnection, code, {}, QStringLiteral("01"), {},
                    QStringLiteral("BM_ZPCX"));
    m_rows.append();
    m_rows.field(QStringLiteral("BM")).setAsString(code);
    // Noted once BM is filled: the save receives this list of proposed codes together with
    // nextCode.
    m_generated.remember(m_rows);
    m_rows.field(QStringLiteral("LX")).setAsString(QStringLiteral("0"));
    // Midnight of the work date at both ends puts a new scheme in force for that one day, since
    // the condition runs to the midnight after JZSJ.
    const QDateTime day(m_module.session().WorkDate, QTime(0, 0));
    m_rows.field(QStringLiteral("QSSJ")).setAsDateTime(day);
    m_rows.field(QStringLiteral("JZSJ")).setAsDateTime(day);
    m_rows.field(QStringLiteral("QY_FLAG")).setAsString(QStringLiteral("T"));
    return true;
}

bool GiftSchemeRegister::removeCurrent()
{
    // The check runs now and again in the save, because goods may come to name the scheme in
    // between.
    return removeRow(m_rows, m_removed,
                     [this](const QString& code) { return removalProblem(code); });
}

QString GiftSchemeRegister::removalProblem(const QString& code)
{
    // Goods still naming a deleted scheme would join the next scheme given its code.
    return codeInUseProblem(m_module.MainConnection, {QStringLiteral("ZPCX")}, code,
                            QStringLiteral("赠品促销方案"));
}

void GiftSchemeRegister::clearGiftGoods()
{
    if (!m_rows.isEditing())
        m_rows.edit();
    for (const QString& name : GiftGoodsFields)
        m_rows.field(name).clear();
}

// Copies from the record `goods` stands on, so callers must rule out an empty result first.
// Attributes and unit have the same names in both tables; BM and MC become ZPBM and ZPMC.
void GiftSchemeRegister::takeGiftGoods(const data::Dataset& goods)
{
    if (!m_rows.isEditing())
        m_rows.edit();
    m_rows.field(QStringLiteral("ZPBM")).setValue(goods.field(QStringLiteral("BM")).value());
    m_rows.field(QStringLiteral("ZPMC")).setValue(goods.field(QStringLiteral("MC")).value());
    for (const char* name : {"SX01", "SX02", "SX03", "SX04", "JLDW"})
        m_rows.field(QString::fromLatin1(name))
            .setValue(goods.field(QString::fromLatin1(name)).value());
    m_rows.field(QStringLiteral("ZPSL")).setAsDouble(1);
}

// An emptied cell removes the whole gift. When nothing matches, or PickGoodsFromList returns true,
// the row keeps the gift it had.
void GiftSchemeRegister::giftGoodsTyped(const QString& text)
{
    if (text.isEmpty()) {
        clearGiftGoods();
        return;
    }
    data::Dataset goods(m_module.MainConnection);
    const dm::SqlCondition match =
        dm::CodeOrTextCondition(m_module.MainConnection, QStringLiteral("BM_SP"), text);
    // The parentheses keep an OR within the match from bypassing the QY_FLAG test, which would let
    // in goods not in use.
    goods.setSql(QStringLiteral("select * from BM_SP where (%1) and QY_FLAG='T' order by LB,BM")
                     .arg(match.text),
                 match.params);
    goods.open();
    if (goods.isEmpty()) {
        ui::warn(QStringLiteral("无符合条件的商品！"));
        return;
    }
    if (dm::PickGoodsFromList(m_module.session(), goods, QString()))
        return;
    takeGiftGoods(goods);
}

bool GiftSchemeRegister::chooseGiftGoods(QObject* owner)
{
    if (m_rows.isEmpty())
        return false;
    // The list carries the request in and the chosen codes out; an empty list afterwards counts as
    // no choice.
    QStringList codes{QString(), QStringLiteral("0")};
    if (!dm::ChooseGoods(codes, owner) || codes.isEmpty())
        return false;
    // The picker returns only a code, so the record is read here for the name, attributes and
    // unit.
    data::Dataset goods(m_module.MainConnection);
    goods.setSql(QStringLiteral("select * from BM_SP where BM=?"), {codes.first()});
    goods.open();
    if (goods.isEmpty()) {
        ui::warn(QStringLiteral("无符合条件的商品！"));
        return false;
    }
    takeGiftGoods(goods);
    return true;
}

bool GiftSchemeRegister::clearScheme()
{
    if (m_rows.isEmpty() ||
        !ui::askYesNo(QStringLiteral("您确信要清空当前赠品促销方案吗?"), QStringLiteral("提示：")))
        return false;
    // Code, name, type and dates stay, and the database is unchanged until save().
    clearGiftGoods();
    for (const char* name : {"MZSL", "MZJE", "ZSSL", "ZSJE"})
        m_rows.field(QString::fromLatin1(name)).clear();
    return true;
}

// Shared by save() and regenerateShortSpellings(), so both write under the same rules. The steps
// point to members and their lambdas hold `this`, so they must not outlive the register.
SaveSteps GiftSchemeRegister::saveSteps()
{
    SaveSteps steps;
    steps.check = [](data::Dataset& rows) {
        return rows.field(QStringLiteral("BM")).asString().isEmpty()
                   ? QStringLiteral("当前行[编码]还没有填呢！")
                   : QString();
    };
    steps.generated = &m_generated;
    steps.removed = &m_removed;
    steps.removalProblem = [this](const QString& code) { return removalProblem(code); };
    // GetNextCode changes its argument in place, hence the copy of `candidate`.
    steps.nextCode = [this](data::Dataset&, const QString& candidate) {
        QString code = candidate;
        dm::GetNextCode(m_module.MainConnection, code, {}, QStringLiteral("01"), {},
                        QStringLiteral("BM_ZPCX"));
        return code;
    };
    return steps;
}

bool GiftSchemeRegister::save()
{
    return saveRegister(m_rows, saveSteps());
}

bool GiftSchemeRegister::regenerateShortSpellings()
{
    // The qualifier is needed because the member of the same name hides the namespace function;
    // mayClose() below needs it for the same reason.
    return masterdata::regenerateShortSpellings(m_rows, saveSteps(), ShortSpellingWidth);
}

bool GiftSchemeRegister::mayClose() const
{
    return masterdata::mayClose(m_rows, QStringLiteral("数据没有保存，您确信要退出吗"));
}

GiftSchemeAssignment::GiftSchemeAssignment(dm::TFormDM& module)
    : m_module(module), m_goods(module.MainConnection)
{
}

// A new scheme does not refill the list. list() has to follow before a move, because moveRow()
// works with the scheme and tab set at that moment.
void GiftSchemeAssignment::setScheme(const QString& code)
{
    m_scheme = code;
    if (code.isEmpty())
        m_goods.close();
}

bool GiftSchemeAssignment::list()
{
    if (m_scheme.isEmpty() || m_category.isEmpty())
        return false;
    const auto [category, pattern] = goodsOfCategory(m_category);
    // Values are bound in the order of their placeholders: category pattern, the added conditions,
    // then the scheme. A further condition must add its text and its value at the same place.
    QString sql = QStringLiteral("select * from BM_SP where ") + category;
    QVariantList params{pattern};
    m_conditions.append(sql, params);
    // The null test is needed because ZPCX<>? is not true for null. For scheme 03 the second tab
    // lists goods with no scheme and goods of 02, but not those of 03.
    if (m_tab == SchemeGoods)
        sql += QStringLiteral(" and ZPCX=?");
    else
        sql += QStringLiteral(" and (ZPCX is null or ZPCX<>?)");
    params << m_scheme;
    sql += QStringLiteral(" and QY_FLAG='T' order by LB,BM");
    m_goods.close();
    // Batch mode keeps the remove() in moveRow() a change to the list alone, not a deletion of
    // goods from BM_SP.
    m_goods.setUpdateMode(data::Dataset::UpdateMode::Batch);
    m_goods.setSql(sql, params);
    m_goods.open();
    return true;
}

bool GiftSchemeAssignment::moveRow()
{
    const QString code = m_goods.field(QStringLiteral("BM")).asString();
    db::Database& database = m_module.MainConnection;
    // Goods another program moved to a different scheme since the listing stay there.
    if (m_tab == SchemeGoods) {
        // The row leaves the list even when this update matches nothing, since the goods are then
        // no longer in this scheme either.
        database.execute(QStringLiteral("update BM_SP set ZPCX=null where BM=? and ZPCX=?"),
                         {code, m_scheme}, QStringLiteral("移出赠品促销方案"));
    } else {
        // Held to the commit: goods naming a scheme that is gone would join the next scheme
        // given its code.
        db::Transaction transaction(database);
        if (!dm::HasCode(database, QStringLiteral("BM_ZPCX"), m_scheme,
                         QStringLiteral("查找赠品促销方案"), true)) {
            // Rolled back before the message, so that the transaction does not stay open while the
            // user reads it.
            transaction.rollback();
            ui::warn(GoneSchemeText(m_scheme));
            return false;
        }
        database.execute(QStringLiteral("update BM_SP set ZPCX=? where BM=?"), {m_scheme, code},
                         QStringLiteral("添加到赠品促销方案"));
        transaction.commit();
    }
    // The list only shows what is left; it is never written back.
    m_goods.remove();
    // Clears the removal from the pending changes, so no deletion waits in the batch.
    m_goods.commitUpdates();
    return true;
}

bool GiftSchemeAssignment::moveCurrent()
{
    if (!m_goods.isOpen() || m_goods.isEmpty())
        return false;
    if (!ui::askYesNo(m_tab == SchemeGoods ? QStringLiteral("您确信要将本品移出当前方案吗?")
                                           : QStringLiteral("您确信要将本品添加到当前方案吗?"),
                      QStringLiteral("提示：")))
        return false;
    return moveRow();
}

bool GiftSchemeAssignment::moveAll()
{
    if (!m_goods.isOpen() || m_goods.isEmpty())
        return false;
    if (!ui::askYesNo(m_tab == SchemeGoods ? QStringLiteral("您确信要将全部商品移出当前方案吗?")
                                           : QStringLiteral("您确信要将全部商品添加到当前方案吗?"),
                      QStringLiteral("提示：")))
        return false;
    // A failed statement ends the walk; the rows moved before it stay moved.
    const data::ControlsOff quiet(m_goods);
    // Each pass takes the last row off the list, which is what ends the loop. After a refusal the
    // remaining rows stay listed.
    while (!m_goods.isEmpty()) {
        m_goods.last();
        if (!moveRow())
            return false;
    }
    return true;
}

}  // namespace masterdata
