// Settings files: every section and key is read, a value written back reads back as written.
#include "FuzzSupport.h"

#include "platform/ini/IniFile.h"

#include <QDateTime>

#include <cstdlib>

// Loads the input as a settings file, reads each key as integer, float and date-time whatever its
// text is, then writes one string, saves, and checks that a newly opened file returns it. The
// typed reads are dropped, so a key that does not convert is no failure; only a changed or lost
// string aborts. A WriteError ends the run quietly. The seeds mix a file made by the writer
// itself, a format file from the data folder and a handmade one.
std::vector<fuzz::Input> fuzz::seeds()
{
    const QString path = scratchFile(QStringLiteral("seed.ini"), {});
    {
        ini::IniFile file(path, ini::IniFile::Mode::Buffered);
        file.WriteString(QStringLiteral("Public"), QStringLiteral("ZTMC"), QStringLiteral("书香文化"));
        file.WriteInteger(QStringLiteral("Public"), QStringLiteral("SoftType"), 2);
        file.WriteBool(QStringLiteral("XSD"), QStringLiteral("AutoPrint"), true);
        file.WriteFloat(QStringLiteral("XSD"), QStringLiteral("ZK"), 85.5);
        file.WriteDateTime(QStringLiteral("JK"), QStringLiteral("LastTime"),
                           QDateTime(QDate(2026, 3, 5), QTime(9, 30)));
        // Saving comes before readFile takes the bytes below; the file was opened in buffered
        // mode.
        file.UpdateFile();
    }
    return {{QStringLiteral("written.ini"), readFile(path)},
            {QStringLiteral("receipt.jcf"), readFile(sourceFile(QStringLiteral("data/formats/XSD_POS.jcf")))},
            {QStringLiteral("old.ini"),
             QByteArray("; \xbe\xc9\xce\xc4\xbc\xfe\r\n[Public]\r\nName = '\xca\xe9\xcf\xe3' \r\n"
                        "Hex=0x1F\r\n[public]\r\nagain=1\r\n")}};
}

std::vector<fuzz::Input> fuzz::madeRegressions()
{
    return {};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::scratchFile(QStringLiteral("fuzz.ini"), fuzz::bytesOf(data, size));
    try {
        ini::IniFile file(path, ini::IniFile::Mode::Buffered);
        const QStringList sections = file.ReadSections();
        for (const QString& section : sections) {
            for (const QString& key : file.ReadSection(section)) {
                (void)file.ReadInteger(section, key, 0);
                (void)file.ReadFloat(section, key, 0);
                (void)file.ReadDateTime(section, key, QDateTime());
            }
            (void)file.ReadSectionValues(section);
        }
        // Writing into a section that came from the input makes the new key share the file with
        // whatever was parsed there. An input without sections falls back to "Public".
        const QString section = sections.isEmpty() ? QStringLiteral("Public") : sections.front();
        file.WriteString(section, QStringLiteral("FuzzKey"), QStringLiteral("书 1"));
        file.UpdateFile();
        // A second object reads the file from disk, so the check covers what was saved and not
        // what the first object still holds in memory.
        const ini::IniFile again(path);
        // The key was written as FuzzKey and is asked for as fuzzkey, so the lookup must ignore
        // case. The empty default differs from the written text, so a lost key aborts as well.
        if (again.ReadString(section, QStringLiteral("fuzzkey"), QString()) != QStringLiteral("书 1"))
            std::abort();
    } catch (const ini::WriteError&) {
    }
    return 0;
}
