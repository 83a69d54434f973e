#pragma once

#include <QString>
#include <QStringList>

class QObject;

namespace data {
class Dataset;
}

namespace dm {

struct Session;
class TFormDM;

// The pickers and small dialogs of the master data, opened by class name through the installed
// ui::DialogRunner, modally over `owner`. Each wrapper answers true only when its window closed
// with OK, and lets pending events run before it returns so that the caller's focus changes are
// seen. A window no area has registered yet is not there to choose from: the wrapper says
// "该功能尚未提供" and answers false (or does nothing else).
//
// The windows take their arguments and hand back their values by these names:
//   TFormChoiceSP, TFormChoiceSP_KC  in "options" (the list)           out "codes"
//   TFormChoiceWldw                  in "kind"                         out "code", "name"
//   TFormChoiceCode                  in "caption", "filter", "table"   out "code", "name"
//   TFormChoiceFzhs                  in "kind", "code"                 out "code", "name"
//   TFormChoiceKM                    in "accountClass", "text"         out "ID", "QC",
//                                                                          "FZ_DW" .. "FZ_YG"
//   TFormChoiceCK                    -                                 out "code", "name"
//   TFormChoiceYG                    in "caption", "text", "warehouse" out "code", "name"
//   TFormSearchSP                    in "dataset", "mode"              -
//   TFormInputCard                   -                                 out "memberCode",
//                                                                          "cardNumber"
//   TFormInputQuery                  in "caption", "prompt", "mode", "text"  out "text"
//   TFormShowPicture                 in "code", "warehouse"            -
//   TFormShowSP                      in "dataset", "priceFields"       out "BM" (optional)
//   TFormShowWLDW                    in "dataset"                      out "BM" (optional)
// "dataset" is the data::Dataset as a QObject*; a match list moves it to the chosen row (or
// names the row's BM).

// The goods picker. In: item 0 a supplier code, empty, or "@@AddNewCode@@" (an empty grid for a
// new goods item); item 1 "0" for a single choice. Out: the chosen goods codes in order.
bool ChooseGoods(QStringList& list, QObject* owner = nullptr);
// The goods-with-stock picker. In: warehouse code, price column or " ", document kind or " ",
// "0" for a single choice. Out: the chosen goods codes.
bool ChooseGoodsWithStock(QStringList& list, QObject* owner = nullptr);
// The partner picker; `kind` ("KH" or "GHS") preselects the partner type shown first.
bool ChoosePartner(QString& code, QString& name, const QString& kind, QObject* owner = nullptr);
// The picker over any code table, captioned "<<word>>选择", its filter preset with `filter`.
bool ChooseCode(QString& code, QString& name, const QString& word, const QString& filter,
                const QString& table, QObject* owner = nullptr);
// The auxiliary item of `kind` ("DW", "CK", "BM", "YG"), starting on `currentCode`.
bool ChooseAuxItem(QString& code, QString& name, const QString& kind, const QString& currentCode,
                   QObject* owner = nullptr);
// The ledger-account picker on the class tab `accountClass` with `text` selected; the code is
// the last element of the chosen account's code path ID, the name its full name QC.
bool ChooseLedgerAccount(const QString& accountClass, const QString& text, QString& code,
                         QString& fullName, QObject* owner = nullptr);
// The same, handing back the elements of the code path, the full name and the account's
// auxiliary kind: the last of "DW", "CK", "BM", "YG" whose flag FZ_<kind> is set, or empty.
bool ChooseLedgerAccountPath(const QString& accountClass, QStringList& path, QString& fullName,
                             QString& auxiliaryKind, QObject* owner = nullptr);
bool ChooseWarehouse(QString& code, QString& name, QObject* owner = nullptr);
bool ChooseEmployee(QString& code, QString& name, const QString& word, const QString& text,
                    const QString& warehouse, QObject* owner = nullptr);
// The in-document goods search; the window moves `lines` itself.
void ShowGoodsSearch(data::Dataset& lines, int mode, QObject* owner = nullptr);
// The card-entry dialog: true when it closed with OK and gave a member code.
bool InputMemberCard(QString& memberCode, QString& cardNumber, QObject* owner = nullptr);
// The one-line input: mode 1 masks the text with "*", mode 2 offers no Cancel; the edited text
// on OK.
bool InputQueryText(const QString& caption, const QString& prompt, int mode, QString& text,
                    QObject* owner = nullptr);
// The goods picture; nothing for an empty goods code.
void ShowGoodsPicture(const QString& goodsCode, const QString& warehouse, QObject* owner = nullptr);

// The match list of goods when a typed code or name matched several rows. Answers "cancelled":
// false at once with fewer than two rows (the caller takes the current row); false with the
// dataset on the chosen row on OK; true, with the dataset closed, otherwise. The dataset gets
// the list's captions and widths the first time (BM, MC, SX01 to SX04, JLDW only visible).
bool PickGoodsFromList(const Session& session, data::Dataset& goods, const QString& priceFields,
                       QObject* owner = nullptr);
// The match list of partners; answers "cancelled" as above. Members are dropped from the list
// without the right HY_SEE, suppliers without SEE_GHS (in memory only). Whatever the user did,
// the query is then reopened on the row that was current when the list closed.
bool PickPartnerFromList(TFormDM& module, data::Dataset& partners, QObject* owner = nullptr);

}  // namespace dm
