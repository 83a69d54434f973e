/*
 * Checks how the picture of a goods item is chosen, photographed, stored, shown and removed.
 * Pictures live in SP_PIC with at most one row per item, as JPEG data in storage mode 0 or as a
 * file name in mode 1. GoodsPicture does the storing, PhotoCapture passes it the frames of a
 * camera, and the window tests drive both through buttons. A fake camera replaces the device, and
 * answers to messages and file dialogs are queued before the step that asks for them.
 */
#include "masterdata/TFormCapture.h"
#include "masterdata/TFormCaptureChoice.h"
#include "masterdata/TFormShowPicture.h"

#include "masterdata/MasterDataWindows.h"

#include "RegisterFixture.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/QtDialogRunner.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QTabWidget>
#include <QFile>

using masterdata::GoodsPicture;
using masterdata::PhotoCapture;

namespace {

// A camera whose frames are a given image; an empty one fails every grab.
class FakeCamera : public masterdata::CameraCapture {
public:
    QImage frame;
    int grabs = 0;
    int opens = 0;
    // Counts the closes where the test can still read them after the window freed the camera.
    int* closes = nullptr;

    bool open() override
    {
        ++opens;
        return true;
    }
    bool grabFrame(const QString& path) override
    {
        // The null check comes first, so a failed grab writes no file. The format is given
        // explicitly, which makes the extension of the path irrelevant.
        ++grabs;
        return !frame.isNull() && frame.save(path, "BMP");
    }
    QStringList formatList;
    // The index in use within formatList; -1 means none. source follows the same rule for
    // sourceList.
    int format = -1;
    bool formatsAccepted = true;
    QStringList sourceList;
    int source = -1;

    QStringList formats() override { return formatList; }
    int currentFormat() override { return format; }
    bool chooseFormat(int index) override
    {
        // A refused format leaves the former one in use, which the tests read back after the
        // failure.
        if (formatsAccepted)
            format = index;
        return formatsAccepted;
    }
    QStringList sources() override { return sourceList; }
    int currentSource() override { return source; }
    bool chooseSource(int index) override
    {
        source = index;
        // Choosing another source opens it, so opens also counts the switches between cameras.
        return open();
    }
    void close() override
    {
        // The counter belongs to the test and is optional; without one, closes go uncounted.
        if (closes)
            ++*closes;
    }
};

// The unusual size 64 by 48 is what the tests recognise the picture by. JPEG is lossy, so
// comparing pixels would not work.
QImage sample()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image;
}

QByteArray jpegOf(const QImage& image)
{
    // The buffer writes straight into data, which is declared first and so outlives it.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return data;
}

// Sets up one goods item, A1, without a picture. The tests run with the operator the base fixture
// signs in until asClerk swaps in one with a short list of rights.
class Picture : public mdtest::RegisterTest {
protected:
    void SetUp() override
    {
        RegisterTest::SetUp();
        exec("insert into BM_SP(BM,MC,QY_FLAG) values('A1','钢笔','T')");
        // The refusal message quotes the name of the right from GG_QX. The row is added only when
        // the database does not already have it, so it is never there twice because of this
        // fixture.
        if (count("select count(*) from GG_QX where ZJF='SPTZ'") == 0)
            exec("insert into GG_QX(BM,MC,ZJF) values('12','修改商品资料','SPTZ')");
    }
    // The rights are passed as the session holds them, each name in single quotes, for example
    // 'SPTZ'.
    void asClerk(const QString& rights)
    {
        module->session().OperatorLoginName = QStringLiteral("clerk");
        module->session().OtherRights = rights;
    }
    int pictureRows() { return count("select count(*) from SP_PIC where SPBM='A1'"); }
    const QString refusal = QStringLiteral("对不起，您没有[修改商品资料]！\r\r请在[系统维护->权限设置->其它]中设置！");
};

