#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace db {

class Database;
class Dialect;

// The text index of a table's typed filters: it finds the rows that may contain a typed text
// without reading the table, and the filter's own "like" tests then decide. On SQLite two FTS5
// tables (trigrams for texts of three characters and more; the character pairs for the shorter
// ones), kept in step by triggers; on PostgreSQL the trigram index and an index over the
// characters and character pairs of the lowered columns. The account set records the version of
// the index it holds; an index of an older version counts as missing and is built again.
struct TextIndexedTable {
    QString table;
    QString key;  // unique
    QStringList columns;
    // Other columns the lists test beside a text (in use, kind), held with the searched ones.
    QStringList listed;
};
// The tables with a text index: the goods and the partners.
const QList<TextIndexedTable>& textIndexedTables();

// How the rows of a page holding a typed text are read best on PostgreSQL, as the text index
// tells: `Few` (sorted as found), `Many` (the first keys in order tried first), `FewOrMany` (a
// text the index cannot cheaply tell: the first keys, then a bounded read through the index).
// `Any` where no text is searched, or on SQLite.
enum class TextRows { Any, Many, FewOrMany, Few };

// A condition with its bound values.
struct TextCondition {
    QString text;
    QVariantList params;
    // Where the index alone tells the rows that hold the text: a "select count(*) ..." of the
    // rows of `text`, counted in the index without reading the table; empty otherwise.
    QString count;
    QVariantList countParams;
    // Where the index serves the text on SQLite: a "select" of the keys of the table's rows that
    // hold the text, in key order, read through the index in its own order, so that a limit put
    // after it stops once it has its rows; empty otherwise.
    QString keys;
    QVariantList keysParams;
    // True when `text` itself reads the index (few rows hold the text). SQLite: it then finds a
    // page within other conditions sooner than `keys` does; PostgreSQL: its rows are found
    // sooner through the index and sorted than in key order.
    bool narrowed = false;
    TextRows rows = TextRows::Any;
};

// The test that `text` is contained in any of `columns` of `table` (as "<alias>.<column>" with an
// alias), written as Dialect::containsMatch (the text's "%" and "_" are wildcards) or, with
// `literal`, as Dialect::literalContainsMatch. Where the table's text index serves the columns and
// the text, the index narrows the rows first; the rows found are always those of the plain test.
// Empty for an empty text or no columns; "1=0" (nothing) for a text holding a NUL or more
// characters than any stored value holds.
TextCondition containsAny(Database& database, const QString& table, const QString& alias,
                          const QStringList& columns, const QString& text, bool literal);
// The keys of `keys` (a select of one column K, keys in key order: a TextCondition's keys) whose
// rows of `table` also meet `condition` (SQL over the table's columns, "?" for values bound after
// those of `keys`), in the same order, so that a limit put after it stops once it has its rows.
// `keys` alone for an empty condition.
QString keysMeeting(const QString& table, const QString& key, const QString& keys,
                    const QString& condition);
// Of two conditions joined by "and", how their rows are read: the fewer rows either tells of.
TextRows bothRows(TextRows one, TextRows other);
// At most this many rows of a `FewOrMany` text are read through the index for a page.
inline constexpr int TextPageProbedRows = 4000;
// PostgreSQL: a statement of one page of `table` (every column) ordered by its unique citext
// `key`, `pageSize` rows after `skipped` of them, of the rows meeting `where` (" where ..." with
// its values, or empty), read as `rows` tells; its values are those of `where` repeated
// `whereCopies` times. When it gives one row whose key is null, the page is that of `walk`
// (with the values of `where` once). Empty where the plain statement serves (SQLite, or `Any`).
struct TextPageStatement {
    QString sql;
    int whereCopies = 1;
    QString walk{};
};
TextPageStatement textPage(const Database& database, const QString& table, const QString& key,
                           const QString& where, int pageSize, int skipped, TextRows rows);
// A count of the rows of `table` that hold a text and meet another condition: the text's count
// through the index (`count`, a TextCondition's) less the rows holding it (`test`, the text's
// condition) among those failing the other condition (`failing`: parts that never hold for the
// same row, together true exactly for the rows that do not meet it, each found through an index
// of its own, so few rows are tested). Its values: those of `count`, then for each part of
// `failing` its own and those of `test`.
QString countLessFailing(const QString& table, const QString& count, const QString& test,
                         const QStringList& failing);
// The plain test alone, without the index.
TextCondition plainContainsAny(const Dialect& dialect, const QString& alias,
                               const QStringList& columns, const QString& text, bool literal);

// PostgreSQL: a test that is always true and has its statement planned without parallel workers
// (a few rows found through an index come sooner than the workers start); empty where there is
// none (SQLite, or `table` without its text index).
QString serialTest(Database& database, const QString& table);

// True when this SQLite library has FTS5 with the trigram tokenizer (asked once per program;
// a missing one is logged) or the database is PostgreSQL.
bool textIndexSupported(Database& database);
// True when `table`'s text index is there and complete.
bool hasTextIndex(Database& database, const QString& table);
// The rows the missing text indexes would take in; 0 when every index is there or none can be.
qint64 textIndexBacklog(Database& database);
// Builds every missing text index in one transaction; `progress` gets rows done and rows in all
// and answers false to stop (then nothing is kept). False when stopped; throws db::Error. The
// indexes already there take in the rows written since they last did (SQLite; unless another
// program is writing just then).
bool buildTextIndexes(Database& database,
                      const std::function<bool(qint64 done, qint64 total)>& progress = {});
// Drops every text index (an account set as an older program made it).
void dropTextIndexes(Database& database);
// Forgets what is known of the connection's indexes and their statistics (after they were
// dropped, built or analysed elsewhere).
void forgetTextIndexes(const Database& database);
// Adds to an SQLite connection the functions the index's triggers call (done by Database::open).
void addTextIndexFunctions(Database& database);

}  // namespace db
