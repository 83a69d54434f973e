#pragma once

#include "platform/print/Receipt.h"
#include "platform/print/ReportDefinition.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace data {
class Dataset;
}

namespace dm {

class TFormDM;

// Folder names of the print formats under the home folder.
inline constexpr const char* DocumentFormatFolder = "PrintFormatDJ";
inline constexpr const char* ReportFormatFolder = "PrintFormatBB";
inline constexpr const char* OwnFormatFolder = "自定义打印格式";
inline constexpr const char* GlobalFormatFolder = "全局打印格式";

// True for the document types whose format hands back lines per page and copies.
bool HandsBackPageLayout(const QString& shortName);

struct DocPrintFormat {
    QString fileName;  // empty when no usable format exists
    bool preview = false;
    // Lines per page and copies, for the types of HandsBackPageLayout; 0 when not set (the
    // document windows then print 7 lines a page, 1 copy).
    int allRows = 0;
    int allCopies = 0;
};

// The format file a document type prints with: this computer's own format (PrintFormat.ini,
// "自定义打印格式") when the operator's BM_YG.PrintFormatDJ is "1", the local copy of the global
// GG_PZ format (rewritten from GG_PZ.FileData when older than AddDate) when it is "2" or the
// operator is the administrator. A type that names no format file at all prints with the
// shipped format "全局打印格式/<short name>.frf|.rmf|.jcf" when there is one. Never throws for
// a missing file; database errors propagate.
DocPrintFormat GetDocPrintFormat(TFormDM& dm, const QString& shortName);
// GetDocPrintFormat for a print about to run: none when the type has no format or the database
// could not be read, which is told.
std::optional<DocPrintFormat> DocPrintFormatToUse(TFormDM& dm, const QString& shortName);

struct ReportPrintFormat {
    QString fileName;  // empty when no usable format exists
    bool preview = false;
};

// The same resolution for a report (GG_BB, BM_YG.PrintFormatBB, "PrintFormatBB"; the global
// copy is FullName + "打印格式.frf"). The file found is read into `report`; a file that is not
// a report definition of ours is told in a box naming it and gives an empty path.
ReportPrintFormat LoadReportPrintFormat(TFormDM& dm, const QString& shortName,
                                        print::ReportDefinition& report);

// Opens this computer's format window TFormPrintFormat_ALL for a short name, `kind` "DJ"
// (documents) or "BB" (reports). An operator set to the global formats is refused with a box
// instead; answers whether the window was opened.
bool ShowPrintFormatSetup(TFormDM& dm, const QString& kind, const QString& shortName,
                          QObject* owner = nullptr);

// The value of a report variable of a document print (names ignore letter case): head fields
// (SQL_ZB.), partner, warehouse, goods and system parameter fields, TITLE, DXJE, the balances,
// member and pack quantities and the rest. `lines` may be null; line variables read its
// current row. Empty when the name is not one of them, so that the window supplies its own.
std::optional<QString> GetPrintVariable(TFormDM& dm, const data::Dataset& head,
                                        const data::Dataset* lines, const QString& name,
                                        double amount, const QString& titleSuffix);

// The same for line `line` (from 0, -1 outside the lines) without moving the cursor; keeps
// the rows it looked up, so one object serves a whole print.
class PrintVariables {
public:
    PrintVariables(TFormDM& dm, const data::Dataset& head, const data::Dataset* lines,
                   double amount, QString titleSuffix);
    ~PrintVariables();
    PrintVariables(const PrintVariables&) = delete;
    PrintVariables& operator=(const PrintVariables&) = delete;

    std::optional<QString> value(const QString& name, int line) const;

private:
    struct Lookups;
    TFormDM& m_dm;
    const data::Dataset& m_head;
    const data::Dataset* m_lines;
    double m_amount;
    QString m_titleSuffix;
    std::unique_ptr<Lookups> m_lookups;
};

struct PackQuantity {
    double packs = 0;
    double loose = 0;
};

// Whole packs and loose units of a quantity of goods, by BM_SP.MJSL (units per pack): no
// packs when the goods have no pack size.
PackQuantity SplitPackQuantity(TFormDM& dm, const QString& goodsCode, double quantity);
// The same for the current line of a line dataset (SPBM, SL).
PackQuantity SplitPackQuantity(TFormDM& dm, const data::Dataset& lines);

// A document window's own receipt values, asked before the shared placeholders: the name as
// the template writes it and the line printed (from 0, -1 for the head and foot lines); an
// invalid answer leaves the name to the shared placeholders. A double prints with 2 decimals,
// an integer with none, anything else as text.
using OwnTicketValues = std::function<QVariant(const QString& name, int line)>;

// The receipt placeholders of a document: head fields, the current line, the operator and
// machine, the partner's points and balance, goods and member lookups.
class DocumentTicketSource : public print::TicketSource {
public:
    // `lines` may be null for a receipt without lines.
    DocumentTicketSource(TFormDM& dm, const data::Dataset& head, data::Dataset* lines,
                         OwnTicketValues own = {});
    ~DocumentTicketSource() override;

    int lineCount() const override;
    void moveToLine(int index) override;
    std::optional<print::TicketValue> value(const QString& name) const override;
    void beginLines() override;
    void endLines() override;

private:
    TFormDM& m_dm;
    const data::Dataset& m_head;
    data::Dataset* m_lines;
    std::unique_ptr<PrintVariables> m_variables;
    OwnTicketValues m_own;
    bool m_inLines = false;
};

// The session's placeholder brackets.
print::TicketBrackets TicketBracketsOf(const TFormDM& dm);

// One template line expanded for the document, as GBK bytes.
QByteArray ExpandTicketLine(TFormDM& dm, const data::Dataset& head, data::Dataset* lines,
                            const QString& templateLine);

// Prints a receipt for the document to the template's port or printer. A port or printer
// that cannot be used is told ("打印失败！原因：...") and answered false; never throws, so the
// sale goes on.
bool PrintTicket(TFormDM& dm, const data::Dataset& head, data::Dataset* lines,
                 const print::ReceiptTemplate& receipt, const OwnTicketValues& own = {});

// Kicks the cash drawer with the session's DrawerPort, DrawerBaud and DrawerCommand. Failures
// are told and answered false; never throws.
bool OpenCashDrawer(const TFormDM& dm);

// Copies the shipped format files (.frf, .rmf, .jcf) of `shippedFolder` into the global
// format folders of documents and of reports in `homeFolder`, never overwriting, and makes the
// own-format folders.
void InstallShippedFormats(const QString& homeFolder, const QString& shippedFolder);

}  // namespace dm
