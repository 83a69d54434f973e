#pragma once

#include <QString>

namespace data {
class Dataset;
}

namespace db {
class Database;
}

namespace dm {

// The stored value of a code field of the current row: as read from the database or last
// written, before any pending edit. Null for a row never saved, which nothing can use yet.
QString StoredCode(const data::Dataset& rows, const QString& field = QStringLiteral("BM"));

// The one rule for changing the code of a saved row, shared by every register and picker in
// which a code can be typed over. The register is the update table of `rows`: goods (BM_SP),
// goods categories (BM_SPLB), warehouses (BM_CK), trading partners (BM_WLDW), ledger accounts
// (BM_KM), gift schemes (BM_ZPCX), rights groups (BM_QXZ) or employees (BM_YG). The current
// row may take `newCode` unless its stored code is in use: in a column of the column catalog that
// holds such codes (document lines, stock rows, cards, defaults, an operator's warehouse rights
// or rights group, a document's handler, an operator's settings and label list), by child rows
// (FL), by the goods of a category (LB beginning with it) or, for an account, by its code path
// ID. A refusal is told
// ("该[<what>]在[<table>]中已使用，不能修改编码！" or "该[<what>]已有下级，不能修改编码！") and answered true, so that no line, stock row, child
// category or child account is left pointing at a code that is gone. Rows never saved, a code
// that stays the same (letter case ignored, as the databases compare) and other tables pass.
// Database errors propagate.
bool RefuseCodeRename(db::Database& database, const data::Dataset& rows, const QString& newCode);

// The refusal text of RefuseCodeRename, without showing it; empty when the row may take
// `newCode`. With `lock` (inside the save's transaction) the row is held first, so that a
// writer checking the old code meanwhile waits and then finds it gone.
QString CodeRenameProblem(db::Database& database, const data::Dataset& rows,
                          const QString& newCode, bool lock = false);

// The first table of the column catalog whose rows hold the saved `code` of the register
// `table` in a column that names such codes, or, for an account, its code path `path`; empty
// when none does (and for other registers). Database errors propagate.
QString TableHoldingCode(db::Database& database, const QString& table, const QString& code,
                         const QString& path = {});

// PostgreSQL regular expression for the codes that another text can equal once letter case is
// ignored: those holding an ASCII letter or a non-ASCII character. A code of digits and ASCII
// signs alone equals only itself.
inline constexpr char CasedCodePattern[] = "[A-Za-z]|[^\\x01-\\x7f]";

}  // namespace dm
