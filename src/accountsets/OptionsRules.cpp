/*
 * Holds the account-set options while they are edited and writes back what changed. load takes a
 * snapshot of four tables, copies it into the public members and adds the ini and session values;
 * the setters check typed text and change only those members. save then compares three states: the
 * edits, the snapshot and a fresh read made under a lock. That comparison tells a change made here
 * from one made by another program, so load has to come before editing and saving.
 */
#include "accountsets/OptionsRules.h"

#include "accountsets/Flags.h"
#include "datamodule/Choosers.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/TFormDM.h"
#include "platform/data/Dataset.h"
#include "platform/prompts/Prompter.h"
#include "platform/system/Clock.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace accountsets {

namespace {

// The stored form of a tick, which isTrueFlag reads back.
QString flagText(bool value)
{
    return value ? QStringLiteral("T") : QStringLiteral("F");
}

const QString publicSection = QStringLiteral("Public");
const QString posSection = QStringLiteral("POS");

// load takes an empty name as "no such partner", so a partner whose MC is empty is treated like a
// missing one.
QString partnerName(db::Database& db, const QString& code)
{
    if (code.isEmpty())
        return {};
    return db
        .scalar(QStringLiteral("select MC from BM_WLDW where BM=?"), {code},
                QStringLiteral("读取往来单位"))
        .toString();
}

// The boxes of the text parameters, as the window names them.
const QMap<QString, QString>& textCaptions()
{
    // Also the list of columns whose length save checks: a text column left out here reaches the
    // database without that check.
    static const QMap<QString, QString> captions{
        {QStringLiteral("DWMC"), QStringLiteral("全称")},
        {QStringLiteral("DWJC"), QStringLiteral("简称")},
        {QStringLiteral("DZ"), QStringLiteral("地址")},
        {QStringLiteral("DH"), QStringLiteral("电话")},
        {QStringLiteral("DEFAULT_GHS"), QStringLiteral("供货商")},
        {QStringLiteral("DEFAULT_KH"), QStringLiteral("客户")},
        {QStringLiteral("Adv_Word"), QStringLiteral("广告词 内容")},
        {QStringLiteral("Adv_FontName"), QStringLiteral("字体")},
        {QStringLiteral("Adv_FontColor"), QStringLiteral("颜色")}};
    return captions;
}

// Decides how sameParameter compares a column. The prefix covers PageSize1 to PageSize7; a column
// that is neither a number here nor a flag is compared as text.
bool isNumberColumn(const QString& column)
{
    return column == QLatin1String("JF") || column == QLatin1String("BJ_DATE") ||
           column == QLatin1String("Adv_FontSize") || column.startsWith(QLatin1String("PageSize"));
}

// A parameter as the window holds it and as the table gives it: no text is an empty text, no
// number 0; numbers match to the column's two decimals.
bool sameParameter(const QString& column, const QVariant& a, const QVariant& b)
{
    // Half a hundredth is the limit: 12.50 and 12.504 count as the same, 12.50 and 12.51 as
    // different.
    if (isNumberColumn(column))
        return std::abs(a.toDouble() - b.toDouble()) < 0.005;
    // One bool side is enough, because a column missing from a map gives an invalid QVariant,
    // which reads as false and so equals an unticked box.
    if (a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool)
        return a.toBool() == b.toBool();
    return a.toString() == b.toString();
}

// Compares by position, so the same periods in another order count as a change. Times are compared
// in whole seconds, as the typed format has no milliseconds while the clock behind a new period
// may give some.
bool samePeriods(const QList<PromotionPeriodRow>& a, const QList<PromotionPeriodRow>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const auto seconds = [](const QDateTime& t) { return t.toSecsSinceEpoch(); };
        if (seconds(a[i].QSSJ) != seconds(b[i].QSSJ) || seconds(a[i].JZSJ) != seconds(b[i].JZSJ) ||
            std::abs(a[i].ZK - b[i].ZK) >= 0.005 || a[i].inUse != b[i].inUse)
            return false;
    }
    return true;
}

}  // namespace

