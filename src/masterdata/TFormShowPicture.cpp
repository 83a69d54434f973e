/*
 * Shows the picture of one goods item and lets the operator choose, photograph or delete it.
 * SP_PIC holds either the JPEG bytes or a file name, as PictureStorageMode decides, and
 * GoodsPicture does the reading and replacing for both. PhotoCapture first takes a camera frame
 * into m_photo; savePhoto then hands it to the same GoodsPicture. The window reads the picture
 * again after each action instead of tracking what changed.
 */
#include "masterdata/TFormShowPicture.h"

#include "datamodule/NumericEntry.h"
#include "datamodule/QueryHelpers.h"
#include "datamodule/TFormDM.h"
#include "platform/db/Database.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/DialogRunner.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"
#include "platform/system/Files.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <algorithm>

#include <functional>

namespace masterdata {

namespace {

const QString captureFile = QStringLiteral("Capture.bmp");

// A picture is shown in a window, never larger than this on either side. A larger photo is
// read scaled down as it is decoded: read whole, a photo of today's cameras needs more memory
// than the image reader allows and would not show at all.
constexpr int LargestSide = 2048;

// The size is asked for before decoding. A 6000 x 4000 photo is read as 2048 x 1365; a 20000 x 5
// strip would scale to height 0, which expandedTo raises to 1. If the size cannot be told in
// advance, the picture is read unscaled. A null format lets the reader detect it.
QImage readPicture(QIODevice& device, const char* format)
{
    QImageReader reader(&device, format);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > LargestSide || size.height() > LargestSide))
        reader.setScaledSize(
            size.scaled(LargestSide, LargestSide, Qt::KeepAspectRatio).expandedTo({1, 1}));
    return reader.read();
}

// Taken by value because QBuffer needs a modifiable array, which must live until the read is
// finished.
QImage readJpeg(QByteArray data)
{
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return readPicture(buffer, "JPEG");
}

}  // namespace

GoodsPicture::GoodsPicture(dm::TFormDM& module, const QString& warehouse,
                           const QString& goodsCode)
    : m_module(module), m_warehouse(warehouse), m_code(goodsCode)
{
}

bool GoodsPicture::fileMode() const
{
    return m_module.session().PictureStorageMode != 0;
}

QString GoodsPicture::pictureFolder() const
{
    // The folder name is appended directly, so ProgramFolder has to end with a slash. The folder
    // is created on demand, so callers need not check for it.
    const QString folder = m_module.session().ProgramFolder + QStringLiteral("Picture/");
    QDir().mkpath(folder);
    return folder;
}

// Empty without a warehouse or without the right to see stock; in both cases the stock is not
// queried at all. The sum over no stock rows is null, which turns into 0 and is shown as 无 like a
// real zero.
QString GoodsPicture::captionSuffix()
{
    if (m_warehouse.isEmpty() || m_module.LacksOtherRight(nullptr, QStringLiteral("POS_SEE_KCSL")))
        return {};
    const double quantity =
        m_module.MainConnection
            .scalar(QStringLiteral("select sum(KCSL) from KC_KCDTB where CKBM=? and SPBM=?"),
                    {m_warehouse, m_code}, QStringLiteral("读取库存数量"))
            .toDouble();
    return QStringLiteral(" - 库存数量:") +
           (quantity == 0 ? QStringLiteral("无")
                          : dm::FormatNumber(12, m_module.session().QuantityDecimals, false,
                                             quantity));
}

bool GoodsPicture::hasRow()
{
    return m_module.MainConnection
               .scalar(QStringLiteral("select count(*) from SP_PIC where SPBM=?"), {m_code},
                       QStringLiteral("读取商品图片"))
               .toInt() > 0;
}

