/*
 * Keeps an ini file in memory as sections of lines and writes it back with untouched lines as they
 * were read. Public reads and writes first call refresh, which loads the file again if its stamp
 * on disk has changed, and then look names up through folded indexes. Writes edit the lines and
 * end in changed, which saves at once in the WriteThrough mode and otherwise leaves the change
 * pending for UpdateFile. The indexes hold positions in the vectors, so each edit that moves
 * sections or keyed lines must bring them up to date.
 */
#include "platform/ini/IniFile.h"

#include "platform/system/Gbk.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ini {

namespace {

// The one form in which names are compared: " Main " and "MAIN" both become "main". Index keys and
// lookups must both pass through it, or they miss each other.
QString fold(const QString& name)
{
    return name.trimmed().toCaseFolded();
}

// A line with both raw and key empty is a blank line and is written back as one.
struct Line {
    QString raw;  // the line as read; empty when it must be written from key and value
    QString key;  // empty for comments, blank and unknown lines
    QString value;
};

struct Section {
    QString name;
    QString header;  // the header line as read; empty for a new section
    std::vector<Line> lines;
    QHash<QString, qsizetype> keys;  // folded key -> first line with that key

    // Must run after lines are removed, as the positions shift. The first of repeated keys wins;
    // later ones stay in the file but are not found.
    void reindex()
    {
        keys.clear();
        for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
            const QString& key = lines[size_t(i)].key;
            if (!key.isEmpty() && !keys.contains(fold(key)))
                keys.insert(fold(key), i);
        }
    }
};

// Identifies one version of the file on disk: a write by anyone changes at least one part.
struct DiskStamp {
    bool exists = false;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const DiskStamp&) const = default;
};

DiskStamp stampOf(const QString& path)
{
    struct stat st {};
    // A missing file gives the default stamp, so two looks at a missing file compare equal and
    // cause no reload until the file appears.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec)};
}

QString unquote(const QString& value)
{
    // A lone quote character is no pair and stays. Only the outer pair is removed, so a doubly
    // quoted value keeps its inner quotes.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

QString oneLine(QString value)
{
    // The pair goes first, so that CR LF becomes one blank and not two.
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

}  // namespace

// The state behind the pimpl. The const readers of IniFile reach it through a pointer, which is
// why they can reload it.
struct IniFile::Data {
    QString fileName;
    Mode mode = Mode::WriteThrough;
    std::vector<Section> sections;  // sections[0] holds the lines before the first header
    QHash<QString, qsizetype> index;  // folded name -> first section of that name
    QString lineEnd = QStringLiteral("\n");
    DiskStamp stamp;
    bool pending = false;      // changes not yet on disk
    bool mustReload = false;   // memory may differ from disk after a failed write

    void load();
    void refresh();
    void reindex();
    void save();
    void changed();
    const Line* find(const QString& section, const QString& key) const;
    Section* section(const QString& name);
};

void IniFile::Data::load()
{
    sections.clear();
    // The nameless first section is always present, so sections.back() below is valid even before
    // any header has been read.
    sections.emplace_back();
    lineEnd = QStringLiteral("\n");
    // Taken before the file is read: if someone writes in between, the stamp is the older one and
    // the next refresh loads again.
    stamp = stampOf(fileName);
    mustReload = false;
    pending = false;

    QFile file(fileName);
    QByteArray bytes;
    // At most one byte past the stamped size is read, which bounds the buffer if the file grows
    // meanwhile. A file stamped at exactly MaxFileSize that has grown then fails the size test
    // below.
    if (stamp.exists && stamp.size <= MaxFileSize && file.open(QIODevice::ReadOnly))
        bytes = file.read(std::min(stamp.size, MaxFileSize) + 1);
    if (bytes.size() <= MaxFileSize) {
        const QString text = sys::textOfFile(bytes);
        // One CR LF anywhere makes save end all lines that way, so mixed line ends become uniform
        // on the first write.
        if (text.contains(QLatin1String("\r\n")))
            lineEnd = QStringLiteral("\r\n");
        // Lines end at LF, CR LF or a lone CR, as Windows reads them.
        QStringList rows;
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'\n' || text[i] == u'\r') {
                rows << text.mid(start, i - start);
                // Skips the LF of a pair, which would otherwise add an empty row: "a", CR LF, "b",
                // CR, "c" gives the three rows a, b and c.
                if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                start = i + 1;
            }
        }
        // A last row without a line break still counts, while a break at the very end adds no
        // empty row.
        if (start < text.size())
            rows << text.mid(start);
        for (QString& row : rows) {
            const QString trimmed = row.trimmed();
            if (trimmed.startsWith(u'[')) {
                // Text after the bracket is left out of the name but kept in header, and a missing
                // bracket is tolerated: "[Main] x" and "[Main" both name the section Main. Without
                // a name, as in "[ ]", the row is treated as an ordinary line.
                const qsizetype close = trimmed.indexOf(u']');
                const QString name = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1))
                                         .trimmed();
                if (!name.isEmpty()) {
                    Section next;
                    next.name = name;
                    next.header = row;
                    sections.push_back(std::move(next));
                    continue;
                }
            }
            Line line{row, {}, {}};
            // The first "=" divides the line, so "a=b=c" has the key a and the value "b=c". A line
            // starting with "=" has no key and is merely kept.
            const qsizetype equals = trimmed.indexOf(u'=');
            // Keys before the first section header belong to no section and are never found.
            if (sections.size() > 1 && equals > 0 && !trimmed.startsWith(u';') &&
                !trimmed.startsWith(u'#')) {
                line.key = trimmed.left(equals).trimmed();
                // Quotes stay in the stored value and are taken off only by ReadString.
                line.value = trimmed.mid(equals + 1).trimmed();
            }
            sections.back().lines.push_back(std::move(line));
        }
    }
    // Also runs when nothing could be read; the indexes are then empty and lookups find nothing.
    for (Section& each : sections)
        each.reindex();
    reindex();
}

