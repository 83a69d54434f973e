/*
 * Checks the dm helpers that build a where clause, pad text to GBK columns, scramble text, copy a
 * compiled-in resource to a file and show message boxes. The text tests feed fixed inputs and
 * compare exact results, going through sys::toGbk and sys::fromGbk where bytes matter rather than
 * characters. ScrambleText is its own inverse, so its tests run it twice and expect the input
 * back. The message box test puts a scripted prompter in place of the installed one and must put
 * the old one back before it ends.
 */
#include "datamodule/SharedServices.h"
#include "platform/prompts/ScriptedPrompter.h"
#include "platform/system/Gbk.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The condition is trimmed, a leading "and" in any of the tried spellings is cut off by its three
// letters, and the rest goes behind " where ".
TEST(MakeWhereClause, BuildsTheClauseFromACondition)
{
    struct {
        const char* condition;
        const char* clause;
    } cases[] = {
        {"and A=1", " where  A=1"},  // the blank after "and" stays
        {"  AND B like 'x%'  ", " where  B like 'x%'"},
        {"And(C=1 or D=2)", " where (C=1 or D=2)"},
        {"A=1 and B=2", " where A=1 and B=2"},
        {"android=1", " where roid=1"},  // the first three letters, whatever follows
    };
    for (const auto& c : cases) {
        // The starting value shows that a non-empty condition replaces the clause instead of
        // extending it.
        QString clause = QStringLiteral("kept");
        dm::MakeWhereClause(QString::fromUtf8(c.condition), clause);
        EXPECT_EQ(clause, QString::fromUtf8(c.clause)) << c.condition;
    }
    // An empty condition leaves the caller's clause alone rather than clearing it.
    QString untouched = QStringLiteral(" where X=1");
    dm::MakeWhereClause(QString(), untouched);
    EXPECT_EQ(untouched, QStringLiteral(" where X=1"));
}

// Width counts GBK bytes, two for each Chinese character here. "L" keeps the start and pads
// behind; "R" keeps the end and pads in front, and an empty alignment cuts like "R". "中文书" has 6
// bytes: cut to 5 with "L", half of "书" would remain, so a blank takes its place.
TEST(PadText, PadsAndCutsToGbkColumns)
{
    struct {
        const char* text;
        int width;
        const char* alignment;
        const char* result;
    } cases[] = {
        {"ab", 5, "L", "ab   "},
        {"ab", 5, "R", "   ab"},
        {"abcdef", 3, "L", "abc"},
        {"abcdef", 3, "", "def"},
        {"abc", 0, "L", "abc"},
        {"中文", 6, "L", "中文  "},
        {"中文", 6, "R", "  中文"},
        {"中文书", 4, "L", "中文"},
        {"中文书", 4, "R", "文书"},
        // A cut inside a double-byte character blanks that character.
        {"中文书", 5, "L", "中文 "},
        {"中文书", 5, "R", " 文书"},
        {"a中b", 2, "L", "a "},
        {"a中b", 2, "R", " b"},
    };
    for (const auto& c : cases) {
        const QString padded =
            dm::PadText(QString::fromUtf8(c.text), c.width, QString::fromUtf8(c.alignment));
        EXPECT_EQ(padded, QString::fromUtf8(c.result)) << c.text << " " << c.width;
        // Width 0 returns the text uncut, so only positive widths promise an exact byte count.
        if (c.width > 0) {
            EXPECT_EQ(sys::toGbk(padded).size(), c.width) << c.text << " " << c.width;
        }
    }
}

// Positions count from 1, so the first byte is changed too.
TEST(ScrambleText, CombinesEachByteWithItsPosition)
{
    QString out;
    dm::ScrambleText(QStringLiteral("abc"), 0, out);
    EXPECT_EQ(out, QStringLiteral("```"));  // 0x61^1, 0x62^2, 0x63^3

    out = QStringLiteral("x");
    dm::ScrambleText(QStringLiteral("abc"), 1, out);
    EXPECT_EQ(out, QStringLiteral("x```")) << "appends to the out text";

    out.clear();
    dm::ScrambleText(QStringLiteral("abc"), 2, out);
    EXPECT_TRUE(out.isEmpty()) << "other modes do nothing";
}

TEST(ScrambleText, TwiceGivesTheTextBack)
{
    // The second text mixes double-byte and single-byte characters, so the positions must run over
    // bytes, not characters.
    for (const QString& text : {QStringLiteral("Secret12!"), QStringLiteral("密码ab12")}) {
        QString once;
        dm::ScrambleText(text, 0, once);
        EXPECT_NE(once, text);
        QString twice;
        dm::ScrambleText(once, 1, twice);
        EXPECT_EQ(twice, text);
    }
}

