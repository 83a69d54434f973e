#include "platform/db/TextSearch.h"

#include "platform/db/Database.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <optional>

namespace db {

namespace {

// Values are held to 100 characters; the positions table covers far more, for older files, and
// a typed text longer than this matches nothing.
constexpr int Positions = 1000;
// Up to this many rows found by the index it reads them; more, and the plain test in key order
// fills a page sooner than the index could be read.
constexpr int IndexedRowsAtMost = 4000;
// PostgreSQL: up to this many rows holding a pair, its count is taken from the pairs index alone.
constexpr double GramsCountedAtMost = 100000;

const QString positionsTable = QStringLiteral("TEXT_INDEX_POSITIONS");

QString keyMap(const TextIndexedTable& t)
{
    return t.table + QStringLiteral("_TEXTKEY");
}
QString trigrams(const TextIndexedTable& t)
{
    return t.table + QStringLiteral("_TRIGRAM");
}
QString shortGrams(const TextIndexedTable& t)
{
    return t.table + QStringLiteral("_SHORTGRAM");
}

const TextIndexedTable* indexedTable(const QString& table)
{
    for (const TextIndexedTable& t : textIndexedTables())
        if (t.table.compare(table, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// SQLite: the single characters ("u" and their UTF-8 in hex) and character pairs (in hex) of the
// lowered value, as words of the short-gram table. The same expression fills and empties it.
QString sqliteGrams(const QString& value)
{
    const QString lowered = QStringLiteral("lower(%1)").arg(value);
    return QStringLiteral(
               "(select group_concat(g,' ') from (select hex(substr(%1,N,2)) g from %2 where "
               "N<=length(%1) union select 'u'||hex(substr(%1,N,1)) from %2 where N<=length(%1)))")
        .arg(lowered, positionsTable);
}

// PostgreSQL: the index expression, the column's number before each of its grams.
QString postgresGramsFunction()
{
    return QStringLiteral(
        "create or replace function text_index_grams(tag text, value text) returns text[] "
        "language sql immutable strict parallel safe as $$ select array(select distinct tag || "
        "substr(lower(value), i, n) from generate_series(1, char_length(value)) i, "
        "(values (1), (2)) g(n)) $$");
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

// About how many rows hold any of the tagged grams, as the statistics tell; none when the index
// was not analysed or grams it does not list leave it open whether they are few. `atMost` gets
// the most rows they may hold as the statistics tell (-1 when the index was not analysed).
std::optional<double> postgresRowsEstimate(Database& database, const TextIndexedTable& t,
                                           const QStringList& tagged, double& atMost)
{
    atMost = -1;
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
    if (!statistics.analysed)
        return std::nullopt;
    double listed = 0;
    double unlisted = 0;
    for (const QString& gram : tagged) {
        const auto it = statistics.frequency.constFind(gram);
        (it != statistics.frequency.constEnd() ? listed : unlisted) +=
            statistics.rows *
            (it != statistics.frequency.constEnd() ? *it : statistics.leastFrequency);
    }
    atMost = listed + unlisted;
    // Grams the statistics do not list may still be too many to be sure of.
    if (listed <= IndexedRowsAtMost && listed + unlisted > IndexedRowsAtMost)
        return std::nullopt;
    return listed + unlisted;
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

QStringList sqliteIndexStatements(const TextIndexedTable& t)
{
    const QString columns = t.columns.join(QLatin1Char(','));
    const auto values = [&t](const QString& row, bool grams) {
        QStringList list;
        for (const QString& c : t.columns)
            list << (grams ? sqliteGrams(row + c) : row + c);
        return list.join(QLatin1Char(','));
    };
    const QString map = keyMap(t);
    const QString id = QStringLiteral("(select ID from %1 where K=%2.%3)").arg(map);
    // The row's words into both tables, or out of them: a contentless FTS5 table forgets a row
    // by being given its words again.
    const auto words = [&](const QString& row, bool out) {
        const auto command = [out](const QString& table) {
            return out ? table + QLatin1Char(',') : QString();
        };
        const QString value = out ? QStringLiteral("'delete',") : QString();
        return QStringLiteral(
                   "insert into %1(%7rowid,%2) values(%8%3,%4);"
                   "insert into %5(%9rowid,%2) values(%8%3,%6);")
            .arg(trigrams(t), columns, id.arg(row, t.key), values(row + u'.', false), shortGrams(t),
                 values(row + u'.', true), command(trigrams(t)), value, command(shortGrams(t)));
    };
    const auto add = [&](const QString& row) { return words(row, false); };
    const auto remove = [&](const QString& row) { return words(row, true); };
    const QString prefix = t.table + QStringLiteral("_TEXT_");
    return {
        QStringLiteral("create table %1(ID integer primary key, K text not null unique)").arg(map),
        QStringLiteral("create virtual table %1 using fts5(%2, content='', tokenize='trigram')")
            .arg(trigrams(t), columns),
        QStringLiteral("create virtual table %1 using fts5(%2, content='', "
                       "tokenize='unicode61 remove_diacritics 0')")
            .arg(shortGrams(t), columns),
        QStringLiteral("create trigger %1AI after insert on %2 begin "
                       "insert into %3(K) values(new.%4);%5 end")
            .arg(prefix, t.table, map, t.key, add(QStringLiteral("new"))),
        QStringLiteral("create trigger %1AD after delete on %2 begin %3"
                       "delete from %4 where K=old.%5; end")
            .arg(prefix, t.table, remove(QStringLiteral("old")), map, t.key),
        QStringLiteral("create trigger %1AU after update of %2,%3 on %4 begin %5"
                       "update %6 set K=new.%2 where K=old.%2;%7 end")
            .arg(prefix, t.key, columns, t.table, remove(QStringLiteral("old")), map,
                 add(QStringLiteral("new"))),
    };
}

// The words sqliteGrams makes of a value lowered by SQLite: its distinct pairs and "u"-marked
// single characters in hex, in byte order, as the union there gives them. Characters are counted
// as SQLite counts them, by UTF-8 lead bytes.
QVariant sqliteGramWords(const QVariant& lowered)
{
    if (lowered.isNull())
        return {};
    const QByteArray bytes = lowered.toString().toUtf8();
    QList<qsizetype> starts;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if ((uchar(bytes[i]) & 0xC0) != 0x80)
            starts << i;
    if (starts.isEmpty())
        return {};
    starts << bytes.size();
    QList<QByteArray> words;
    words.reserve(2 * (starts.size() - 1));
    for (qsizetype n = 0; n + 1 < starts.size(); ++n) {
        const qsizetype end = starts[qMin(n + 2, starts.size() - 1)];
        words << bytes.mid(starts[n], end - starts[n]).toHex().toUpper();
        words << "u" + bytes.mid(starts[n], starts[n + 1] - starts[n]).toHex().toUpper();
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return QString::fromLatin1(words.join(' '));
}

bool sqliteBuild(Database& database, const TextIndexedTable& t, qint64& done, qint64 total,
                 const std::function<bool(qint64, qint64)>& progress)
{
    for (const QString& sql : sqliteIndexStatements(t))
        database.exec(sql, {}, QStringLiteral("建立查询索引"));
    const QString map = keyMap(t);
    database.exec(
        QStringLiteral("insert into %1(K) select %2 from %3 order by %2").arg(map, t.key, t.table),
        {}, QStringLiteral("建立查询索引"));
    const qint64 rows = database.scalar(QStringLiteral("select count(*) from ") + map).toLongLong();
    const QString columns = t.columns.join(QLatin1Char(','));
    QStringList plain;
    QStringList lowered;
    QStringList marks;
    for (const QString& c : t.columns) {
        plain << QStringLiteral("t.") + c;
        lowered << QStringLiteral("lower(t.%1)").arg(c);
        marks << QStringLiteral("?");
    }
    const QString from = QStringLiteral(" from %1 m join %2 t on t.%3=m.K where m.ID>? and m.ID<=?")
                             .arg(map, t.table, t.key);
    // The trigrams by the tokenizer in one statement per step; the short-gram words are made
    // here, far faster than by the statement the triggers use, and give the same words.
    Statement addGrams =
        database.statement(QStringLiteral("insert into %1(rowid,%2) values(?,%3)")
                               .arg(shortGrams(t), columns, marks.join(QLatin1Char(','))),
                           QStringLiteral("建立查询索引"));
    constexpr qint64 Step = 50000;
    for (qint64 first = 0; first < rows; first += Step) {
        const QVariantList range{first, first + Step};
        database.exec(QStringLiteral("insert into %1(rowid,%2) select m.ID,%3")
                              .arg(trigrams(t), columns, plain.join(QLatin1Char(','))) +
                          from,
                      range, QStringLiteral("建立查询索引"));
        QSqlQuery values = database.exec(
            QStringLiteral("select m.ID,%1").arg(lowered.join(QLatin1Char(','))) + from, range,
            QStringLiteral("建立查询索引"));
        QVariantList row;
        while (values.next()) {
            row.clear();
            row << values.value(0);
            for (qsizetype c = 0; c < t.columns.size(); ++c)
                row << sqliteGramWords(values.value(int(c) + 1));
            addGrams.execute(row);
        }
        done += qMin(Step, rows - first);
        if (progress && !progress(done, total))
            return false;
    }
    return true;
}

QStringList postgresIndexStatements(const TextIndexedTable& t)
{
    return {postgresGramsFunction(),
            QStringLiteral("create index %1 on %2 using gin (%3)")
                .arg(postgresGramsIndex(t), t.table, postgresGrams(t, {}))};
}

}  // namespace

const QList<TextIndexedTable>& textIndexedTables()
{
    static const QList<TextIndexedTable> tables{
        {QStringLiteral("BM_SP"),
         QStringLiteral("BM"),
         {"BM", "TM", "MC", "JP", "SX01", "SX02", "SX03", "HWBH"}},
        {QStringLiteral("BM_WLDW"),
         QStringLiteral("BM"),
         {"BM", "MC", "DZ", "DH", "SJ", "CZ", "JP", "SR"}},
    };
    return tables;
}

TextCondition plainContainsAny(const Dialect& dialect, const QString& alias,
                               const QStringList& columns, const QString& text, bool literal)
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
    if (typed.contains(QChar(0)) || characters > Positions) {
        // No stored text holds a NUL or is that long.
        condition.text = QStringLiteral("1=0");
        return condition;
    }
    const QString pattern = literal ? Dialect::literalContainsPattern(typed)
                                    : QLatin1Char('%') + typed + QLatin1Char('%');
    QStringList terms;
    for (const QString& column : columns) {
        const QString name = alias.isEmpty() ? column : alias + QLatin1Char('.') + column;
        terms << (literal ? dialect.literalContainsMatch(name) : dialect.containsMatch(name));
        condition.params << pattern;
    }
    condition.text = terms.join(QStringLiteral(" or "));
    return condition;
}

TextCondition containsAny(Database& database, const QString& table, const QString& alias,
                          const QStringList& columns, const QString& text, bool literal)
{
    TextCondition condition = plainContainsAny(database.dialect(), alias, columns, text, literal);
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
    if (run.isEmpty() || (!sqlite && runLength >= 3) || !hasTextIndex(database, t->table))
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
        const std::optional<double> estimate =
            postgresRowsEstimate(database, *t, tagged, atMost);
        // The grams are the lowered characters and pairs the plain test compares: a whole text
        // is in a row exactly when one of its grams is, and the index counts the rows of a pair
        // that is not too common without the plain test. Beyond that the table is read either
        // way, and the plain test costs less than the grams of every row.
        if (exact && atMost >= 0 && atMost <= GramsCountedAtMost) {
            condition.count = QStringLiteral("select count(*) from %1 where %2").arg(t->table, test);
            condition.countParams = values;
        }
        if (estimate && *estimate > IndexedRowsAtMost)
            return condition;
        if (!estimate) {
            // Not analysed yet: the index is asked, within a bound.
            const int found =
                database
                    .scalar(QStringLiteral(
                                "select count(*) from (select 1 from %1 where %2 limit %3) r")
                                .arg(t->table, test)
                                .arg(IndexedRowsAtMost + 1),
                            values, QStringLiteral("查询"))
                    .toInt();
            if (found > IndexedRowsAtMost)
                return condition;
        }
        condition.text =
            QStringLiteral("(%1) and %2 && array[%3]")
                .arg(condition.text, postgresGrams(*t, prefix), grams.join(QLatin1Char(',')));
        condition.params += values;
        return condition;
    }
    QString match;
    QString index;
    if (runLength >= 3) {
        index = trigrams(*t);
        match = columnFilter(columns) + quotedPhrase(run);
    } else {
        index = shortGrams(*t);
        // The words as the index holds them, lowered by the same function.
        const QString word =
            database
                .scalar(runLength == 1 ? QStringLiteral("select 'u'||hex(lower(?))")
                                       : QStringLiteral("select hex(lower(?))"),
                        {run}, QStringLiteral("查询"))
                .toString();
        match = columnFilter(columns) + quotedPhrase(word);
    }
    const QString counted =
        QStringLiteral("select count(*) from %1 where %1 match ?").arg(index);
    if (exact && runLength < 3) {
        // The short grams are lowered as "like" compares.
        condition.count = counted;
        condition.countParams = {match};
    } else if (exact && trigramsAreExact(run)) {
        static const QRegularExpression foldedApart(QStringLiteral("[kKsS]"));
        if (run.contains(foldedApart)) {
            // uE284AA and uC5BF: the short-gram words of the Kelvin sign and the long s.
            condition.count =
                QStringLiteral("select case when exists (select 1 from %1 where %1 match "
                               "'uE284AA OR uC5BF') then (select count(*) from %2 where %3) "
                               "else (%4) end")
                    .arg(shortGrams(*t),
                         alias.isEmpty() ? table : table + QLatin1Char(' ') + alias,
                         condition.text, counted);
            condition.countParams = condition.params;
            condition.countParams << match;
        } else {
            condition.count = counted;
            condition.countParams = {match};
        }
    }
    const int found =
        database
            .scalar(QStringLiteral("select count(*) from (select rowid from %1 where %1 match ? "
                                   "limit %2)")
                        .arg(index)
                        .arg(IndexedRowsAtMost + 1),
                    {match}, QStringLiteral("查询"))
            .toInt();
    if (found > IndexedRowsAtMost)
        return condition;
    condition.text = QStringLiteral(
                         "(%1) and %2%3 in (select K from %4 where ID in (select rowid "
                         "from %5 where %5 match ?))")
                         .arg(condition.text, prefix, t->key, keyMap(*t), index);
    condition.params << match;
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
    bool present = false;
    if (database.kind() == DatabaseKind::SQLite) {
        // Tables, triggers and rows go in in one transaction: the trigger stands for all of it.
        present = sqliteHasTrigrams(database) &&
                  database.scalar(QStringLiteral("select count(*) from sqlite_master where "
                                                 "type='trigger' and name=?"),
                                  {t->table + QStringLiteral("_TEXT_AU")})
                          .toInt() == 1;
    } else {
        present = database
                      .scalar(QStringLiteral("select count(*) from pg_indexes where indexname=? "
                                             "and tablename=?"),
                              {postgresGramsIndex(*t).toLower(), t->table.toLower()})
                      .toInt() == 1;
    }
    QMutexLocker lock(&k.mutex);
    k.present[database.connectionName()][t->table] = present;
    return present;
}

void dropTextIndexes(Database& database)
{
    for (const TextIndexedTable& t : textIndexedTables()) {
        if (database.kind() == DatabaseKind::SQLite) {
            for (const char* trigger : {"AI", "AD", "AU"})
                database.tryExec(
                    QStringLiteral("drop trigger %1_TEXT_%2").arg(t.table, QLatin1String(trigger)));
            for (const QString& table : {keyMap(t), trigrams(t), shortGrams(t)})
                database.tryExec(QStringLiteral("drop table ") + table);
        } else {
            database.tryExec(QStringLiteral("drop index ") + postgresGramsIndex(t));
        }
    }
    forgetTextIndexes(database);
}

void forgetTextIndexes(const Database& database)
{
    QMutexLocker lock(&known().mutex);
    known().present.remove(database.connectionName());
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
        if (!database.hasTable(t.table) || hasTextIndex(database, t.table))
            continue;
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
            if (!database.hasTable(positionsTable)) {
                database.exec(
                    QStringLiteral("create table %1(N integer primary key)").arg(positionsTable));
                database.exec(QStringLiteral("with recursive p(n) as (select 1 union all select "
                                             "n+1 from p where n<%2) insert into %1(N) select n "
                                             "from p")
                                  .arg(positionsTable)
                                  .arg(Positions));
            }
            if (!sqliteBuild(database, *t, done, total, progress))
                return false;
        } else {
            for (const QString& sql : postgresIndexStatements(*t))
                database.exec(sql, {}, QStringLiteral("建立查询索引"));
            done +=
                database.scalar(QStringLiteral("select count(*) from ") + t->table).toLongLong();
            if (progress && !progress(done, total))
                return false;
        }
    }
    transaction.commit();
    forgetTextIndexes(database);
    return true;
}

}  // namespace db
