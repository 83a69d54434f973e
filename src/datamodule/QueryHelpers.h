#pragma once

#include "datamodule/Rights.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace db {
class Database;
enum class DatabaseKind;
class Dialect;
struct TextCondition;
}  // namespace db

namespace data {
class Dataset;
}

namespace dm {

struct Session;
class TFormDM;

// --- Names composed into SQL ---
// Table and column names are composed into statements as text; values never are. These throw
// std::invalid_argument for anything but a plain name (letters, digits and "_", not beginning
// with a digit) and, for a table, one the database does not hold.
QString CheckedTableName(db::Database& database, const QString& table);
QString CheckedColumnName(const QString& column);
// "*" or a comma-separated list of plain column names, each optionally after "<table>." (and
// "<table>.*").
QString CheckedColumnList(const QString& columns);

// --- Lookups and checks ---
// The MC of the row of `table` whose BM is `code`; empty for an empty code, when there is no
// such row and on any error (errors are swallowed).
void LookupName(db::Database& database, const QString& table, const QString& code, QString& name);
// True, after the warning "该编码已存在!", when `table` has a row whose BM is `code`; silent
// otherwise.
bool CodeExists(db::Database& database, const QString& table, const QString& code);
// True when `table` has a row whose BM is `code`, silently. With `lock`, within a transaction,
// the row stays locked until it ends, so that no other program deletes it meanwhile.
bool HasCode(db::Database& database, const QString& table, const QString& code,
             const QString& purpose, bool lock = false);
// True when a table of the account set's column catalog (GG_TB_MX) with the column `column`
// holds `code` there; it then warns "该[<caption>]在[<display name of
// GG_TB_ZB>]中已使用，不能删除！". Catalog tables the database lacks are passed over. Registers ask
// it before deleting a row.
bool IsCodeInUse(db::Database& database, const QString& column, const QString& code,
                 const QString& caption);
// The same search without a message: the first catalog table holding `code` in `column`, empty
// when none does. With `onlyTable`, that table alone is searched, for a column whose name other
// tables use for other codes.
QString TableUsingCode(db::Database& database, const QString& column, const QString& code,
                       const QString& onlyTable = {});
// The same for a column holding lists of quoted codes ('01','02'), such as a warehouse right.
QString TableListingCode(db::Database& database, const QString& column, const QString& code);
// The display name of a table in the table catalog (GG_TB_ZB), empty when it has none.
QString TableDisplayName(db::Database& database, const QString& table);
// The ledger account (GG_KM.KMBM) of the accounting role whose name ends with `purpose`; empty
// when none. Database errors propagate.
void FindLedgerAccountCode(db::Database& database, const QString& purpose, QString& code);
// The level a new member gets: the BM_HYJB row with the highest discount (ties: the lowest
// code) gives its BM, price kind JG and discount ZK; with no level the code stays as it was,
// the price kind is "吊牌价" and the discount 100.
void GetTopMemberLevel(db::Database& database, QString& levelCode, QString& priceKind,
                       double& discount);

// For a text of at most two characters moves `query` to the row whose BM equals it, letter case
// ignored; true when found. Longer texts answer false without moving.
bool LocateShortCode(const QString& text, data::Dataset& query);
// The column list without its "Z." and "M." aliases ("Z.RQ,M.SL" gives "RQ,SL").
void StripAliases(const QString& text, QString& result);
// False for a closed query; otherwise posts a pending edit and answers whether rows are
// inserted, changed or deleted and not yet written.
bool HasUnsavedChanges(data::Dataset& query);

// --- Search fields and conditions ---
// The search-field items of the partner lists; the first is the one selected. Kind 1 (members
// with cards) adds "卡号" and "状态", kind 2 "生日".
QStringList FillPartnerSearchFields(int kind);
// The condition of a typed search text: each column of the item (every column for "全部")
// "like" the text between two "%" (its own "%" and "_" stay as typed), joined by " or ", as
// "<alias>.<column>" with an alias. Empty for an empty text or an unknown item. Given the
// dialect of the database it is run on, each test is written as db::Dialect::containsMatch,
// which the tables' search indexes serve.
void BuildPartnerCondition(const QString& item, const QString& text, const QString& alias,
                           SqlCondition& condition, int kind);
void BuildPartnerCondition(const QString& item, const QString& text, const QString& alias,
                           SqlCondition& condition, int kind, const db::Dialect& dialect);
// Opens `query` on the partners of `partnerKind` (DWLX) matching the search, ordered by BM.
void SearchPartners(const QString& item, const QString& text, data::Dataset& query,
                    int partnerKind);
// The search-field items of the goods lists: "全部", "编码", "条码", "名称", "简拼", the captions
// of the goods attributes SX01 to SX03, "货位编号".
QStringList FillGoodsSearchFields(const Session& session);
void BuildGoodsCondition(const Session& session, const QString& item, const QString& text,
                         const QString& alias, SqlCondition& condition);
void BuildGoodsCondition(const Session& session, const QString& item, const QString& text,
                         const QString& alias, SqlCondition& condition, const db::Dialect& dialect);
// The same conditions with the text taken literally: its "%", "_" and "\" match only themselves
// (the pickers' filters, where a typed "100%" is a name, not a pattern), narrowed by the table's
// text index (db::containsAny) on the database they are run on.
void BuildLiteralGoodsCondition(const Session& session, const QString& item, const QString& text,
                                const QString& alias, SqlCondition& condition,
                                db::Database& database);
void BuildLiteralPartnerCondition(const QString& item, const QString& text, const QString& alias,
                                  SqlCondition& condition, int kind, db::Database& database);
// SQLite: true exactly for the goods that the goods lists of every category leave out (where
// "LB<>'' and QY_FLAG in ('T','t')" is not true: no category, or not in use), written as the
// catalog's partial index of them (UnlistedGoodsIndex) holds them. They are few: a list's count
// is the text's count less theirs. Empty on PostgreSQL.
QString UnlistedGoods(db::DatabaseKind kind);
// True exactly for the goods not in use (where "QY_FLAG='T'" is not true), read through a
// partial index: on SQLite that of the unlisted goods, which holds them all; on PostgreSQL
// their own (UnusedGoodsIndex).
QString UnusedGoods(db::DatabaseKind kind);
// PostgreSQL: the partial index of the goods not in use; empty on SQLite.
QString UnusedGoodsIndex(db::DatabaseKind kind);
// SQLite: the partial index of the unlisted goods; empty on PostgreSQL.
QString UnlistedGoodsIndex(db::DatabaseKind kind);
// A text index's test as a condition: with its keys and count where the index serves a common
// text (one it does not narrow to few rows itself).
SqlCondition TextSqlCondition(const db::TextCondition& match);
// The partners of one kind ("DWLX=?"). On SQLite also the partners of the other kinds, as
// ranges of the catalog's index of the kinds (PartnerKindsIndex), and whether few partners are
// of the kind (from a sample): a list of a kind most partners are of counts a common text as
// the text's count less the others, one of a kind few are of by the plain count over that
// index.
SqlCondition PartnerKindCondition(db::DatabaseKind kind, int partnerKind);
// SQLite: true exactly for the partners not in use (where "QY_FLAG in ('T','t')" is not true),
// written as the catalog's partial index of them (UnusedPartnersIndex) holds them; empty on
// PostgreSQL.
QString UnusedPartners(db::DatabaseKind kind);
// SQLite: the index of the partners by kind and code, holding the flag and the searched columns,
// and the same over the partners not in use alone; empty on PostgreSQL.
QString PartnerKindsIndex(db::DatabaseKind kind);
QString UnusedPartnersIndex(db::DatabaseKind kind);
// The typed-code lookup of a goods, partner or code table: "BM=? or <the columns hold the text>"
// (its "%" and "_" as wildcards), narrowed by the table's text index where it has one. An empty
// text holds in every non-empty column, as the plain pattern would.
SqlCondition CodeOrTextCondition(db::Database& database, const QString& table, const QString& text,
                                 const QStringList& columns = {QStringLiteral("JP")});
// Mode 1 filters the open `query` by the search on the client (no text: no filter); any other
// mode reopens it on the first 50 goods of BM_SP matching the search, ordered by BM.
void SearchGoods(const Session& session, const QString& item, const QString& text,
                 data::Dataset& query, int mode);

// --- Lists for combo boxes and pickers ---
// Every non-empty value of "select distinct <expression>", in the order read. `expression` is
// code ("MC from BM_CK where QY_FLAG=? and CC=0") with its values in `params`.
QStringList FillDBComboDistinct(db::Database& database, const QString& expression,
                                const QVariantList& params = {});
// The same; with the mode "ALL" the first item is "全部".
QStringList FillComboDistinct(db::Database& database, const QString& expression,
                              const QString& mode, const QVariantList& params = {});

// Opens `query` on the warehouses in use, limited to the operator's warehouses unless the mode
// is "QX" or "DR", ordered by BM; MC indented by four blanks per level CC (the plain name in MZ).
// Mode "ALL" adds the row "%" / "全部" in front. An empty DefaultWarehouse becomes the first row's
// code. The indents and the added row stay in memory and are never written.
void OpenWarehouseList(TFormDM& module, data::Dataset& query, const QString& mode);
// Opens the caller's code-tree query (SQL already set) with MC indented as above; mode "ALL"
// adds "%" / "全部" in front.
void OpenIndentedList(data::Dataset& query, const QString& mode);
// Opens the caller's employee query; for the administrator a row with OperatorCode and
// OperatorName is added in memory.
void OpenEmployeeList(const Session& session, data::Dataset& query);
// Reopens the caller's BM_KM query; mode "fc" indents MC by two blanks per level CC. With a year,
// the approved opening documents of that year (QCKMD) add their NC_JF, NC_DF, LJ_JF, LJ_DF to
// their accounts and set the accounts' NC and YE by the direction FX, where not 0. In memory
// only; ends on the first row.
void OpenLedgerAccountList(data::Dataset& query, const QString& mode, const QString& year);

// --- Barcodes ---
// The goods register's barcode check (see CheckBarcode of DatasetBinding.h) with the library
// named by Default.ini [Public] CodeBarStorage (default "DB_Codebar.mdb") in the home folder.
bool CheckBarcode(TFormDM& module, data::Dataset& goods, const QString& goodsTable,
                  const QString& barcode);

}  // namespace dm