std::optional<double> rangedNumber(const QString& title, const QString& typed, int low, int high,
                                   bool whole)
{
    bool ok = false;
    const QString text = typed.trimmed();
    // An empty text fails in both modes. With whole set, "2.5" and a number too large for an int
    // fail as well, and are told as not being a whole number rather than as out of range.
    const double value = whole ? text.toInt(&ok) : text.toDouble(&ok);
    if (!ok) {
        // One arg call fills all three places at once, so a typed "%3" is shown as it is; chained
        // calls would replace it.
        ui::warn(QStringLiteral("[%1]的值[%2]不是合法的%3！")
                     .arg(title, typed, whole ? QStringLiteral("整数") : QStringLiteral("数字")),
                 QStringLiteral("提示"));
        return std::nullopt;
    }
    // Both limits are allowed: from 0 to 4, a 4 passes and a 5 is refused.
    if (value < low || value > high) {
        ui::warn(QStringLiteral("[%1]的值[%2]超出允许范围[%3 - %4]！")
                     .arg(title, typed, QString::number(low), QString::number(high)),
                 QStringLiteral("提示"));
        return std::nullopt;
    }
    return value;
}

const QStringList& OptionsRules::parameterColumns()
{
    // Built once, on the first call: twelve named columns, seven page sizes and seven flags, 26 in
    // all. readTables reads these and save compares them, so a column added here takes part in
    // both.
    static const QStringList columns = [] {
        QStringList c{QStringLiteral("DWMC"),         QStringLiteral("DWJC"),
                      QStringLiteral("DZ"),           QStringLiteral("DH"),
                      QStringLiteral("DEFAULT_GHS"),  QStringLiteral("DEFAULT_KH"),
                      QStringLiteral("JF"),           QStringLiteral("BJ_DATE"),
                      QStringLiteral("Adv_Word"),     QStringLiteral("Adv_FontName"),
                      QStringLiteral("Adv_FontSize"), QStringLiteral("Adv_FontColor")};
        for (int i = 1; i <= 7; ++i)
            c << QStringLiteral("PageSize%1").arg(i);
        return c + flagColumns();
    }();
    return columns;
}

// Being in this list makes readTables turn a column into a bool and save turn it back into 'T' or
// 'F'.
const QStringList& OptionsRules::flagColumns()
{
    static const QStringList columns{QStringLiteral("BJ_AUTO"),   QStringLiteral("TS_AUTO"),
                                     QStringLiteral("JG_AUTO"),   QStringLiteral("QR_DBD"),
                                     QStringLiteral("ALLOW_FKC"), QStringLiteral("LIMIT_GHS"),
                                     QStringLiteral("ForcePage")};
    return columns;
}

// load fills the same thirteen keys. One listed here but not filled there would be written by save
// as an empty text.
const QStringList& OptionsRules::publicKeys()
{
    static const QStringList keys{QStringLiteral("TC"),      QStringLiteral("JD"),
                                  QStringLiteral("FS"),      QStringLiteral("CodeBarStorage"),
                                  QStringLiteral("SRF"),     QStringLiteral("JSFS"),
                                  QStringLiteral("QXFS"),    QStringLiteral("QXBTL"),
                                  QStringLiteral("QXSTR"),   QStringLiteral("GXType"),
                                  QStringLiteral("GXPort"),  QStringLiteral("CardType"),
                                  QStringLiteral("CardPort")};
    return keys;
}

const QStringList& OptionsRules::posKeys()
{
    static const QStringList keys{QStringLiteral("DH"), QStringLiteral("QX"), QStringLiteral("DY"),
                                  QStringLiteral("LJ"), QStringLiteral("BX")};
    return keys;
}

OptionsRules::OptionsRules(dm::TFormDM& dm) : m_dm(dm) {}

