#pragma once

#include "documents/DocumentState.h"
#include "documents/DocumentType.h"
#include "documents/StockPosting.h"
#include "platform/data/Dataset.h"

#include <QObject>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace db {
class Database;
struct TableColumns;
}
namespace dm {
class TFormDM;
}

namespace documents {

// What load() did with a number.
enum class LoadResult {
    Nothing,  // empty number, or no right to see documents of the type (told by the check)
    Refused,  // another maker's document without SEE_ALL_DJ, or unknown without "Add": the
              // number box is to be emptied
    Created,  // an unknown number became a new document (not stored yet)
    Loaded,   // a stored document
};

// What the posting steps of an approval see inside its transaction.
struct PostingContext {
    db::Database& database;
    bool approve;           // true: approving; false: un-approving
    QString label;          // "审核通过" or "取消审核"
    data::Dataset* partner; // the partner row, locked, as stored after its balance move (the
                            // balance and member columns); set for postPartner only
    LockedStockRows* stockRows = nullptr;  // the locked stock rows as posted so far
};

// One business document of one type with the rules every document window follows, without
// widgets: loading or creating by number, states, the recalculation switch, saving with its
// checks, deleting, and approval as a template whose steps a document type overrides.
//
// The head, lines and settlement datasets are the window's queries: grids and editors bind
// to them. Every message goes through the Prompter; a failed check also asks the window to
// focus the field (focusRequested / lineFocusRequested).
//
// Saving goes through the datasets' conflict check: a head or line changed by another user
// since it was read refuses the save with its message and writes nothing.
class DocumentModel : public QObject {
    Q_OBJECT

public:
    DocumentModel(dm::TFormDM& module, const DocumentType& type, QObject* parent = nullptr);
    ~DocumentModel() override;

    const DocumentType& type() const { return m_type; }
    dm::TFormDM& module() const { return m_module; }
    // The connection of the datasets, saves and postings: the module's MainConnection unless
    // another one is given (a second terminal's connection in one process). Call it before
    // loading.
    db::Database& database() const;
    void useConnection(db::Database& connection);

    data::Dataset& head() { return m_head; }
    data::Dataset& lines() { return m_lines; }
    const data::Dataset& lines() const { return m_lines; }
    // Closed for documents without settlement rows.
    data::Dataset& settlements() { return m_settlements; }

    // --- The number box ---
    // A change of the number box: closes head, lines and settlement rows (Edit_IDChange).
    void close();
    // Leaving the number box (Edit_IDExit): loads the number, or creates a new document when it
    // is unknown, with the rights checks of the type ("See", SEE_ALL_DJ, "Add").
    LoadResult load(const QString& number);
    // Reads the loaded document again from the database (after another window changed it).
    void reload();
    // GetNewDocNo / GetAdjacentDocNo for the type; the caller puts the number into the box and
    // calls load(). Database errors are told ("读取单据编号失败！原因：...") and give "".
    QString newDocNo();
    QString adjacentDocNo(const QString& current, const QString& direction);

    const QString& docNo() const { return m_docNo; }
    bool isOpen() const { return m_head.isOpen() && !m_head.isEmpty(); }
    // Created in this model and not stored yet (IsNewDoc).
    bool isNewDoc() const { return m_isNewDoc; }
    bool isApproved() const;
    DocumentState state() const;
    StateControls controls() const { return ControlsFor(state()); }
    // Head or lines hold changes not yet saved (HasUnsavedChanges).
    bool hasUnsavedChanges() const;
    // A line names a goods item.
    bool holdsGoodsLines() const;

    // --- The recalculation switch ---
    // While off, field-change events recompute neither the line nor the totals; windows and
    // rules test it in their handlers.
    bool recalcEnabled() const { return m_recalcEnabled; }
    void setRecalcEnabled(bool enabled) { m_recalcEnabled = enabled; }
    // Turns the switch off for a scope and puts the former value back.
    class RecalcPause {
    public:
        explicit RecalcPause(DocumentModel& model)
            : m_model(model), m_previous(model.recalcEnabled())
        {
            model.setRecalcEnabled(false);
        }
        ~RecalcPause() { m_model.setRecalcEnabled(m_previous); }
        RecalcPause(const RecalcPause&) = delete;
        RecalcPause& operator=(const RecalcPause&) = delete;

    private:
        DocumentModel& m_model;
        bool m_previous;
    };

