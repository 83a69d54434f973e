#pragma once

#include "platform/db/TextSearch.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace dm {

// Rights lists are stored as texts of comma-separated items in single quotes ('XSD1','XSD2').
// An item is granted only as a whole: a list holding 'XSD1' does not grant 'SD1'.

// The codes of a stored rights list, in list order: the texts between the pairs of single
// quotes. Anything outside the quotes, and an unpaired last quote, is ignored.
QStringList RightsCodes(const QString& list);
// True when `code` is one of the list's codes (exact, letter case counts).
bool RightsListGrants(const QString& list, const QString& code);

// The document-type code of a table or type name: the text before its first "_"
// ("XSD_ZB" and "XSD" both give "XSD").
QString DocumentTypeCode(const QString& type);

struct DocumentAction {
    QChar digit;        // appended to the type code to form the right item
    QString rightName;  // shown in the refusal
};
// "See", "Add", "Delete", "Export", "Print", "OK", "Not OK" (exact); empty for anything else.
std::optional<DocumentAction> DocumentActionOf(const QString& word);

// A piece of SQL with the values of its "?" placeholders, in order.
struct SqlPart {
    QString text;
    QVariantList params{};
};

// A piece of SQL to append to a where clause with the values of its "?" placeholders, in order.
struct SqlCondition {
    QString text;
    QVariantList params;
    // Where a text index serves a part of the condition: a select of one column K, the keys in
    // key order of the rows that meet that part, read so that a limit put after it stops once it
    // has its rows; and the rest of the condition beside that part ("" for none), with its values
    // (db::keysMeeting gives the keys of the whole condition). Kept by AndCondition; a condition
    // joined by "or" keeps none. Empty otherwise; a list may clear the keys to read its pages
    // by `text` and still count through the index.
    QString keys{};
    QVariantList keysParams{};
    QString besideKeys{};
    QVariantList besideKeysParams{};
    // Where the text index also counts the part with the keys: that count ("select ..." of one
    // number), and the part's own test. Kept by AndCondition with the keys.
    QString keysCount{};
    QVariantList keysCountParams{};
    QString keysTest{};
    QVariantList keysTestParams{};
    // The rows that do not meet `text` (also where it is null), as parts that never hold for
    // the same row, each written so that an index finds its rows without reading the others.
    // Empty when there is no such form. AndCondition takes those of the first side and, for
    // each of the other's, the rows meeting the first side in it; and keeps the rest's beside
    // the keys.
    QList<SqlPart> failing{};
    QList<SqlPart> besideKeysFailing{};
    // A select of one truth, an estimate read without the table's rows: true when few rows
    // (half or fewer) meet `text`. Then the plain count through an index of `text` reads just
    // those, sooner than the text's count less the many rows failing it. Kept by AndCondition
    // as `failing` is (few meet both sides where few meet either).
    SqlPart fewMeeting{};
    SqlPart besideKeysFewMeeting{};
    // How the rows of a typed text in the condition are read best (a db::TextCondition's);
    // AndCondition keeps the fewer of both sides'.
    db::TextRows textRows = db::TextRows::Any;
};
// Makes `condition` "(<condition>) and (<part>)" (just the part when `condition` is empty), with
// the part's values; keys of either stay, with the other as the rest beside them.
void AndCondition(SqlCondition& condition, const SqlCondition& part);

// The warehouse filter for an operator's warehouse list: " <conjunction> <field> in (?,...,?)"
// with one bound value per code plus "%" (the code of rows valid in every warehouse), or
// " <conjunction> 1=2 " when the list holds no code. The stored text never enters the SQL.
SqlCondition WarehouseCondition(const QString& warehouseRights, const QString& field,
                                const QString& conjunction);

}  // namespace dm