TEST_P(Picture, TheStockShowsOnlyWithItsRight)
{
    exec("insert into KC_KCDTB(CKBM,SPBM,KCSL) values('01','A1',12.5)");
    // Two decimals turn the stored 12.5 into 12.50 in the caption.
    module->session().QuantityDecimals = 2;
    EXPECT_EQ(GoodsPicture(*module, "01", "A1").captionSuffix(), " - 库存数量:12.50");
    // A place without a stock row for the goods is told as 无, while an empty place, as in the next
    // line, gives no caption at all.
    EXPECT_EQ(GoodsPicture(*module, "02", "A1").captionSuffix(), " - 库存数量:无");
    EXPECT_EQ(GoodsPicture(*module, "", "A1").captionSuffix(), "");
    asClerk("'SPTZ'");
    EXPECT_EQ(GoodsPicture(*module, "01", "A1").captionSuffix(), "");  // and nothing asked
}

TEST_P(Picture, EveryButtonNeedsTheRightToChangeGoods)
{
    exec("insert into SP_PIC(SPBM,FileName) values('A1','A1.JPG')");
    // The clerk holds a right, but another one: seeing the stock does not include changing the
    // goods.
    asClerk("'POS_SEE_KCSL'");
    GoodsPicture picture(*module, "", "A1");
    QObject owner;
    // No file dialog is queued, so the right has to be checked before a file is asked for. The
    // first entry only asks mayChange, the question that stands before taking a photo.
    for (const auto& [name, press] :
         std::vector<std::pair<const char*, std::function<bool()>>>{
             {"拍摄图片", [&picture, &owner] { return picture.mayChange(&owner); }},
             {"选择图片", [&picture, &owner] { return picture.choosePicture(&owner); }},
             {"删除图片", [&picture, &owner] { return picture.removePicture(&owner); }}}) {
        SCOPED_TRACE(name);
        prompter().expectMessage(refusal, ui::Ok, "提示：");
        EXPECT_FALSE(press());
    }
    EXPECT_EQ(pictureRows(), 1);
}

TEST_P(Picture, AFailedGrabSavesNothing)
{
    GoodsPicture picture(*module, "", "A1");
    FakeCamera camera;
    PhotoCapture capture(*module, picture, camera);
    // The camera has no frame yet, so the grab fails. Without a photo savePhoto returns false
    // quietly, as no second message is queued.
    prompter().expectMessage("拍照片失败", ui::Ok, "提示：");
    EXPECT_FALSE(capture.takePhoto());
    EXPECT_TRUE(capture.photo().isNull());
    EXPECT_FALSE(capture.savePhoto());
    EXPECT_EQ(pictureRows(), 0);

    camera.frame = sample();
    ASSERT_TRUE(capture.takePhoto());
    // The frame travels through this file in the program folder: the camera writes it and the
    // photo is read from there.
    EXPECT_TRUE(QFile::exists(module->session().ProgramFolder + "Capture.bmp"));
    ASSERT_TRUE(capture.savePhoto());  // database mode: the JPEG into PIC
    EXPECT_EQ(picture.picture().size(), QSize(64, 48));
    // A second photo of the same goods replaces the first, so the count stays at one.
    ASSERT_TRUE(capture.takePhoto());
    ASSERT_TRUE(capture.savePhoto());
    EXPECT_EQ(pictureRows(), 1);  // one row per goods item
}

TEST_P(Picture, FileModeSavesThePhotoInThePictureFolder)
{
    module->session().PictureStorageMode = 1;
    GoodsPicture picture(*module, "", "A1");
    FakeCamera camera;
    camera.frame = sample();
    PhotoCapture capture(*module, picture, camera);
    ASSERT_TRUE(capture.takePhoto());
    const QString target = picture.pictureFolder() + "A1-1.jpg";
    // Stands for the operator picking this path in the save dialog; std::nullopt further down is
    // the dialog being cancelled.
    prompter().expectSaveFile(target);
    ASSERT_TRUE(capture.savePhoto());
    const QString stored = text("select FileName from SP_PIC where SPBM='A1'");
    // The bare name with a server account set, the full path with an embedded one.
    EXPECT_EQ(stored, GetParam() == db::DatabaseKind::SQLite ? target : QString("A1-1.jpg"));
    EXPECT_EQ(picture.picture().size(), QSize(64, 48));

    prompter().expectSaveFile(std::nullopt);
    EXPECT_FALSE(capture.savePhoto());
    // Removing takes away the SP_PIC row only.
    ASSERT_TRUE(picture.removePicture(nullptr));
    EXPECT_EQ(pictureRows(), 0);
    EXPECT_TRUE(QFile::exists(target));  // the file stays
}

