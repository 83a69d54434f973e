/*
 * Closes a business year of the connected account set in two runs that the user starts separately.
 * carryForward writes opening documents dated 1 January of the following year for stock, account
 * balances, partner items and member balances, and moves the accounting period on. clearYear
 * deletes documents dated before that day and refuses while the year has not been carried. Both
 * check the year text, ask the user, make an automatic backup and then write inside one
 * transaction. The head of the partner-item document is the record of a finished carry, so its
 * date and summary tie the two runs together.
 */
#include "accountsets/YearEndCarryForward.h"

#include "accountsets/AccountSetCreation.h"
#include "accountsets/BackupRules.h"
#include "datamodule/Numbering.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/TFormDM.h"
#include "platform/data/Dataset.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/prompts/Prompter.h"

#include <QDate>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace accountsets {

namespace {

const QString caption = QStringLiteral("提示：");
const QString carryAction = QStringLiteral("帐套结转");
const QString clearAction = QStringLiteral("帐套清理");
const QString T = QStringLiteral("T");

// The first document of every carry-forward: its presence marks the year as carried.
const QString partnerItemsSummary = QStringLiteral("年初结转-应收应付");

// Midnight of 1 January after `year`, as text: 2024 gives the start of 2025-01-01. The opening
// documents carry this date, and carriedForward searches for it.
QString openingDate(int year)
{
    return db::dateTimeText(QDate(year + 1, 1, 1).startOfDay());
}

// An empty callback is allowed and skipped. The backup steps pass -1 as percent, since they have
// no place on the 0 to 100 scale.
void report(const Progress& progress, const QString& step, int percent)
{
    if (progress)
        progress(step, percent);
}

// One line of the opening account document.
struct AccountLine {
    // marker names the column (DWBM, CKBM or YGBM) by which an account is broken down. It stays
    // empty for an account without a breakdown and for the sub-account lines added later.
    QString KMID, KMBM, KMMC, FL, FX, marker;
    // Running totals, not yet the figures to store: they start with YE on one side, take up the
    // year's movements on both, and are netted only when the line is written.
    double NC_JF = 0, NC_DF = 0;
    QHash<QString, QString> auxiliary;  // DWBM / CKBM / YGBM of a sub-account line
};

// The eight kinds of open business documents carried as partner items.
struct OpenDocumentKind {
    // Joined with "_ZB" to give the table to read, so RKD reads RKD_ZB.
    const char* prefix;
    const char* name;
    // Stored as KXLX of the carried line; the column named by `due` supplies its JSQZ.
    const char* balance;
    const char* due;  // empty: none
    // Adds the condition BJ='T', so that of these documents only the flagged ones are carried.
    bool advancesOnly;
};

// The order here is the order in which the carried lines are numbered. The Chinese texts are
// decoded as UTF-8 where they are used, the table and column names as Latin-1.
const OpenDocumentKind openKinds[] = {
    {"RKD", "采购入库单", "应付账款", "FKQZ", false},
    {"THD", "采购退货单", "应收账款", "SKQZ", false},
    {"XSD", "销售出库单", "应收账款", "SKQZ", false},
    {"XTD", "销售退货单", "应付账款", "FKQZ", false},
    {"SKD", "收款单", "预收账款", "", true},
    {"FKD", "付款单", "预付账款", "", true},
    {"SRD", "收入单", "应收账款", "", false},
    {"ZCD", "支出单", "应付账款", "", false},
};

}  // namespace

YearEndCarryForward::YearEndCarryForward(dm::TFormDM& dm) : m_dm(dm) {}

// The year before the session's work date: a work date in 2025 gives 2024.
int YearEndCarryForward::defaultYear() const
{
    return m_dm.session().WorkDate.year() - 1;
}

// Returns 0 after telling the user why the text was refused. Callers stop on 0, which cannot be
// mistaken for a year because the smallest one accepted is 1900.
int YearEndCarryForward::yearOf(const QString& yearText)
{
    const QString text = yearText.trimmed();
    if (text.isEmpty()) {
        ui::inform(QStringLiteral("请先填写[结转数据所属年度]!"), caption);
        return 0;
    }
    bool ok = false;
    const int year = text.toInt(&ok);
    // The upper bound leaves room for year + 1, which the opening date and the new period use:
    // 9998 leads to 9999, the last year of four digits.
    if (!ok || year < 1900 || year > 9998) {
        ui::warn(QStringLiteral("[结转数据所属年度]的值[%1]不是有效的年份！").arg(text), caption);
        return 0;
    }
    return year;
}

