#include "platform/print/ReceiptTemplate.h"

#include "platform/ini/IniFile.h"

namespace print {

namespace {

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

}  // namespace

ReceiptTemplate ReceiptTemplate::load(const QString& fileName)
{
    const ini::IniFile file(fileName);
    const QString pub = QStringLiteral("Public");
    ReceiptTemplate result;
    result.port = file.ReadString(pub, QStringLiteral("XPPort"), QStringLiteral("LPT1"));
    result.printer = file.ReadString(pub, QStringLiteral("XPPrinter"), QString());
    result.blankLinesBefore = file.ReadInteger(pub, QStringLiteral("KH_BT"), 0);
    result.blankLinesAfter = file.ReadInteger(pub, QStringLiteral("KH_BW"), 0);
    result.cutPaper = file.ReadBool(pub, QStringLiteral("QZ_Auto"), false);
    for (const Section& section : kSections) {
        const QString name = QLatin1String(section.name);
        const int count = file.ReadInteger(name, QStringLiteral("Count"), 0);
        QStringList& lines = result.*section.lines;
        for (int i = 0; i < count; ++i)
            lines << file.ReadString(name, section.letter + QString::number(i), QString());
    }
    return result;
}

void ReceiptTemplate::save(const QString& fileName) const
{
    ini::IniFile file(fileName, ini::IniFile::Mode::Buffered);
    const QString pub = QStringLiteral("Public");
    file.EraseSection(pub);
    file.WriteString(pub, QStringLiteral("XPPort"), port);
    file.WriteInteger(pub, QStringLiteral("KH_BT"), blankLinesBefore);
    file.WriteInteger(pub, QStringLiteral("KH_BW"), blankLinesAfter);
    file.WriteBool(pub, QStringLiteral("QZ_Auto"), cutPaper);
    for (const Section& section : kSections) {
        const QString name = QLatin1String(section.name);
        const QStringList& lines = this->*section.lines;
        file.EraseSection(name);
        file.WriteInteger(name, QStringLiteral("Count"), int(lines.size()));
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            const bool padded =
                !line.isEmpty() && (line.front().isSpace() || line.back().isSpace());
            const bool quoted =
                line.size() >= 2 && line.front() == line.back() &&
                (line.front() == QLatin1Char('"') || line.front() == QLatin1Char('\''));
            file.WriteString(name, section.letter + QString::number(i),
                             padded || quoted ? QLatin1Char('"') + line + QLatin1Char('"') : line);
        }
    }
    file.UpdateFile();
}

}  // namespace print
