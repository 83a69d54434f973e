/*
 * Loads receipt templates from an ini file, checks them and writes them back. load and save both
 * walk kSections, so the three line sections share one set of rules for key names and counts.
 * loadToPrint puts stricter checks around load, for callers that need something to print.
 */
#include "platform/print/ReceiptTemplate.h"

#include "platform/ini/IniFile.h"

#include <QFile>

#include <algorithm>

namespace print {

namespace {

// Ties a section's name and key letter to the ReceiptTemplate member holding its lines; the member
// pointer lets one loop fill or write all three.
struct Section {
    const char* name;
    QChar letter;
    QStringList ReceiptTemplate::*lines;
};

const Section kSections[] = {
    {"Title", QLatin1Char('T'), &ReceiptTemplate::title},
    {"Data", QLatin1Char('D'), &ReceiptTemplate::data},
    {"Footer", QLatin1Char('F'), &ReceiptTemplate::footer},
};

// The ini reader trims a value and takes off one pair of quotes; a value it would change is
// written inside quotes, so it reads back as it was.
QString keptAsWritten(const QString& value)
{
    // A value of blanks and text, such as "  Total", would lose its indent on reading, so it
    // counts as padded.
    const bool padded = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    // A value already inside matching quotes gets a second pair, of which the reader takes off
    // only the outer one.
    const bool quoted = value.size() >= 2 && value.front() == value.back() &&
                        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''));
    return padded || quoted ? QLatin1Char('"') + value + QLatin1Char('"') : value;
}

}  // namespace

ReceiptTemplate ReceiptTemplate::load(const QString& fileName)
{
    const ini::IniFile file(fileName, ini::IniFile::Mode::ReadOnce);
    const QString pub = QStringLiteral("Public");
    ReceiptTemplate result;
    result.port = file.ReadString(pub, QStringLiteral("XPPort"), QStringLiteral("LPT1"));
    result.printer = file.ReadString(pub, QStringLiteral("XPPrinter"), QString());
    result.blankLinesBefore = file.ReadInteger(pub, QStringLiteral("KH_BT"), 0);
    result.blankLinesAfter = file.ReadInteger(pub, QStringLiteral("KH_BW"), 0);
    result.cutPaper = file.ReadBool(pub, QStringLiteral("QZ_Auto"), false);
    for (const Section& section : kSections) {
        const QString name = QLatin1String(section.name);
        // Read as text, not as a number, so that a Count like "abc" is refused below and can be
        // quoted in the message.
        const QString countText = file.ReadString(name, QStringLiteral("Count"), QStringLiteral("0"));
        bool ok = false;
        const int count = countText.toInt(&ok);
        // Lines up to the last line key the section holds; a missing one before it is empty.
        int held = 0;
        for (const QString& key : file.ReadSection(name)) {
            bool numbered = false;
            const int line = key.mid(1).toInt(&numbered);
            // toInt also takes a sign, so the digit test keeps out a key like "T+5". A key that
            // gave a number has at least two characters, which makes front and at(1) valid here.
            if (numbered && line >= 0 && line < MaxLines &&
                key.front().toUpper() == section.letter && key.at(1).isDigit())
                held = std::max(held, line + 1);
        }
        // With keys T0 and T2 held is 3: Count=3 loads with an empty second line, Count=4 is
        // refused.
        if (!ok || count < 0 || count > MaxLines || count > held) {
            throw ReceiptTemplateError(
                QStringLiteral("小票格式文件%1不能使用：[%2]的行数Count=%3不对（该节写到第%4行，最多%5行）")
                    .arg(fileName, name, countText.left(20))
                    .arg(held)
                    .arg(MaxLines));
        }
        QStringList& lines = result.*section.lines;
        for (int i = 0; i < count; ++i)
            lines << file.ReadString(name, section.letter + QString::number(i), QString());
    }
    return result;
}

ReceiptTemplate ReceiptTemplate::loadToPrint(const QString& fileName)
{
    // load gives defaults for a missing file, so it has to be detected here first.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ReceiptTemplateError(QStringLiteral("小票格式文件%1不存在或不能读取！").arg(fileName));
    if (file.size() > ini::IniFile::MaxFileSize)
        throw ReceiptTemplateError(QStringLiteral("小票格式文件%1太大，不是小票格式！").arg(fileName));
    file.close();
    ReceiptTemplate result = load(fileName);
    if (result.title.isEmpty() && result.data.isEmpty() && result.footer.isEmpty())
        throw ReceiptTemplateError(
            QStringLiteral("小票格式文件%1是空的或已损坏，没有可打印的行！").arg(fileName));
    return result;
}

void ReceiptTemplate::save(const QString& fileName) const
{
    ini::IniFile file(fileName, ini::IniFile::Mode::Buffered);
    const QString pub = QStringLiteral("Public");
    file.EraseSection(pub);
    file.WriteString(pub, QStringLiteral("XPPort"), keptAsWritten(port));
    file.WriteInteger(pub, QStringLiteral("KH_BT"), blankLinesBefore);
    file.WriteInteger(pub, QStringLiteral("KH_BW"), blankLinesAfter);
    file.WriteBool(pub, QStringLiteral("QZ_Auto"), cutPaper);
    for (const Section& section : kSections) {
        const QString name = QLatin1String(section.name);
        const QStringList& lines = this->*section.lines;
        file.EraseSection(name);
        file.WriteInteger(name, QStringLiteral("Count"), int(lines.size()));
        for (int i = 0; i < lines.size(); ++i)
            file.WriteString(name, section.letter + QString::number(i), keptAsWritten(lines[i]));
    }
    file.UpdateFile();
}

}  // namespace print