// Looks for the head that writeOpeningPartnerItems writes before it reads any item, so a year
// without open items still counts as carried. If the summary text were changed, years carried
// under the old text would no longer be recognised and clearYear would refuse them.
bool YearEndCarryForward::carriedForward(int year)
{
    return m_dm.MainConnection
               .scalar(QStringLiteral("select count(*) from QCWLD_ZB where ") +
                           m_dm.MainConnection.dialect().sameDateTime(QStringLiteral("RQ")) +
                           QStringLiteral(" and ZY=?"),
                       {openingDate(year), partnerItemsSummary}, QStringLiteral("读取年终结转记录"))
               .toInt() > 0;
}

// The three writers share one transaction and one commit, so a year cannot end up with opening
// stock but no opening accounts. False stands alike for a refusal, a "no" from the user and a
// failure; true is returned only after the commit.
bool YearEndCarryForward::carryForward(const QString& yearText, const Progress& progress)
{
    const int year = yearOf(yearText);
    if (year == 0)
        return false;
    if (!ui::askYesNo(
            QStringLiteral("为确保数据安全，在结转前应先备份[%1]年帐套，您确信已经备份了吗？")
                .arg(year)))
        return false;
    db::Database& database = m_dm.MainConnection;
    const auto refusedTwice = [&] {
        ui::warn(QStringLiteral("[%1]年的帐套已经结转过，不能重复结转！").arg(year), caption);
        return false;
    };
    try {
        if (carriedForward(year))
            return refusedTwice();
        // A year before the period is closed already: carrying it would move the period back.
        const QVariant periodYear = database.scalar(
            QStringLiteral("select max(QYND) from GG_XTBL"), {}, QStringLiteral("读取会计期间"));
        // With the period at 2025, carrying 2024 or 2023 is refused and 2025 is allowed. A null
        // maximum, as from an empty table, lets the run go on.
        if (!periodYear.isNull() && periodYear.toInt() > year) {
            ui::warn(QStringLiteral("帐套的会计期间已从[%1]年开始，不能再结转[%2]年！")
                         .arg(periodYear.toInt())
                         .arg(year),
                     caption);
            return false;
        }
        report(progress, QStringLiteral("正在备份帐套..."), -1);
        // Taken before the transaction begins, so the backup holds the account set with its old
        // accounting period and without the new opening documents.
        BackupRules(m_dm).automaticBackup(carryAction, QStringLiteral("结转前"));
        // Stock, accounts and partner items are read apart; a till posting meanwhile must not
        // make them disagree.
        db::Transaction transaction(database, db::Transaction::Mode::Snapshot);
        // Placed ahead of the second check because that check relies on the lock this update
        // takes. The statement has no condition, so every row of GG_XTBL gets the new period.
        database.execute(QStringLiteral("update GG_XTBL set QYND=?,QYYF=1,DQYF=1"), {year + 1},
                         QStringLiteral("设置会计期间"));
        // Asked again under the lock: another program may have carried the year meanwhile.
        if (carriedForward(year)) {
            // Rolled back before the message appears, so the lock is not held while the dialog
            // waits for the user. It also takes back the period change above.
            transaction.rollback();
            return refusedTwice();
        }
        writeOpeningStock(year, progress);
        report(progress, QStringLiteral("正在结转科目余额..."), 60);
        writeOpeningAccounts(year);
        report(progress, QStringLiteral("正在结转往来及会员余额..."), 75);
        writeOpeningPartnerItems(year);
        report(progress, QStringLiteral("正在保存..."), 95);
        transaction.commit();
    } catch (const db::Error& error) {
        ui::showFailure(carryAction, error.text(), caption);
        return false;
    } catch (const std::exception& error) {
        ui::showFailure(carryAction, QString::fromUtf8(error.what()), caption);
        return false;
    }
    // The session's copy of the period follows only after the commit; changed earlier, it would
    // differ from the database whenever a writer failed.
    dm::AccountingPeriodState& period = m_dm.session().AccountingPeriod;
    period.year = year + 1;
    period.firstMonth = 1;
    period.currentMonth = 1;
    report(progress, QStringLiteral("结转完成"), 100);
    ui::inform(QStringLiteral("帐套结转成功！"), caption);
    return true;
}