    // --- Actions; each tells its outcome ---
    // Save: head check, line check, then head, lines and settlement rows in one transaction;
    // "保存成功！" unless silent; "保存失败！原因：..." and nothing written on error. A new
    // document's serial is stored (SaveDocNo) only after its first save. An approved document
    // writes only the head fields of approvedWritableFields(). Answers true when written.
    bool save(bool silent);
    // Delete (after the window's "Delete" right check): refused when approved, confirmed with
    // "您确信要删除该单吗?", settlement rows, lines and head deleted in one transaction only
    // while the stored head is still unapproved. Answers true when deleted (the document is
    // then closed).
    bool remove();
    // Approve (WriteKC 1): silent save, the checks and questions of checkBeforePosting, then
    // the posting transaction (see approvalTemplate below), "审核通过成功！", afterCommit.
    bool approve();
    // Un-approve (WriteKC 0) with the refusals of unapproveRefusal(), read again from the
    // database; then the posting transaction in reverse and "取消审核成功！".
    bool unapprove();

    // The approval template, inside one transaction (BEGIN IMMEDIATE on SQLite):
    //   1. the head: "update <head> set SH=?,SHR=? where ID=? and SH=?" must touch exactly one
    //      row (un-approving, the head is first read under lock for unapproveRefusal); then the
    //      stock rows of every line's moves are locked in key order (FOR UPDATE on PostgreSQL);
    //   2. checkInPosting (re-checks against the locked rows: hard refusals only, no question);
    //   3. for each line from the last to the first: checkLineInPosting, then PostStockLine for
    //      each of its stockMoves;
    //   4. the partner balance moved by one statement that locks the row and answers it,
    //      postPartner (member totals) on that row, what it changed written;
    //   5. commit, then the head takes the row as stored, stateChanged, label + "成功！",
    //      afterCommit.
    // Any error rolls everything back and shows label + "失败！原因：" + its text.

    // The label of the posting ("审核通过" / "取消审核").
    static QString postingLabel(bool approve);

    // The document's own print variables for line `line` of lines() (from 0, -1 outside the
    // lines), with `rowsPerPage` lines to a page; invalid for a name it leaves to the shared
    // print variables. Names compare without letter case (reports and receipts write them
    // differently). Default: none.
    virtual QVariant printVariable(const QString& name, int line, int rowsPerPage) const;

Q_SIGNALS:
    // After every load, close, save, approval and un-approval.
    void stateChanged(documents::DocumentState state);
    // A check refused a head field; the window focuses its editor.
    void focusRequested(const QString& fieldName);
    // A check refused a line (row of lines(), from 0) at this field.
    void lineFocusRequested(int row, const QString& fieldName);

protected:
    // --- Hooks of a document type ---

    // Defaults of a new head, after ID, ZDR (OperatorName) and SH 'F' are set; the head is
    // in insert state.
    virtual void fillNewHead(data::Dataset& head);
    // After a document was opened (created or loaded), before stateChanged.
    virtual void afterOpen(bool created);

    // CheckZB: answers false after telling why (warn + focusRequested). Default: none.
    virtual bool checkHead();
    // The line check's quantity test: true when the current line lacks its quantity.
    // Default: SL = 0 on a line that is not a gift (ZP <> 'T').
    virtual bool lineLacksQuantity(data::Dataset& lines);
    // Caption of the quantity in "当前行的[<caption>]还没有填写呢！"; default "数量".
    virtual QString quantityCaption() const;
    // "还没有填写商品明细呢！" by default.
    virtual QString noLinesText() const;
    // Sets the summary ZY from the first line (default: SetSummaryFromDocType with the type
    // code and the SPMC of line 1).
    virtual void setSummary(data::Dataset& head, data::Dataset& lines);
    // Last changes of the rows before they are written, inside the save's transaction.
    virtual void beforeWrite();
    // Head fields an approved document may still save; default {"BZ"}.
    virtual QStringList approvedWritableFields() const;

    // Refusals and questions before the posting transaction (no transaction is open). Answers
    // false to stop; a refusal shows its own message first, a "No" answer stops silently.
    virtual bool checkBeforePosting(bool approve);
    // The un-approval refusal read from the stored head (PZH, and EJS <> XJS for documents with
    // money), empty when none. Called before the posting and again under the head's lock.
    virtual QString unapproveRefusal(const QVariant& voucherNo, double settled, double paid) const;
    // Inside the transaction, before the lines: hard refusals only (throw db::Refusal).
    virtual void checkInPosting(PostingContext& context);
    // Inside the transaction for the current line, before its stock moves.
    virtual void checkLineInPosting(PostingContext& context, data::Dataset& lines);
    // The stock moves of the current line (approving: the document's signs; un-approving the
    // opposite). Default: none (a document without stock).
    virtual std::vector<StockMove> stockMoves(data::Dataset& lines, bool approve);
    // The partner balance the posting moves (UpdatePartnerBalance's arguments); its BM_WLDW
    // row is locked by that move and handed to postPartner, with the columns of
    // dm::PartnerPostingColumns(). An empty code moves no partner.
    struct PartnerBalanceMove {
        QString code;
        QString field;
        bool add = true;
        double amount = 0;
    };
    // Default: none.
    virtual PartnerBalanceMove partnerBalanceMove(bool approve);
    // Member totals on the partner row as stored after the balance move (UpdateMemberTotals);
    // the base writes what it changed. Default: nothing.
    virtual void postPartner(PostingContext& context);
    // After the commit and the success message (the consumption notice of a sale). Never
    // undoes the posting; errors here are told and swallowed.
    virtual void afterCommit(bool approve);