// Used for the snapshot in load, for the comparison inside save's transaction and for the new
// snapshot after a commit. The fixed row order matters, since save matches grid rows by their
// position.
OptionsRules::Tables OptionsRules::readTables() const
{
    db::Database& db = m_dm.MainConnection;
    const QString purpose = QStringLiteral("读取帐套选项");
    Tables t;
    QSqlQuery p = db.exec(QStringLiteral("select * from GG_XTBL"), {}, purpose);
    // Only the first row is used; with no row the parameters stay empty.
    if (p.next())
        for (const QString& column : parameterColumns()) {
            const QVariant value = p.value(column);
            t.parameters[column] =
                flagColumns().contains(column) ? QVariant(isTrueFlag(value)) : value;
        }
    QSqlQuery d =
        db.exec(QStringLiteral("select XH,XM,XSW,FW from GG_TB_XS order by XH"), {}, purpose);
    // A null XSW stays "no value" and is kept apart from 0, which is a valid number of places.
    while (d.next())
        t.decimalPlaces << DecimalPlaceRow{
            d.value(0).toInt(), d.value(1).toString(),
            d.value(2).isNull() ? std::nullopt : std::optional<int>(d.value(2).toInt()),
            d.value(3).toString()};
    QSqlQuery r =
        db.exec(QStringLiteral("select ID,KMMC,KMBM from GG_KM order by ID"), {}, purpose);
    while (r.next())
        t.accountRoles << AccountRoleRow{r.value(0).toInt(), r.value(1).toString(),
                                         r.value(2).toString()};
    // XH only sets the order and is not kept: a period is known by its place in the list, and save
    // numbers the periods anew.
    QSqlQuery c = db.exec(QStringLiteral("select QSSJ,JZSJ,ZK,QY_FLAG from GG_CXSD order by XH"),
                          {}, purpose);
    while (c.next())
        t.promotionPeriods << PromotionPeriodRow{db::toDateTime(c.value(0)),
                                                 db::toDateTime(c.value(1)), c.value(2).toDouble(),
                                                 isTrueFlag(c.value(3))};
    return t;
}

void OptionsRules::load()
{
    db::Database& db = m_dm.MainConnection;
    m_asRead = readTables();
    // The edits begin as copies; the snapshot itself must stay as read, or save could no longer
    // see what was changed.
    parameters = m_asRead.parameters;
    decimalPlaces = m_asRead.decimalPlaces;
    accountRoles = m_asRead.accountRoles;
    promotionPeriods = m_asRead.promotionPeriods;

    const dm::Session& s = m_dm.session();
    const ini::IniFile* ini = m_dm.DefaultIni();
    // Without an ini file each key takes its fallback, so the dialog can still be filled.
    const auto read = [&](const QString& section, const QString& key, const QString& fallback) {
        return ini ? ini->ReadString(section, key, fallback) : fallback;
    };
    // The first four values come from the ini with a default for each; the other nine are taken
    // from the session and not read from the file here.
    publicValues = {
        {QStringLiteral("TC"), read(publicSection, QStringLiteral("TC"), QStringLiteral("0"))},
        {QStringLiteral("JD"), read(publicSection, QStringLiteral("JD"), QStringLiteral("2"))},
        {QStringLiteral("FS"), read(publicSection, QStringLiteral("FS"), QStringLiteral("0"))},
        {QStringLiteral("CodeBarStorage"),
         read(publicSection, QStringLiteral("CodeBarStorage"), QStringLiteral("DB_Codebar.db"))},
        {QStringLiteral("SRF"), s.InputMethodName},
        {QStringLiteral("JSFS"), s.DefaultSettlementMethod},
        {QStringLiteral("QXFS"), s.DrawerPort},
        {QStringLiteral("QXBTL"), s.DrawerBaud},
        {QStringLiteral("QXSTR"), s.DrawerCommand},
        {QStringLiteral("GXType"), s.DisplayType},
        {QStringLiteral("GXPort"), s.DisplayPort},
        {QStringLiteral("CardType"), s.CardReaderType},
        {QStringLiteral("CardPort"), s.CardReaderPort},
    };
    posValues.clear();
    for (const QString& key : posKeys()) {
        // DH is the one key that is on when nothing is stored.
        const bool fallback = key == QLatin1String("DH");
        posValues[key] = ini ? ini->ReadBool(posSection, key, fallback) : fallback;
    }

    // The session's partner replaces the one from the table in the edits only, not in the
    // snapshot. Where the two differ, save sees a change and writes the session's code even if
    // nobody touched the box. It has to follow the copying of the parameters above, which would
    // overwrite it.
    supplierName = partnerName(db, s.DefaultSupplier);
    if (!supplierName.isEmpty())
        parameters[QStringLiteral("DEFAULT_GHS")] = s.DefaultSupplier;
    customerName = partnerName(db, s.DefaultCustomer);
    if (!customerName.isEmpty())
        parameters[QStringLiteral("DEFAULT_KH")] = s.DefaultCustomer;
}

