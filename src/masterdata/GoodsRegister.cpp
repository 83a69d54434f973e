/*
 * Keeps the goods table's rows for editing: loads them by category, filter and page, reacts to
 * typed values, adds, copies and deletes rows, and saves them as a batch. Loading builds one
 * condition that is used for the page, its count and the count after a save. The first open
 * attaches the field handlers, which need the fields to exist. Generated codes and deletions are
 * noted as they happen and handed to the save through saveSteps(), then forgotten when another
 * page is loaded. The category also decides where new rows go and how their codes are made.
 */
#include "masterdata/GoodsRegister.h"

#include "datamodule/BarcodeCheck.h"
#include "datamodule/Choosers.h"
#include "datamodule/CodeGeneration.h"
#include "datamodule/CodeRename.h"
#include "datamodule/DatasetBinding.h"
#include "datamodule/Isbn.h"
#include "datamodule/Paging.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/ShortSpelling.h"
#include "datamodule/TFormDM.h"
#include "masterdata/GiftSchemes.h"
#include "masterdata/RegisterHelpers.h"
#include "platform/db/LikePattern.h"
#include "platform/db/TextSearch.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/Prompter.h"

#include <QSqlQuery>

namespace masterdata {

namespace {

// Values a new row takes over from the last row of the page.
const QStringList rememberedFields{"SX02", "SX03", "JLDW", "ZK_JH", "ZK_PF", "ZK_LS", "ZK_HY"};

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

struct CodeRow {
    QString code;
    QString name;
};

// The rows of a code table whose code is the text or whose name or short spelling holds it.
QList<CodeRow> codeMatches(db::Database& database, const QString& table, const QString& text)
{
    const dm::SqlCondition match = dm::CodeOrTextCondition(
        database, table, text, {QStringLiteral("MC"), QStringLiteral("JP")});
    QSqlQuery query = database.exec(QStringLiteral("select BM,MC from %1 where %2 order by BM")
                                        .arg(dm::CheckedTableName(database, table), match.text),
                                    match.params);
    QList<CodeRow> rows;
    while (query.next())
        rows.append({query.value(0).toString(), query.value(1).toString()});
    return rows;
}

}  // namespace

// BM is the key by which changed rows are written back. In batch mode edits gather in the dataset
// until save() writes them.
GoodsRegister::GoodsRegister(dm::TFormDM& module)
    : m_module(module), m_goods(module.MainConnection), m_prices(module, m_goods)
{
    m_goods.setUpdateTable(QStringLiteral("BM_SP"), {QStringLiteral("BM")});
    m_goods.setUpdateMode(data::Dataset::UpdateMode::Batch);
}

// pageCondition() finds the searched column by an entry's position here, so order and number must
// match its `columns` list. An attribute without a caption gets a stand-by name so that the entry
// is not blank.
QStringList GoodsRegister::searchFields() const
{
    const auto& captions = m_module.session().GoodsAttributeCaptions;
    return {QStringLiteral("全部"),
            QStringLiteral("编码"),
            QStringLiteral("条码"),
            QStringLiteral("名称"),
            QStringLiteral("简拼"),
            captions[0].isEmpty() ? QStringLiteral("属性一") : captions[0],
            captions[1].isEmpty() ? QStringLiteral("属性二") : captions[1],
            captions[2].isEmpty() ? QStringLiteral("属性三") : captions[2],
            QStringLiteral("货位编号")};
}

bool GoodsRegister::selectCategory(const QString& code, const QString& nodeText)
{
    // Asked before the category changes: after a failed save the rows shown, the category and the
    // node text still belong together.
    if (!offerSave(m_goods, [this] { return save(); }))
        return keepShownChoice();
    m_category = code;
    m_nodeText = nodeText;
    m_page.page = 1;
    return loadPage(1);
}

void GoodsRegister::setFilter(const QString& fieldItem, const QString& text)
{
    m_filterField = fieldItem;
    m_filterText = text;
}

// Builds category, in-use flag and text filter in that order, each joined by AndCondition with its
// values. `keys` is filled only when there is a filter text, and offers loadPage() another way to
// find the page's rows through the text search.
dm::SqlCondition GoodsRegister::pageCondition(KeysQuery& keys) const
{
    dm::SqlCondition condition;
    // Three category values are special: goods without a category, goods whose category is
    // literally "%", and all goods, which adds no condition. Any other value takes the category
    // with those below it by prefix, so "01" also finds "0102".
    if (m_category == QLatin1String(Unclassified)) {
        condition.text = QStringLiteral("(LB is null or LB='')");
    } else if (m_category == QLatin1String(PercentCategory)) {
        condition = {QStringLiteral("LB=?"), {QStringLiteral("%")}};
    } else if (m_category != QLatin1String(AllGoods)) {
        condition = {db::likeEscaped(QStringLiteral("LB")), {db::prefixPattern(m_category)}};
    }
    if (m_hideUnused) {
        // The goods not in use are few, found through their own index.
        dm::SqlCondition inUse{QStringLiteral("QY_FLAG='T'"), {}};
        const QString unused = dm::UnusedGoods(m_module.MainConnection.kind());
        if (!unused.isEmpty())
            inUse.failing = {{unused}};
        dm::AndCondition(condition, inUse);
    }
    if (!m_filterText.isEmpty()) {
        const QStringList items = searchFields();
        // Parallel to searchFields(); the empty first entry stands for the search in all columns.
        static const QStringList columns{{},     "BM",   "TM",   "MC",  "JP",
                                         "SX01", "SX02", "SX03", "HWBH"};
        const qsizetype index = items.indexOf(m_filterField);
        QStringList searched;
        // Position 0 and an unknown field name (-1) both search all eight columns. With "条码",
        // position 2, only TM is searched.
        if (index > 0)
            searched << columns[index];
        else
            searched = columns.mid(1);
        const db::TextCondition match = db::containsAny(
            m_module.MainConnection, QStringLiteral("BM_SP"), {}, searched, m_filterText, false);
        // Must be read before the text is joined below, as the condition is never empty after
        // that.
        const bool alone = condition.text.isEmpty();
        // The rest handed over here is the condition without the text, which has its own keys
        // query. It has to be taken before AndCondition adds the text. This assignment replaces
        // the whole struct, so keys.rows is set after it.
        if (alone || !match.narrowed)
            keys = {match.keys, match.keysParams, condition.text, condition.params};
        keys.rows = match.rows;
        // Copied before the join, so that it names only the parts that fail the category and
        // in-use conditions, not the text.
        const QList<dm::SqlPart> failing = condition.failing;
        dm::AndCondition(condition, dm::TextSqlCondition(match));
        if (alone) {
            // The text is the whole condition: the index's count of it is the condition's.
            condition.keysCount = match.count;
            condition.keysCountParams = match.countParams;
        } else if (m_module.MainConnection.kind() == db::DatabaseKind::PostgreSQL &&
                   !match.count.isEmpty() && !failing.isEmpty()) {
            // PostgreSQL: the index's count of the text less the few rows holding it that fail
            // the rest, each part found through its own index.
            QStringList parts;
            condition.keysCountParams = match.countParams;
            // Each part's own values are followed by those of the text, because the text is tested
            // again within each part. The order has to follow the placeholders in the query built
            // below.
            for (const dm::SqlPart& part : failing) {
                parts << part.text;
                condition.keysCountParams += part.params + match.params;
            }
            // With all goods listed and unused ones hidden, 120 rows holding the text of which 5
            // are not in use give a count of 115.
            condition.keysCount =
                db::countLessFailing(QStringLiteral("BM_SP"), match.count, match.text, parts);
        }
    }
    return condition;
}

// Puts filter and hide-unused setting back to those of the rows still shown. The answer is always
// false, so a refused load can return it directly.
bool GoodsRegister::keepShownChoice()
{
    m_filterField = m_shown.filterField;
    m_filterText = m_shown.filterText;
    m_hideUnused = m_shown.hideUnused;
    return false;
}

bool GoodsRegister::loadPage(int page)
{
    if (m_goods.isOpen() && !offerSave(m_goods, [this] { return save(); }))
        return keepShownChoice();
    // Has to be read before openPage(), which opens the dataset and so gives it its fields.
    const bool first = !m_goods.isOpen() && m_goods.fieldCount() == 0;
    KeysQuery keys;
    const dm::SqlCondition condition = pageCondition(keys);
    CountQuery count;
    // The condition is captured by value because the count may be run later, when this call's
    // local variables are gone.
    count.rows = [&database = m_module.MainConnection, condition](std::function<qint64()>* later) {
        return dm::CountConditionRows(database, QStringLiteral("BM_SP"), condition,
                                      QStringLiteral("统计记录数"), later);
    };
    m_page.page = qMax(1, page);
    openPage(m_goods, QStringLiteral("BM_SP"), QStringLiteral("BM"), condition.text,
             condition.params, m_page, count, keys);
    // Recorded only once the page is open; keepShownChoice() relies on it describing the rows in
    // the grid.
    m_shown = {m_filterField, m_filterText, m_hideUnused};
    // Both lists speak of the rows of the page just replaced, so none of their entries may reach
    // the next save.
    m_generated.clear();
    m_removed.clear();
    if (first)
        hookOpenedRows();
    return true;
}

// Sets the category for new rows without loading anything, for a caller such as the goods picker
// that opens the rows itself.
void GoodsRegister::setCategory(const QString& code, const QString& nodeText)
{
    m_category = code;
    m_nodeText = nodeText;
}

// May be called after each open: the handlers are attached once and stay for later pages. The rows
// must be open the first time, since hookFields() takes fields such as BM for granted.
void GoodsRegister::hookOpenedRows()
{
    if (m_hooked)
        return;
    m_hooked = true;
    hookFields();
}

void GoodsRegister::hookFields()
{
    db::Database& database = m_module.MainConnection;
    const auto& s = m_module.session();
    const auto& captions = s.GoodsAttributeCaptions;
    const QList<std::pair<const char*, QString>> labels{
        {"BM", QStringLiteral("商品编码")},
        {"TM", QStringLiteral("商品条码")},
        {"MC", QStringLiteral("商品名称")},
        {"SX01", captions[0]},
        {"SX02", captions[1]},
        {"SX03", captions[2]},
        {"SX04", captions[3]},
        {"JLDW", QStringLiteral("单位")},
        {"MJSL", QStringLiteral("每件数量")},
        {"MIN_KC", QStringLiteral("最低库存")},
        {"MAX_KC", QStringLiteral("最高库存")},
        {"PRICE", QStringLiteral("定价")},
        {"TCL_LR", QStringLiteral("提成率 利润(%)")},
        {"TCL_JE", QStringLiteral("提成率 销售额(%)")},
        {"TCL_SL", QStringLiteral("提成率 数量")},
        {"ZP_FLAG", QStringLiteral("赠品")},
        {"DZ_FLAG", QStringLiteral("打折")},
        {"JF_FLAG", QStringLiteral("积分")},
        {"QY_FLAG", QStringLiteral("启用")},
        {"JFGZ", QStringLiteral("积分规则")},
        {"HWBH", QStringLiteral("货位编号")},
        {"JP", QStringLiteral("简拼")},
        {"LB", QStringLiteral("类别")}};
    // A field that is absent is passed over, and an attribute without a caption keeps the label it
    // had.
    for (const auto& [name, label] : labels) {
        if (data::Field* field = m_goods.findField(QString::fromLatin1(name));
            field && !label.isEmpty())
            field->setDisplayLabel(label);
    }
    // Typed numbers are checked against the account set's decimals.
    const QList<std::pair<const char*, int>> scales{{"TCL_LR", 2},
                                                    {"TCL_JE", 2},
                                                    {"TCL_SL", 2},
                                                    {"MJSL", s.QuantityDecimals},
                                                    {"MIN_KC", s.QuantityDecimals},
                                                    {"MAX_KC", s.QuantityDecimals}};
    for (const auto& [name, scale] : scales) {
        if (data::Field* field = m_goods.findField(QString::fromLatin1(name))) {
            field->setScale(scale);
            // A scale of 2 gives "0.00"; a scale of 0 gives "0" with no decimal point.
            field->setDisplayFormat(scale > 0 ? QStringLiteral("0.") + QString(scale, u'0')
                                              : QStringLiteral("0"));
        }
    }
    m_prices.describeFields();
    hookCodeEntry(m_goods.field("BM"), database, QStringLiteral("BM_SP"), 30);
    m_prices.hookEntry(false);

    // When CheckBarcode answers true the handler ends without storing the text. An empty entry
    // skips the check, so a barcode can be cleared.
    m_goods.field("TM").setOnSetText([this](data::Field& field, const QString& typed) {
        // As a code: the lookups of a scanned barcode take it trimmed.
        const QString text = typed.trimmed();
        if (!text.isEmpty()) {
            const QString library = dm::BarcodeLibraryPath(
                m_module.DefaultIni()
                    ? m_module.DefaultIni()->ReadString("Public", "CodeBarStorage", {})
                    : QString(),
                m_module.session().ProgramFolder);
            if (dm::CheckBarcode(m_module.MainConnection, m_goods, QStringLiteral("BM_SP"), text,
                                 library))
                return;
        }
        field.setAsString(text);
    });
    // Barcode and ISBN-10 fill each other. m_pairing is set around the assignment because it fires
    // the other field's handler, which would otherwise convert the value back and set this field
    // again. In import mode pairing is left to pairImportedRows().
    m_goods.field("TM").setOnChange([this](data::Field& field) {
        if (m_importMode || m_pairing)
            return;
        // Only a book's barcode has an ISBN-10; any other leaves the field as it is.
        const QString isbn = dm::ConvertIsbn13To10(field.asString());
        if (isbn.isEmpty())
            return;
        m_pairing = true;
        m_goods.field("SX04").setAsString(isbn);
        m_pairing = false;
    });
    // The reverse way of the pair. Clearing the ISBN, or typing one that gives no barcode, leaves
    // the barcode as it is.
    m_goods.field("SX04").setOnChange([this](data::Field& field) {
        if (m_importMode || m_pairing || field.asString().isEmpty())
            return;
        const QString barcode = dm::ConvertIsbn10To13(field.asString());
        if (barcode.isEmpty())
            return;
        m_pairing = true;
        m_goods.field("TM").setAsString(barcode);
        m_pairing = false;
    });
    m_goods.field("JP").setWidth(ShortSpellingWidth);
    // Each change of the name makes the short spelling anew, replacing one typed by hand. It is
    // cut to the width set for the field.
    m_goods.field("MC").setOnChange([this](data::Field& field) {
        m_goods.field("JP").setAsString(dm::GetPinyinInitials(field.asString(),
                                                              &m_module.MainConnection)
                                            .left(ShortSpellingWidth));
    });
    m_prices.hookRecalculation();
    hookLookups();
}

// Makes typed text in the lookup fields stand for a row of a code table. Attributes and unit store
// the name found, while scheme and supplier store the code.
void GoodsRegister::hookLookups()
{
    const auto& captions = m_module.session().GoodsAttributeCaptions;
    struct NamedTable {
        const char* field;
        const char* table;
        QString word;
        bool singleOnly;  // several matches open the picker as none does
    };
    const QList<NamedTable> named{
        {"SX02", "BM_SX02", captions[1].isEmpty() ? QStringLiteral("属性二") : captions[1], false},
        {"SX03", "BM_SX03", captions[2].isEmpty() ? QStringLiteral("属性三") : captions[2], false},
        {"JLDW", "BM_JLDW", QStringLiteral("计量单位"), true}};
    for (const NamedTable& entry : named) {
        // Copied out of the entry, since the handler outlives the loop and the list that `entry`
        // belongs to.
        const QString table = q(entry.table);
        const QString word = entry.word;
        const bool singleOnly = entry.singleOnly;
        m_goods.field(q(entry.field))
            .setOnSetText([this, table, word, singleOnly](data::Field& field, const QString& text) {
                if (text.isEmpty()) {
                    field.setAsString(text);
                    return;
                }
                const QList<CodeRow> rows = codeMatches(m_module.MainConnection, table, text);
                // One match replaces the text by the table's name, so typing a code or short
                // spelling is enough.
                if (rows.size() == 1) {
                    field.setAsString(rows.first().name);
                } else if (rows.isEmpty() && !singleOnly) {
                    // Attributes may hold free text: what matches nothing is stored as typed.
                    // Units do not get here and go to the picker instead.
                    field.setAsString(text);
                } else {
                    // Reached with several matches, or with none for a unit. Cancelling the picker
                    // leaves the field unchanged; the warning comes only when nothing matched,
                    // since with several matches the text was merely ambiguous.
                    QString code;
                    QString name;
                    if (dm::ChooseCode(code, name, word, text, table))
                        field.setAsString(name);
                    else if (rows.isEmpty())
                        // Only a name of the table may be stored: the entry is refused, and
                        // said so.
                        ui::warn(QStringLiteral("[%1]中没有[%2]，请重新输入或从列表中选择！")
                                     .arg(word, text));
                }
            });
    }
    // Unlike the fields above this one stores the code, and schemeName() looks up the name to
    // show. No match or several open the picker, and cancelling it keeps the old scheme.
    m_goods.field("ZPCX").setOnSetText([this](data::Field& field, const QString& text) {
        if (text.isEmpty()) {
            field.clear();
            return;
        }
        const QList<CodeRow> rows =
            codeMatches(m_module.MainConnection, QStringLiteral("BM_ZPCX"), text);
        if (rows.size() == 1) {
            field.setAsString(rows.first().code);
            return;
        }
        QString code;
        QString name;
        if (dm::ChooseCode(code, name, QStringLiteral("赠品促销方案"), text,
                           QStringLiteral("BM_ZPCX")))
            field.setAsString(code);
    });
    m_goods.field("GHSBM").setOnSetText([this](data::Field& field, const QString& text) {
        if (text.isEmpty()) {
            field.clear();
            return;
        }
        // No picker opens here: among several matches the one with the lowest code is taken,
        // through the query's order.
        const dm::SqlCondition match =
            dm::CodeOrTextCondition(m_module.MainConnection, QStringLiteral("BM_WLDW"), text);
        QSqlQuery query = m_module.MainConnection.exec(
            QStringLiteral("select BM,MC from BM_WLDW where %1 order by BM").arg(match.text),
            match.params);
        if (query.next()) {
            field.setAsString(query.value(0).toString());
            m_goods.field("GHSMC").setAsString(query.value(1).toString());
            return;
        }
        ui::warn(QStringLiteral("无符合条件的供货商！"));
        // Code and name are cleared together, so that the name of the former supplier does not
        // stay beside an empty code.
        field.clear();
        m_goods.field("GHSMC").clear();
    });
}

// Shared by the choose methods for attributes, unit and scheme. False means that there is no row
// to fill or that the choice was cancelled.
bool GoodsRegister::pickCode(const QString& field, const QString& table, const QString& word,
                             const QString& filter)
{
    if (!m_goods.isOpen() || m_goods.isEmpty())
        return false;
    QString code;
    QString name;
    if (!dm::ChooseCode(code, name, word, filter, table))
        return false;
    // The row goes into edit mode only after a choice, so a cancelled one does not mark it as
    // being edited.
    m_goods.edit();
    // Only the scheme is kept by code; the attributes and the unit are kept by name, as in
    // hookLookups().
    m_goods.field(field).setAsString(table == QLatin1String("BM_ZPCX") ? code : name);
    return true;
}

// Serves attributes 2 and 3. For 2 the field is SX02, the table BM_SX02 and the caption
// captions[1], as the captions count from 0.
bool GoodsRegister::chooseAttribute(int attribute)
{
    const auto& captions = m_module.session().GoodsAttributeCaptions;
    const QString field = QStringLiteral("SX0%1").arg(attribute);
    const QString caption = captions[std::size_t(attribute - 1)];
    return pickCode(field, QStringLiteral("BM_") + field,
                    caption.isEmpty()
                        ? (attribute == 2 ? QStringLiteral("属性二") : QStringLiteral("属性三"))
                        : caption,
                    {});
}

bool GoodsRegister::chooseUnit()
{
    return pickCode(QStringLiteral("JLDW"), QStringLiteral("BM_JLDW"), QStringLiteral("计量单位"),
                    {});
}

bool GoodsRegister::chooseScheme()
{
    return pickCode(QStringLiteral("ZPCX"), QStringLiteral("BM_ZPCX"),
                    QStringLiteral("赠品促销方案"), {});
}

// Sets code and name together, since the row holds both and nothing here derives one from the
// other.
bool GoodsRegister::chooseSupplier()
{
    if (!m_goods.isOpen() || m_goods.isEmpty())
        return false;
    QString code;
    QString name;
    if (!dm::ChoosePartner(code, name, QStringLiteral("GHS")))
        return false;
    m_goods.edit();
    m_goods.field("GHSBM").setAsString(code);
    m_goods.field("GHSMC").setAsString(name);
    return true;
}

QString GoodsRegister::schemeName()
{
    if (!m_goods.isOpen() || m_goods.isEmpty())
        return {};
    const QString code = m_goods.field("ZPCX").asString();
    if (code.isEmpty())
        return {};
    QString name;
    dm::LookupName(m_module.MainConnection, QStringLiteral("BM_ZPCX"), code, name);
    return name;
}

// Does for all rows of the page what the change handlers skip in import mode. A row with only one
// of barcode and ISBN gets the other; rows with both or neither stay as they are.
void GoodsRegister::pairImportedRows()
{
    if (!m_goods.isOpen())
        return;
    const data::Dataset::Bookmark current = m_goods.bookmark();
    for (int row = 0; row < m_goods.recordCount(); ++row) {
        m_goods.moveTo(row);
        const QString barcode = m_goods.field("TM").asString();
        const QString isbn = m_goods.field("SX04").asString();
        if (barcode.isEmpty() && !isbn.isEmpty()) {
            const QString made = dm::ConvertIsbn10To13(isbn);
            // Only a successful conversion opens the row for editing, so rows that cannot be
            // paired do not become pending changes.
            if (!made.isEmpty()) {
                m_goods.edit();
                m_goods.field("TM").setAsString(made);
                m_goods.post();
            }
        } else if (!barcode.isEmpty() && isbn.isEmpty()) {
            const QString made = dm::ConvertIsbn13To10(barcode);
            if (!made.isEmpty()) {
                m_goods.edit();
                m_goods.field("SX04").setAsString(made);
                m_goods.post();
            }
        }
    }
    // The loop moved the current row, so the user's place is restored.
    m_goods.gotoBookmark(current);
}

bool GoodsRegister::mayChangeCommissions()
{
    return !m_module.LacksOtherRight(nullptr, QStringLiteral("TCTZ"));
}

void GoodsRegister::setImportMode(bool on)
{
    m_importMode = on;
    if (!on) {
        m_goods.setOnNewRecord({});
        return;
    }
    // The handler reads m_category when a row is appended, not when the mode is switched on, so a
    // later change of category counts. With all goods chosen, LB is left for the import to fill.
    m_goods.setOnNewRecord([this](data::Dataset& goods) {
        if (m_category != QLatin1String(AllGoods))
            goods.field("LB").setAsString(m_category);
        goods.field("QY_FLAG").setAsString(QStringLiteral("T"));
    });
}

// Outside import mode a row needs a concrete lowest-level category, because its code is generated
// from the category. The new row is only pending until save().
bool GoodsRegister::addRow()
{
    // The handler set by setImportMode() gives the category and the in-use flag; no code is
    // generated here.
    if (m_importMode) {
        m_goods.append();
        return true;
    }
    // These three are list choices, not categories that a new row could be given.
    if (m_category == QLatin1String(AllGoods) || m_category == QLatin1String(Unclassified) ||
        m_category == QLatin1String(PercentCategory)) {
        ui::warn(QStringLiteral("请先在左侧窗口中选择具体的[%1]！").arg(m_nodeText));
        return false;
    }
    // Goods go only into categories with no children in use; children that are switched off do not
    // count. An invalid answer means that no such row was found.
    const QVariant child = m_module.MainConnection.scalar(
        QStringLiteral("select 1 from BM_SPLB where FL=? and QY_FLAG='T'") +
            m_module.MainConnection.dialect().limit(1),
        {m_category});
    if (child.isValid()) {
        ui::warn(QStringLiteral("请先在左侧窗口中选择[%1]的最下一级类别！").arg(m_nodeText));
        return false;
    }
    // An open edit is posted before the current row moves to the last one or a new one.
    if (m_goods.isEditing())
        m_goods.post();
    QVariantList remembered;
    QString candidate;
    // Code and remembered values are read before append(), which makes the new row current. On an
    // empty page the candidate stays empty and nothing is taken over.
    if (!m_goods.isEmpty()) {
        m_goods.last();
        candidate = m_goods.field("BM").asString();
        for (const QString& name : rememberedFields)
            remembered << m_goods.field(name).value();
    }
    const QString code = nextGoodsCode(m_category, candidate);
    m_goods.append();
    m_goods.field("BM").setAsString(code);
    // Marks the code as generated rather than typed; the save gets this list together with a way
    // to make another code.
    m_generated.remember(m_goods);
    m_goods.field("LB").setAsString(m_category);
    // Values and names share their positions. Without a previous row the list is empty and the
    // loop does nothing.
    for (qsizetype i = 0; i < remembered.size(); ++i)
        m_goods.field(rememberedFields[i]).setValue(remembered[i]);
    // Only prices still null become 0; one that the row already has is kept.
    for (const char* price : {"JHJ", "PFJ", "LSJ", "HYJ"}) {
        if (m_goods.field(q(price)).isNull())
            m_goods.field(q(price)).setValue(0.0);
    }
    // New goods start as no gift, open to discounts, earning points and in use.
    m_goods.field("ZP_FLAG").setAsString(QStringLiteral("F"));
    m_goods.field("DZ_FLAG").setAsString(QStringLiteral("T"));
    m_goods.field("JF_FLAG").setAsString(QStringLiteral("T"));
    m_goods.field("QY_FLAG").setAsString(QStringLiteral("T"));
    return true;
}

void GoodsRegister::copyRow()
{
    if (m_goods.isEmpty())
        return;
    // Emptied first, so that a second copy replaces the first and does not mix with it.
    m_copied.clear();
    for (int i = 0; i < m_goods.fieldCount(); ++i) {
        const data::Field& field = m_goods.fieldAt(i);
        // The code stays out because it is the row's key and must differ between goods. Added
        // fields are left out too. The category is copied, so pasting can move a row to another
        // one.
        if (field.name().compare(QLatin1String("BM"), Qt::CaseInsensitive) != 0 && !field.isAdded())
            m_copied.append({field.name(), field.value()});
    }
}

bool GoodsRegister::pasteRow()
{
    if (m_copied.isEmpty() || m_goods.isEmpty())
        return false;
    if (!m_goods.isEditing())
        m_goods.edit();
    // Commission rates are the operator's to change only with TCTZ; pasting is no way around.
    const bool commissions = mayChangeCommissions();
    m_prices.setHeld(true);  // the copied prices and discounts already agree
    // Nulls are written as well, so pasting also empties fields that were empty in the copied row.
    // Only the commission rates may be skipped.
    for (const auto& [name, value] : m_copied) {
        if (!commissions && name.startsWith(QLatin1String("TCL_"), Qt::CaseInsensitive))
            continue;
        m_goods.field(name).setValue(value);
    }
    // Released again so that later edits of prices and discounts are recalculated.
    m_prices.setHeld(false);
    return true;
}

bool GoodsRegister::removeCurrent()
{
    // The stored code: a code typed over in the grid is not what the lines point to.
    return removeRow(m_goods, m_removed,
                     [this](const QString& code) { return removalProblem(code); });
}

// Asked when a row is deleted and handed to the save as well, because a document may have come to
// use the code in the meantime.
QString GoodsRegister::removalProblem(const QString& code)
{
    // Bundles and splits name their components in columns of their own.
    return codeInUseProblem(
        m_module.MainConnection,
        {QStringLiteral("SPBM"), QStringLiteral("SPLIT_SPBM"), QStringLiteral("KBBM")}, code,
        QStringLiteral("商品"));
}

// GetNextCode changes the code passed to it, so it works on a copy and the caller's candidate
// stays as it was.
QString GoodsRegister::nextGoodsCode(const QString& category, const QString& candidate)
{
    QString code = candidate;
    dm::GetNextCode(m_module.MainConnection, code, category, QStringLiteral("0001"),
                    QStringLiteral("lb"), QStringLiteral("BM_SP"));
    return code;
}

// The steps point to this register's lists and capture `this`, so they must not outlive it. Both
// save() and regenerateShortSpellings() use them and thus keep the same rules.
SaveSteps GoodsRegister::saveSteps()
{
    SaveSteps steps;
    // An empty text means that the row may be saved. The code is checked first, so a row lacking
    // both is reported for its code.
    steps.check = [](data::Dataset& rows) {
        if (rows.field("BM").asString().isEmpty())
            return QStringLiteral("当前行的[商品编码]还没有填呢！");
        if (rows.field("LB").asString().isEmpty())
            return QStringLiteral("当前行的[类别]还没有填呢！");
        return QString();
    };
    steps.generated = &m_generated;
    // Uses the row's own category, not the one chosen in the tree, since a pasted or edited row
    // may belong to another.
    steps.nextCode = [this](data::Dataset& rows, const QString& candidate) {
        return nextGoodsCode(rows.field("LB").asString(), candidate);
    };
    steps.removed = &m_removed;
    steps.removalProblem = [this](const QString& code) { return removalProblem(code); };
    steps.writeProblem = [this] { return goneScheme(); };
    return steps;
}

// Empty when no chosen scheme has gone from its table; otherwise the message names the one that is
// missing.
QString GoodsRegister::goneScheme()
{
    const QString scheme = goneChosenCode(m_goods, QStringLiteral("ZPCX"),
                                          QStringLiteral("BM_ZPCX"),
                                          QStringLiteral("查找赠品促销方案"));
    return scheme.isEmpty() ? QString() : GoneSchemeText(scheme);
}

bool GoodsRegister::save(bool announce)
{
    if (m_module.LacksOtherRight(&m_goods, QStringLiteral("SPTZ")))
        return false;
    SaveSteps steps = saveSteps();
    // Only the success message is dropped; the checks stay the same, as the picker needs when it
    // saves before handing back codes.
    if (!announce)
        steps.success.clear();
    if (!saveRegister(m_goods, steps))
        return false;
    if (m_page.pageSize > 0) {
        // Rows added or deleted change the count of the list.
        KeysQuery keys;
        const dm::SqlCondition condition = pageCondition(keys);
        countAfterSave(m_page, m_module.MainConnection, QStringLiteral("BM_SP"), condition);
    }
    return true;
}

bool GoodsRegister::regenerateShortSpellings()
{
    if (!m_goods.isOpen() || m_module.LacksOtherRight(&m_goods, QStringLiteral("SPTZ")))
        return false;
    // Passes the same save steps as save(), so the new spellings are subject to the same checks on
    // codes, categories and schemes.
    return masterdata::regenerateShortSpellings(m_goods, saveSteps(), ShortSpellingWidth);
}

bool GoodsRegister::mayClose() const
{
    return masterdata::mayClose(m_goods);
}

}  // namespace masterdata
