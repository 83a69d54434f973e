/*
 * Checks reading and writing of INI files by putting exact bytes on disk, working on them through
 * IniFile and comparing values or the whole file afterwards. Lookups ignore case, the first of
 * repeated keys wins, and a missing or unusable value gives the caller's default. In the default
 * mode a write reaches the disk at once and other objects' changes are seen; Buffered and ReadOnce
 * objects hold their writes until UpdateFile. Because files are compared byte for byte, a change
 * in line ends, spacing or order fails these tests.
 */
#include "platform/ini/IniFile.h"
#include "platform/system/Gbk.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <variant>

namespace {

// GoogleTest builds a new fixture for each test, so each starts with an empty temporary folder,
// which is removed with the fixture.
class IniFileTest : public ::testing::Test {
protected:
    // Builds the name without creating the file; the tests of absent files rely on that.
    QString path(const QString& name = QStringLiteral("Default.ini")) const
    {
        return m_dir.filePath(name);
    }

    // Replaces the whole file and returns its path, ready for the IniFile constructor. The bytes
    // go out untranslated, so the tests control the line ends. The local QFile closes on return,
    // before the caller opens the path.
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("Default.ini"))
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // A file that cannot be opened gives the same empty result as an empty one.
    QByteArray contents(const QString& name = QStringLiteral("Default.ini")) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

// One file with the oddities found in old settings files.
const char* const kSample =
    "; settings of this computer\n"
    "orphan=before any section\n"
    "[Public]\n"
    "SoftType=1\n"
    "  JD = 3  \n"
    "SRF=\xe6\x99\xba\xe8\x83\xbd\xe6\x8b\xbc\xe9\x9f\xb3\n"
    "this line is junk\n"
    "=no key\n"
    ";QXFS=COM9\n"
    "QXFS=COM1\n"
    "QXFS=COM2\n"
    "Quoted=\"  spaced  \"\n"
    "Single='x'\n"
    "Half=\"open\n"
    "Hex=0x1F\n"
    "Dollar=$10\n"
    "Big=99999999999\n"
    "Minus=-7\n"
    "Allow_Beep=TRUE\n"
    "Off=false\n"
    "Two=2\n"
    "Yes=yes\n"
    "Empty=\n"
    "Rate=0.125\n"
    "Comma=1,5\n"
    "Day=2024-3-7\n"
    "Slash=2024/02/29 10:20:30\n"
    "BadDay=2023-02-29\n"
    "[\xe5\x89\x8d\xe5\x8f\xb0]\n"
    "Title=\xe9\x94\x80\xe5\x94\xae\n"
    "[broken\n"
    "Key=in broken\n";

using Expected = std::variant<QString, int, bool, double, QDate>;

// The type held by expected selects the Read method. The default must hold the same type, or
// std::get throws.
struct ReadCase {
    const char* name;
    const char* section;
    const char* key;
    Expected defaultValue;
    Expected expected;
};

TEST_F(IniFileTest, ReadsValuesLikeWindowsDid)
{
    // Some results worth tracing: 0x1F is 16 + 15 = 31 and $10 is 16, while 99999999999 does not
    // fit an int and gives the default 5. The word yes is no truth value, so it is tried with both
    // defaults to show that the default decides. 2024-02-29 exists and its time is dropped; 2023
    // has no such day, so the default date comes back.
    const ReadCase cases[] = {
        {"section and key ignore case", "public", "softtype", 0, 1},
        {"blanks around key and value", "PUBLIC", "jd", 2, 3},
        {"chinese value", "Public", "SRF", QString(), QStringLiteral("智能拼音")},
        {"chinese section", "前台", "title", QString(), QStringLiteral("销售")},
        {"first of repeated keys", "Public", "QXFS", QString(), QStringLiteral("COM1")},
        {"matching quotes removed", "Public", "Quoted", QString(), QStringLiteral("  spaced  ")},
        {"single quotes removed", "Public", "Single", QString(), QStringLiteral("x")},
        {"unmatched quote kept", "Public", "Half", QString(), QStringLiteral("\"open")},
        {"key before any section", "", "orphan", QStringLiteral("d"), QStringLiteral("d")},
        {"missing section", "Nowhere", "SoftType", 2, 2},
        {"missing key", "Public", "Absent", QStringLiteral("d"), QStringLiteral("d")},
        {"empty value is a value", "Public", "Empty", QStringLiteral("d"), QString()},
        {"header without bracket", "broken", "Key", QString(), QStringLiteral("in broken")},
        {"hexadecimal 0x", "Public", "Hex", 0, 31},
        {"hexadecimal $", "Public", "Dollar", 0, 16},
        {"negative", "Public", "Minus", 0, -7},
        {"too big for integer", "Public", "Big", 5, 5},
        {"text is no integer", "Public", "SRF", 5, 5},
        {"empty is no integer", "Public", "Empty", 5, 5},
        {"bool true word", "Public", "Allow_Beep", false, true},
        {"bool false word", "Public", "Off", true, false},
        {"bool from number", "Public", "Two", false, true},
        {"bool junk keeps default true", "Public", "Yes", true, true},
        {"bool junk gives default", "Public", "Yes", false, false},
        {"bool one", "Public", "SoftType", false, true},
        {"float", "Public", "Rate", 0.0, 0.125},
        {"float with comma is junk", "Public", "Comma", 9.5, 9.5},
        {"date without zeros", "Public", "Day", QDate(), QDate(2024, 3, 7)},
        {"date with slashes and time", "Public", "Slash", QDate(), QDate(2024, 2, 29)},
        {"impossible date", "Public", "BadDay", QDate(2000, 1, 1), QDate(2000, 1, 1)},
    };
    ini::IniFile file(write(kSample));
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString section = QString::fromUtf8(c.section);
        const QString key = QString::fromUtf8(c.key);
        if (auto* text = std::get_if<QString>(&c.expected))
            EXPECT_EQ(file.ReadString(section, key, std::get<QString>(c.defaultValue)), *text);
        else if (auto* number = std::get_if<int>(&c.expected))
            EXPECT_EQ(file.ReadInteger(section, key, std::get<int>(c.defaultValue)), *number);
        else if (auto* flag = std::get_if<bool>(&c.expected))
            EXPECT_EQ(file.ReadBool(section, key, std::get<bool>(c.defaultValue)), *flag);
        else if (auto* real = std::get_if<double>(&c.expected))
            EXPECT_DOUBLE_EQ(file.ReadFloat(section, key, std::get<double>(c.defaultValue)),
                             *real);
        else
            EXPECT_EQ(file.ReadDate(section, key, std::get<QDate>(c.defaultValue)),
                      std::get<QDate>(c.expected));
    }
}