// Asked again by save, which leaves role changes out while this is false.
bool OptionsRules::rolesEditable() const
{
    return m_dm.session().AccountingPeriod.activated;
}

bool OptionsRules::setDecimalPlaces(int row, const QString& typed)
{
    if (row < 0 || row >= decimalPlaces.size())
        return false;
    const QString title = QStringLiteral("保留小数位位数");
    const QString text = typed.trimmed();
    // Handled before rangedNumber, which would refuse an empty text as no number.
    if (text.isEmpty()) {
        decimalPlaces[row].XSW.reset();
        return true;
    }
    const auto value = rangedNumber(title, typed, 0, 4, true);
    if (!value)
        return false;
    // The cast loses nothing, as the value was parsed as a whole number.
    decimalPlaces[row].XSW = int(*value);
    return true;
}

// Replaces the code and the name together: the search runs by the typed text, the user picks among
// the matches, and the picked record supplies both.
void OptionsRules::lookUpPartner(bool supplier, const QString& typed, QObject* owner)
{
    const QString column = supplier ? QStringLiteral("DEFAULT_GHS") : QStringLiteral("DEFAULT_KH");
    QString& name = supplier ? supplierName : customerName;
    const QString text = typed.trimmed();
    // An empty text matches nothing.
    const QString key = text.isEmpty() ? QStringLiteral("@@空值@@") : text;
    QString code;
    // Cleared before the search, so a failed search or no pick leaves no old name beside an empty
    // code.
    name.clear();
    try {
        data::Dataset partners(m_dm.MainConnection);
        const dm::SqlCondition match =
            dm::CodeOrTextCondition(m_dm.MainConnection, QStringLiteral("BM_WLDW"), key);
        partners.setSql(QStringLiteral("select * from BM_WLDW where ") + match.text, match.params);
        partners.open();
        // Emptying the box is a way to remove the default partner, so it brings no warning.
        if (partners.isEmpty() && !text.isEmpty())
            ui::warn(supplier ? QStringLiteral("无符合条件的供货商！")
                              : QStringLiteral("无符合条件的客户！"));
        dm::PickPartnerFromList(m_dm, partners, owner);
        // The record that is current after the pick counts as the choice; a closed or empty
        // dataset means none was made.
        if (partners.isOpen() && !partners.isEmpty()) {
            code = partners.field(QStringLiteral("BM")).asString();
            name = partners.field(QStringLiteral("MC")).asString();
        }
    } catch (const db::Error& e) {
        ui::showFailure(QStringLiteral("查找往来单位"), e.text());
    }
    // Also reached after a database error, when the code is still empty and the parameter is
    // cleared.
    parameters[column] = code;
}