void IniFile::Data::refresh()
{
    // Loading now would throw away changes that are not yet saved. ReadOnce looks at the disk
    // again only after a failed write.
    if (pending || (mode == Mode::ReadOnce && !mustReload))
        return;
    if (mustReload || stampOf(fileName) != stamp)
        load();
}

void IniFile::Data::reindex()
{
    index.clear();
    // Starts at 1 because section 0 has no name. As with keys, the first of several sections with
    // one name is the one found.
    for (qsizetype i = 1; i < qsizetype(sections.size()); ++i) {
        const QString key = fold(sections[size_t(i)].name);
        if (!index.contains(key))
            index.insert(key, i);
    }
}

void IniFile::Data::save()
{
    QString text;
    for (const Section& each : sections) {
        // The nameless first section gets no header line.
        if (!each.name.isEmpty())
            text += (each.header.isEmpty() ? u'[' + each.name + u']' : each.header) + lineEnd;
        // A changed line has an empty raw and is built anew: "  a = 1" set to 2 becomes "a=2",
        // without the old blanks. An unchanged line is written exactly as read.
        for (const Line& line : each.lines)
            text += (line.raw.isEmpty() && !line.key.isEmpty() ? line.key + u'=' + line.value
                                                               : line.raw) +
                    lineEnd;
    }
    // QSaveFile writes to a temporary file and replaces the real one only on commit, so a failed
    // write leaves the old content in place.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        // Gives up the unsaved changes: the next access reloads from disk, so memory does not go
        // on showing values that were never written.
        pending = false;
        mustReload = true;
        // The text reaches the user after "…失败！原因：".
        throw WriteError(QStringLiteral("不能写入文件%1：%2")
                             .arg(fileName, file.errorString())
                             .toStdString());
    }
    pending = false;
    // Takes over the stamp of our own write, so that the next refresh does not see it as a foreign
    // change and reload.
    stamp = stampOf(fileName);
}

// Call it last, after lines and indexes agree again, because save may throw.
void IniFile::Data::changed()
{
    pending = true;
    if (mode == Mode::WriteThrough)
        save();
}

// The caller refreshes first. The pointer holds only until the sections or their lines change or
// are reloaded.
const Line* IniFile::Data::find(const QString& section, const QString& key) const
{
    const auto found = index.constFind(fold(section));
    if (found == index.constEnd())
        return nullptr;
    const Section& each = sections[size_t(*found)];
    const auto line = each.keys.constFind(fold(key));
    return line == each.keys.constEnd() ? nullptr : &each.lines[size_t(*line)];
}

