/*
 * Holds the rules that sales slips and sales returns add to the general document model: defaults
 * of a new head, checks before posting, the stock and balance moves, and what follows the commit.
 * SalesDocument carries the shared part and asks its subclasses for signs, balance field and term
 * fields. The slip adds the below-cost rule, print subtotals and the consumption notice; the
 * return adds a limit on the amount paid now. The card number and the member flag live per open
 * document and are reset by afterOpen. Questions to the user are asked before posting, while the
 * checks made during it throw.
 */
#include "documents/SalesDocuments.h"

#include "datamodule/Balances.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/TFormDM.h"
#include "platform/db/Database.h"
#include "platform/prompts/Prompter.h"
#include "platform/security/PasswordHash.h"

#include <QHash>
#include <QSqlQuery>

#include <mutex>
#include <utility>

namespace documents {

namespace {

// Guards the installed sender; SetConsumptionNoticeSender and afterCommit both take it before
// touching installedSender().
std::mutex senderMutex;
ConsumptionNoticeSender& installedSender()
{
    static ConsumptionNoticeSender sender;
    return sender;
}

const QString storedValueKind = QStringLiteral("2");
const QString cardInUse = QStringLiteral("在用");

// Looks at the current line only. Lines without a ZP field count as no gift.
bool isGift(data::Dataset& lines)
{
    const data::Field* gift = lines.findField(QStringLiteral("ZP"));
    return gift && gift->asString() == QStringLiteral("T");
}

}  // namespace

// Hands back the sender installed before, so a caller can put it back later. An empty sender turns
// the notices off.
ConsumptionNoticeSender SetConsumptionNoticeSender(ConsumptionNoticeSender sender)
{
    std::lock_guard lock(senderMutex);
    return std::exchange(installedSender(), std::move(sender));
}

// Sums JE from the first line of the page that holds `line` up to that line. A `line` out of range
// means the last one, and a page size of 0 or less treats all lines as one page.
double PageSubtotal(const data::Dataset& lines, int line, int rowsPerPage)
{
    const data::Field* amount = lines.findField(QStringLiteral("JE"));
    const int count = lines.isOpen() ? lines.recordCount() : 0;
    if (!amount || count == 0)
        return 0;
    const int perPage = rowsPerPage > 0 ? rowsPerPage : count;
    const int last = line < 0 || line >= count ? count - 1 : line;
    double total = 0;
    for (int row = last - last % perPage; row <= last; ++row)
        total += lines.valueAt(row, amount->index()).toDouble();
    return total;
}

// --- Shared by the sales slip and the return ---

SalesDocument::SalesDocument(dm::TFormDM& module, const DocumentType& type, QObject* parent)
    : DocumentModel(module, type, parent)
{
}

void SalesDocument::fillNewHead(data::Dataset& head)
{
    const dm::Session& session = module().session();
    head.field(QStringLiteral("ZDZK")).setValue(100);
    head.field(QStringLiteral("CKBM")).setValue(session.DefaultWarehouse);
    head.field(QStringLiteral("JQH")).setValue(session.MachineName);
    head.field(QStringLiteral("ZY")).setValue(QStringLiteral(""));
    head.field(QStringLiteral("BZ")).setValue(QStringLiteral(""));
    head.field(QStringLiteral("LX")).setValue(m_saleType);
    // The field is optional: it is set only when the head has it.
    if (data::Field* printed = head.findField(QStringLiteral("DY")))
        printed->setValue(QStringLiteral("F"));
    if (!session.DefaultWarehouse.isEmpty()) {
        const QVariant name = database().scalar(QStringLiteral("select MC from BM_CK where BM=?"),
                                                {session.DefaultWarehouse},
                                                QStringLiteral("读取仓库"));
        head.field(QStringLiteral("CKMC")).setValue(name.toString().trimmed());
    }
    // The method's kind is copied into JSFSLX along with its name, because the stored-value checks
    // read the kind from the head and not from BM_JSFS. A code without a row leaves both unset,
    // and checkHead refuses it later.
    if (!session.DefaultSettlementMethod.isEmpty()) {
        head.field(QStringLiteral("JSFSBM")).setValue(session.DefaultSettlementMethod);
        QSqlQuery method = database().exec(QStringLiteral("select MC,LX from BM_JSFS where BM=?"),
                                           {session.DefaultSettlementMethod},
                                           QStringLiteral("读取结算方式"));
        if (method.next()) {
            head.field(QStringLiteral("JSFSMC")).setValue(method.value(0));
            head.field(QStringLiteral("JSFSLX")).setValue(method.value(1));
        }
    }
}

// Drops what belonged to the document opened before, so its card number and member flag cannot
// reach the next posting. The date kept here is what checkHead writes into RQ: server time for a
// new document, the stored date for an existing one.
void SalesDocument::afterOpen(bool created)
{
    m_memberCardNo.clear();
    m_postedForMember = false;
    if (created)
        m_documentDate = module().ReadServerDate();
    else
        m_documentDate = head().field(QStringLiteral("RQ")).asDateTime();
}

// Reads the customer's kind from the database on each call, so it follows the customer now chosen
// in the head. No customer means no member, without a query.
bool SalesDocument::isMember()
{
    const QString customer = headValue(QStringLiteral("DWBM")).toString();
    if (customer.isEmpty())
        return false;
    return database()
               .scalar(QStringLiteral("select DWLX from BM_WLDW where BM=?"), {customer},
                       QStringLiteral("读取客户"))
               .toInt() == 2;
}

// Completes the date fields and posts the head first, then checks for empty fields, for codes that
// no longer exist and for a settlement method the customer may not use. The first failure ends the
// check and names its field.
bool SalesDocument::checkHead()
{
    data::Dataset& h = head();
    if (!h.isEditing())
        h.edit();
    const QDateTime date = m_documentDate.isValid() ? m_documentDate : module().ReadServerDate();
    h.field(QStringLiteral("RQ")).setValue(date);
    const int days = h.field(termDaysField()).asInt();
    // The deadline counts whole days and drops the time: the 10th at 14:30 with 5 days gives the
    // 15th at 00:00.
    h.field(termDeadlineField()).setValue(QDateTime(date.date().addDays(days), QTime(0, 0)));
    h.post();

    const struct {
        const char* field;
        const char* text;
    } required[] = {
        {"DWBM", "还没有填写[客户]呢！"},
        {"CKBM", "还没有填写[仓库]呢！"},
        {"JBRBM", "还没有填写[经办人]呢！"},
        {"JSFSBM", "还没有填写[结算方式]呢！"},
    };
    // The order of the table decides which message comes first when several fields are empty.
    for (const auto& [field, text] : required) {
        if (h.field(QLatin1String(field)).asString().trimmed().isEmpty())
            return refuseField(QString::fromUtf8(text), QLatin1String(field));
    }
    // A row another program deleted while the slip was open: the customer's balance would be
    // posted to nobody, the money to a method no settlement report knows.
    const struct {
        const char* field;
        const char* table;
        const char* what;
    } chosen[] = {
        {"DWBM", "BM_WLDW", "客户"},
        {"JSFSBM", "BM_JSFS", "结算方式"},
    };
    for (const auto& [field, table, what] : chosen) {
        const QString code = h.field(QLatin1String(field)).asString();
        if (!dm::HasCode(database(), QLatin1String(table), code,
                         QStringLiteral("读取") + QString::fromUtf8(what)))
            return refuseField(QStringLiteral("%1[%2]已不存在，可能已被其他用户删除，请重新选择%1！")
                                   .arg(QString::fromUtf8(what), code),
                               QLatin1String(field));
    }
    // The kind is compared first, so the customer is looked up only for stored-value settlement.
    if (h.field(QStringLiteral("JSFSLX")).asString() == storedValueKind && !isMember())
        return refuseField(QStringLiteral("普通客户不能使用[储值卡]结算方式！"),
                           QStringLiteral("JSFSBM"));
    return true;
}

// Applies when the settlement is by stored value or a card number was entered. An entered number
// picks that card in whatever state it is; otherwise the customer's first card in use, by card
// number, is taken. Expiry, state and password are then tested in that order, each failure ending
// the posting.
bool SalesDocument::checkMemberCard()
{
    const bool storedValue = headValue(QStringLiteral("JSFSLX")).toString() == storedValueKind;
    if (!storedValue && m_memberCardNo.isEmpty())
        return true;
    QSqlQuery card =
        m_memberCardNo.isEmpty()
            ? database().exec(QStringLiteral("select YXQZ,STATE,MM from HY_CARD where\n"
                                             "KHBM=? and STATE=? order by CARD"),
                              {headValue(QStringLiteral("DWBM")), cardInUse},
                              QStringLiteral("读取会员卡"))
            : database().exec(QStringLiteral("select YXQZ,STATE,MM from HY_CARD where\n"
                                             "CARD=? order by CARD"),
                              {m_memberCardNo}, QStringLiteral("读取会员卡"));
    if (!card.next())
        return true;
    const QDateTime validUntil = db::toDateTime(card.value(0));
    // A card still passes on its last valid day, and one without a valid date never expires.
    if (validUntil.isValid() && validUntil.date() < module().session().WorkDate) {
        ui::inform(QStringLiteral("该会员卡号已过期！\r\r有效期至：") +
                   validUntil.date().toString(QStringLiteral("yyyy-MM-dd")));
        return false;
    }
    const QString state = card.value(1).toString();
    if (state != cardInUse) {
        ui::inform(QStringLiteral("该会员卡号已") + state + QStringLiteral("！"));
        return false;
    }
    const QString stored = card.value(2).toString();
    // A card without a password is accepted without asking.
    if (stored.isEmpty())
        return true;
    const std::optional<QString> typed = ui::Prompter::current().inputText(
        QStringLiteral("密码验证"), QStringLiteral("请输入会员卡密码："), QString(), true);
    // Cancelling the box stops the posting without a further message.
    if (!typed)
        return false;
    if (!security::verifyPassword(*typed, stored)) {
        ui::inform(QStringLiteral("密码错!"), QStringLiteral("提示"));
        return false;
    }
    return true;
}

// Only approval needs the card; taking an approval back passes at once. A database error is shown
// and counts as a refusal.
bool SalesDocument::checkBeforePosting(bool approve)
{
    if (!approve)
        return true;
    try {
        return checkMemberCard();
    } catch (const db::Error& error) {
        ui::showFailure(postingLabel(true), error.text());
        return false;
    }
}

// Gives one move for the current line. Approval and its reversal use the same SL and XSCB with
// opposite signs: if stockSign() is -1, a quantity of 3 moves -3 on approval and +3 when it is
// taken back.
std::vector<StockMove> SalesDocument::stockMoves(data::Dataset& lines, bool approve)
{
    const double sign = stockSign() * (approve ? 1 : -1);
    StockMove move;
    move.warehouse = headValue(QStringLiteral("CKBM")).toString();
    move.goods = lines.field(QStringLiteral("SPBM")).asString();
    move.quantity = sign * lines.field(QStringLiteral("SL")).asDouble();
    move.amount = sign * lines.field(QStringLiteral("XSCB")).asDouble();
    return {move};
}

// The balance moves by the unsettled amount only. A slip paid in full stores WJS as null, which
// reads as 0 and moves nothing.
DocumentModel::PartnerBalanceMove SalesDocument::partnerBalanceMove(bool approve)
{
    return {headValue(QStringLiteral("DWBM")).toString(), balanceField(), approve,
            headValue(QStringLiteral("WJS")).toDouble()};
}

void SalesDocument::postPartner(PostingContext& context)
{
    // The flag is kept for afterCommit, which uses it to decide on a consumption notice.
    data::Dataset& partner = *context.partner;
    // The row is as stored under its lock, the balance moved already.
    m_postedForMember = !partner.isEmpty() && partner.field(QStringLiteral("DWLX")).asInt() == 2;
    // Equal flags post and unequal ones reverse: a type that posts on approval reverses when
    // un-approved, and a type answering false does the opposite.
    const bool post = context.approve == postsMemberTotalsOnApproval();
    dm::UpdateMemberTotals(partner, head(), post ? dm::PostMemberTotals : dm::ReverseMemberTotals,
                           module().session().WorkDate);
}

// --- Sales slip ---

QVariant SalesDocument::printVariable(const QString& name, int, int) const
{
    if (name.compare(QLatin1String("HYKH"), Qt::CaseInsensitive) == 0 && !m_memberCardNo.isEmpty())
        return m_memberCardNo;
    return {};
}

// Answers the slip's own names first and leaves the others to SalesDocument. Names match in any
// letter case.
QVariant SalesSlipDocument::printVariable(const QString& name, int line, int rowsPerPage) const
{
    if (name.compare(QLatin1String("AllRows"), Qt::CaseInsensitive) == 0)
        return rowsPerPage;
    if (name.compare(QLatin1String("CurrentXJ"), Qt::CaseInsensitive) == 0)
        return PageSubtotal(lines(), line, rowsPerPage);
    return SalesDocument::printVariable(name, line, rowsPerPage);
}

SalesSlipDocument::SalesSlipDocument(dm::TFormDM& module, QObject* parent)
    : SalesDocument(module, SalesSlipType(), parent)
{
}

// True turns a price below cost into a refusal; false leaves at most a question, depending on the
// session's WarnBelowCost.
bool SalesSlipDocument::noSaleBelowCost() const
{
    return module().LacksOtherRight(nullptr, QStringLiteral("CanLowPrice"));
}

// Runs from the cheapest test to the costliest: change on a stored-value payment, then the member
// card, then prices against cost. Un-approval skips them all.
bool SalesSlipDocument::checkBeforePosting(bool approve)
{
    if (!approve)
        return true;
    // ZL above 0 means more was received than is due, and a stored-value payment may not give
    // change.
    if (headValue(QStringLiteral("JSFSLX")).toString() == storedValueKind &&
        headValue(QStringLiteral("ZL")).toDouble() > 0) {
        ui::inform(QStringLiteral("使用[储值卡]结算方式时,[收款]金额不能大于[应收]金额！"));
        return false;
    }
    if (!SalesDocument::checkBeforePosting(true))
        return false;
    const bool noSaleBelowCost = this->noSaleBelowCost();
    if (!noSaleBelowCost && !module().session().WarnBelowCost)
        return true;
    // The below-cost question comes before the posting's transaction, never inside it.
    try {
        data::Dataset& l = lines();
        QStringList marks;
        // The warehouse fills the first placeholder and each line adds one mark and one value, so
        // both lists must grow together: three lines give in (?,?,?) and four parameters.
        QVariantList params{headValue(QStringLiteral("CKBM"))};
        for (int row = 0; row < l.recordCount(); ++row) {
            l.moveTo(row);
            marks << QStringLiteral("?");
            params << l.field(QStringLiteral("SPBM")).value();
        }
        QHash<QString, double> costs;
        // Without lines the list in the statement would be empty, so the query is skipped.
        if (!marks.isEmpty()) {
            db::Statement statement = database().statement(
                QStringLiteral("select SPBM,CBJJ from KC_KCDTB where CKBM=? and SPBM in (%1)")
                    .arg(marks.join(u',')),
                QStringLiteral("读取商品库存"));
            QSqlQuery& stock = statement.read(params);
            while (stock.next())
                costs.insert(stock.value(0).toString().toUpper(), stock.value(1).toDouble());
        }
        // Moves the dataset's cursor along, so on a refusal the cursor stands on the line the
        // message calls the current one. Going backwards leaves it on the first line when all
        // pass.
        for (int row = l.recordCount() - 1; row >= 0; --row) {
            l.moveTo(row);
            if (isGift(l))
                continue;
            // Goods without a stock row get cost 0, so they pass at any price from 0 up. A price
            // equal to the cost passes too.
            const double cost = costs.value(l.field(QStringLiteral("SPBM")).asString().toUpper());
            if (cost <= l.field(QStringLiteral("DJ")).asDouble())
                continue;
            if (noSaleBelowCost) {
                ui::showFailure(postingLabel(true), QStringLiteral("当前行商品的售价低于成本均价！"));
                return false;
            }
            if (!ui::askYesNo(QStringLiteral("当前行商品的售价低于成本均价，您确信要销售吗？")))
                return false;
        }
    } catch (const db::Error& error) {
        ui::showFailure(postingLabel(true), error.text());
        return false;
    }
    return true;
}

// Repeats only the strict rule for the line being posted. The question for users who may sell
// below cost is not asked again, as waiting for an answer would keep the transaction open.
void SalesSlipDocument::checkLineInPosting(PostingContext& context, data::Dataset& lines)
{
    if (!context.approve || isGift(lines) || !noSaleBelowCost())
        return;
    // The cost may have moved since the question: the locked row, as posted so far, decides.
    const QString warehouse = headValue(QStringLiteral("CKBM")).toString();
    const QString goods = lines.field(QStringLiteral("SPBM")).asString();
    // Falls back to reading the cost from the database when the posting has no locked rows or none
    // for these goods.
    const LockedStockRows::Row* locked =
        context.stockRows ? context.stockRows->find(warehouse, goods) : nullptr;
    const QVariant cost = locked ? locked->cost
                                 : context.database.scalar(
                                       QStringLiteral("select CBJJ from KC_KCDTB where CKBM=? and SPBM=?"),
                                       {warehouse, goods}, QStringLiteral("读取商品库存"));
    if (cost.toDouble() > lines.field(QStringLiteral("DJ")).asDouble())
        throw db::Refusal(QStringLiteral("当前行商品的售价低于成本均价！"));
}

// Sends a notice only for an approval whose customer postPartner found to be a member. Running
// after the commit, it never announces a sale that was rolled back.
void SalesSlipDocument::afterCommit(bool approve)
{
    if (!approve || !postedForMember())
        return;
    // The sender is copied under the lock and called outside it: a slow one holds nobody up, and
    // one that installs another sender does not deadlock on the mutex.
    ConsumptionNoticeSender sender;
    {
        std::lock_guard lock(senderMutex);
        sender = installedSender();
    }
    if (!sender)
        return;
    ConsumptionNotice notice;
    notice.customerCode = headValue(QStringLiteral("DWBM")).toString();
    notice.cardNo = memberCardNo();
    notice.points = headValue(QStringLiteral("BCJF")).toDouble();
    notice.amount = headValue(QStringLiteral("ZJE")).toDouble();
    sender(notice);
}

// --- Sales return ---

SalesReturnDocument::SalesReturnDocument(dm::TFormDM& module, QObject* parent)
    : SalesDocument(module, SalesReturnType(), parent)
{
}

// The shared checks come first. A negative WJS means more was paid than is due: due 80 with 100
// paid now gives -20 and is refused at XJS.
bool SalesReturnDocument::checkHead()
{
    if (!SalesDocument::checkHead())
        return false;
    if (headValue(QStringLiteral("WJS")).toDouble() < 0)
        return refuseField(QStringLiteral("[本次现付]不能大于[应付]！"), QStringLiteral("XJS"));
    return true;
}

}  // namespace documents