PromotionPeriodRow OptionsRules::newPromotionPeriod() const
{
    // The clock is read once, so start and end are equal. save accepts that, since it refuses only
    // an end before the start. The row is returned, not added to the list.
    const QDateTime now = sys::Clock::current().now();
    return PromotionPeriodRow{now, now, 100, true};
}

// The same format setPromotionPeriod tries first, so a shown time can be typed back as it stands.
QString OptionsRules::periodTimeText(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Checks one field by itself. Start and end are not compared here, which lets either be changed
// first; save refuses a period whose end is the earlier one.
bool OptionsRules::setPromotionPeriod(int row, PeriodField field, const QString& typed)
{
    if (row < 0 || row >= promotionPeriods.size())
        return false;
    PromotionPeriodRow& period = promotionPeriods[row];
    const QString text = typed.trimmed();
    if (field == PeriodField::Discount) {
        const auto value = rangedNumber(QStringLiteral("折扣(%)"), typed, 0, 100, false);
        if (!value)
            return false;
        period.ZK = *value;
        return true;
    }
    // Tried from the fullest form to the shortest: with seconds, with minutes, then the day alone.
    QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!time.isValid())
        time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm"));
    if (!time.isValid()) {
        const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        // A day alone covers the whole day: as a start it means its first moment, as an end
        // 23:59:59.
        if (day.isValid())
            time =
                field == PeriodField::Start ? day.startOfDay() : QDateTime(day, QTime(23, 59, 59));
    }
    if (!time.isValid()) {
        const QString title =
            field == PeriodField::Start ? QStringLiteral("起始时间") : QStringLiteral("截止时间");
        ui::warn(QStringLiteral("[%1]的值[%2]不是合法的日期时间！").arg(title, typed),
                 QStringLiteral("提示"));
        // The period is still untouched at this point, so the old time stays.
        return false;
    }
    (field == PeriodField::Start ? period.QSSJ : period.JZSJ) = time;
    return true;
}

// QMap runs in key order, so equal values give equal lists whatever the order in which they were
// set.
QStringList OptionsRules::editedValues() const
{
    QStringList values;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        values << it.key() + u'=' + it.value().toString();
    // -1 stands for no value and cannot be mistaken for a typed one, which lies between 0 and 4.
    for (const DecimalPlaceRow& row : decimalPlaces)
        values << QStringLiteral("XSW%1=%2").arg(row.XH).arg(row.XSW ? *row.XSW : -1);
    for (const AccountRoleRow& row : accountRoles)
        values << QStringLiteral("KMBM%1=").arg(row.ID) + row.KMBM;
    for (const PromotionPeriodRow& row : promotionPeriods)
        values << periodTimeText(row.QSSJ) + u'|' + periodTimeText(row.JZSJ) + u'|' +
                      QString::number(row.ZK) + u'|' + (row.inUse ? u'T' : u'F');
    for (auto it = publicValues.cbegin(); it != publicValues.cend(); ++it)
        values << QStringLiteral("Public.") + it.key() + u'=' + it.value();
    for (auto it = posValues.cbegin(); it != posValues.cend(); ++it)
        values << QStringLiteral("POS.") + it.key() + u'=' + (it.value() ? u'T' : u'F');
    return values;
}