Section* IniFile::Data::section(const QString& name)
{
    const auto found = index.constFind(fold(name));
    return found == index.constEnd() ? nullptr : &sections[size_t(*found)];
}

IniFile::IniFile(const QString& fileName, Mode mode) : d(std::make_unique<Data>())
{
    d->fileName = fileName;
    d->mode = mode;
    d->load();
}

IniFile::~IniFile() = default;

QString IniFile::fileName() const
{
    return d->fileName;
}

QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    d->refresh();
    const Line* line = d->find(section, key);
    // A key that is present with an empty value gives the empty text, not the default.
    return line ? unquote(line->value) : defaultValue;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    QString text = ReadString(section, key, QString());
    int base = 10;
    // "0x1F" and "$1F" both give 31. A bare "0x" stays as it is and fails the decimal conversion
    // below.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) && text.size() > 2) {
        text = text.mid(2);
        base = 16;
    } else if (text.startsWith(u'$')) {
        text = text.mid(1);
        base = 16;
    }
    bool ok = false;
    const int value = text.toInt(&ok, base);
    // A missing key, an empty text and a number too large for int all fail the conversion and end
    // here with the default.
    return ok ? value : defaultValue;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    const QString text = ReadString(section, key, QString());
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    // The default travels as 1 or 0 and comes back unchanged when the text is no number; "yes"
    // therefore gives the default, "2" gives true.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double IniFile::ReadFloat(const QString& section, const QString& key, double defaultValue) const
{
    bool ok = false;
    const double value = QLocale::c().toDouble(ReadString(section, key, QString()), &ok);
    // The conversion also accepts words for infinity and not-a-number, which isfinite turns away.
    return ok && std::isfinite(value) ? value : defaultValue;
}

namespace {

// Date and optional time with "-", "/" or "." between the date parts.
const QRegularExpression& dateTimePattern()
{
    // Tied to the start of the text but not to its end: ReadDate may ignore what follows, and
    // ReadDateTime checks the matched length itself. Being static, it is built only once.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})(?:[ T]+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?)"));
    return pattern;
}

}  // namespace

QDate IniFile::ReadDate(const QString& section, const QString& key,
                        const QDate& defaultValue) const
{
    const auto match = dateTimePattern().match(ReadString(section, key, QString()));
    if (!match.hasMatch())
        return defaultValue;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    // The pattern checks only the digits, so month 13 or 30 February gets this far and is refused
    // here.
    return date.isValid() ? date : defaultValue;
}