TEST_F(IniFileTest, ListsSectionsAndKeysInFileOrder)
{
    ini::IniFile file(write("[B]\nz=1\na=2\nZ=3\n[A]\nk=v\n[b]\ny=4\n"));
    // The second [b] is the same section as [B] and is listed once, under the first spelling.
    EXPECT_EQ(file.ReadSections(), (QStringList{"B", "A"}));
    // The later [b] is not merged in, so y is missing, and Z counts as a repeat of z.
    EXPECT_EQ(file.ReadSection("b"), (QStringList{"z", "a"}));
    EXPECT_EQ(file.ReadSectionValues("B"), (QStringList{"z=1", "a=2"}));
    EXPECT_TRUE(file.SectionExists("a"));
    EXPECT_FALSE(file.SectionExists("C"));
    EXPECT_TRUE(file.ValueExists("A", "K"));
    EXPECT_FALSE(file.ValueExists("A", "v"));
    EXPECT_TRUE(file.ReadSection("C").isEmpty());
}

TEST_F(IniFileTest, ReadsEveryEncodingOfOldFiles)
{
    const QString value = QStringLiteral("岚澄书店");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const QByteArray line = "[Public]\r\nSoftName1=";
    QByteArray utf16 = "\xFF\xFE";
    const QString text = QString::fromUtf8(line) + value + QStringLiteral("\r\n");
    // utf16() gives units in the machine's byte order, which matches the FF FE mark on a
    // little-endian machine. The size counts units of two bytes.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const Case cases[] = {
        {"utf-8", line + value.toUtf8() + "\r\n"},
        {"utf-8 with byte-order mark", "\xEF\xBB\xBF" + line + value.toUtf8()},
        {"gbk of an old Windows file", line + sys::toGbk(value) + "\r\n"},
        {"utf-16 of Notepad", utf16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ini::IniFile file(write(c.bytes));
        EXPECT_EQ(file.ReadString("PUBLIC", "softname1", QString()), value);
    }
}