// A null image means there is no picture to show, whether the row, the bytes or the file is absent
// or cannot be read. In file mode goods without a row can still have one: code 1001 is then looked
// for as 1001.JPG in the Picture folder.
QImage GoodsPicture::picture()
{
    QSqlQuery row = m_module.MainConnection.exec(
        QStringLiteral("select PIC,FileName from SP_PIC where SPBM=?"), {m_code},
        QStringLiteral("读取商品图片"));
    const bool found = row.next();
    if (!fileMode()) {
        const QByteArray data = found ? row.value(0).toByteArray() : QByteArray();
        return data.isEmpty() ? QImage() : readJpeg(data);
    }
    QString name = found ? sys::withSlashes(row.value(1).toString()) : QString();
    if (name.isEmpty())
        name = m_code + QStringLiteral(".JPG");
    // A bare name (or the goods code's) is a file of the Picture folder and may not leave it.
    const QString path =
        name.contains(u'/') ? name : sys::pathInsideFolder(pictureFolder(), name);
    // An empty path ends as no picture, and isFile also turns away a folder of that name.
    QFile file(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    return readPicture(file, nullptr);
}

bool GoodsPicture::mayChange(const QObject* owner)
{
    return !m_module.LacksOtherRight(owner, QStringLiteral("SPTZ"));
}

// The order is right, file choice, size, trial decoding, storing, so a refusal at any step leaves
// the stored picture as it was. False also covers a cancelled choice, which is not reported.
bool GoodsPicture::choosePicture(const QObject* owner)
{
    if (!mayChange(owner))
        return false;
    ui::FileRequest request;
    request.filter = QStringLiteral("JPG files (*.JPG)|*.JPG");
    request.defaultSuffix = QStringLiteral("JPG");
    const std::optional<QString> chosen = ui::Prompter::current().openFileName(request);
    if (!chosen || chosen->isEmpty())
        return false;
    // Checked in file mode too: a file that shows nothing later would be stored without a word.
    QFile file(*chosen);
    constexpr qint64 largest = 20 * 1024 * 1024;
    // The size is tested before readAll, so an oversized file never gets into memory. Exactly 20
    // MB (20971520 bytes) is still accepted.
    if (!file.open(QIODevice::ReadOnly) || file.size() > largest) {
        ui::warn(QStringLiteral("读取图片失败！原因：文件无法读取或大于20MB"));
        return false;
    }
    const QByteArray data = file.readAll();
    if (readJpeg(data).isNull()) {
        ui::warn(QStringLiteral("读取图片失败！原因：不是JPG图片"));
        return false;
    }
    if (fileMode())
        storeFileName(*chosen);
    else
        storeData(data);
    return true;
}

// Deletes the row only; a picture file on disk stays. False when the right is missing or there was
// no row to delete.
bool GoodsPicture::removePicture(const QObject* owner)
{
    if (!mayChange(owner) || !hasRow())
        return false;
    m_module.MainConnection.execute(QStringLiteral("delete from SP_PIC where SPBM=?"), {m_code},
                                    QStringLiteral("删除商品图片"));
    return true;
}

// The other column gets a typed null, here the file name and in storeFileName the bytes, so a row
// carries just one of the two.
void GoodsPicture::storeData(const QByteArray& jpeg)
{
    writeRow(jpeg, QVariant(QMetaType(QMetaType::QString)));
}

// SQLite keeps the full path, which picture() opens as it is because it contains a slash. Other
// databases keep the bare name, D:/a/1.jpg as 1.jpg, which picture() looks up in the Picture
// folder of the machine it runs on.
void GoodsPicture::storeFileName(const QString& path)
{
    const bool server = m_module.MainConnection.kind() != db::DatabaseKind::SQLite;
    writeRow(QVariant(QMetaType(QMetaType::QByteArray)),
             server ? QFileInfo(path).fileName() : path);
}

// Replaces the goods item's row. The existence check, the delete and the insert share one
// transaction, and commit comes last, so a refusal or a failed insert does not commit the delete.
void GoodsPicture::writeRow(const QVariant& data, const QVariant& fileName)
{
    db::Database& database = m_module.MainConnection;
    db::Transaction transaction(database);
    // A picture kept for goods that are gone would turn up on new goods given their code.
    if (!dm::HasCode(database, QStringLiteral("BM_SP"), m_code, QStringLiteral("保存商品图片")))
        throw db::Refusal(QStringLiteral("商品[%1]已被其他用户删除，不能保存图片！").arg(m_code));
    // Deleting first serves a first picture and a replacement alike and leaves one row per goods
    // code.
    database.execute(QStringLiteral("delete from SP_PIC where SPBM=?"), {m_code},
                     QStringLiteral("保存商品图片"));
    database.execute(QStringLiteral("insert into SP_PIC(SPBM,PIC,FileName) values(?,?,?)"),
                     {m_code, data, fileName}, QStringLiteral("保存商品图片"));
    transaction.commit();
}

PhotoCapture::PhotoCapture(dm::TFormDM& module, GoodsPicture& picture, CameraCapture& camera)
    : m_module(module), m_picture(picture), m_camera(camera)
{
}

// Fails when the camera gives no frame and also when the file it wrote cannot be read as an image.
// In both cases an earlier m_photo is kept.
bool PhotoCapture::takePhoto()
{
    const QString path = m_module.session().ProgramFolder + captureFile;
    // Removes the file of the previous shot, which could otherwise be taken for the new one if the
    // camera reports success without writing.
    QFile::remove(path);
    QImage frame;
    if (m_camera.grabFrame(path))
        frame = QImage(path);
    if (frame.isNull()) {
        ui::warn(QStringLiteral("拍照片失败"));
        return false;
    }
    // Held as the JPEG it will be saved as.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    frame.save(&buffer, "JPEG", 75);
    m_photo = QImage::fromData(jpeg, "JPEG");
    return !m_photo.isNull();
}

namespace {

// The choice window `caption` over the camera's `items` with `current` marked (without items
// `nothing` is told); the chosen position goes to `take`, whose refusal is told as
// "<action>失败！原因：<refusal with the item>".
bool chooseFrom(const QString& caption, const QStringList& items, int current,
                const QString& nothing, const QString& action, const QString& refusal,
                const std::function<bool(int)>& take, QObject* owner)
{
    if (items.isEmpty()) {
        ui::warn(nothing);
        return false;
    }
    const ui::DialogResult result = ui::runDialog(
        QStringLiteral("TFormCaptureChoice"), owner,
        {{QStringLiteral("caption"), caption},
         {QStringLiteral("items"), items},
         {QStringLiteral("current"), current}});
    // A dialog that returns no index counts as -1, and the range check keeps items.at below within
    // bounds. Cancelling gives false without a message.
    const int index = result.values.value(QStringLiteral("index"), -1).toInt();
    if (!result.accepted() || index < 0 || index >= items.size())
        return false;
    if (!take(index)) {
        ui::showFailure(action, refusal.arg(items.at(index)));
        return false;
    }
    return true;
}

}  // namespace

// The dialog's answer is a position in the list read here and goes back to the camera as such, so
// chooseFormat must count in the order of formats(). The same holds for chooseSource and
// sources().
bool PhotoCapture::chooseFormat(QObject* owner)
{
    return chooseFrom(QStringLiteral("视频格式"), m_camera.formats(), m_camera.currentFormat(),
                      QStringLiteral("摄像头没有可选的视频格式"), QStringLiteral("设置视频格式"),
                      QStringLiteral("摄像头不接受[%1]"),
                      [this](int index) { return m_camera.chooseFormat(index); }, owner);
}

bool PhotoCapture::chooseSource(QObject* owner)
{
    return chooseFrom(QStringLiteral("视频来源"), m_camera.sources(), m_camera.currentSource(),
                      QStringLiteral("没有找到摄像头"), QStringLiteral("打开摄像头"),
                      QStringLiteral("[%1]不能打开"),
                      [this](int index) { return m_camera.chooseSource(index); }, owner);
}

// Needs a photo from takePhoto and returns false without one. Mode 0 stores the bytes in the
// database, mode 1 writes a file and stores its name; other modes save nothing, although
// fileMode() treats every value but 0 as file storage.
bool PhotoCapture::savePhoto()
{
    if (m_photo.isNull())
        return false;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    m_photo.save(&buffer, "JPEG", 75);
    const int mode = m_module.session().PictureStorageMode;
    if (mode == 0) {
        m_picture.storeData(jpeg);
        return true;
    }
    if (mode != 1)
        return false;
    ui::FileRequest request;
    request.caption = QStringLiteral("保存照片");
    request.folder = m_picture.pictureFolder();
    request.filter = QStringLiteral("JPEG Image File (*.jpg)|*.jpg|Bitmaps (*.bmp)|*.bmp");
    request.defaultSuffix = QStringLiteral("jpg");
    request.fileName = m_picture.goodsCode();
    const std::optional<QString> chosen = ui::Prompter::current().saveFileName(request);
    if (!chosen || chosen->isEmpty())
        return false;
    QFile file(*chosen);
    // A partial write counts as a failure too. The row is written only after the file, so a failed
    // write does not leave SP_PIC pointing to a broken photo.
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size()) {
        ui::warn(QStringLiteral("保存照片失败！原因：文件无法写入"));
        return false;
    }
    file.close();
    m_picture.storeFileName(*chosen);
    return true;
}