// Writes one approved QCKCD document for each warehouse with stock. The figures are those KC_KCDTB
// holds at the moment of the run; `year` serves only to date the documents.
void YearEndCarryForward::writeOpeningStock(int year, const Progress& progress)
{
    db::Database& database = m_dm.MainConnection;
    const dm::Session& s = m_dm.session();
    QStringList warehouses;
    QStringList names;
    QSqlQuery list = database.exec(QStringLiteral("select BM,MC from BM_CK order by BM"), {},
                                   QStringLiteral("读取仓库"));
    while (list.next()) {
        warehouses << list.value(0).toString();
        names << list.value(1).toString();
    }
    db::Statement line = database.statement(
        QStringLiteral("insert into QCKCD_MX(ID,XH,SPBM,SPMC,SX01,SX02,SX03,SX04,JLDW,SL,DJ,JE) "
                       "values(?,?,?,?,?,?,?,?,?,?,?,?)"),
        QStringLiteral("写入期初库存单"));
    for (int w = 0; w < warehouses.size(); ++w) {
        // Stock takes the range from 10 to just under 60, where the accounts begin: four
        // warehouses report 10, 22, 35 and 47. Without warehouses the loop does not run, so the
        // division never meets a zero.
        report(progress, QStringLiteral("正在结转库存[%1]...").arg(names.at(w)),
               10 + 50 * w / int(warehouses.size()));
        // A row counts as stock when either figure is not zero, so an amount left over on a zero
        // quantity is carried too, as are negative figures.
        QSqlQuery rows = database.exec(
            QStringLiteral("select K.SPBM,S.MC,S.SX01,S.SX02,S.SX03,S.SX04,S.JLDW,K.KCSL,K.CBJJ,"
                           "K.KCJE from KC_KCDTB K,BM_SP S where K.SPBM=S.BM and "
                           "(K.KCJE<>0 or K.KCSL<>0) and K.CKBM=? order by K.SPBM"),
            {warehouses.at(w)}, QStringLiteral("读取库存"));
        // Read to the end first: PostgreSQL drops the rows of a query still being read when
        // the connection runs another statement.
        std::vector<QVariantList> stock;
        while (rows.next()) {
            QVariantList values;
            values.reserve(12);
            for (int c = 0; c < 10; ++c)
                values << rows.value(c);
            stock.push_back(std::move(values));
        }
        // Skipped before a number is reserved, so a warehouse without stock neither gets an empty
        // document nor uses up a number.
        if (stock.empty())
            continue;
        const QString number = dm::ReserveDocNo(database, s, QStringLiteral("QCKCD"));
        int lines = 0;
        double quantity = 0;
        double amount = 0;
        for (QVariantList& values : stock) {
            // Positions 7 and 9 are KCSL and KCJE only while the row is as it was read; the two
            // values put in front below shift them to 9 and 11. The line number goes in first and
            // the document number second, which yields the ID, XH order of the insert.
            quantity += values.at(7).toDouble();
            amount += values.at(9).toDouble();
            values.prepend(++lines);
            values.prepend(number);
            line.execute(values);
        }
        // The head follows its lines because ZSL and ZJE are totals that are known only after the
        // loop.
        database.execute(
            QStringLiteral("insert into QCKCD_ZB(ID,RQ,CKBM,CKMC,ZSL,ZJE,ZY,ZDR,SHR,SH) "
                           "values(?,?,?,?,?,?,?,?,?,?)"),
            {number, openingDate(year), warehouses.at(w), names.at(w), quantity, amount,
             QStringLiteral("年初结转"), s.OperatorCode, s.OperatorName, T},
            QStringLiteral("写入期初库存单"));
    }
}

