/*
 * Checks which picture files a report definition may draw. A definition is generated with a given
 * picture name; parse() must refuse names that contain a path, and for a plain name the finished
 * page is rendered and one pixel shows whether the picture was drawn.
 */
#include "platform/print/ReportData.h"
#include "platform/print/ReportDefinition.h"
#include "platform/print/ReportLayout.h"
#include "platform/ui/print/ReportPainter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

// The name is inserted without XML escaping, so it must not contain quotes, ampersands or angle
// brackets.
QByteArray definitionWithPicture(const QString& file)
{
    return QStringLiteral(R"(<storekeep-report><page width="100" height="50" left="0" top="0"/>
      <band kind="title" height="50">
        <picture x="50" y="10" width="10" height="10" file="%1"/>
      </band></storekeep-report>)")
        .arg(file)
        .toUtf8();
}

TEST(ReportPictures, ADefinitionNamesNoPathForItsPictures)
{
    // Both slash directions are refused, also for a plain subfolder without dots.
    for (const char* file : {"../secret.png", "sub/logo.png", "..\\secret.png", "/etc/x.png"}) {
        EXPECT_THROW(print::ReportDefinition::parse(definitionWithPicture(file), "画.frf"),
                     print::ReportError)
            << file;
    }
    EXPECT_NO_THROW(print::ReportDefinition::parse(definitionWithPicture("logo.png"), "画.frf"));
}

TEST(ReportPictures, APictureLinkedOutOfTheFolderIsNotRead)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath("formats");
    QImage blue(10, 10, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(root.filePath("formats/logo.png")));
    ASSERT_TRUE(blue.save(root.filePath("outside.png")));
    ASSERT_TRUE(QFile::link(root.filePath("outside.png"), root.filePath("formats/away.png")));

    // Saves the definition beside the pictures, since they are looked up in the folder it is
    // loaded from. At 254 dots per inch one millimetre is 10 pixels, so the picture covers 500 to
    // 600 across and 100 to 200 down, and (550, 150) is its middle.
    const auto pixel = [&](const char* file) {
        QFile definition(root.filePath("formats/画.frf"));
        EXPECT_TRUE(definition.open(QIODevice::WriteOnly));
        definition.write(definitionWithPicture(file));
        definition.close();
        const print::LaidOutDocument document = print::layoutReport(
            print::ReportDefinition::load(definition.fileName()), print::ReportTable());
        return print::renderPage(document, 0, 254).pixelColor(550, 150);
    };
    EXPECT_EQ(pixel("logo.png"), QColor(Qt::blue));
    // The name itself is plain and passes parse(); the link's target outside the folder is what
    // keeps it from being drawn, so the white page shows.
    EXPECT_EQ(pixel("away.png"), QColor(Qt::white));
}

}  // namespace