TEST_P(Picture, FileNamesFromCodesStayInThePictureFolder)
{
    module->session().PictureStorageMode = 1;
    GoodsPicture plain(*module, "", "A1");
    EXPECT_TRUE(plain.picture().isNull());  // no file yet, no message
    // With no SP_PIC row, the picture falls back to the goods code plus .JPG in the picture
    // folder.
    ASSERT_TRUE(sample().save(plain.pictureFolder() + "A1.JPG", "JPEG"));
    EXPECT_FALSE(plain.picture().isNull());  // the goods code's file

    // A code or stored name that climbs out of the folder finds nothing.
    ASSERT_TRUE(sample().save(module->session().ProgramFolder + "secret.JPG", "JPEG"));
    exec("insert into BM_SP(BM,MC,QY_FLAG) values('..\\secret','坏',  'T')");
    EXPECT_TRUE(GoodsPicture(*module, "", "..\\secret").picture().isNull());
    // A1.JPG is still in the folder, yet nothing is shown: a stored name takes precedence, and a
    // refused one does not lead back to the file named after the code. The same object sees the
    // new row, so picture() reads it afresh.
    exec("insert into SP_PIC(SPBM,FileName) values('A1','..')");
    EXPECT_TRUE(plain.picture().isNull());
}

TEST_P(Picture, AChosenPictureIsLoadedAsJpeg)
{
    GoodsPicture picture(*module, "", "A1");
    const QString file = module->session().ProgramFolder + "chosen.jpg";
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(jpegOf(sample()));
    // Closing writes out what is buffered, so the file is complete when choosePicture reads it.
    out.close();
    prompter().expectOpenFile(file);
    ASSERT_TRUE(picture.choosePicture(nullptr));
    EXPECT_EQ(picture.picture().size(), QSize(64, 48));

    const QString junk = module->session().ProgramFolder + "junk.jpg";
    QFile bad(junk);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The extension says JPEG but the content does not; the content decides.
    bad.write("not a picture");
    bad.close();
    prompter().expectOpenFile(junk);
    prompter().expectMessage("读取图片失败！原因：不是JPG图片", ui::Ok, "提示：");
    EXPECT_FALSE(picture.choosePicture(nullptr));
    EXPECT_EQ(picture.picture().size(), QSize(64, 48));  // the old one stays
}

// A 34-megapixel photo decodes beyond what the image reader allows at full size: it is taken
// and shown scaled down, in both storage modes.
TEST_P(Picture, ALargePhotoIsTakenAndShownScaledDown)
{
    QImage large(6000, 5600, QImage::Format_RGB888);
    large.fill(Qt::darkBlue);
    const QString file = GoodsPicture(*module, "", "A1").pictureFolder() + "large.jpg";
    ASSERT_TRUE(large.save(file, "JPEG", 50));
    // Frees about 100 MB (6000 x 5600 x 3 bytes) before the file is decoded twice below.
    large = QImage();
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        module->session().PictureStorageMode = mode;
        GoodsPicture picture(*module, "", "A1");
        prompter().expectOpenFile(file);
        ASSERT_TRUE(picture.choosePicture(nullptr));
        const QImage shown = picture.picture();
        EXPECT_EQ(shown.width(), 2048);
        // The width is brought down to 2048 and the height follows in proportion: 5600 x 2048 /
        // 6000 is 1911.5, so one pixel of rounding either way is allowed.
        EXPECT_NEAR(shown.height(), 1911, 1);
    }
}