QDateTime IniFile::ReadDateTime(const QString& section, const QString& key,
                                const QDateTime& defaultValue) const
{
    const QString text = ReadString(section, key, QString());
    const auto match = dateTimePattern().match(text);
    // Unlike ReadDate, text left over after the match gives the default.
    if (!match.hasMatch() || match.capturedLength() != text.size())
        return defaultValue;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    // Without seconds the last capture is empty and converts to 0, so 8:05 reads as 8:05:00. An
    // hour of 25 makes the time invalid and leads to the default.
    const QTime time = match.captured(4).isEmpty()
                           ? QTime(0, 0)
                           : QTime(match.captured(4).toInt(), match.captured(5).toInt(),
                                   match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return defaultValue;
    return QDateTime(date, time);
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // An empty key marks comment and blank lines, and an empty name marks the section before the
    // first header, so neither may be written as a setting.
    if (section.trimmed().isEmpty() || key.trimmed().isEmpty())
        return;
    // The edit must start from what is on disk now, as save writes the whole file.
    d->refresh();
    const QString text = oneLine(value).trimmed();
    Section* target = d->section(section);
    if (!target) {
        Section added;
        added.name = section.trimmed();
        d->sections.push_back(std::move(added));
        d->index.insert(fold(section), qsizetype(d->sections.size()) - 1);
        // Fetched after push_back, which may move the sections in memory.
        target = &d->sections.back();
    }
    const auto found = target->keys.constFind(fold(key));
    if (found != target->keys.constEnd()) {
        Line& line = target->lines[size_t(*found)];
        // An equal value leaves both the line and the file untouched. Stored quotes take part in
        // the comparison, so writing a over a quoted a is a change.
        if (line.value == text)
            return;
        line.value = text;
        line.raw.clear();
    } else {
        // After the last key, so that comments and blank lines before the next section stay.
        qsizetype at = 0;
        // Searches backwards for the last key: with key, comment, key, blank the new line goes to
        // position 3, before the blank. A section without keys gets it at the top.
        for (qsizetype i = qsizetype(target->lines.size()) - 1; i >= 0; --i) {
            if (!target->lines[size_t(i)].key.isEmpty()) {
                at = i + 1;
                break;
            }
        }
        target->lines.insert(target->lines.begin() + at, Line{{}, key.trimmed(), text});
        // The lines pushed back by the insertion have no keys, so the other positions stay right
        // and no reindex is needed.
        target->keys.insert(fold(key), at);
    }
    d->changed();
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    // Gives the fewest digits that read back as the same number, with "." in any locale, as
    // ReadFloat expects.
    WriteString(section, key, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

void IniFile::WriteDate(const QString& section, const QString& key, const QDate& value)
{
    // An invalid date becomes an empty text, which ReadDate answers with its default.
    WriteString(section, key, value.toString(QStringLiteral("yyyy-MM-dd")));
}

void IniFile::WriteDateTime(const QString& section, const QString& key, const QDateTime& value)
{
    // Hours run from 0 to 23 and fractions of a second are dropped; ReadDateTime accepts this
    // form.
    WriteString(section, key, value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

bool IniFile::SectionExists(const QString& section) const
{
    d->refresh();
    return d->index.contains(fold(section));
}

bool IniFile::ValueExists(const QString& section, const QString& key) const
{
    d->refresh();
    return d->find(section, key) != nullptr;
}

QStringList IniFile::ReadSection(const QString& section) const
{
    d->refresh();
    QStringList keys;
    if (const Section* found = d->section(section)) {
        for (qsizetype i = 0; i < qsizetype(found->lines.size()); ++i) {
            const Line& line = found->lines[size_t(i)];
            // Only the first of repeated keys counts, as for reading.
            if (!line.key.isEmpty() && found->keys.value(fold(line.key)) == i)
                keys.append(line.key);
        }
    }
    return keys;
}

QStringList IniFile::ReadSectionValues(const QString& section) const
{
    QStringList values;
    for (const QString& key : ReadSection(section))
        values.append(key + u'=' + ReadString(section, key, QString()));
    return values;
}

QStringList IniFile::ReadSections() const
{
    d->refresh();
    QStringList names;
    for (qsizetype i = 1; i < qsizetype(d->sections.size()); ++i) {
        const QString& name = d->sections[size_t(i)].name;
        // Lists a repeated name once, at its first place, the section that lookups use.
        if (d->index.value(fold(name)) == i)
            names.append(name);
    }
    return names;
}

void IniFile::EraseSection(const QString& section)
{
    d->refresh();
    const QString key = fold(section);
    if (!d->index.contains(key))
        return;
    // Removes all sections of this name; if only the first went, the next one would become visible
    // in its place.
    std::erase_if(d->sections, [&](const Section& each) {
        return !each.name.isEmpty() && fold(each.name) == key;
    });
    // Erasing shifts the later sections, so their positions must be rebuilt before the index is
    // used again.
    d->reindex();
    d->changed();
}

void IniFile::DeleteKey(const QString& section, const QString& key)
{
    d->refresh();
    Section* target = d->section(section);
    const QString folded = fold(key);
    if (!target || !target->keys.contains(folded))
        return;
    // Repeated keys go together, or the next one would take over as the value. Sections repeated
    // under the same name further down are not touched.
    std::erase_if(target->lines, [&](const Line& line) {
        return !line.key.isEmpty() && fold(line.key) == folded;
    });
    target->reindex();
    d->changed();
}

void IniFile::UpdateFile()
{
    // If save throws, pending is already cleared, so calling again without a new change does
    // nothing.
    if (d->pending)
        d->save();
}

QString unwritableText(const IniFile& file)
{
    return QStringLiteral("设置文件%1无法写入").arg(QDir::toNativeSeparators(file.fileName()));
}

}  // namespace ini