TFormShowPicture::TFormShowPicture(dm::TFormDM& module, const QString& warehouse,
                                   const QString& goodsCode, QWidget* parent)
    : QDialog(parent), m_module(module), m_rules(module, warehouse, goodsCode)
{
    setObjectName(QStringLiteral("TFormShowPicture"));
    auto* layout = new QVBoxLayout(this);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setAlignment(Qt::AlignCenter);
    // A label showing a pixmap otherwise asks for at least the pixmap's size, and the window could
    // be enlarged but not made smaller again.
    m_picture->setMinimumSize(1, 1);
    layout->addWidget(m_picture, 1);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    const auto button = [this, buttons](const QString& text, const QString& purpose,
                                        const std::function<void()>& work) {
        auto* push = new QPushButton(text, this);
        push->setAutoDefault(false);
        buttons->addWidget(push);
        // Purpose and work are captured by value, since the parameters are gone by the time of the
        // click. The picture is read again even after a failed or cancelled action.
        connect(push, &QPushButton::clicked, this, [this, purpose, work] {
            ui::runGuarded(purpose, work);
            showPicture();
        });
    };
    button(QStringLiteral("拍摄图片[&F]"), QStringLiteral("拍摄图片"), [this] {
        // The right is checked before the capture window opens, so nobody takes a photo that may
        // not be saved.
        if (m_rules.mayChange(this))
            ui::runDialogIfProvided(QStringLiteral("TFormCapture"), this,
                                    {{QStringLiteral("goods"), m_rules.goodsCode()}});
    });
    button(QStringLiteral("选择图片[&C]"), QStringLiteral("选择图片"), [this] { m_rules.choosePicture(this); });
    button(QStringLiteral("删除图片[&D]"), QStringLiteral("删除图片"), [this] { m_rules.removePicture(this); });
    auto* leave = new QPushButton(QStringLiteral("退出[&E]"), this);
    leave->setAutoDefault(false);
    buttons->addWidget(leave);
    connect(leave, &QPushButton::clicked, this, &QDialog::reject);

    ini::IniFile* ini = module.DefaultIni();
    const QString section = QStringLiteral("FormShowPicture");
    const int width = ini ? ini->ReadInteger(section, QStringLiteral("width"), 0) : 0;
    const int height = ini ? ini->ReadInteger(section, QStringLiteral("height"), 0) : 0;
    // A missing settings file or entry gives 0, and max turns that into 512 x 391. Each side is
    // limited separately: a saved 400 x 600 opens as 512 x 600.
    resize(std::max(width, 512), std::max(height, 391));
    move(0, 0);
    setWindowTitle(QStringLiteral("商品图片(例)") + m_rules.captionSuffix());
    // The label has not been laid out yet, so this first scaling is provisional; resizeEvent
    // repeats it at the real size.
    showPicture();
}