// Works in memory in three passes: it loads the chart of accounts with YE, adds the year's voucher
// movements to the lines they concern, then nets each line and writes it.
void YearEndCarryForward::writeOpeningAccounts(int year)
{
    db::Database& database = m_dm.MainConnection;
    const dm::Session& s = m_dm.session();
    // One row per combination of the three account levels, name and auxiliary codes, summed over
    // the approved vouchers of the year. The join with BM_KM leaves out voucher lines whose KM1BM
    // is not in the chart of accounts.
    QSqlQuery movements = database.exec(
        QStringLiteral("select M.KM1BM,M.KM2BM,M.KM3BM,M.KMQC,M.DWBM,M.CKBM,M.YGBM,"
                       "sum(M.JFJE) as JFJE,sum(M.DFJE) as DFJE from JZPZ_ZB Z,JZPZ_MX M,BM_KM B "
                       "where Z.ID=M.ID and M.KM1BM=B.BM and ") +
            database.dialect().yearOf(QStringLiteral("Z.RQ")) +
            QStringLiteral("=? and Z.SH=? "
                           "group by M.KM1BM,M.KM2BM,M.KM3BM,M.KMQC,M.DWBM,M.CKBM,M.YGBM"),
        {year, T}, QStringLiteral("读取凭证发生额"));
    struct Movement {
        QString km1, km2, km3, name;
        QHash<QString, QString> auxiliary;
        double debit = 0, credit = 0;
    };
    std::vector<Movement> rows;
    while (movements.next()) {
        Movement m;
        m.km1 = movements.value(0).toString().trimmed();
        m.km2 = movements.value(1).toString().trimmed();
        m.km3 = movements.value(2).toString().trimmed();
        m.name = movements.value(3).toString();
        m.auxiliary.insert(QStringLiteral("DWBM"), movements.value(4).toString());
        m.auxiliary.insert(QStringLiteral("CKBM"), movements.value(5).toString());
        m.auxiliary.insert(QStringLiteral("YGBM"), movements.value(6).toString());
        m.debit = movements.value(7).toDouble();
        m.credit = movements.value(8).toDouble();
        rows.push_back(std::move(m));
    }
    // Without movements no QCKMD document is written. The year still counts as carried, since that
    // depends on the partner-item document alone.
    if (rows.empty())
        return;

    data::Dataset accounts(database);
    accounts.setSql(QStringLiteral("select * from BM_KM order by ID"));
    dm::OpenLedgerAccountList(accounts, QStringLiteral("fc"), QString::number(year));
    std::vector<AccountLine> lines;
    QHash<QString, std::size_t> byCode;
    for (int r = 0; r < accounts.recordCount(); ++r) {
        accounts.moveTo(r);
        AccountLine line;
        line.KMID = accounts.field(QStringLiteral("ID")).asString().trimmed();
        line.KMBM = accounts.field(QStringLiteral("BM")).asString().trimmed();
        line.KMMC = accounts.field(QStringLiteral("MC")).asString();
        line.FL = accounts.field(QStringLiteral("FL")).asString();
        line.FX = accounts.field(QStringLiteral("FX")).asString().trimmed();
        const auto flag = [&](const char* name) {
            return accounts.field(QLatin1String(name)).asString().trimmed() == T;
        };
        // A later test overwrites an earlier one, so a line has a single breakdown: with both
        // FZ_DW and FZ_YG set, the marker ends as YGBM.
        if (flag("FZ_DW"))
            line.marker = QStringLiteral("DWBM");
        if (flag("FZ_CK"))
            line.marker = QStringLiteral("CKBM");
        if (flag("FZ_YG"))
            line.marker = QStringLiteral("YGBM");
        // FX picks the side on which YE starts: 借 puts it in NC_JF, anything else in NC_DF.
        const double balance = accounts.field(QStringLiteral("YE")).asDouble();
        (line.FX == QStringLiteral("借") ? line.NC_JF : line.NC_DF) = balance;
        // When a code occurs twice, movements go to its first line; the second is still written
        // with its own YE.
        if (!byCode.contains(line.KMBM))
            byCode.insert(line.KMBM, lines.size());
        lines.push_back(std::move(line));
    }
    // The pointer leads into `lines` and is valid only until the next push_back, so each use below
    // stays inside its own if block. An empty or unknown code gives null.
    const auto find = [&](const QString& code) -> AccountLine* {
        const auto found = byCode.constFind(code);
        return code.isEmpty() || found == byCode.constEnd() ? nullptr : &lines[*found];
    };
    // Adds a line for an auxiliary code that has none yet. Its KMID is the parent's with a comma
    // and the code, and it takes over FX so that it is netted on the same side. Registering the
    // code lets the next movement with it find this line instead of adding another.
    const auto addSubLine = [&](const AccountLine& parent, const QString& code, const QString& name,
                                int indent) -> AccountLine& {
        AccountLine line;
        line.FX = parent.FX;
        line.FL = parent.FL;
        line.KMID = parent.KMID + QLatin1Char(',') + code;
        line.KMBM = code;
        line.KMMC = QString(indent, QLatin1Char(' ')) + name;
        byCode.insert(code, lines.size());
        lines.push_back(std::move(line));
        return lines.back();
    };
    for (const Movement& m : rows) {
        QString a1;
        QString a2;
        AccountLine remembered;
        // A movement is added at every level that has a line: for km1 "1001" first to the line
        // with code "1", then to "1001", then to those of km2 and km3. A level without a line is
        // passed over or, under a breakdown, gets a new one.
        if (AccountLine* line = find(m.km1.left(1))) {
            line->NC_JF += m.debit;
            line->NC_DF += m.credit;
        }
        if (AccountLine* line = find(m.km1)) {
            line->NC_JF += m.debit;
            line->NC_DF += m.credit;
            // A marker here means that km2 is to be taken as a code of that breakdown. The copy is
            // kept because `line` ends with this block, while a sub-account line may need the
            // parent's KMID, FX and FL further down.
            a1 = line->marker;
            remembered = *line;
        }
        if (AccountLine* line = find(m.km2)) {
            line->NC_JF += m.debit;
            line->NC_DF += m.credit;
            if (!a1.isEmpty()) {
                line->auxiliary[a1] = m.auxiliary.value(a1);
            } else {
                // The second level can supply the breakdown only when the first has none, so at
                // most one of a1 and a2 is set for a movement.
                a2 = line->marker;
                remembered = *line;
            }
        } else if (!a1.isEmpty() && !m.km2.isEmpty()) {
            // Assigned rather than added, because the line is new and starts from zero. If a1 is
            // empty, an unknown km2 creates nothing and its amounts remain in the levels already
            // found.
            AccountLine& added = addSubLine(remembered, m.km2, m.name, 2);
            added.NC_JF = m.debit;
            added.NC_DF = m.credit;
            added.auxiliary[a1] = m.auxiliary.value(a1);
        }
        if (AccountLine* line = find(m.km3)) {
            line->NC_JF += m.debit;
            line->NC_DF += m.credit;
            if (!a2.isEmpty())
                line->auxiliary[a2] = m.auxiliary.value(a2);
        } else if (!a2.isEmpty() && !m.km3.isEmpty()) {
            // Same step one level down; the four spaces of indent show the extra depth in the
            // account name.
            AccountLine& added = addSubLine(remembered, m.km3, m.name, 4);
            added.NC_JF = m.debit;
            added.NC_DF = m.credit;
            added.auxiliary[a2] = m.auxiliary.value(a2);
        }
    }

    const QString number = dm::ReserveDocNo(database, s, QStringLiteral("QCKMD"));
    database.execute(
        QStringLiteral("insert into QCKMD_ZB(ID,RQ,ZDR,SHR,ZY,SH) values(?,?,?,?,?,?)"),
        {number, openingDate(year), s.OperatorCode, s.OperatorName, QStringLiteral("年初结转"), T},
        QStringLiteral("写入期初科目余额单"));
    db::Statement insert = database.statement(
        QStringLiteral("insert into QCKMD_MX(ID,KMID,KMBM,KMMC,FL,FX,NC_JF,NC_DF,YE_JF,YE_DF,"
                       "DWBM,CKBM,YGBM) values(?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        QStringLiteral("写入期初科目余额单"));
    for (const AccountLine& line : lines) {
        // The whole balance goes on the side named by FX. With 借, YE 1000, debits 300 and credits
        // 200, the totals are 1300 and 200, so jf is 1100 and df is 0. On the other side, totals
        // of 100 and 750 give df 650. A balance against the account's side stays on its side as a
        // negative figure.
        const double difference = line.NC_JF - line.NC_DF;
        const bool debit = line.FX == QStringLiteral("借");
        const double jf = debit ? difference : 0;
        const double df = debit ? 0 : -difference;
        // An account line names its auxiliary kind in DWBM; a sub-account line holds the code.
        const QVariant partner = line.auxiliary.contains(QStringLiteral("DWBM"))
                                     ? QVariant(line.auxiliary.value(QStringLiteral("DWBM")))
                                 : line.marker.isEmpty() ? QVariant()
                                                         : QVariant(line.marker);
        const auto auxiliary = [&](const char* column) {
            const auto found = line.auxiliary.constFind(QLatin1String(column));
            return found == line.auxiliary.constEnd() ? QVariant() : QVariant(*found);
        };
        // The NC and YE columns receive the same pair, because nothing has moved yet on the
        // opening date.
        insert.execute({number, line.KMID, line.KMBM, line.KMMC, line.FL, line.FX, jf, df, jf, df,
                        partner, auxiliary("CKBM"), auxiliary("YGBM")});
    }
}

// Writes four documents: one with the open items, then one each for members' spending, stored
// value and points.
void YearEndCarryForward::writeOpeningPartnerItems(int year)
{
    db::Database& database = m_dm.MainConnection;
    const dm::Session& s = m_dm.session();
    const QString yearTest = database.dialect().yearOf(QStringLiteral("RQ")) + QStringLiteral("=?");
    const QString lineColumns =
        QStringLiteral("ID,XH,DJLX,DJID,DJRQ,DWBM,DWMC,KXLX,YJS,EJS,WJS,JSQZ,JBRMC,ZDR,SHR,ZY,BZ");
    db::Statement insert = database.statement(
        QStringLiteral("insert into QCWLD_MX(%1) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
            .arg(lineColumns),
        QStringLiteral("写入期初往来单"));
    // Writes the head at once, before any line is known, so the document exists even if no lines
    // follow. carriedForward depends on this for the partner items.
    const auto head = [&](const QString& summary) {
        const QString number = dm::ReserveDocNo(database, s, QStringLiteral("QCWLD"));
        database.execute(
            QStringLiteral("insert into QCWLD_ZB(ID,RQ,ZDR,SHR,ZY,SH) values(?,?,?,?,?,?)"),
            {number, openingDate(year), s.OperatorCode, s.OperatorName, summary, T},
            QStringLiteral("写入期初往来单"));
        return number;
    };

    // Open business documents of the year, approved ones only, and the still-open items of the
    // year's own approved opening documents.
    const QString items = head(partnerItemsSummary);
    // Runs on through the eight kinds and the earlier opening items, because they are all lines of
    // one document.
    int xh = 0;
    for (const OpenDocumentKind& kind : openKinds) {
        const QString table = QLatin1String(kind.prefix) + QStringLiteral("_ZB");
        const QString due = QString::fromLatin1(kind.due);
        // Values are bound in the order of the question marks: the year, SH and, for the advances
        // only, BJ. A kind without a due column selects null in its place, which keeps the column
        // positions the same for the lines below.
        QSqlQuery documents = database.exec(
            QStringLiteral("select ID,RQ,DWBM,DWMC,WJS,%1,JBRMC,ZDR,SHR,ZY,BZ from %2 where %3 "
                           "and WJS>0 and SH=?%4 order by ID")
                .arg(due.isEmpty() ? QStringLiteral("null") : due, table, yearTest,
                     kind.advancesOnly ? QStringLiteral(" and BJ=?") : QString()),
            kind.advancesOnly ? QVariantList{year, T, T} : QVariantList{year, T},
            QStringLiteral("读取%1").arg(QString::fromUtf8(kind.name)));
        std::vector<QVariantList> lines;
        while (documents.next()) {
            // Only the open remainder is carried: with 600 still open, YJS and WJS are both 600
            // and EJS is null, so the new line starts as wholly unsettled.
            const QVariant open = documents.value(4);
            lines.push_back({items, ++xh, QString::fromUtf8(kind.name), documents.value(0),
                             db::dateText(db::toDateTime(documents.value(1)).date()),
                             documents.value(2), documents.value(3),
                             QString::fromUtf8(kind.balance), open, QVariant(), open,
                             documents.value(5), documents.value(6), documents.value(7),
                             documents.value(8), documents.value(9), documents.value(10)});
        }
        for (const QVariantList& values : lines)
            insert.execute(values);
    }
    // Passes on what was still open from opening documents dated in this year, such as those an
    // earlier carry dated 1 January. The three member kinds are left out because they are written
    // afresh below from BM_WLDW; read here as well, they would be carried twice.
    QSqlQuery earlier = database.exec(
        QStringLiteral("select DJLX,DJID,DJRQ,DWBM,DWMC,KXLX,WJS,JSQZ,JBRMC,ZDR,SHR,ZY,BZ "
                       "from QCWLD_MX where WJS>0 and KXLX<>? and KXLX<>? and KXLX<>? and ID in "
                       "(select ID from QCWLD_ZB where %1 and SH=?) order by ID,XH")
            .arg(yearTest),
        {QStringLiteral("累计消费"), QStringLiteral("会员充值"), QStringLiteral("会员积分"), year,
         T},
        QStringLiteral("读取期初往来单"));
    std::vector<QVariantList> stillOpen;
    while (earlier.next()) {
        const QVariant open = earlier.value(6);
        QVariantList values{items, ++xh};
        for (int c = 0; c < 6; ++c)
            values << earlier.value(c);
        // WJS, column 6, is replaced by the three amounts YJS, EJS and WJS. With number and line
        // in front, six columns before and six after, this makes the 17 values of the insert.
        values << open << QVariant() << open;
        for (int c = 7; c < 13; ++c)
            values << earlier.value(c);
        stillOpen.push_back(std::move(values));
    }
    for (const QVariantList& values : stillOpen)
        insert.execute(values);

    // Members' spending, stored value and points, one line per partner in use.
    const struct {
        const char* summary;
        const char* kind;
        // The column that must be above zero for a partner to be listed; it becomes WJS, while
        // `paid` becomes YJS and `settled` EJS. With CARD_CZ 500, CARD_XF 180 and CARD_YE 320 the
        // line holds 500, 180 and 320. Spending has only the one figure, so its other two are
        // null.
        const char* test;
        const char* paid;
        const char* settled;
    } members[] = {
        {"年初结转-累计消费", "累计消费", "LJXF", nullptr, nullptr},
        {"年初结转-会员充值", "会员充值", "CARD_YE", "CARD_CZ", "CARD_XF"},
        {"年初结转-会员积分", "会员积分", "SYJF", "LJJF", "DXJF"},
    };
    for (const auto& member : members) {
        const QString number = head(QString::fromUtf8(member.summary));
        const QString balance = QString::fromLatin1(member.test);
        QSqlQuery partners = database.exec(
            QStringLiteral("select BM,MC,%1,%2,%3 from BM_WLDW where QY_FLAG=? and %3>0 "
                           "order by BM")
                .arg(member.paid ? QString::fromLatin1(member.paid) : QStringLiteral("null"),
                     member.settled ? QString::fromLatin1(member.settled) : QStringLiteral("null"),
                     balance),
            {T}, QStringLiteral("读取会员余额"));
        // Starts again at 1 for each member kind, because each has a document of its own.
        int memberXh = 0;
        std::vector<QVariantList> lines;
        while (partners.next())
            lines.push_back({number, ++memberXh, QVariant(), QVariant(), QVariant(),
                             partners.value(0), partners.value(1), QString::fromUtf8(member.kind),
                             partners.value(2), partners.value(3), partners.value(4), QVariant(),
                             QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
        for (const QVariantList& values : lines)
            insert.execute(values);
    }
}

// The date limit has no lower end: clearing 2024 also takes 2023 and older. The catalog checks and
// both questions come before the backup and the first delete, so a refusal leaves the data
// unchanged.
bool YearEndCarryForward::clearYear(const QString& yearText, const Progress& progress)
{
    const int year = yearOf(yearText);
    if (year == 0)
        return false;
    db::Database& database = m_dm.MainConnection;
    try {
        if (!carriedForward(year)) {
            ui::warn(QStringLiteral("[%1]年的帐套还没有结转，请先结转再清理！").arg(year), caption);
            return false;
        }
    } catch (const db::Error& error) {
        ui::showFailure(clearAction, error.text(), caption);
        return false;
    }
    if (!ui::askYesNo(
            QStringLiteral("为确保数据安全，在清理%1年数据前，请您确认已经结转成功，继续吗？")
                .arg(year)))
        return false;
    try {
        QStringList tables;
        QSqlQuery list = database.exec(
            QStringLiteral("select TableName from GG_TB_ZB where IsEnd=? order by ID"), {T},
            QStringLiteral("读取数据表目录"));
        while (list.next())
            tables << list.value(0).toString().trimmed();
        // The names are joined into the SQL text, since a table name cannot be bound as a
        // parameter. One invalid name stops the whole run.
        for (const QString& table : tables)
            if (!isSafeDatabaseName(table))
                throw db::Error(clearAction, QStringLiteral("表名[%1]无效").arg(table));

        // Documents of the new year, written since the carry-forward, stay: a head goes when it
        // is dated before 1 January of the next year, a line or settlement row with its head.
        // Lines go first, while their heads still tell their date.
        // The day alone: a date held without a time (older files, imported tables) sorts before
        // the day's midnight as text and would be cleared with the old year.
        const QString date = db::dateText(QDate(year + 1, 1, 1));
        // FSD_MX and FSD_JS both give FSD_ZB, and FSD_ZB gives itself, which is how isHead
        // recognises a head. A name without an underscore gives an empty string and is refused by
        // the check below.
        const auto headOf = [&](const QString& table) {
            const qsizetype cut = table.lastIndexOf(QLatin1Char('_'));
            return cut < 0 ? QString() : table.left(cut) + QStringLiteral("_ZB");
        };
        const auto isHead = [&](const QString& table) {
            return headOf(table).compare(table, Qt::CaseInsensitive) == 0;
        };
        std::stable_partition(tables.begin(), tables.end(),
                              [&](const QString& table) { return !isHead(table); });
        // The rows of such a table could not be dated, so the run stops here instead of guessing
        // or leaving them behind.
        for (const QString& table : tables)
            if (!isHead(table) && !tables.contains(headOf(table), Qt::CaseInsensitive))
                throw db::Error(clearAction,
                                QStringLiteral("数据表[%1]没有可以判断日期的单据表").arg(table));

        // Documents never approved posted nothing that was carried forward: the clearing would
        // drop them unseen (the backup before it keeps them).
        QStringList approved;
        QSqlQuery withApproval = database.exec(
            QStringLiteral("select distinct TableName from GG_TB_MX where upper(MC)='SH'"), {},
            QStringLiteral("读取数据表目录"));
        while (withApproval.next())
            approved << withApproval.value(0).toString().trimmed();
        // Keeps an FSD document whole, lines included, while one of its lines has WTX above zero.
        // The answer stays the same throughout the deletes, because the lines that the subquery
        // finds are themselves kept by it.
        const QString toAmortise =
            QStringLiteral(" and ID not in (select ID from FSD_MX where WTX>0)");
        const auto isDeferred = [](const QString& table) {
            return table.compare(QLatin1String("FSD_ZB"), Qt::CaseInsensitive) == 0 ||
                   table.compare(QLatin1String("FSD_MX"), Qt::CaseInsensitive) == 0 ||
                   table.compare(QLatin1String("FSD_JS"), Qt::CaseInsensitive) == 0;
        };
        int unapproved = 0;
        // Counts just what the deletes would take, with the same date limit and the same exception
        // for FSD documents. Only heads that the catalog lists with an SH column, and that exist,
        // are asked.
        for (const QString& table : tables)
            if (isHead(table) && approved.contains(table, Qt::CaseInsensitive) &&
                database.hasTable(table))
                unapproved += database
                                  .scalar(QStringLiteral("select count(*) from %1 where RQ<? and "
                                                         "(SH is null or SH not in ('T','t'))%2")
                                              .arg(table, isDeferred(table) ? toAmortise
                                                                            : QString()),
                                          {date}, QStringLiteral("统计未审核的单据"))
                                  .toInt();
        if (unapproved > 0 &&
            !ui::askYesNo(QStringLiteral("[%1]年及以前还有%2张单据没有审核，清理后将被删除"
                                         "（清理前的备份中仍有）。您确信要继续清理吗？")
                              .arg(year)
                              .arg(unapproved)))
            return false;

        report(progress, QStringLiteral("正在备份帐套..."), -1);
        BackupRules(m_dm).automaticBackup(clearAction, QStringLiteral("年终清理前"));
        // Opened after the last question, so no transaction stays open while the user decides.
        db::Transaction transaction(database);
        for (int i = 0; i < tables.size(); ++i) {
            const QString& table = tables.at(i);
            // Rises to 90 at the last table, leaving the rest for the opening documents: three
            // tables report 30, 60 and 90.
            report(progress, QStringLiteral("正在清理%1...").arg(table),
                   int(90.0 * (i + 1) / tables.size()));
            // A catalog table the account set does not have holds nothing to clear.
            if (!database.hasTable(table))
                continue;
            const bool deferred = isDeferred(table);
            const QString closed =
                isHead(table) ? QStringLiteral(" where RQ<?")
                              : QStringLiteral(" where ID in (select ID from %1 where RQ<?)")
                                    .arg(headOf(table));
            database.exec(QStringLiteral("delete from ") + table + closed +
                              (deferred ? toAmortise : QString()),
                          {date}, QStringLiteral("清理%1").arg(table));
        }
        // Opening documents of this and earlier years go as well, lines before heads. Those dated
        // 1 January of the next year are not before `date` and stay: the new year starts from
        // them, and carriedForward still finds its mark, so the same year can be cleared again.
        for (const char* kind : {"QCKCD", "QCKMD", "QCWLD"}) {
            const QString prefix = QLatin1String(kind);
            database.exec(QStringLiteral("delete from %1_MX where ID in (select ID from %1_ZB "
                                         "where RQ<?)")
                              .arg(prefix),
                          {date}, QStringLiteral("清理期初单据"));
            database.exec(QStringLiteral("delete from %1_ZB where RQ<?").arg(prefix), {date},
                          QStringLiteral("清理期初单据"));
        }
        transaction.commit();
    } catch (const db::Error& error) {
        ui::showFailure(clearAction, error.text(), caption);
        return false;
    }
    report(progress, QStringLiteral("清理完成"), 100);
    ui::inform(QStringLiteral("帐套清理成功！"), caption);
    return true;
}

}  // namespace accountsets