TEST(ScrambleText, EveryGb2312CharacterComesBack)
{
    int tested = 0;
    // These bounds span the GB2312 lead and trail bytes; the filter below drops the pairs that are
    // no character of it.
    for (int lead = 0xA1; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            const QByteArray bytes = QByteArray(1, char(lead)) + char(trail);
            const QString one = sys::fromGbk(bytes);
            // A pair that does not decode to exactly one UTF-16 unit is treated like the
            // replacement character and skipped.
            const char16_t c = one.size() == 1 ? one.at(0).unicode() : 0xFFFD;
            if (c == 0xFFFD || (c >= 0xE000 && c <= 0xF8FF) || sys::toGbk(one) != bytes)
                continue;  // unassigned, user-defined, or added after GB2312 (A2E3 "€")
            // Alone, after one byte (odd positions) and as a pair.
            for (const QString& text : {one, QStringLiteral("a") + one, one + one}) {
                QString once;
                dm::ScrambleText(text, 0, once);
                QString twice;
                dm::ScrambleText(once, 1, twice);
                ASSERT_EQ(twice, text) << bytes.toHex().constData();
            }
            ++tested;
        }
    }
    // GB2312 has 7445 characters. Without this bound, a broken decoder would make the filter skip
    // nearly everything and the test would still pass.
    EXPECT_GT(tested, 7400);
}

TEST(ScrambleText, TextStoredByOlderVersionsStillReads)
{
    // Older versions decoded the scrambled bytes as GBK: "滓" (D7 D2) scrambled is D6 D0, stored
    // as "中".
    QString plain;
    dm::ScrambleText(QStringLiteral("中"), 1, plain);
    EXPECT_EQ(plain, QStringLiteral("滓"));
    // ScrambleText appends, so without clearing, the next result would be "滓abc".
    plain.clear();
    dm::ScrambleText(QStringLiteral("```"), 1, plain);
    EXPECT_EQ(plain, QStringLiteral("abc"));
}

TEST(ExtractResourceToFile, WritesTheResourceOrAnswersFalse)
{
    // Any resource compiled into the program will do; Qt's own are always there.
    QDirIterator it(QStringLiteral(":/qt-project.org"), QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(it.hasNext());
    const QString resource = it.next();
    const qsizetype slash = resource.lastIndexOf(QLatin1Char('/'));
    // Splits the path into the two arguments: ":/a/b/c.png" has its last slash at 5, so the type
    // is "a/b" and the name "c.png".
    const QString type = resource.mid(2, slash - 2);
    const QString name = resource.mid(slash + 1);
    QFile original(resource);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));

    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("out.bin"));
    {
        // The inner scope closes the old file, so its content is written out before the extraction
        // replaces it.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older, longer file that must be replaced entirely");
    }
    ASSERT_TRUE(dm::ExtractResourceToFile(type, name, target));
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), original.readAll());

    // A missing resource must not leave even an empty target behind.
    EXPECT_FALSE(dm::ExtractResourceToFile(QStringLiteral("MyRes"), QStringLiteral("Missing"),
                                           folder.filePath(QStringLiteral("missing.bin"))));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("missing.bin"))));
    EXPECT_FALSE(
        dm::ExtractResourceToFile(type, name, folder.filePath(QStringLiteral("no/such/dir/x"))));
}

TEST(MessageBoxes, GoThroughThePrompter)
{
    ui::ScriptedPrompter prompter;
    ui::Prompter* previous = ui::Prompter::install(&prompter);
    prompter.expectMessage(QStringLiteral("保存失败！原因：磁盘已满"), ui::Ok,
                           QStringLiteral("提示："));
    prompter.expectMessage(QStringLiteral("继续吗？"), ui::No, QStringLiteral("问"));

    EXPECT_EQ(dm::ShowFailureBox(QStringLiteral("保存失败！"), QStringLiteral("磁盘已满")), ui::Ok);
    EXPECT_EQ(dm::ShowMessageBox(QStringLiteral("继续吗？"), QStringLiteral("问"), ui::Yes | ui::No,
                                 ui::Icon::Question),
              ui::No);
    // Restored ahead of the ASSERT below, which can leave the function early; the prompter lives
    // on this stack and must not stay installed.
    ui::Prompter::install(previous);

    ASSERT_EQ(prompter.shown().size(), 2u);
    EXPECT_EQ(prompter.shown()[0].icon, ui::Icon::Warning);
    EXPECT_EQ(prompter.shown()[1].defaultButton, ui::Yes) << "the first button is the default";
    EXPECT_TRUE(prompter.remaining().isEmpty());
}

}  // namespace