int OptionsRules::textWidth(const QString& column) const
{
    const auto columns = m_dm.MainConnection.tableColumns(QStringLiteral("GG_XTBL"));
    static const QRegularExpression width(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    // Takes a single number in brackets: "varchar(40)" gives 40, while "decimal(18,2)" or a type
    // without brackets gives 0, which save reads as no limit.
    const QRegularExpressionMatch m =
        width.match(columns ? columns->declaredType(column) : QString());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Runs in a fixed order: the checks, the ini keys, then the tables under a lock, where changes and
// conflicts are worked out before the first changed value is written. False does not always mean
// that nothing was stored, because the ini keys or the tables may have been written by then.
bool OptionsRules::save()
{
    // Told in the box's own words before anything is written; the engine would only say that
    // some value does not fit.
    for (auto it = textCaptions().cbegin(); it != textCaptions().cend(); ++it) {
        const int width = textWidth(it.key());
        // Counts whole characters: one outside the basic plane takes two QChars but counts once.
        // With a width of 40, 40 characters pass and 41 are refused.
        if (width > 0 && parameters.value(it.key()).toString().toUcs4().size() > width) {
            ui::warn(QStringLiteral("[%1]不能超过%2个字符！").arg(it.value()).arg(width),
                     QStringLiteral("提示"));
            return false;
        }
    }
    for (int i = 0; i < promotionPeriods.size(); ++i)
        if (promotionPeriods.at(i).JZSJ < promotionPeriods.at(i).QSSJ) {
            // Periods are told by their place from 1, the same number save gives them as XH.
            ui::warn(
                QStringLiteral("第%1个促销时段的[截止时间]早于[起始时间]，不能保存！").arg(i + 1),
                QStringLiteral("提示"));
            return false;
        }
    // This computer's keys and the account set's tables are saved apart: a settings file that
    // cannot be written is told, and the tables are saved all the same.
    QString unwritable;
    if (ini::IniFile* ini = m_dm.DefaultIni()) {
        try {
            for (const QString& key : publicKeys())
                ini->WriteString(publicSection, key, publicValues.value(key));
            for (const QString& key : posKeys())
                ini->WriteBool(posSection, key, posValues.value(key));
        } catch (const ini::WriteError&) {
            // The first failing write ends both loops, so the keys after it are not tried. The
            // text is kept and told once the outcome for the tables is known.
            unwritable = ini::unwritableText(*ini);
        }
    }
    db::Database& db = m_dm.MainConnection;
    try {
        db::Transaction transaction(db);
        const QString purpose = QStringLiteral("保存帐套选项");
        // Only what was changed here is written, and only where the table still holds what
        // was read: another program's save in between is neither undone nor overwritten.
        // Every save locks the one parameter row first, so two saves take their turns.
        db.execExpectingOne(QStringLiteral("update GG_XTBL set DWMC=DWMC"), {}, purpose);
        // Read after the lock is taken, so another save that begins with the same lock cannot
        // change these rows before this transaction ends.
        const Tables stored = readTables();
        bool changedElsewhere = false;
        QStringList assignments;
        QVariantList values;
        for (const QString& column : parameterColumns()) {
            // Three states decide. If JF was read as 10 and typed as 15, it is written while the
            // table still holds 10, and is a conflict when the table holds 12. Typed as 12 with 12
            // in the table, it needs no write.
            const QVariant value = parameters.value(column);
            const QVariant read = m_asRead.parameters.value(column);
            const QVariant now = stored.parameters.value(column);
            // Unchanged here, or the other program made the same change.
            if (sameParameter(column, value, read) || sameParameter(column, value, now))
                continue;
            if (!sameParameter(column, now, read))
                changedElsewhere = true;
            // Name and value are added together, which keeps the question marks and the bound
            // values in the same order.
            assignments << column + QStringLiteral("=?");
            values << (flagColumns().contains(column) ? QVariant(flagText(value.toBool())) : value);
        }
        // The grid rows changed here; a row the other program changed otherwise is a conflict.
        const auto changedRows = [&](const auto& now, const auto& read, const auto& inTable,
                                     auto value) {
            QList<int> rows;
            // Matches rows by position, which holds only while the edits keep the number and order
            // of the rows.
            for (int i = 0; i < now.size() && i < read.size(); ++i) {
                if (value(now[i]) == value(read[i]))
                    continue;
                // A row gone from the table is a conflict, too. One that another program set to
                // the same new value is not, and is simply written again.
                if (i >= inTable.size() ||
                    (value(inTable[i]) != value(read[i]) && value(inTable[i]) != value(now[i])))
                    changedElsewhere = true;
                rows << i;
            }
            return rows;
        };
        const QList<int> decimalRows =
            changedRows(decimalPlaces, m_asRead.decimalPlaces, stored.decimalPlaces,
                        [](const DecimalPlaceRow& row) { return row.XSW; });
        // While the roles may not be edited, differences in them are neither written nor checked
        // for conflicts.
        const QList<int> roleRows =
            rolesEditable() ? changedRows(accountRoles, m_asRead.accountRoles, stored.accountRoles,
                                          [](const AccountRoleRow& row) { return row.KMBM; })
                            : QList<int>();
        // Periods have no key to match them by, so the list is compared as a whole: a change to
        // any period there and a different one here make a conflict.
        const bool periodsChanged = !samePeriods(promotionPeriods, m_asRead.promotionPeriods);
        if (periodsChanged && !samePeriods(stored.promotionPeriods, m_asRead.promotionPeriods) &&
            !samePeriods(stored.promotionPeriods, promotionPeriods))
            changedElsewhere = true;
        if (changedElsewhere) {
            // Ends the transaction before the message, so the lock is not held while the message
            // is open.
            transaction.rollback();
            ui::warn(
                QStringLiteral("保存失败！原因：帐套选项已被其他用户修改，请退出后重新打开"
                               "[帐套选项]再修改！"));
            // The ini failure has not been told yet, and this is the last chance before returning.
            if (!unwritable.isEmpty())
                ui::showFailure(QStringLiteral("本机设置保存"), unwritable);
            return false;
        }
        if (periodsChanged) {
            // The list is replaced as a whole, which also removes deleted periods and closes gaps:
            // of three periods with the second removed, the other two are stored as 1 and 2.
            db.exec(QStringLiteral("delete from GG_CXSD"), {}, purpose);
            for (int i = 0; i < promotionPeriods.size(); ++i) {
                const PromotionPeriodRow& period = promotionPeriods.at(i);
                db.exec(QStringLiteral(
                            "insert into GG_CXSD(XH,QSSJ,JZSJ,ZK,QY_FLAG) values(?,?,?,?,?)"),
                        {i + 1, db::dateTimeText(period.QSSJ), db::dateTimeText(period.JZSJ),
                         period.ZK, flagText(period.inUse)},
                        purpose);
            }
        }
        for (int i : decimalRows) {
            const DecimalPlaceRow& row = decimalPlaces.at(i);
            // No value is bound as a null of type int. The row is found by its XH, not by its
            // place in the grid.
            db.exec(QStringLiteral("update GG_TB_XS set XSW=? where XH=?"),
                    {row.XSW ? QVariant(*row.XSW) : QVariant(QMetaType(QMetaType::Int)), row.XH},
                    purpose);
        }
        for (int i : roleRows)
            db.exec(QStringLiteral("update GG_KM set KMBM=? where ID=?"),
                    {accountRoles.at(i).KMBM, accountRoles.at(i).ID}, purpose);
        // Column names come from the fixed list above, never from outside.
        if (!assignments.isEmpty())
            db.execExpectingOne(QStringLiteral("update GG_XTBL set ") + assignments.join(u','),
                                values, purpose);
        transaction.commit();
    } catch (const db::Error& e) {
        // The edits and the old snapshot are left as they were, so the user can correct the cause
        // and save again.
        ui::warn(QStringLiteral("保存失败！原因：") + e.text());
        if (!unwritable.isEmpty())
            ui::showFailure(QStringLiteral("本机设置保存"), unwritable);
        return false;
    }
    // What this save wrote is what the next one starts from.
    m_asRead = readTables();
    // The tables are committed by now, yet the answer is false because this computer's keys were
    // not all written.
    if (!unwritable.isEmpty()) {
        ui::warn(QStringLiteral("帐套选项已保存，本机设置保存失败！原因：") + unwritable);
        return false;
    }
    ui::inform(QStringLiteral("保存成功！"));
    return true;
}

}  // namespace accountsets