    // The value of the head field, or null without one.
    QVariant headValue(const QString& field) const;
    // Shows a warning titled "提示：" and asks the window to focus the field.
    bool refuseField(const QString& text, const QString& field);

private:
    bool save(bool silent, bool checkUnchanged);
    // Writes what is pending; with nothing pending only checks the stored document (when
    // `checkUnchanged`). False, with nothing written, when a new document's number was stored
    // by another terminal meanwhile.
    bool writeDocument(bool checkUnchanged);
    // <head table> holds a document of that number.
    bool numberStored(const QString& number);
    // A new document whose number another terminal stored meanwhile moves to the next free
    // number (the clerk is told), so that its lines are not lost. False when none is to be had.
    bool takeFreeNumber();
    void renumber(const QString& number);
    // The stored head (but the fields other documents and postings write), the lines and (when
    // asked) the settlement rows as texts, to tell whether another user changed the document.
    struct StoredContent {
        QString head;
        QString lines;
        QString settlements;
        // SQLite: the connection's data version as the lines were read or written, and the
        // open() it belongs to. While it stays, the lines are as stored.
        std::optional<unsigned> linesVersion;
        // SQLite: the data version as the head's row was taken into the window from the
        // database (not by a save, which keeps the values as the window wrote them). While it
        // stays, the head is as stored and as the window holds it.
        std::optional<unsigned> headVersion;
        quint64 openSerial = 0;
    };
    // The head's part from `storedHead` (the whole row as stored) instead of a read, when given;
    // the lines' part from `lines` instead of a read, when given.
    // The head's part from `head` (a text noted before) when given.
    StoredContent storedContent(db::Database& db, bool withSettlements,
                                const QSqlRecord* storedHead = nullptr,
                                const QString* lines = nullptr,
                                const QString* head = nullptr) const;
    // True when `noted` (of the current content) is the connection's data version now.
    bool unchangedSince(db::Database& db, const std::optional<unsigned>& noted) const;
    // Notes in `content` the data version its lines stand at now.
    static void noteLinesVersion(db::Database& db, StoredContent& content);
    // The stored head's SH, read under lock when asked; a head deleted meanwhile is refused.
    QString storedApprovalFlag(bool lock);
    void requireStoredUnapproved(bool lock);
    // Inside the save's transaction: refuses a goods code put on a line that names no goods any
    // more (deleted or given another code elsewhere since it was chosen); the goods rows are
    // held to the commit, so that neither happens before it.
    void requireChosenGoodsStored();
    // Refuses when the stored document differs from the one this model read or wrote last.
    // `headKept`: the head is known to be as read.
    void requireStoredAsLoaded(db::Database& db, bool withSettlements,
                               const QSqlRecord* storedHead = nullptr, bool headKept = false);
    bool checkLines();
    bool runPosting(bool approve);
    // The head as the posting stored it (read again when that cannot be taken over).
    void rereadHead();
    // `outermost`: the posting's transaction is no part of another one.
    void postInTransaction(PostingContext& context, bool approve, bool outermost);
    // The columns of a table as the window's queries select them.
    QString columnList(const QString& table) const;
    // The head of the number, then its lines and settlement rows; `read` gets the text of what
    // they read, as storedContent makes it.
    void openHead(const QString& number, StoredContent& read);
    void openDetails(StoredContent& read);
    // The partner's row locked and as stored after its balance move.
    data::Dataset& movePartnerBalance(db::Database& database, const PartnerBalanceMove& move);
    void revertUnwritableHeadFields();
    void emitState();

    dm::TFormDM& m_module;
    db::Database* m_connection;
    DocumentType m_type;
    data::Dataset m_head;
    data::Dataset m_lines;
    data::Dataset m_settlements;
    std::unique_ptr<data::Dataset> m_partner;  // kept between postings: its fields are built once
    std::shared_ptr<const db::TableColumns> m_partnerColumns;  // the table it was built for
    QStringList m_partnerSelect;  // its columns: the table's of dm::PartnerPostingColumns()
    std::vector<int> m_partnerPositions;  // per field, its column among m_partnerColumns (or -1)
    QString m_docNo;
    StoredContent m_storedContent;  // as read or written last
    QSqlRecord m_postedHead;        // the head's row as the running posting wrote it, or only
                                    // the fields it wrote when the rest is as the head holds it
    bool m_postedHeadWhole = true;
    bool m_isNewDoc = false;
    bool m_recalcEnabled = true;
};

}  // namespace documents
