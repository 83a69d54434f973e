#pragma once

#include "documents/DocumentModel.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace documents {

// What the member's consumption notice (SMS) of an approved sale is sent with.
struct ConsumptionNotice {
    QString customerCode;  // DWBM of the slip
    QString cardNo;        // the card entered on the slip, else empty
    double points = 0;     // BCJF
    double amount = 0;     // ZJE
};
using ConsumptionNoticeSender = std::function<void(const ConsumptionNotice&)>;
// Installs the process-wide sender of consumption notices and answers the one it replaces;
// without one, approving a member's sale sends nothing.
ConsumptionNoticeSender SetConsumptionNoticeSender(ConsumptionNoticeSender sender);

// What the sales slip and the sales return share: the head check of customer, warehouse,
// handling employee and settlement method, the member card check before posting, stock moves
// of the lines at their recorded cost XSCB, and the partner and member postings.
class SalesDocument : public DocumentModel {
    Q_OBJECT

public:
    SalesDocument(dm::TFormDM& module, const DocumentType& type, QObject* parent = nullptr);

    // The date picker's date and time, written to RQ by the head check.
    void setDocumentDate(const QDateTime& date) { m_documentDate = date; }
    const QDateTime& documentDate() const { return m_documentDate; }
    // The sale type text a new document takes (LX).
    void setSaleType(const QString& saleType) { m_saleType = saleType; }
    const QString& saleType() const { return m_saleType; }
    // The member card entered through the card dialog (MemberCardNo), empty otherwise.
    void setMemberCardNo(const QString& cardNo) { m_memberCardNo = cardNo; }
    const QString& memberCardNo() const { return m_memberCardNo; }
    // The head's customer is a member (BM_WLDW.DWLX 2), read from the database.
    bool isMember();

    // "HYKH": the card entered on the document; without one the shared variable (the
    // customer's first card) answers.
    QVariant printVariable(const QString& name, int line, int rowsPerPage) const override;

protected:
    void fillNewHead(data::Dataset& head) override;
    void afterOpen(bool created) override;
    bool checkHead() override;
    bool checkBeforePosting(bool approve) override;
    std::vector<StockMove> stockMoves(data::Dataset& lines, bool approve) override;
    PartnerBalanceMove partnerBalanceMove(bool approve) override;
    void postPartner(PostingContext& context) override;

    // The head field of the collection or payment days and its deadline.
    virtual QString termDaysField() const = 0;
    virtual QString termDeadlineField() const = 0;
    // The partner balance the unsettled amount moves: YINSYE or YINFYE.
    virtual QString balanceField() const = 0;
    // Stock moves into stock on approval (+1, a return) or out of it (-1, a sale).
    virtual int stockSign() const = 0;
    // Member totals are posted on approval (a sale) or reversed on approval (a return).
    virtual bool postsMemberTotalsOnApproval() const = 0;

    // The member card check: expiry, state and password. False after telling why (a cancelled
    // password stops silently).
    bool checkMemberCard();
    // The partner of the last posting was a member (DWLX 2), as read under its lock.
    bool postedForMember() const { return m_postedForMember; }

private:
    bool m_postedForMember = false;
    QDateTime m_documentDate;
    QString m_saleType = QStringLiteral("零售");
    QString m_memberCardNo;
};

// The sales issue slip: goods out of stock at their line cost, the unsettled amount a
// receivable, member spending, points and stored value posted, and the consumption notice.
class SalesSlipDocument : public SalesDocument {
    Q_OBJECT

public:
    explicit SalesSlipDocument(dm::TFormDM& module, QObject* parent = nullptr);

    // The operator lacks CanLowPrice: a sale below the average cost is refused. Read from the
    // session at each approval (an operator switch changes it).
    bool noSaleBelowCost() const;

    // Besides "HYKH": "AllRows", the lines to a page, and "CurrentXJ", the page subtotal.
    QVariant printVariable(const QString& name, int line, int rowsPerPage) const override;

protected:
    bool checkBeforePosting(bool approve) override;
    void checkLineInPosting(PostingContext& context, data::Dataset& lines) override;
    void afterCommit(bool approve) override;
    QString termDaysField() const override { return QStringLiteral("SKQX"); }
    QString termDeadlineField() const override { return QStringLiteral("SKQZ"); }
    QString balanceField() const override { return QStringLiteral("YINSYE"); }
    int stockSign() const override { return -1; }
    bool postsMemberTotalsOnApproval() const override { return true; }
};

// The sales return slip: goods back into stock, the unsettled amount a payable to the
// customer, member spending and points taken back, paid-now money back onto the card.
class SalesReturnDocument : public SalesDocument {
    Q_OBJECT

public:
    explicit SalesReturnDocument(dm::TFormDM& module, QObject* parent = nullptr);

protected:
    bool checkHead() override;
    QString termDaysField() const override { return QStringLiteral("FKQX"); }
    QString termDeadlineField() const override { return QStringLiteral("FKQZ"); }
    QString balanceField() const override { return QStringLiteral("YINFYE"); }
    int stockSign() const override { return +1; }
    bool postsMemberTotalsOnApproval() const override { return false; }
};

// The page subtotal of the amounts JE of a document's lines printed `rowsPerPage` to a page:
// at line `line` (from 0) the sum of its page's lines up to it, so that a page's last line
// (where the page footer reads it) gives the page's whole subtotal; at -1 the last page's.
double PageSubtotal(const data::Dataset& lines, int line, int rowsPerPage);

}  // namespace documents