TEST_F(IniFileTest, BadFilesGiveDefaults)
{
    QByteArray noise;
    // 7919 is odd, so 256 steps in a row run through each byte value once, zeros, brackets and
    // line ends included.
    for (int i = 0; i < 4096; ++i)
        noise.append(char((i * 7919) % 256));
    // The length 4 is needed because the text would otherwise end at its first zero byte. In the
    // fourth case the header lacks its bracket and the key has no equals sign, so there is no
    // value to find.
    const QByteArray cases[] = {QByteArray(), QByteArray("\0\0\0[", 4), noise,
                                QByteArray("[Public\nSoftType"), QByteArray("\xEF\xBB\xBF")};
    for (const QByteArray& bytes : cases) {
        ini::IniFile file(write(bytes));
        EXPECT_EQ(file.ReadInteger("Public", "SoftType", 2), 2);
        EXPECT_TRUE(file.ReadBool("Public", "ShowOperationGuide", true));
    }
    ini::IniFile missing(path("absent.ini"));
    EXPECT_EQ(missing.ReadString("Public", "SoftName1", "d"), "d");
    EXPECT_TRUE(missing.ReadSections().isEmpty());
    // Reading from a missing file must not create it.
    EXPECT_FALSE(QFile::exists(path("absent.ini")));
}

TEST_F(IniFileTest, WritingKeepsLayoutCommentsAndOrder)
{
    const QByteArray before =
        "; kept comment\r\n"
        "[Public]\r\n"
        "SoftType = 2\r\n"
        "junk line\r\n"
        "JD=2\r\n"
        "\r\n"
        "; about POS\r\n"
        "[POS]\r\n"
        "Port=COM1\r\n";
    ini::IniFile file(write(before));
    // The key is found without regard to case. Its spelling in the file stays JD and only the
    // value changes.
    file.WriteInteger("public", "jd", 4);
    // A new key goes right after the section's last key, before the blank line and the comment
    // that lead to [POS].
    file.WriteString("Public", "New", "added");
    // A new section goes to the end, with the CRLF line ends the file already uses.
    file.WriteString("Update1", "URL", "http://example.invalid/update");
    const QByteArray after =
        "; kept comment\r\n"
        "[Public]\r\n"
        "SoftType = 2\r\n"
        "junk line\r\n"
        "JD=4\r\n"
        "New=added\r\n"
        "\r\n"
        "; about POS\r\n"
        "[POS]\r\n"
        "Port=COM1\r\n"
        "[Update1]\r\n"
        "URL=http://example.invalid/update\r\n";
    EXPECT_EQ(contents(), after);
}

TEST_F(IniFileTest, WritesUtf8AndNumbersAsTheOriginal)
{
    // The file starts in GBK; the first write turns the old value into UTF-8 along with the new
    // ones.
    ini::IniFile file(write("[Public]\nSoftName2=" + sys::toGbk(QStringLiteral("书店")) + "\n"));
    file.WriteBool("Public", "Allow_Beep", true);
    file.WriteBool("Public", "ShowOperationGuide", false);
    file.WriteFloat("Public", "Rate", 0.1);
    // A value has to stay on one line, so the line break becomes a single blank.
    file.WriteString("Public", "Text", "two\r\nlines");
    file.WriteDate("Public", "Day", QDate(2024, 1, 5));
    EXPECT_EQ(contents(),
              QByteArray("[Public]\nSoftName2=\xe4\xb9\xa6\xe5\xba\x97\nAllow_Beep=1\n"
                         "ShowOperationGuide=0\nRate=0.1\nText=two lines\nDay=2024-01-05\n"));
}

TEST_F(IniFileTest, EraseSectionAndDeleteKeyTouchOnlyTheirLines)
{
    ini::IniFile file(write("[A]\na=1\n; of A\n[B]\nb=1\nB=2\nc=3\n[a]\nagain=1\n[C]\nc=1\n"));
    // Both [A] and the later [a] go, together with the comment line inside the first.
    file.EraseSection("a");
    // Removes b=1 and B=2. If only the first went, the second would come to light and the last
    // check would read 2.
    file.DeleteKey("b", "B");
    file.DeleteKey("B", "missing");
    file.EraseSection("missing");
    EXPECT_EQ(contents(), QByteArray("[B]\nc=3\n[C]\nc=1\n"));
    EXPECT_FALSE(file.SectionExists("A"));
    EXPECT_EQ(file.ReadString("B", "b", "gone"), "gone");
}