void TFormShowPicture::showPicture()
{
    // Cleared first, so that a failed read shows the no-picture text and not the previous image.
    m_image = QImage();
    ui::runGuarded(QStringLiteral("读取商品图片"), [this] { m_image = m_rules.picture(); });
    if (m_image.isNull()) {
        m_picture->setPixmap({});
        m_picture->setText(QStringLiteral("无图片(例)"));
        return;
    }
    m_picture->setText({});
    m_picture->setPixmap(QPixmap::fromImage(m_image).scaled(
        m_picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TFormShowPicture::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Set only once the window is shown, so the resize events of its opening do not count as a
    // change by the user.
    m_shown = true;
}

void TFormShowPicture::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_shown)
        m_resized = true;
    // Scales from the kept m_image each time; scaling the displayed pixmap again would blur it
    // more with every step.
    if (!m_image.isNull())
        m_picture->setPixmap(QPixmap::fromImage(m_image).scaled(
            m_picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// QDialog leads accepting, rejecting and closing the window through here, so the size is saved
// whichever way it is left, but only if it changed after the window was shown.
void TFormShowPicture::done(int result)
{
    // A settings file that cannot be written loses the size; the window closes all the same.
    if (m_resized && m_module.DefaultIni())
        ui::runGuarded(QStringLiteral("保存设置"), [this] {
            m_module.DefaultIni()->WriteInteger(QStringLiteral("FormShowPicture"),
                                                QStringLiteral("width"), width());
            m_module.DefaultIni()->WriteInteger(QStringLiteral("FormShowPicture"),
                                                QStringLiteral("height"), height());
        });
    QDialog::done(result);
}

}  // namespace masterdata