// Goods deleted by another program while their picture window is open: neither a chosen
// picture nor a photo is kept for them.
TEST_P(Picture, NoPictureIsKeptForGoodsDeletedElsewhere)
{
    const QString file = module->session().ProgramFolder + "chosen.jpg";
    ASSERT_TRUE(sample().save(file, "JPEG"));
    masterdata::TFormShowPicture window(*module, "", "A1");
    auto owned = std::make_unique<FakeCamera>();
    // The frame is set before the camera is handed over, because the window owns it from then on.
    owned->frame = sample();
    masterdata::TFormCapture capture(*module, "A1", std::move(owned));
    // The photo is taken while the goods still exist, so only the later save can meet the
    // deletion.
    capture.trigger("拍照(&C)");
    exec("delete from BM_SP where BM='A1'");

    prompter().expectOpenFile(file);
    prompter().expectMessage("选择图片失败！原因：商品[A1]已被其他用户删除，不能保存图片！");
    // The button is looked up by its caption. If the caption changed, nothing would be clicked and
    // the queued file dialog and message would stay unused.
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == "选择图片[&C]")
            button->click();
    prompter().expectMessage("保存失败！原因：商品[A1]已被其他用户删除，不能保存图片！");
    capture.trigger("保存(&S)");
    EXPECT_EQ(pictureRows(), 0);
    EXPECT_EQ(window.pictureLabel()->text(), "无图片(例)");
}

TEST_P(Picture, AFileThatShowsNoPictureIsNotStoredInFileMode)
{
    module->session().PictureStorageMode = 1;
    GoodsPicture picture(*module, "", "A1");
    const QString good = picture.pictureFolder() + "good.jpg";
    ASSERT_TRUE(sample().save(good, "JPEG"));
    prompter().expectOpenFile(good);
    ASSERT_TRUE(picture.choosePicture(nullptr));
    // The name stored by the good choice is the yardstick for the refusals below.
    const QString stored = text("select FileName from SP_PIC where SPBM='A1'");

    const QString junk = picture.pictureFolder() + "junk.jpg";
    QFile bad(junk);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    struct Case {
        QString file;
        const char* message;
    };
    // One file that can be read but is no picture, and one that cannot be read at all; each has
    // its own message.
    const Case cases[] = {
        {junk, "读取图片失败！原因：不是JPG图片"},
        {picture.pictureFolder() + "missing.jpg", "读取图片失败！原因：文件无法读取或大于20MB"},
    };
    // After each refusal both the stored name and the visible picture have to be those of
    // good.jpg.
    for (const Case& c : cases) {
        prompter().expectOpenFile(c.file);
        prompter().expectMessage(c.message, ui::Ok, "提示：");
        EXPECT_FALSE(picture.choosePicture(nullptr)) << c.message;
        EXPECT_EQ(text("select FileName from SP_PIC where SPBM='A1'"),
                  stored);  // the old one stays
        EXPECT_EQ(picture.picture().size(), QSize(64, 48));
    }
}

TEST_P(Picture, TheWindowOpensAtLeastAtItsSmallestSizeAndShowsThePlaceholder)
{
    // A remembered size of 300 by 200 is below the smallest the window allows, so it opens at 512
    // by 391 instead.
    module->DefaultIni()->WriteInteger("FormShowPicture", "width", 300);
    module->DefaultIni()->WriteInteger("FormShowPicture", "height", 200);
    exec("insert into KC_KCDTB(CKBM,SPBM,KCSL) values('01','A1',3)");
    masterdata::TFormShowPicture window(*module, "01", "A1");
    window.show();
    EXPECT_EQ(window.size(), QSize(512, 391));
    EXPECT_EQ(window.windowTitle(), "商品图片(例) - 库存数量:3");
    EXPECT_EQ(window.pictureLabel()->text(), "无图片(例)");

    const QString file = module->session().ProgramFolder + "chosen.jpg";
    ASSERT_TRUE(sample().save(file, "JPEG"));
    prompter().expectOpenFile(file);
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == "选择图片[&C]")
            button->click();
    // The label shows either the placeholder text or the picture, so the text has to go once a
    // picture is set.
    EXPECT_TRUE(window.pictureLabel()->text().isEmpty());
    EXPECT_FALSE(window.pictureLabel()->pixmap().isNull());
    window.resize(700, 500);
    // Closing writes the current size. The read below uses 0 as its default, so 700 can only come
    // from the settings.
    window.reject();
    EXPECT_EQ(module->DefaultIni()->ReadInteger("FormShowPicture", "width", 0), 700);
}