TEST_F(IniFileTest, TwoObjectsOnOneFileKeepEachOthersWrites)
{
    ini::IniFile first(path());
    ini::IniFile second(path());
    first.WriteString("Public", "A", "1");
    EXPECT_EQ(second.ReadString("Public", "A", QString()), "1");
    second.WriteString("Public", "B", "2");
    // This object last wrote before B was added, so it has to take in the file's present state
    // first or B would be lost.
    first.WriteString("Public", "C", "3");
    ini::IniFile fresh(path());
    EXPECT_EQ(fresh.ReadSectionValues("Public"), (QStringList{"A=1", "B=2", "C=3"}));
}

TEST_F(IniFileTest, BufferedWritesWaitForUpdateFile)
{
    write("[Public]\nSoftType=1\n");
    {
        ini::IniFile file(path(), ini::IniFile::Mode::Buffered);
        file.WriteInteger("Public", "SoftType", 2);
        // The object sees its own pending write, while the file below still holds the old value.
        EXPECT_EQ(file.ReadInteger("Public", "SoftType", 0), 2);
        EXPECT_EQ(contents(), QByteArray("[Public]\nSoftType=1\n"));
        file.UpdateFile();
        EXPECT_EQ(contents(), QByteArray("[Public]\nSoftType=2\n"));
    }
    ini::IniFile file(path());
    file.WriteInteger("Public", "SoftType", 2);  // unchanged: the file is not rewritten
    EXPECT_EQ(file.ReadInteger("Public", "SoftType", 0), 2);
}

TEST_F(IniFileTest, ReadOnceKeepsWhatItReadUntilItWrites)
{
    write("[Data]\nCount=1\nD0=a\n");
    ini::IniFile once(path(), ini::IniFile::Mode::ReadOnce);
    ini::IniFile other(path());
    other.WriteString("Data", "D0", "changed");
    // The first read comes after the other object's write and still gives the old value, so the
    // content was taken when the object was constructed.
    EXPECT_EQ(once.ReadString("Data", "D0", QString()), "a");
    once.WriteString("Data", "D1", "b");
    EXPECT_EQ(contents(), QByteArray("[Data]\nCount=1\nD0=changed\n"));
    // The remembered copy is written whole: D1 is added, but D0 goes back to a and the other
    // object's change is lost. Use this mode where such a loss is acceptable.
    once.UpdateFile();
    EXPECT_EQ(contents(), QByteArray("[Data]\nCount=1\nD0=a\nD1=b\n"));
}

TEST_F(IniFileTest, FailedWriteThrowsAndKeepsTheFile)
{
    // A folder that does not exist makes the write fail; constructing the object does not throw.
    ini::IniFile nowhere(m_dir.filePath("no/such/folder/Default.ini"));
    EXPECT_THROW(nowhere.WriteString("Public", "A", "1"), ini::WriteError);
    // The failed value must not linger in memory either.
    EXPECT_EQ(nowhere.ReadString("Public", "A", "d"), "d");
    // The reason is shown to the user as it is: in the system's words, naming the file.
    try {
        nowhere.WriteString("Public", "A", "1");
        // Without this line a write that did not throw would pass unnoticed.
        ADD_FAILURE() << "the write did not fail";
    } catch (const ini::WriteError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what())
                        .startsWith("不能写入文件" + m_dir.filePath("no/such/folder/Default.ini")))
            << error.what();
    }
}

TEST_F(IniFileTest, ThousandsOfKeysStayFast)
{
    const int count = 50000;
    {
        // Buffered, so the file is written once rather than 50000 times.
        ini::IniFile file(path(), ini::IniFile::Mode::Buffered);
        for (int i = 0; i < count; ++i)
            file.WriteInteger("Grid", QStringLiteral("Column%1").arg(i), i);
        file.UpdateFile();
    }
    QElapsedTimer timer;
    timer.start();
    // Opening the file falls within the measured time, and the keys below differ in case from the
    // stored ones, so a fast lookup has to ignore case too.
    ini::IniFile file(path());
    qint64 sum = 0;
    for (int i = 0; i < count; ++i)
        sum += file.ReadInteger("grid", QStringLiteral("COLUMN%1").arg(i), 0);
    // The sum is 1249975000, but the product before halving is 2499950000, too big for a 32-bit
    // int, so count is widened first.
    EXPECT_EQ(sum, qint64(count) * (count - 1) / 2);
    // A scan per lookup would take minutes here.
    EXPECT_LT(timer.elapsed(), 5000);
}

}  // namespace
