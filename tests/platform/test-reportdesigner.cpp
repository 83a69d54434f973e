#include "platform/print/ReportData.h"
#include "platform/ui/print/ReportDesigner.h"
#include "platform/ui/print/ReportPreview.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

namespace {

// The page is 60 high with margins of 5 at top and bottom, which leaves 50 for bands of 20, so two
// rows fit and 10 stays empty. The page counts below follow from this, and so does the error line
// number: the band stands on the third line of the text.
const char* const kTwoLinesAPage = R"(<storekeep-report>
  <page width="100" height="60" left="5" top="5" right="5" bottom="5"/>
  <band kind="masterData" height="20"><text x="0" y="0" width="90" height="20">[MC]</text></band>
</storekeep-report>)";

class ReportDesignerTest : public ::testing::Test {
protected:
    // Five rows at two a page make 3 pages, the last holding a single row. Adding or removing rows
    // here shifts the page counts the tests expect.
    ReportDesignerTest()
    {
        m_sample.setColumns({"MC"});
        for (const char* name : {"甲", "乙", "丙", "丁", "戊"})
            m_sample.appendRow({QString::fromUtf8(name)});
    }

    QTemporaryDir m_dir;
    print::ReportTable m_sample;
    test::ScriptedUi m_ui;
};

TEST_F(ReportDesignerTest, PreviewFollowsTheTextAndShowsProblems)
{
    // The temporary folder is new for this test, so the file does not exist and the editor has to
    // supply its own starting text.
    const QString file = m_dir.filePath("新格式.frf");
    print::ReportDesigner designer(file, m_sample);
    EXPECT_TRUE(designer.text().contains("storekeep-report"));  // a new file starts filled
    EXPECT_EQ(designer.problem(), "");
    EXPECT_EQ(designer.previewPageCount(), 1);

    designer.setText(kTwoLinesAPage);
    designer.refreshPreview();
    EXPECT_EQ(designer.problem(), "");
    EXPECT_EQ(designer.previewPageCount(), 3);

    designer.setText(QString(kTwoLinesAPage).replace("height=\"20\">", "height=\"x\">"));
    designer.refreshPreview();
    EXPECT_TRUE(designer.problem().contains(file)) << designer.problem().toStdString();
    EXPECT_TRUE(designer.problem().contains("第3行")) << designer.problem().toStdString();
    // A failed parse also drops the three pages of the previous good text, so the preview does not
    // show an outdated layout beside the message.
    EXPECT_EQ(designer.previewPageCount(), 0);
    EXPECT_FALSE(QFile::exists(file));  // nothing is written before saving
}

TEST_F(ReportDesignerTest, SaveWritesTheText)
{
    const QString file = m_dir.filePath("XSD.frf");
    print::ReportDesigner designer(file, m_sample);
    designer.setText(kTwoLinesAPage);
    m_ui.prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    EXPECT_TRUE(designer.save());
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file holds exactly the typed text as UTF-8, with no line break or header added.
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), kTwoLinesAPage);
}

// Edits not yet saved are dropped only when the user says so; a saved text closes at once.
TEST_F(ReportDesignerTest, ClosingAsksBeforeDroppingEdits)
{
    const QString file = m_dir.filePath("XSD.frf");
    print::ReportDesigner designer(file, m_sample);
    designer.show();
    // No message is scripted here: an untouched editor, even one showing its own starting text,
    // counts as having nothing to save.
    designer.reject();  // nothing typed yet
    EXPECT_FALSE(designer.isVisible());

    designer.show();
    designer.setText(kTwoLinesAPage);
    // Answering No keeps both the window and the typed text, which the next save() then writes.
    m_ui.prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::No, "提示");
    designer.reject();
    EXPECT_TRUE(designer.isVisible());
    EXPECT_EQ(designer.text(), kTwoLinesAPage);

    m_ui.prompter().expectMessage("保存成功！", ui::Ok, "提示：");
    ASSERT_TRUE(designer.save());
    designer.reject();
    EXPECT_FALSE(designer.isVisible());

    designer.show();
    // One added line break is enough to differ from the saved text, so the editor asks again after
    // a save.
    designer.setText(QString(kTwoLinesAPage) + "\n");
    m_ui.prompter().expectMessage("数据还没有保存，您确信要退出吗？", ui::Yes, "提示");
    designer.reject();
    EXPECT_FALSE(designer.isVisible());
}

// A file past the size a definition may have is not read into the editor, and a save never
// overwrites it.
TEST_F(ReportDesignerTest, FileTooBigIsShownAsSuchAndNeverWritten)
{
    const QString file = m_dir.filePath("大.frf");
    // The 18 characters of the opening tag come on top, so the file ends up 19 bytes over the
    // limit. The tag makes it start like a real definition.
    QByteArray big(print::ReportDefinition::MaxFileSize + 1, ' ');
    big.prepend("<storekeep-report>");
    {
        // The inner block closes the file, so its bytes are on disk before the editor looks at it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(big), big.size());
    }
    print::ReportDesigner designer(file, m_sample);
    EXPECT_EQ(designer.text(), "");
    EXPECT_EQ(designer.problem(), "打印格式文件" + file + "不能使用：文件太大");

    // Even valid text typed into the editor does not lift the refusal; save() reports the same
    // reason as problem().
    designer.setText(kTwoLinesAPage);
    m_ui.prompter().expectMessage("保存失败！原因：打印格式文件" + file + "不能使用：文件太大",
                                  ui::Ok, "提示：");
    EXPECT_FALSE(designer.save());
    EXPECT_EQ(QFileInfo(file).size(), big.size());
}

TEST_F(ReportDesignerTest, PreviewWindowShowsEveryPage)
{
    print::ReportDefinition definition = print::ReportDefinition::parse(kTwoLinesAPage, "two.frf");
    print::ReportPreview preview(print::layoutReport(definition, m_sample, {0, 2}));
    // Five rows fill 3 pages, and with {0, 2} passed to the layout the count is twice that, 6.
    EXPECT_EQ(preview.pageCount(), 6);
    EXPECT_TRUE(preview.windowTitle().startsWith("打印预览"));
}

// Both windows are laid out for a large monitor; on a small screen they must still fit.
TEST_F(ReportDesignerTest, WindowsFitTheScreen)
{
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // On a screen of 1000 or more the size checks below could pass without any window being cut
    // down, so the test stops here.
    ASSERT_LT(screen.height(), 1000);  // the offscreen screen is smaller than the wanted sizes

    print::ReportDefinition definition = print::ReportDefinition::parse(kTwoLinesAPage, "two.frf");
    print::ReportPreview preview(print::layoutReport(definition, m_sample, {0, 2}));
    print::ReportDesigner designer(m_dir.filePath("XSD.frf"), m_sample);
    const QWidget* windows[] = {&preview, &designer};
    for (const QWidget* window : windows) {
        EXPECT_LE(window->width(), screen.width()) << window->windowTitle().toStdString();
        EXPECT_LE(window->height(), screen.height()) << window->windowTitle().toStdString();
        EXPECT_GT(window->height(), screen.height() / 2);  // cut down, not shrunk to nothing
    }
}

}  // namespace
