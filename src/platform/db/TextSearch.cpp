#include "platform/db/TextSearch.h"

#include "platform/db/Database.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string>

namespace db {

namespace {

// Values are held to 100 characters; a typed text longer than this matches nothing.
constexpr int LongestTyped = 1000;
// Up to this many rows found by the index it reads them; more, and the plain test in key order
// fills a page sooner than the index could be read.
constexpr int IndexedRowsAtMost = 4000;
// PostgreSQL: this many keys in order are tried first for the first page of a common condition.
constexpr int FirstKeysTried = 500;
// PostgreSQL: a pair of one column in more than this share of the rows is counted by the plain
// test (a pass over the table costs less than visiting every page through the index).
constexpr double GramsCountedShareAtMost = 0.5;
// SQLite: a write leaves its rows to the index's next catch-up; more rows than this waiting, and
// the next filter takes them in first.
constexpr int PendingRowsAtMost = 1000;

// The version of the index's words and statements. An index of an older version (none recorded
// is the first) is built again, once, at the next login. SQLite keeps it in a table.
// SQLite from version 3 on: the key map's IDs follow the keys' order.
constexpr int SqliteIndexVersion = 3;
// PostgreSQL from version 3 on: the count and serial functions beside the pairs index; from 4 on
// the key-order index holding the searched columns, from 5 on also the listed ones.
constexpr int PostgresIndexVersion = 5;
const QString versionTable = QStringLiteral("TEXT_INDEX_VERSION");
// SQLite: the function the triggers and the build make the pair words with.
const QString pairWordsFunction = QStringLiteral("text_index_pairs");

// SQLite: the key map gives each key an ID in the keys' order (the index's rows are numbered by
// it, so the index read in its own order is in key order). The build spaces the IDs; a new key
// takes the middle of its neighbours' gap, and a used-up gap has the keys around it spread again.
QString keyMap(const TextIndexedTable& t)
{
    return t.table + QStringLiteral("_TEXTKEY");
}
// The keys being spread again, with their IDs before and after, while a write places a key.
QString keyPlaces(const TextIndexedTable& t)
{
    return t.table + QStringLiteral("_TEXTPLACE");
}
constexpr qint64 KeyGap = qint64(1) << 32;
// IDs are above 0 and below this.
constexpr qint64 KeyLimit = qint64(1) << 62;
// Keys are spread again over a region whose gaps become at least this wide.
constexpr qint64 KeySpacingAtLeast = qint64(1) << 20;
QString trigrams(const TextIndexedTable& t)
{
    return t.table + QStringLiteral("_TRIGRAM");
}
QString shortGrams(const TextIndexedTable& t)
{
    return t.table + QStringLiteral("_SHORTGRAM");
}
// SQLite: each pair word of the pairs table with the number of rows it is in, as the index holds
// them (the rows waiting for it aside), so that one pair in one column is counted at once.
QString pairCounts(const TextIndexedTable& t)
{
    return t.table + QStringLiteral("_PAIRCOUNT");
}
// The pairs table's words as FTS5 lists them, for this connection.
QString pairTerms(Database& database, const TextIndexedTable& t)
{
    const QString terms = QStringLiteral("temp.") + t.table + QStringLiteral("_SHORTTERMS");
    database.exec(QStringLiteral("create virtual table if not exists %1 using fts5vocab(main, "
                                 "%2, row)")
                      .arg(terms, shortGrams(t)),
                  {}, QStringLiteral("查询"));
    return terms;
}
// SQLite: the rows written since the index last took them in, with the values it holds for them.
QString pendingRows(const TextIndexedTable& t)
{
    return t.table + QStringLiteral("_TEXTPENDING");
}

const TextIndexedTable* indexedTable(const QString& table)
{
    for (const TextIndexedTable& t : textIndexedTables())
        if (t.table.compare(table, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// SQLite: a word of the pairs table, the column's tag letter (one after the other, from "g" on,
// so never a hex digit) and the bytes from `from` to `to` in hex, lowered as SQLite's lower()
// lowers (ASCII only), as the like test compares.
constexpr char FirstTag = 'g';
constexpr int MostTags = 'z' - FirstTag + 1;
void appendWord(std::string& words, char tag, const unsigned char* from, const unsigned char* to)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    if (!words.empty())
        words += ' ';
    words += tag;
    for (; from < to; ++from) {
        unsigned char c = *from;
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        words += digits[c >> 4];
        words += digits[c & 15];
    }
}

// The words of a value: every character with the one after it, or alone at the end, so that a
// pair is a word and a single character is the start of one. Characters are counted as SQLite
// counts them, by UTF-8 lead bytes.
void appendPairWords(std::string& words, char tag, const unsigned char* text, int bytes)
{
    const unsigned char* end = text + bytes;
    const auto next = [end](const unsigned char* p) {
        if (p < end)
            ++p;
        while (p < end && (*p & 0xC0) == 0x80)
            ++p;
        return p;
    };
    for (const unsigned char* p = text; p < end; p = next(p))
        appendWord(words, tag, p, next(next(p)));
}

// text_index_pairs(value, ...): the words of each value, tagged by its place.
void pairWords(sqlite3_context* context, int count, sqlite3_value** values)
{
    if (count > MostTags) {
        sqlite3_result_error(context, "text_index_pairs: too many values", -1);
        return;
    }
    try {
        std::string words;
        for (int i = 0; i < count; ++i)
            if (const unsigned char* text = sqlite3_value_text(values[i]))
                appendPairWords(words, char(FirstTag + i), text, sqlite3_value_bytes(values[i]));
        sqlite3_result_text(context, words.c_str(), int(words.size()), SQLITE_TRANSIENT);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
}

// The word of a typed text of one or two characters in the column at `place`.
QString pairWord(qsizetype place, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const auto* from = reinterpret_cast<const unsigned char*>(bytes.constData());
    std::string word;
    appendWord(word, char(FirstTag + place), from, from + bytes.size());
    return QString::fromLatin1(word.data(), qsizetype(word.size()));
}

// PostgreSQL: the index expression, the column's number before each of its grams.
// The lowered value's single characters and its pairs (from the odd and from the even places;
// the last character alone ends one of them), each behind the tag, split at a control character
// no typed text holds. One expression, which PostgreSQL takes into the statement instead of
// calling a function per value. It gives the grams the first version gave, so its indexes stay.
QString postgresGramsFunction()
{
    return QStringLiteral(
        "create or replace function text_index_grams(tag text, value text) returns text[] "
        "language sql immutable parallel safe as $$ select string_to_array(substr("
        "regexp_replace(lower(value), '(.)', E'\\x01' || tag || '\\1', 'g') || "
        "regexp_replace(lower(value), '(..?)', E'\\x01' || tag || '\\1', 'g') || "
        "regexp_replace(substr(lower(value), 2), '(..?)', E'\\x01' || tag || '\\1', 'g'), 2), "
        "E'\\x01') $$");
}
QString postgresGrams(const TextIndexedTable& t, const QString& prefix)
{
    QStringList parts;
    for (qsizetype i = 0; i < t.columns.size(); ++i)
        parts << QStringLiteral("text_index_grams('%1', %2%3::text)")
                     .arg(i + 1)
                     .arg(prefix, t.columns[i]);
    return QLatin1Char('(') + parts.join(QStringLiteral(" || ")) + QLatin1Char(')');
}
QString postgresGramsIndex(const TextIndexedTable& t)
{
    return QStringLiteral("INDEX_%1_GRAMS").arg(t.table);
}
// PostgreSQL: the keys in order with the searched and listed columns beside them, so that the
// plain test walked in key order (a text common enough that the page fills soon), also within a
// list's own conditions, reads the index alone.
QString postgresWalkIndex(const TextIndexedTable& t)
{
    return QStringLiteral("INDEX_%1_TEXTWALK").arg(t.table);
}
// PostgreSQL: the count of the rows holding any of the tagged grams, through the pairs index
// alone (the grams are exact, nothing is tested again). Its own settings keep the planner off a
// pass over the table, which would make the grams of every row, and the bitmap of a large table
// exact.
QString postgresCounter(const TextIndexedTable& t)
{
    return t.table + QStringLiteral("_TEXTCOUNT");
}
QString postgresCounterFunction(const TextIndexedTable& t)
{
    return QStringLiteral("create or replace function %1(grams text[]) returns bigint language "
                          "sql stable set enable_seqscan=off set work_mem='64MB' as $$ select "
                          "count(*) from %2 where %3 && grams $$")
        .arg(postgresCounter(t), t.table, postgresGrams(t, {}));
}
// PostgreSQL: true, and a statement that calls it is planned without parallel workers (a few
// rows found through the index come sooner than the workers start).
const QString postgresSerial = QStringLiteral("text_index_serial()");
QString postgresSerialFunction()
{
    return QStringLiteral("create or replace function text_index_serial() returns boolean "
                          "language sql immutable parallel unsafe as 'select true'");
}

// The longest stretch of the typed text the index can look for: without the wildcards of a
// pattern and without control characters, which neither index holds apart.
QString longestRun(const QString& text, bool literal)
{
    QString best;
    QString run;
    const auto close = [&] {
        if (run.size() > best.size())
            best = run;
        run.clear();
    };
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || (!literal && (c == u'%' || c == u'_')))
            close();
        else
            run += c;
    }
    close();
    return best;
}

// Characters as the engines count them: a character beyond the first plane is one, not two.
qsizetype characterCount(const QString& text)
{
    return text.toUcs4().size();
}

// True when the trigram index finds exactly the rows the plain test finds for `run`: the
// tokenizer folds letter case as Unicode does, "like" only for ASCII, so every character must be
// ASCII or have no letter case at all. The tokenizer also folds the Kelvin sign to "k" and the
// long s to "s": while a row holds either, a text holding k or s is counted by the plain test.
bool trigramsAreExact(const QString& run)
{
    for (const char32_t c : run.toUcs4())
        if (c >= 0x80 && (QChar::toLower(c) != c || QChar::toUpper(c) != c ||
                          QChar::toTitleCase(c) != c))
            return false;
    return true;
}

QString quotedPhrase(QString text)
{
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString columnFilter(const QStringList& columns)
{
    return QLatin1Char('{') + columns.join(QLatin1Char(' ')) + QStringLiteral("} : ");
}

struct KnownIndexes {
    QMutex mutex;
    QHash<QString, QHash<QString, bool>> present;  // connection -> table -> built
};
KnownIndexes& known()
{
    static KnownIndexes indexes;
    return indexes;
}

// The most common grams of a table's pairs index, as its last analysis found them.
struct GramStatistics {
    QDateTime read;
    bool analysed = false;
    double rows = 0;
    double leastFrequency = 0;  // of the grams listed; every other gram is at most as frequent
    QHash<QString, double> frequency;
};
QMutex gramStatisticsMutex;
QHash<QString, GramStatistics> gramStatistics;  // connection and table

// The statistics of `t`'s pairs index, read again when a minute old.
GramStatistics postgresGramStatistics(Database& database, const TextIndexedTable& t)
{
    const QString key = QString::number(database.openSerial()) + QLatin1Char('/') + t.table;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    GramStatistics statistics;
    bool fresh = false;
    {
        QMutexLocker lock(&gramStatisticsMutex);
        const auto it = gramStatistics.constFind(key);
        if (it != gramStatistics.constEnd() && it->read.secsTo(now) < 60) {
            statistics = *it;
            fresh = true;
        }
    }
    if (!fresh) {
        statistics.read = now;
        QSqlQuery q = database.exec(
            QStringLiteral("select s.most_common_elems::text::text[], "
                           "s.most_common_elem_freqs, c.reltuples from pg_stats s join pg_class "
                           "c on c.relname=s.tablename where s.tablename=? and "
                           "s.schemaname=current_schema()"),
            {postgresGramsIndex(t).toLower()}, QStringLiteral("查询"));
        if (q.next() && !q.value(0).isNull() && q.value(2).toDouble() > 0) {
            // Arrays come as their text form: {a,b,"c d"} and {0.1,0.2,...}.
            const auto items = [](QString text) {
                text = text.mid(1, text.size() - 2);
                QStringList list;
                QString item;
                bool quoted = false;
                for (qsizetype i = 0; i < text.size(); ++i) {
                    const QChar c = text[i];
                    if (quoted && c == u'\\' && i + 1 < text.size())
                        item += text[++i];
                    else if (c == u'"')
                        quoted = !quoted;
                    else if (c == u',' && !quoted) {
                        list << item;
                        item.clear();
                    } else
                        item += c;
                }
                list << item;
                return list;
            };
            const QStringList grams = items(q.value(0).toString());
            const QStringList frequencies = items(q.value(1).toString());
            // The element frequencies are followed by their least, greatest and the nulls.
            if (frequencies.size() >= grams.size() + 2) {
                statistics.analysed = true;
                statistics.rows = q.value(2).toDouble();
                statistics.leastFrequency = frequencies[grams.size()].toDouble();
                for (qsizetype i = 0; i < grams.size(); ++i)
                    statistics.frequency.insert(grams[i], frequencies[i].toDouble());
            }
        }
        QMutexLocker lock(&gramStatisticsMutex);
        gramStatistics.insert(key, statistics);
    }
    return statistics;
}

// The most rows holding the tagged gram as the statistics tell; `listed` says whether they list
// it.
double gramRowsAtMost(const GramStatistics& statistics, const QString& gram, bool* listed = nullptr)
{
    const auto it = statistics.frequency.constFind(gram);
    const bool known = it != statistics.frequency.constEnd();
    if (listed)
        *listed = known;
    return statistics.rows * (known ? *it : statistics.leastFrequency);
}

// About how many rows hold any of the tagged grams, as the statistics tell; none when the index
// was not analysed or grams it does not list leave it open whether they are few. `atMost` gets
// the most rows they may hold as the statistics tell (-1 when the index was not analysed), and
// `rows` the rows of the table then.
std::optional<double> postgresRowsEstimate(const GramStatistics& statistics,
                                           const QStringList& tagged, double& atMost,
                                           double& rows)
{
    atMost = -1;
    rows = 0;
    if (!statistics.analysed)
        return std::nullopt;
    rows = statistics.rows;
    double listed = 0;
    double unlisted = 0;
    for (const QString& gram : tagged) {
        bool isListed = false;
        const double found = gramRowsAtMost(statistics, gram, &isListed);
        (isListed ? listed : unlisted) += found;
    }
    atMost = listed + unlisted;
    // Grams the statistics do not list may still be too many to be sure of.
    if (listed <= IndexedRowsAtMost && listed + unlisted > IndexedRowsAtMost)
        return std::nullopt;
    return listed + unlisted;
}

// PostgreSQL: true when at most IndexedRowsAtMost rows of `t` meet `test` (a test of the pairs
// index with its values), as the index tells within that bound.
bool postgresFewMeeting(Database& database, const TextIndexedTable& t, const QString& test,
                        const QVariantList& values)
{
    return database
               .scalar(QStringLiteral("select count(*) from (select 1 from %1 where %2 and %3 "
                                      "limit %4) r")
                           .arg(t.table, test, postgresSerial)
                           .arg(IndexedRowsAtMost + 1),
                       values, QStringLiteral("查询"))
               .toInt() <= IndexedRowsAtMost;
}

// PostgreSQL, a text of three characters and more: a row holds it in a column only where it holds
// each of its pairs there, so the rarest pair of each column bounds its rows. True when that bound
// is few, as the pairs index's statistics tell or, where they list none of a column's rarest
// pairs, as the index tells of the rows holding all the pairs. (Its rows are then read through
// the trigram index, which finds no more rows than the pairs do, without testing the pairs again
// on each row.)
bool postgresFewByRarestPairs(Database& database, const TextIndexedTable& t,
                              const QStringList& columns, const QString& run)
{
    // The statistics hold grams lowered by the server: only texts that lower the same here.
    if (!trigramsAreExact(run))
        return false;
    const GramStatistics statistics = postgresGramStatistics(database, t);
    if (!statistics.analysed)
        return false;
    const std::u32string characters = run.toLower().toStdU32String();
    double atMost = 0;
    bool untold = true;  // every column holds a pair the statistics do not list
    QStringList tests;
    QVariantList values;
    for (const QString& column : columns) {
        const QString tag = QString::number(t.columns.indexOf(column) + 1);
        double fewest = statistics.rows;
        bool unlisted = false;
        QStringList grams;
        for (std::size_t i = 0; i + 1 < characters.size(); ++i) {
            const QString pair = QString::fromStdU32String(characters.substr(i, 2));
            bool listed = false;
            fewest = std::min(fewest, gramRowsAtMost(statistics, tag + pair, &listed));
            unlisted = unlisted || !listed;
            grams << QStringLiteral("'%1'||lower(?::text)").arg(tag);
            values << pair;
        }
        atMost += fewest;
        untold = untold && unlisted;
        tests << QStringLiteral("%1 @> array[%2]")
                     .arg(postgresGrams(t, {}), grams.join(QLatin1Char(',')));
    }
    if (atMost <= IndexedRowsAtMost)
        return true;
    return untold && postgresFewMeeting(database, t,
                                        QLatin1Char('(') + tests.join(QStringLiteral(" or ")) +
                                            QLatin1Char(')'),
                                        values);
}

bool sqliteHasTrigrams(Database& database)
{
    static int answer = -1;  // the library is the same for every connection
    if (answer < 0) {
        answer =
            database.tryExec(QStringLiteral(
                "create virtual table temp.TEXT_INDEX_PROBE using fts5(a, tokenize='trigram')"))
                ? 1
                : 0;
        if (answer)
            database.tryExec(QStringLiteral("drop table temp.TEXT_INDEX_PROBE"));
        else
            qWarning("The SQLite library has no FTS5 trigram tokenizer: filters read the tables.");
    }
    return answer == 1;
}

// SQLite: how a write gives the key `k` (a key the map does not hold) its ID between its
// neighbours' IDs. When their gap is used up (`usedUp`), `spread` first spreads the keys around
// it (as few as leave gaps of KeySpacingAtLeast, a place for `k` among them); each key that moves
// is noted as pending under its old ID (what the index holds there) and its new one, so that the
// catch-up moves its index rows. Then `place` takes the middle of the gap. Nothing tokenizes.
struct KeyPlacing {
    QString usedUp;
    QString spread;
    QString place;
};
KeyPlacing sqlitePlaceKey(const TextIndexedTable& t, const QString& k)
{
    const QString map = keyMap(t);
    const QString places = keyPlaces(t);
    const auto neighbour = [&](bool before, const QString& skipped) {
        return QStringLiteral("(select ID from %1 where K%2%3 order by K%4 limit 1%5)")
            .arg(map, before ? QStringLiteral("<") : QStringLiteral(">"), k,
                 before ? QStringLiteral(" desc") : QString(),
                 skipped.isEmpty() ? QString() : QStringLiteral(" offset ") + skipped);
    };
    const QString limit = QString::number(KeyLimit);
    const auto span = [&](const QString& skipped) {
        return QStringLiteral("(coalesce(%1,%2)-coalesce(%3,0))")
            .arg(neighbour(false, skipped), limit, neighbour(true, skipped));
    };
    const QString lo = neighbour(true, {});
    const QString hi = neighbour(false, {});
    KeyPlacing placing;
    placing.usedUp = span({}) + QStringLiteral("<2");
    // The fewest keys on each side whose region leaves wide enough gaps; else every key.
    QString around = QStringLiteral("(case");
    for (const int side : {8, 128, 2048, 32768})
        around += QStringLiteral(" when %1/%2>=%3 then %4")
                      .arg(span(QString::number(side)))
                      .arg(2 * side + 2)
                      .arg(KeySpacingAtLeast)
                      .arg(side);
    around += QStringLiteral(" else %1 end)").arg(qint64(1) << 40);
    QStringList columns;
    for (const QString& c : t.columns)
        columns << QStringLiteral("t.") + c;
    const QString pending = pendingRows(t);
    placing.spread =
        QStringLiteral(
            "insert into %1(K,OLD) select K,ID from (select K,ID from %2 where K<%3 order by K "
            "desc limit %4) union all select K,ID from (select K,ID from %2 where K>%3 order by "
            "K limit %4) union all select %3,null;"
            "update %1 set NEW=coalesce((select ID from %2 where K<(select min(K) from %1) "
            "order by K desc limit 1),0)+(coalesce((select ID from %2 where K>(select max(K) "
            "from %1) order by K limit 1),%5)-coalesce((select ID from %2 where K<(select "
            "min(K) from %1) order by K desc limit 1),0))/(x.N+1)*x.R from (select K,"
            "row_number() over (order by K) R,count(*) over () N from %1) x where x.K=%1.K;"
            "insert or ignore into %6(ID,INDEXED,%7) select p.OLD,1,%8 from %1 p join %9 t "
            "on t.%10=p.K where p.OLD<>p.NEW;"
            "update %2 set ID=-ID where ID in (select OLD from %1 where OLD<>NEW);"
            "update %2 set ID=(select NEW from %1 where %1.K=%2.K) where ID<0;"
            "insert or ignore into %6(ID,INDEXED) select NEW,0 from %1 where OLD<>NEW;"
            "delete from %1;")
            .arg(places, map, k, around, limit, pending, t.columns.join(QLatin1Char(',')),
                 columns.join(QLatin1Char(',')), t.table)
            .arg(t.key);
    const QString middle = QStringLiteral(
                               "case when %2 is null and coalesce(%1,0)<%3 then coalesce(%1,0)+%4 "
                               "when %1 is null and %2>%4 then %2-%4 "
                               "else coalesce(%1,0)+(coalesce(%2,%5)-coalesce(%1,0))/2 end")
                               .arg(lo, hi)
                               .arg(KeyLimit - KeyGap)
                               .arg(KeyGap)
                               .arg(limit);
    placing.place = QStringLiteral(
                        "insert into %1(ID,K) values(%2,%3);"
                        "insert or ignore into %4(ID,INDEXED) select ID,0 from %1 "
                        "where K=%3;")
                        .arg(map, middle, k, pending);
    return placing;
}

// The statements of `t`'s index on SQLite. A write does not tokenize: its triggers keep the key
// map and note the row, with the values the index holds for it, as pending (the first note of a
// row stands); sqliteCatchUp takes the pending rows into the index, and a filter reads the pending
// rows as well as the index.
QStringList sqliteIndexStatements(const TextIndexedTable& t)
{
    const QString columns = t.columns.join(QLatin1Char(','));
    QStringList old;
    QStringList changed;
    for (const QString& c : t.columns) {
        old << QStringLiteral("old.") + c;
        changed << QStringLiteral("old.%1 is not new.%1").arg(c);
    }
    const QString map = keyMap(t);
    const QString pending = pendingRows(t);
    const QString noteOld =
        QStringLiteral("insert or ignore into %1(ID,INDEXED,%2) select ID,1,%3 from %4 where "
                       "K=old.%5;")
            .arg(pending, columns, old.join(QLatin1Char(',')), map, t.key);
    const QString prefix = t.table + QStringLiteral("_TEXT_");
    const KeyPlacing placing = sqlitePlaceKey(t, QStringLiteral("new.") + t.key);
    return {
        // The keys compare as the table's key column does.
        QStringLiteral("create table %1(ID integer primary key, K text collate nocase not null "
                       "unique)")
            .arg(map),
        QStringLiteral("create table %1(K text collate nocase primary key, OLD integer, "
                       "NEW integer)")
            .arg(keyPlaces(t)),
        QStringLiteral("create table %1(W text primary key, N integer not null)")
            .arg(pairCounts(t)),
        QStringLiteral("create table %1(ID integer primary key, INDEXED integer not null, %2)")
            .arg(pending, columns),
        // No column sizes: nothing ranks the rows.
        QStringLiteral("create virtual table %1 using fts5(%2, content='', columnsize=0, "
                       "tokenize='trigram')")
            .arg(trigrams(t), columns),
        // The pair words of all columns in one column, tagged; only the rows are kept.
        QStringLiteral("create virtual table %1 using fts5(W, content='', detail=none, "
                       "columnsize=0, tokenize='ascii')")
            .arg(shortGrams(t)),
        // A used-up gap is widened before the row is written, while the rows around it are as
        // the index holds them.
        QStringLiteral("create trigger %1BI before insert on %2 when %3 begin %4 end")
            .arg(prefix, t.table, placing.usedUp, placing.spread),
        QStringLiteral("create trigger %1AI after insert on %2 begin %3 end")
            .arg(prefix, t.table, placing.place),
        QStringLiteral("create trigger %1AD after delete on %2 begin %3"
                       "delete from %4 where K=old.%5; end")
            .arg(prefix, t.table, noteOld, map, t.key),
        QStringLiteral("create trigger %1AU after update of %2 on %3 when %4 begin %5 end")
            .arg(prefix, columns, t.table, changed.join(QStringLiteral(" or ")), noteOld),
        // A new key takes the place its order gives it.
        QStringLiteral("create trigger %1BK before update of %2 on %3 when old.%2 is not new.%2 "
                       "and %4 begin %5 end")
            .arg(prefix, t.key, t.table, placing.usedUp, placing.spread),
        QStringLiteral("create trigger %1AK after update of %2 on %3 when old.%2 is not new.%2 "
                       "begin %4delete from %5 where K=old.%2; %6 end")
            .arg(prefix, t.key, t.table, noteOld, map, placing.place),
    };
}

// The rows of `t`'s index, taken from `from` (selected as "p" with the table's row as "t") in the
// order of their numbers, into both tables or, `out`, out of them.
void sqliteWords(Database& database, const TextIndexedTable& t, const QString& row,
                 const QString& from, bool out, const QVariantList& params = {})
{
    QStringList values;
    for (const QString& c : t.columns)
        values << row + QLatin1Char('.') + c;
    const QString columns = t.columns.join(QLatin1Char(','));
    const QString list = values.join(QLatin1Char(','));
    const auto command = [out](const QString& table) {
        return out ? QStringLiteral("%1,").arg(table) : QString();
    };
    const QString value = out ? QStringLiteral("'delete',") : QString();
    const QString purpose = QStringLiteral("建立查询索引");
    database.exec(QStringLiteral("insert into %1(%2rowid,%3) select %4p.ID,%5 ")
                          .arg(trigrams(t), command(trigrams(t)), columns, value, list) +
                      from + QStringLiteral(" order by p.ID"),
                  params, purpose);
    database.exec(QStringLiteral("insert into %1(%2rowid,W) select %3p.ID,%4(%5) ")
                          .arg(shortGrams(t), command(shortGrams(t)), value, pairWordsFunction,
                               list) +
                      from + QStringLiteral(" order by p.ID"),
                  params, purpose);
}

// Takes `t`'s pending rows into its index: the values it held out, the rows as they are now in.
void sqliteCatchUp(Database& database, const TextIndexedTable& t)
{
    const QString pending = pendingRows(t);
    const QString purpose = QStringLiteral("建立查询索引");
    // The pair counts: each word once for each row it leaves or joins.
    QStringList values;
    for (const QString& c : t.columns)
        values << QStringLiteral("%1.") + c;
    const QString words =
        pairWordsFunction + QLatin1Char('(') + values.join(QLatin1Char(',')) + QLatin1Char(')');
    QHash<QString, qint64> changes;
    const auto tally = [&](const QString& sql, qint64 sign) {
        QSqlQuery q = database.exec(sql, {}, purpose);
        while (q.next()) {
            const QStringList list =
                q.value(0).toString().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString& word : QSet<QString>(list.cbegin(), list.cend()))
                changes[word] += sign;
        }
    };
    tally(QStringLiteral("select %1 from %2 p where p.INDEXED=1")
              .arg(words.arg(QStringLiteral("p")), pending),
          -1);
    tally(QStringLiteral("select %1 from %2 p join %3 m on m.ID=p.ID join %4 t on t.%5=m.K")
              .arg(words.arg(QStringLiteral("t")), pending, keyMap(t), t.table, t.key),
          1);
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        if (it.value() != 0)
            database.exec(QStringLiteral("insert into %1(W,N) values(?,?) on conflict(W) do "
                                         "update set N=N+excluded.N")
                              .arg(pairCounts(t)),
                          {it.key(), it.value()}, purpose);
    sqliteWords(database, t, QStringLiteral("p"),
                QStringLiteral("from %1 p where p.INDEXED=1").arg(pending), true);
    sqliteWords(database, t, QStringLiteral("t"),
                QStringLiteral("from %1 p join %2 m on m.ID=p.ID join %3 t on t.%4=m.K")
                    .arg(pending, keyMap(t), t.table, t.key),
                false);
    database.exec(QStringLiteral("delete from %1 where N=0").arg(pairCounts(t)), {}, purpose);
    database.exec(QStringLiteral("delete from ") + pending, {}, purpose);
}

// True when `t` has the update trigger of an index, of any version: it stands for the index.
bool sqliteHasTrigger(Database& database, const TextIndexedTable& t)
{
    return database
               .scalar(QStringLiteral("select count(*) from sqlite_master where type='trigger' "
                                      "and name=?"),
                       {t.table + QStringLiteral("_TEXT_AU")})
               .toInt() == 1;
}

// Catches `t`'s index up in a transaction of its own, unless another program is writing: the
// pending rows are read by the filters meanwhile.
void sqliteCatchUpNow(Database& database, const TextIndexedTable& t)
{
    const int timeout = database.scalar(QStringLiteral("pragma busy_timeout")).toInt();
    database.exec(QStringLiteral("pragma busy_timeout=0"));
    try {
        Transaction transaction(database);
        sqliteCatchUp(database, t);
        transaction.commit();
    } catch (const Error& e) {
        qInfo("text index not caught up: %s", qPrintable(e.text()));
    }
    database.exec(QStringLiteral("pragma busy_timeout=%1").arg(timeout));
}

// The objects of the index on SQLite, also of an older version.
void sqliteDrop(Database& database, const TextIndexedTable& t)
{
    for (const char* trigger : {"BI", "AI", "AD", "AU", "BK", "AK"})
        database.tryExec(
            QStringLiteral("drop trigger %1_TEXT_%2").arg(t.table, QLatin1String(trigger)));
    for (const QString& table :
         {keyMap(t), keyPlaces(t), pairCounts(t), pendingRows(t), trigrams(t), shortGrams(t)})
        database.tryExec(QStringLiteral("drop table ") + table);
}

bool sqliteBuild(Database& database, const TextIndexedTable& t, qint64& done, qint64 total,
                 const std::function<bool(qint64, qint64)>& progress)
{
    // An index of an older version goes first.
    if (sqliteHasTrigger(database, t))
        sqliteDrop(database, t);
    for (const QString& sql : sqliteIndexStatements(t))
        database.exec(sql, {}, QStringLiteral("建立查询索引"));
    const QString map = keyMap(t);
    database.exec(QStringLiteral("insert into %1(ID,K) select row_number() over (order by %2)*%3,"
                                 "%2 from %4")
                      .arg(map, t.key)
                      .arg(KeyGap)
                      .arg(t.table),
                  {}, QStringLiteral("建立查询索引"));
    const qint64 rows = database.scalar(QStringLiteral("select count(*) from ") + map).toLongLong();
    const QString from = QStringLiteral("from %1 p join %2 t on t.%3=p.K where p.ID>? and p.ID<=?")
                             .arg(map, t.table, t.key);
    constexpr qint64 Step = 50000;
    for (qint64 first = 0; first < rows; first += Step) {
        sqliteWords(database, t, QStringLiteral("t"), from, false,
                    {first * KeyGap, (first + Step) * KeyGap});
        done += qMin(Step, rows - first);
        if (progress && !progress(done, total))
            return false;
    }
    database.exec(QStringLiteral("insert into %1(W,N) select term,doc from %2")
                      .arg(pairCounts(t), pairTerms(database, t)),
                  {}, QStringLiteral("建立查询索引"));
    return true;
}

// Builds `t`'s pairs index on PostgreSQL. An index of the first version holds the grams this
// one holds: the new expression replaces the old function and the index stays.
void postgresBuild(Database& database, const TextIndexedTable& t)
{
    const QString purpose = QStringLiteral("建立查询索引");
    database.exec(postgresGramsFunction(), {}, purpose);
    database.exec(postgresSerialFunction(), {}, purpose);
    const auto missing = [&](const QString& index) {
        return database
                   .scalar(QStringLiteral("select count(*) from pg_indexes where indexname=? and "
                                          "tablename=?"),
                           {index.toLower(), t.table.toLower()}, purpose)
                   .toInt() == 0;
    };
    if (missing(postgresGramsIndex(t)))
        database.exec(QStringLiteral("create index %1 on %2 using gin (%3)")
                          .arg(postgresGramsIndex(t), t.table, postgresGrams(t, {})),
                      {}, purpose);
    // An older one may hold fewer columns: it is made again.
    database.exec(QStringLiteral("drop index if exists ") + postgresWalkIndex(t), {}, purpose);
    QStringList held = t.columns + t.listed;
    held.removeAll(t.key);
    database.exec(QStringLiteral("create index %1 on %2(%3) include (%4)")
                      .arg(postgresWalkIndex(t), t.table, t.key, held.join(QLatin1Char(','))),
                  {}, purpose);
    database.exec(postgresCounterFunction(t), {}, purpose);
}

// The version of `t`'s index the account set records; 0 for none. On PostgreSQL it is the
// comment of the pairs index, which every login may read (a table of it would need rights).
int indexVersion(Database& database, const TextIndexedTable& t)
{
    if (database.kind() == DatabaseKind::PostgreSQL)
        return database
            .scalar(QStringLiteral("select d.description from pg_indexes i join pg_namespace n on "
                                   "n.nspname=i.schemaname join pg_class c on "
                                   "c.relname=i.indexname and c.relnamespace=n.oid join "
                                   "pg_description d on d.objoid=c.oid and "
                                   "d.classoid='pg_class'::regclass where i.indexname=? and "
                                   "i.tablename=?"),
                    {postgresGramsIndex(t).toLower(), t.table.toLower()})
            .toInt();
    if (!database.hasTable(versionTable))
        return 0;
    return database
        .scalar(QStringLiteral("select VERSION from %1 where TABLE_NAME=?").arg(versionTable),
                {t.table})
        .toInt();
}

void recordVersion(Database& database, const TextIndexedTable& t)
{
    const QString purpose = QStringLiteral("建立查询索引");
    if (database.kind() == DatabaseKind::PostgreSQL) {
        database.exec(QStringLiteral("comment on index %1 is '%2'")
                          .arg(postgresGramsIndex(t))
                          .arg(PostgresIndexVersion),
                      {}, purpose);
        return;
    }
    if (!database.hasTable(versionTable))
        database.exec(QStringLiteral("create table %1(TABLE_NAME varchar(30) primary key, "
                                     "VERSION integer not null)")
                          .arg(versionTable),
                      {}, purpose);
    database.exec(QStringLiteral("delete from %1 where TABLE_NAME=?").arg(versionTable), {t.table},
                  purpose);
    database.exec(
        QStringLiteral("insert into %1(TABLE_NAME,VERSION) values(?,?)").arg(versionTable),
        {t.table, SqliteIndexVersion}, purpose);
}

}  // namespace

const QList<TextIndexedTable>& textIndexedTables()
{
    static const QList<TextIndexedTable> tables{
        {QStringLiteral("BM_SP"),
         QStringLiteral("BM"),
         {"BM", "TM", "MC", "JP", "SX01", "SX02", "SX03", "HWBH"},
         {"LB", "QY_FLAG"}},
        {QStringLiteral("BM_WLDW"),
         QStringLiteral("BM"),
         {"BM", "MC", "DZ", "DH", "SJ", "CZ", "JP", "SR"},
         {"DWLX", "QY_FLAG"}},
    };
    return tables;
}

QString keysMeeting(const QString& table, const QString& key, const QString& keys,
                    const QString& condition)
{
    if (condition.trimmed().isEmpty())
        return keys;
    // The keys' select stays the outer loop, so its order holds; its limit keeps it from being
    // flattened into the join, which would drop its order. The table's own name keeps the
    // condition's column names its own.
    return QStringLiteral(
               "select x.K from (select K from (%1) limit -1) x cross join %2 on %2.%3=x.K "
               "where (%4)")
        .arg(keys, table, key, condition);
}

TextRows bothRows(TextRows one, TextRows other)
{
    return std::max(one, other);
}

TextPageStatement textPage(const Database& database, const QString& table, const QString& key,
                           const QString& where, int pageSize, int skipped, TextRows rows)
{
    TextPageStatement page;
    if (database.kind() != DatabaseKind::PostgreSQL || rows == TextRows::Any ||
        (rows == TextRows::Many && skipped > 0))
        return page;
    const QString limit = database.dialect().limit(pageSize, skipped);
    // Sorted by the lowered text, the order of a citext key: a sort of citext values lowers both
    // at every step.
    const QString lowered = QStringLiteral("lower(%1::text)").arg(key);
    if (rows == TextRows::Few) {
        // Few rows, whole: a second pass to read the page's rows would cost more than it saves.
        page.sql =
            QStringLiteral("select * from %1%2 order by %3%4").arg(table, where, lowered, limit);
        return page;
    }
    if (rows == TextRows::Many) {
        // The whole rows of the first keys in order first: while the page fills among them this
        // is all that is read.
        page.sql = QStringLiteral("select * from (with f as materialized (select * from (select "
                                  "* from %1 order by %2%3) %1%4 order by %2%5) select * from f "
                                  "where (select count(*) from f)=%6 union all select * from %1 "
                                  "where (select count(*) from f)<%6 and %2 in (select %2 from "
                                  "%1%4 order by %2%5)) p order by lower(p.%2::text)")
                       .arg(table, key, database.dialect().limit(FirstKeysTried), where, limit)
                       .arg(pageSize);
        page.whereCopies = 2;
        return page;
    }
    // The places and lowered keys of the rows through the index (the statement in the CTE is
    // planned for all its rows, so through the index), read no further than one past the bound:
    // `n` tells how many, -1 when the first keys in order already fill the first page. When they
    // are all, they are sorted once, and the page's whole rows are read at their places (which
    // hold within one statement): sorting whole rows would copy each. Else one row of nulls says
    // that the walk is to be read (a statement of its own: planned beside the rest, it would cost
    // every page its planning).
    QString first;
    QString counted = QStringLiteral("(select count(*) from (select 1 from r limit %1) x)")
                          .arg(TextPageProbedRows + 1);
    QString firstRows;
    if (skipped == 0) {
        first = QStringLiteral("f as materialized (select * from (select * from %1 order by "
                               "%2%3) %1%4 order by %2%5), ")
                    .arg(table, key, database.dialect().limit(FirstKeysTried), where, limit);
        counted = QStringLiteral("case when (select count(*) from f)=%1 then -1 else %2 end")
                      .arg(pageSize)
                      .arg(counted);
        firstRows = QStringLiteral("select * from f where (select c from n)<0 union all ");
        page.whereCopies = 2;
    }
    page.sql = QStringLiteral("select * from (with %1r as materialized (select ctid as t, %2 as k "
                              "from %3%4), n as materialized (select %5 as c) %6%7 union all "
                              "select (null::%3).* where (select c from n)>%8) p order by "
                              "lower(p.%9::text)")
                   .arg(first, lowered, table, where, counted, firstRows,
                        QStringLiteral("select * from %1 where ctid=any(array(select t from r "
                                       "where (select c from n) between 0 and %2 order by k%3))")
                            .arg(table, QString::number(TextPageProbedRows), limit),
                        QString::number(TextPageProbedRows), key);
    // The keys in one pass in key order that stops once the page is full (an index in key order
    // holding the searched columns keeps that pass off the table rows), then their rows.
    page.walk = QStringLiteral("select * from %1 where %2 in (select %2 from %1%3 order by %2%4) "
                               "order by %2")
                    .arg(table, key, where, limit);
    return page;
}

QString countLessFailing(const QString& table, const QString& count, const QString& test,
                         const QStringList& failing)
{
    // One count per part: an "or" of them would not read each through its index.
    QString sql = QStringLiteral("select (%1)").arg(count);
    for (const QString& part : failing)
        sql += QStringLiteral(" - (select count(*) from %1 where (%2) and (%3))")
                   .arg(table, part, test);
    return sql;
}

namespace {

// PostgreSQL: a test of a column (%1, the escape character %2) against the pattern of `text`
// that costs less than the lowered test and holds wherever it holds, so that lowering is done
// only for the rows it passes; empty where there is none. Lowering under the database's collation
// lowers "A" to "Z" as the C collation does and leaves other ASCII characters and Chinese ones as
// they are; of other characters, only "İ" and the Kelvin sign lower into ASCII ("i" and a
// combining dot, "k"). A text of Chinese characters and ASCII without letters is then found as
// stored, one with letters other than "i" and "k" lowered by the C collation. Not with the "_"
// wildcard: "__" meets the two characters of a lowered "İ".
QString cheaperTest(const QString& text, bool literal, bool& lowered)
{
    bool letters = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool chinese = (u >= 0x3400 && u <= 0x4dbf) || (u >= 0x4e00 && u <= 0x9fff);
        if (!chinese && (u < 0x20 || u > 0x7e))
            return {};
        if ((u == u'_' && !literal) || u == u'i' || u == u'I' || u == u'k' || u == u'K')
            return {};
        letters = letters || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    }
    lowered = letters;
    // "ilike" under the C collation is that lowering and "like"; written so, it costs the planner
    // what the case-blind test beside it costs, and runs before it in the order written.
    return letters ? QStringLiteral("%1::text collate \"C\" ilike ? escape '%2'")
                   : QStringLiteral("%1::text like ? escape '%2'");
}

// The plain test; with `cheaper` (PostgreSQL) each column is tested as cheaperTest tells: alone
// where the text has no letters (the test is then exact and the trigram index serves it), else
// first, with the case-blind test beside it.
TextCondition containsTerms(const Dialect& dialect, const QString& alias,
                            const QStringList& columns, const QString& text, bool literal,
                            bool cheaper)
{
    TextCondition condition;
    if (text.isEmpty() || columns.isEmpty())
        return condition;
    QString typed = text;
    if (!literal) {
        // "%%" is "%": a pattern of any length stays within what the engines take.
        static const QRegularExpression percents(QStringLiteral("%{2,}"));
        typed.replace(percents, QStringLiteral("%"));
    }
    const qsizetype characters = literal ? typed.size() : typed.size() - typed.count(u'%');
    if (typed.contains(QChar(0)) || characters > LongestTyped) {
        // No stored text holds a NUL or is that long.
        condition.text = QStringLiteral("1=0");
        return condition;
    }
    const QString pattern = literal ? Dialect::literalContainsPattern(typed)
                                    : QLatin1Char('%') + typed + QLatin1Char('%');
    bool lowered = false;
    const QString first = cheaper ? cheaperTest(typed, literal, lowered) : QString();
    QStringList terms;
    for (const QString& column : columns) {
        const QString name = alias.isEmpty() ? column : alias + QLatin1Char('.') + column;
        const QString match =
            literal ? dialect.literalContainsMatch(name) : dialect.containsMatch(name);
        const QString escape = literal ? QStringLiteral("\\") : QString();
        if (!first.isEmpty() && !lowered) {
            terms << first.arg(name, escape);
        } else if (!first.isEmpty()) {
            terms << QStringLiteral("(%1 and %2)").arg(first.arg(name, escape), match);
            condition.params << pattern.toLower();
        } else {
            terms << match;
        }
        condition.params << pattern;
    }
    condition.text = terms.join(QStringLiteral(" or "));
    return condition;
}

}  // namespace

TextCondition plainContainsAny(const Dialect& dialect, const QString& alias,
                               const QStringList& columns, const QString& text, bool literal)
{
    return containsTerms(dialect, alias, columns, text, literal, false);
}

TextCondition containsAny(Database& database, const QString& table, const QString& alias,
                          const QStringList& columns, const QString& text, bool literal)
{
    TextCondition condition =
        containsTerms(database.dialect(), alias, columns, text, literal,
                      database.kind() == DatabaseKind::PostgreSQL);
    if (database.kind() == DatabaseKind::PostgreSQL && !condition.text.isEmpty())
        condition.rows = TextRows::Many;
    const TextIndexedTable* t = indexedTable(table);
    if (condition.text.isEmpty() || !t)
        return condition;
    for (const QString& column : columns)
        if (!t->columns.contains(column))
            return condition;
    if (condition.params.isEmpty())
        return condition;
    const QString run = longestRun(text, literal);
    const qsizetype runLength = characterCount(run);
    // The whole typed text is what the index looks for: no wildcards, no control characters.
    const bool exact = run == text;
    const bool sqlite = database.kind() == DatabaseKind::SQLite;
    // PostgreSQL's trigram index serves the plain test of three characters and more itself.
    if (!sqlite && runLength >= 3) {
        condition.rows = TextRows::FewOrMany;
        if (hasTextIndex(database, t->table) &&
            postgresFewByRarestPairs(database, *t, columns, run)) {
            condition.text = QStringLiteral("(%1) and %2").arg(condition.text, postgresSerial);
            condition.narrowed = true;
            condition.rows = TextRows::Few;
        }
        return condition;
    }
    if (run.isEmpty() || !hasTextIndex(database, t->table))
        return condition;
    const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    if (!sqlite) {
        QStringList grams;
        QVariantList values;
        for (const QString& column : columns) {
            grams << QStringLiteral("'%1'||lower(?::text)").arg(t->columns.indexOf(column) + 1);
            values << run;
        }
        const QString test = QStringLiteral("%1 && array[%2]")
                                 .arg(postgresGrams(*t, {}), grams.join(QLatin1Char(',')));
        // A common pair is found sooner by the plain test in key order than through the index.
        QStringList tagged;
        for (const QString& column : columns)
            tagged << QString::number(t->columns.indexOf(column) + 1) + run.toLower();
        double atMost = -1;
        double rows = 0;
        const std::optional<double> estimate =
            postgresRowsEstimate(postgresGramStatistics(database, *t), tagged, atMost, rows);
        // The grams are the lowered characters and pairs the plain test compares: a whole text
        // is in a row exactly when one of its grams is, so the index counts its rows without the
        // plain test, visiting just the pages that hold them. A pair of one column in most rows
        // is counted sooner by a pass over the table.
        if (exact && (columns.size() > 1 || atMost < 0 || atMost <= rows * GramsCountedShareAtMost)) {
            condition.count = QStringLiteral("select %1(array[%2])")
                                  .arg(postgresCounter(*t), grams.join(QLatin1Char(',')));
            condition.countParams = values;
        }
        if (estimate && *estimate > IndexedRowsAtMost)
            return condition;
        if (!estimate) {
            // Not analysed yet: the index is asked, within a bound.
            if (!postgresFewMeeting(database, *t, test, values))
                return condition;
        }
        condition.text = QStringLiteral("(%1) and %2 && array[%3] and %4")
                             .arg(condition.text, postgresGrams(*t, prefix),
                                  grams.join(QLatin1Char(',')), postgresSerial);
        condition.params += values;
        condition.narrowed = true;
        condition.rows = TextRows::Few;
        return condition;
    }
    QString match;
    QString index;
    if (runLength >= 3) {
        index = trigrams(*t);
        match = columnFilter(columns) + quotedPhrase(run);
    } else {
        index = shortGrams(*t);
        // Each column's word of the pair, or of any pair a single character begins.
        QStringList words;
        for (const QString& column : columns)
            words << quotedPhrase(pairWord(t->columns.indexOf(column), run)) +
                         (runLength == 1 ? QStringLiteral(" *") : QString());
        match = words.join(QStringLiteral(" OR "));
    }
    const QString pending = pendingRows(*t);
    const QString from = alias.isEmpty() ? table : table + QLatin1Char(' ') + alias;
    // The rows the index holds as they are, and the rows waiting for it by the plain test.
    // While none waits, the index alone: for one pair in one column the rows its word is in, as
    // counted, else the rows it matches.
    QString indexed = QStringLiteral("(select count(*) from %1 where %1 match ?)").arg(index);
    QVariant indexedParam = match;
    if (exact && runLength == 2 && columns.size() == 1) {
        indexed = QStringLiteral("coalesce((select N from %1 where W=?),0)").arg(pairCounts(*t));
        indexedParam = pairWord(t->columns.indexOf(columns.first()), run).toLower();
    }
    const QString counted =
        QStringLiteral(
            "select case when exists (select 1 from %2) then (select count(*) from "
            "%1 where %1 match ? and rowid not in (select ID from %2)) + (select "
            "count(*) from %3 where (%4) and %5%6 in (select K from %7 where ID in "
            "(select ID from %2))) else %8 end")
            .arg(index, pending, from, condition.text, prefix, t->key, keyMap(*t), indexed);
    QVariantList countedParams{match};
    countedParams += condition.params;
    countedParams << indexedParam;
    if (exact && runLength < 3) {
        // The short grams are lowered as "like" compares.
        condition.count = counted;
        condition.countParams = countedParams;
    } else if (exact && trigramsAreExact(run)) {
        static const QRegularExpression foldedApart(QStringLiteral("[kKsS]"));
        if (run.contains(foldedApart)) {
            // Any pair word a Kelvin sign or a long s begins, in any column. The rows waiting
            // for the index are counted by the plain test either way.
            QStringList folded;
            for (qsizetype place = 0; place < t->columns.size(); ++place)
                for (const QString& c : {QStringLiteral("\u212A"), QStringLiteral("\u017F")})
                    folded << quotedPhrase(pairWord(place, c)) + QStringLiteral(" *");
            condition.count =
                QStringLiteral("select case when exists (select 1 from %1 where %1 match ?) "
                               "then (select count(*) from %2 where %3) else (%4) end")
                    .arg(shortGrams(*t), from, condition.text, counted);
            condition.countParams = {folded.join(QStringLiteral(" OR "))};
            condition.countParams += condition.params;
            condition.countParams += countedParams;
        } else {
            condition.count = counted;
            condition.countParams = countedParams;
        }
    }
    // The index's rows are numbered in key order: read in that order, with the rows waiting for
    // it merged in, the keys come in key order.
    const TextCondition own =
        plainContainsAny(database.dialect(), QStringLiteral("t"), columns, text, literal);
    condition.keys = QStringLiteral(
                         "select K from (select f.rowid as ID,m.K from %1 f cross join %2 m on "
                         "m.ID=f.rowid cross join %3 t on t.%4=m.K where f.%1 match ? and f.rowid "
                         "not in (select ID from %5) and (%6) union all select p.ID,m.K from %5 p "
                         "cross join %2 m on m.ID=p.ID cross join %3 t on t.%4=m.K where (%6) "
                         "order by 1)")
                         .arg(index, keyMap(*t), t->table, t->key, pending, own.text);
    condition.keysParams = QVariantList{match} + own.params + own.params;
    const auto waiting = [&] {
        return database
            .scalar(QStringLiteral("select count(*) from (select 1 from %1 limit %2)")
                        .arg(pending)
                        .arg(PendingRowsAtMost + 1),
                    {}, QStringLiteral("查询"))
            .toInt();
    };
    int found = waiting();
    // A count of the rows waiting reads the index's whole list of the text's rows to leave them
    // out; with the few a save leaves taken in first, it reads the index alone.
    if (found > 0 && !database.inTransaction() &&
        (found > PendingRowsAtMost || !condition.count.isEmpty())) {
        sqliteCatchUpNow(database, *t);
        found = waiting();
    }
    found += database
                 .scalar(QStringLiteral("select count(*) from (select rowid from %1 where %1 "
                                        "match ? limit %2)")
                             .arg(index)
                             .arg(IndexedRowsAtMost + 1),
                         {match}, QStringLiteral("查询"))
                 .toInt();
    if (found > IndexedRowsAtMost)
        return condition;
    condition.text = QStringLiteral(
                         "(%1) and %2%3 in (select K from %4 where ID in (select rowid "
                         "from %5 where %5 match ? union all select ID from %6))")
                         .arg(condition.text, prefix, t->key, keyMap(*t), index, pending);
    condition.params << match;
    condition.narrowed = true;
    return condition;
}

bool textIndexSupported(Database& database)
{
    return database.kind() == DatabaseKind::PostgreSQL || sqliteHasTrigrams(database);
}

bool hasTextIndex(Database& database, const QString& table)
{
    const TextIndexedTable* t = indexedTable(table);
    if (!t || !database.isOpen())
        return false;
    KnownIndexes& k = known();
    {
        QMutexLocker lock(&k.mutex);
        const auto connection = k.present.constFind(database.connectionName());
        if (connection != k.present.constEnd() && connection->contains(t->table))
            return connection->value(t->table);
    }
    // Tables, triggers, rows and version go in in one transaction: on SQLite the trigger and the
    // version stand for all of it.
    bool present = false;
    if (database.kind() == DatabaseKind::SQLite) {
        present = sqliteHasTrigrams(database) && sqliteHasTrigger(database, *t);
        present = present && indexVersion(database, *t) == SqliteIndexVersion;
    } else {
        present = indexVersion(database, *t) == PostgresIndexVersion;
    }
    QMutexLocker lock(&k.mutex);
    k.present[database.connectionName()][t->table] = present;
    return present;
}

QString serialTest(Database& database, const QString& table)
{
    if (database.kind() != DatabaseKind::PostgreSQL || !hasTextIndex(database, table))
        return {};
    return postgresSerial;
}

void dropTextIndexes(Database& database)
{
    for (const TextIndexedTable& t : textIndexedTables()) {
        if (database.kind() == DatabaseKind::SQLite)
            sqliteDrop(database, t);
        else {
            database.tryExec(QStringLiteral("drop index ") + postgresGramsIndex(t));
            database.tryExec(QStringLiteral("drop index ") + postgresWalkIndex(t));
            database.tryExec(QStringLiteral("drop function %1(text[])").arg(postgresCounter(t)));
        }
    }
    if (database.kind() == DatabaseKind::SQLite)
        database.tryExec(QStringLiteral("drop table ") + versionTable);
    forgetTextIndexes(database);
}

void forgetTextIndexes(const Database& database)
{
    {
        QMutexLocker lock(&known().mutex);
        known().present.remove(database.connectionName());
    }
    const QString connection = QString::number(database.openSerial()) + QLatin1Char('/');
    QMutexLocker lock(&gramStatisticsMutex);
    gramStatistics.removeIf(
        [&connection](const auto& it) { return it.key().startsWith(connection); });
}

qint64 textIndexBacklog(Database& database)
{
    if (!textIndexSupported(database))
        return 0;
    forgetTextIndexes(database);
    qint64 rows = 0;
    for (const TextIndexedTable& t : textIndexedTables())
        if (database.hasTable(t.table) && !hasTextIndex(database, t.table))
            rows += database.scalar(QStringLiteral("select count(*) from ") + t.table).toLongLong();
    return rows;
}

bool buildTextIndexes(Database& database, const std::function<bool(qint64, qint64)>& progress)
{
    if (!textIndexSupported(database))
        return true;
    forgetTextIndexes(database);
    QList<const TextIndexedTable*> missing;
    qint64 total = 0;
    for (const TextIndexedTable& t : textIndexedTables()) {
        if (!database.hasTable(t.table))
            continue;
        if (hasTextIndex(database, t.table)) {
            if (database.kind() == DatabaseKind::SQLite)
                sqliteCatchUpNow(database, t);
            continue;
        }
        missing << &t;
        total += database.scalar(QStringLiteral("select count(*) from ") + t.table).toLongLong();
    }
    forgetTextIndexes(database);
    if (missing.isEmpty())
        return true;
    Transaction transaction(database);
    qint64 done = 0;
    if (progress && !progress(0, total))
        return false;
    for (const TextIndexedTable* t : missing) {
        if (database.kind() == DatabaseKind::SQLite) {
            // The first version made its words with a table of positions.
            database.tryExec(QStringLiteral("drop table TEXT_INDEX_POSITIONS"));
            if (!sqliteBuild(database, *t, done, total, progress))
                return false;
        } else {
            postgresBuild(database, *t);
            done +=
                database.scalar(QStringLiteral("select count(*) from ") + t->table).toLongLong();
            if (progress && !progress(done, total))
                return false;
        }
        recordVersion(database, *t);
    }
    transaction.commit();
    forgetTextIndexes(database);
    return true;
}

void addTextIndexFunctions(Database& database)
{
    const int done = sqlite3_create_function_v2(
        database.sqliteHandle(), pairWordsFunction.toLatin1().constData(), -1,
        SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, pairWords, nullptr,
        nullptr, nullptr);
    if (done != SQLITE_OK)
        throw Error(QStringLiteral("打开数据库"), QStringLiteral("无法登记查询索引的函数"));
}

}  // namespace db