// A settings file that cannot be written: the size and the stretch box are not kept, which is
// told; the windows work and close all the same.
TEST_P(Picture, AnUnwritableSettingsFileIsToldAndTheWindowsGoOn)
{
    const QString settings = module->DefaultIni()->fileName();
    // The file has to be removed first, since a folder cannot be created under a name that is
    // taken. A folder in its place makes writing fail.
    QFile::remove(settings);
    ASSERT_TRUE(QDir().mkpath(settings));  // a folder where the file would be
    {
        masterdata::TFormShowPicture window(*module, "", "A1");
        window.show();
        window.resize(700, 500);
        prompter().expectMessageContaining("保存设置失败！原因：");
        window.reject();
        // Checked before the capture window exists, so the message is tied to closing this one.
        ui->verify();
        EXPECT_FALSE(window.isVisible());
    }
    masterdata::TFormCapture capture(*module, "A1", std::make_unique<FakeCamera>());
    prompter().expectMessageContaining("保存设置失败！原因：");
    // The box is set to the opposite of whatever it opened with, because setChecked with the same
    // value signals nothing and nothing would be written.
    capture.stretchBox()->setChecked(!capture.stretchBox()->isChecked());
    ui->verify();
}

TEST_P(Picture, TheCaptureWindowTakesAndSavesThePhoto)
{
    module->DefaultIni()->WriteBool("Public", "Capture_Stretch", true);
    auto owned = std::make_unique<FakeCamera>();
    // Kept from before the move, so the test can still change the frame. The window owns the
    // camera, so the reference is good only inside the block below.
    FakeCamera& camera = *owned;
    // Declared outside the block because the camera is gone by the time the count is read.
    int closes = 0;
    camera.closes = &closes;
    {
        masterdata::TFormCapture window(*module, "A1", std::move(owned));
        // The window opens the camera while it is being built, before it is shown.
        EXPECT_EQ(camera.opens, 1);
        EXPECT_TRUE(window.stretchBox()->isChecked());
        EXPECT_EQ(window.tabs()->tabText(0), "视频");
        EXPECT_EQ(window.tabs()->tabText(1), "照片");
        prompter().expectMessage("拍照片失败", ui::Ok, "提示：");
        window.trigger("拍照(&C)");
        window.trigger("保存(&S)");  // nothing without a photo
        EXPECT_EQ(pictureRows(), 0);

        camera.frame = sample();
        window.trigger("拍照(&C)");
        // Taking a photo switches from the video tab to the photo tab.
        EXPECT_EQ(window.tabs()->currentIndex(), 1);
        EXPECT_FALSE(window.photoLabel()->pixmap().isNull());
        prompter().expectMessage("保存成功！", ui::Ok, "提示：");
        window.trigger("保存(&S)");
        EXPECT_EQ(pictureRows(), 1);
        window.stretchBox()->setChecked(false);
        // The value is written as soon as the box changes, not on closing. Reading with the
        // default true shows that the false was really stored.
        EXPECT_FALSE(module->DefaultIni()->ReadBool("Public", "Capture_Stretch", true));
    }
    EXPECT_EQ(closes, 1);
}

