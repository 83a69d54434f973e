/*
 * Builds a temporary folder with a real file, a neighbour outside it and three links, then checks
 * that sys::pathInsideFolder gives a path for names that stay in the folder and an empty string
 * for the rest.
 */
#include "platform/system/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(PathInsideFolder, OnlyPlainNamesThatStayInTheFolder)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath("formats");
    QDir(root.path()).mkpath("formats/sub");
    const QString folder = root.filePath("formats");
    for (const char* file : {"formats/logo.png", "outside.png"}) {
        QFile made(root.filePath(file));
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    // The links lead out of the folder, to a file in it, and to nothing.
    ASSERT_TRUE(QFile::link(root.filePath("outside.png"), root.filePath("formats/away.png")));
    ASSERT_TRUE(QFile::link(root.filePath("formats/logo.png"), root.filePath("formats/same.png")));
    ASSERT_TRUE(QFile::link(root.filePath("gone.png"), root.filePath("formats/dangling.png")));

    const struct {
        const char* name;
        bool inside;
    } cases[] = {
        {"logo.png", true},
        {"new.frf", true},        // need not exist
        {"same.png", true},       // a link to a file of the folder
        {"away.png", false},      // a link out of it
        {"dangling.png", false},  // a write would create its target anywhere
        {"../outside.png", false},
        {"sub/x.png", false},
        {"..\\outside.png", false},
        {"..", false},
        {".", false},
        {"", false},
        {"/etc/passwd", false},
    };
    for (const auto& c : cases) {
        const QString path = sys::pathInsideFolder(folder, QString::fromUtf8(c.name));
        EXPECT_EQ(!path.isEmpty(), c.inside) << c.name;
        if (c.inside) {
            // The path handed back is the folder joined with the name as given: for same.png it
            // names the link, not the logo.png behind it.
            EXPECT_EQ(path, QDir(folder).filePath(QString::fromUtf8(c.name)));
        }
    }
    // A folder that does not exist refuses even a plain name.
    EXPECT_TRUE(sys::pathInsideFolder(root.filePath("absent"), "logo.png").isEmpty());
    // A zero character would end the name at "a" in a call that takes a C string.
    EXPECT_FALSE(sys::isPlainFileName(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
}

}  // namespace