TEST_P(Picture, TheFormatAndSourceButtonsChooseFromTheCamerasOwnLists)
{
    ui::QtDialogRunner runner;
    masterdata::registerMasterDataWindows({}, &runner);
    EXPECT_TRUE(runner.isRegistered("TFormCaptureChoice"));

    auto owned = std::make_unique<FakeCamera>();
    FakeCamera& camera = *owned;
    masterdata::TFormCapture window(*module, "A1", std::move(owned));
    // Nothing to choose from is told.
    prompter().expectMessage("摄像头没有可选的视频格式", ui::Ok, "提示：");
    // With an empty list there is only the message; no choice dialog is queued.
    window.trigger("视频格式");
    prompter().expectMessage("没有找到摄像头", ui::Ok, "提示：");
    window.trigger("视频来源");

    camera.formatList = {"320x240 30帧/秒", "640x480 30帧/秒", "1280x720 15帧/秒"};
    camera.format = 0;
    camera.sourceList = {"USB 摄像头", "集成摄像头"};
    camera.source = 0;
    // The steps run in order and build on one another. Format 1, accepted in the second step, is
    // what the third has to keep when index 7 lies outside the three entries.
    const struct {
        const char* button;
        ui::DialogResult answer;
        int format;
        int source;
    } steps[] = {
        {"视频格式", {ui::Rejected, {{"index", 2}}}, 0, 0},  // cancelled: nothing changes
        {"视频格式", {ui::Accepted, {{"index", 1}}}, 1, 0},
        {"视频格式", {ui::Accepted, {{"index", 7}}}, 1, 0},  // not in the list
        {"视频来源", {ui::Accepted, {{"index", 1}}}, 1, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.button);
        const bool formats = QString::fromUtf8(step.button) == "视频格式";
        // Read before the button is pressed, since the dialog has to show the state from before
        // the choice.
        const int current = formats ? camera.format : camera.source;
        const QStringList items = formats ? camera.formatList : camera.sourceList;
        // Capturing by reference works because the trigger below runs the handler within the same
        // pass of the loop.
        ui->dialogs().expect("TFormCaptureChoice", [&](const QVariantMap& arguments) {
            EXPECT_EQ(arguments.value("caption").toString(), step.button);
            EXPECT_EQ(arguments.value("items").toStringList(), items);
            EXPECT_EQ(arguments.value("current").toInt(), current);
            return step.answer;
        });
        window.trigger(step.button);
        EXPECT_EQ(camera.format, step.format);
        EXPECT_EQ(camera.source, step.source);
    }
    // Once by the window itself and once by the change of source; the format steps open nothing.
    EXPECT_EQ(camera.opens, 2);  // the other camera was opened
    // Now the camera itself refuses a valid choice. The message names the entry at index 2, and
    // the format stays at 1.
    camera.formatsAccepted = false;
    ui->dialogs().expect("TFormCaptureChoice", ui::Accepted, {{"index", 2}});
    prompter().expectMessage("设置视频格式失败！原因：摄像头不接受[1280x720 15帧/秒]", ui::Ok,
                             "提示：");
    window.trigger("视频格式");
    EXPECT_EQ(camera.format, 1);
}

TEST(CaptureChoice, MarksTheOneInUseAndHandsBackTheChosenOne)
{
    masterdata::TFormCaptureChoice window("视频格式", {"320x240", "640x480"}, 1);
    EXPECT_EQ(window.windowTitle(), "视频格式");
    ASSERT_EQ(window.list().count(), 2);
    EXPECT_EQ(window.list().item(1)->text(), "640x480（当前）");
    // Before anything is clicked the output is the entry in use, so accepting at once changes
    // nothing.
    EXPECT_EQ(window.outputs().value("index").toInt(), 1);
    window.list().setCurrentRow(0);
    EXPECT_EQ(window.outputs().value("index").toInt(), 0);
}

// The machines the tests run on have no camera: the system camera says so and grabs nothing.
TEST(SystemCamera, WithoutACameraNothingIsGrabbed)
{
    std::unique_ptr<masterdata::CameraCapture> camera = masterdata::makeSystemCamera();
    // With a device attached the case cannot be tested, so it is skipped, not failed.
    if (camera->open())
        GTEST_SKIP() << "a camera is attached";
    EXPECT_FALSE(camera->grabFrame(QDir::temp().filePath("no-camera.bmp")));
    // close also has to cope with a camera that never opened.
    camera->close();
}

// Only the Picture tests run on both engines; the two plain tests above use no database and run
// once.
MASTERDATA_ON_BOTH_ENGINES(Picture);

}  // namespace
