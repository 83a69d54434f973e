/*
 * Wraps the system camera behind the CameraCapture interface and builds a dialog around it with a
 * live view, a still photo and a row of buttons. The dialog owns the camera, asks it for the
 * preview widget before opening it, and hands references to it and to the goods picture to
 * PhotoCapture. The buttons go through PhotoCapture, which holds the photo that showPhoto() then
 * draws on the second tab. The camera runs from the constructor to the destructor, except while
 * another source is being chosen.
 */
#include "masterdata/TFormCapture.h"

#include "datamodule/TFormDM.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/prompts/Prompter.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

namespace masterdata {

namespace {

// Formats are chosen by position in m_formats, so formats() has to run before currentFormat() and
// chooseFormat() can find anything. The device is remembered as a position too, which outlives
// close() and is used again by the next open().
class SystemCamera : public CameraCapture {
public:
    bool open() override
    {
        const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
        if (inputs.isEmpty())
            return false;
        // The remembered position may lie past the end once a camera is unplugged: with 2 left and
        // two inputs it becomes 1. The empty list has to be ruled out first, as the upper bound
        // would then be -1, below the lower one.
        m_device = std::clamp<qsizetype>(m_device, 0, inputs.size() - 1);
        m_camera = std::make_unique<QCamera>(inputs.at(m_device));
        m_session.setCamera(m_camera.get());
        if (m_preview)
            m_session.setVideoOutput(m_preview);
        m_camera->start();
        return true;
    }
    bool grabFrame(const QString& path) override
    {
        // Frames are taken from the sink of the preview widget, so nothing can be grabbed before
        // createPreview().
        if (!m_camera || !m_preview || !m_preview->videoSink())
            return false;
        const QImage frame = m_preview->videoSink()->videoFrame().toImage();
        // The image is null as long as no frame has arrived. The file is written as BMP whatever
        // the extension of the path.
        return !frame.isNull() && frame.save(path, "BMP");
    }
    QStringList formats() override
    {
        // The list is kept as the texts are built from it, so that a position in the texts is the
        // same position in m_formats.
        m_formats = m_camera ? m_camera->cameraDevice().videoFormats() : QList<QCameraFormat>();
        QStringList texts;
        for (const QCameraFormat& format : m_formats) {
            // Three significant digits: 640x480 at 29.97 frames reads "640x480 30帧/秒", while 7.5
            // stays 7.5.
            texts << QStringLiteral("%1x%2 %3帧/秒")
                         .arg(format.resolution().width())
                         .arg(format.resolution().height())
                         .arg(format.maxFrameRate(), 0, 'g', 3);
        }
        return texts;
    }
    int currentFormat() override
    {
        // Gives -1 without a camera, before formats() was called, or when the format in use is not
        // among those listed.
        return m_camera ? int(m_formats.indexOf(m_camera->cameraFormat())) : -1;
    }
    bool chooseFormat(int index) override
    {
        if (!m_camera || index < 0 || index >= m_formats.size())
            return false;
        m_camera->setCameraFormat(m_formats.at(index));
        // Reading the format back tells whether the camera really took it.
        return m_camera->cameraFormat() == m_formats.at(index);
    }
    QStringList sources() override
    {
        QStringList names;
        for (const QCameraDevice& device : QMediaDevices::videoInputs())
            names << device.description();
        return names;
    }
    int currentSource() override { return m_camera ? int(m_device) : -1; }
    bool chooseSource(int index) override
    {
        if (index < 0 || index >= QMediaDevices::videoInputs().size())
            return false;
        // Set before open(), which starts the camera at this position. The old camera is closed
        // first, so a failing open() leaves none running.
        m_device = index;
        close();
        return open();
    }
    void close() override
    {
        if (m_camera)
            m_camera->stop();
        // The session lets go of the camera before it is destroyed. Closing twice, or without
        // having opened, does no harm.
        m_session.setCamera(nullptr);
        m_camera.reset();
    }
    QWidget* createPreview(QWidget* parent) override
    {
        // The parent owns the widget; m_preview only points to it. Both this and open() connect it
        // to the session, so either may come first.
        m_preview = new QVideoWidget(parent);
        m_session.setVideoOutput(m_preview);
        return m_preview;
    }

private:
    QMediaCaptureSession m_session;
    std::unique_ptr<QCamera> m_camera;
    QList<QCameraFormat> m_formats;  // as last listed
    QVideoWidget* m_preview = nullptr;
    qsizetype m_device = 0;
};

}  // namespace

std::unique_ptr<CameraCapture> makeSystemCamera()
{
    return std::make_unique<SystemCamera>();
}

// The camera must not be null. It is moved into m_camera before m_capture binds to it, which
// relies on the order the members are declared in.
TFormCapture::TFormCapture(dm::TFormDM& module, const QString& goodsCode,
                           std::unique_ptr<CameraCapture> camera, QWidget* parent)
    : QDialog(parent), m_module(module), m_camera(std::move(camera)),
      m_picture(module, QString(), goodsCode), m_capture(module, m_picture, *m_camera)
{
    setObjectName(QStringLiteral("TFormCapture"));
    setWindowTitle(QStringLiteral(
        "拍照(为了确保视频与照片一致，建议点击[视频格式]按钮，将图像分辨率设为640x480)"));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs, 1);
    QWidget* preview = m_camera->createPreview(m_tabs);
    // A camera without a preview gets an empty label instead, so that the photo tab keeps index 1,
    // which the photo button switches to.
    m_tabs->addTab(preview ? preview : new QLabel(m_tabs), QStringLiteral("视频"));
    m_photo = new QLabel(m_tabs);
    m_photo->setAlignment(Qt::AlignCenter);
    m_tabs->addTab(m_photo, QStringLiteral("照片"));

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    m_stretch = new QCheckBox(QStringLiteral("照片自动缩放"), this);
    ini::IniFile* ini = module.DefaultIni();
    // Set before the signal is connected, so that loading the setting does not write it back.
    m_stretch->setChecked(ini && ini->ReadBool(QStringLiteral("Public"),
                                               QStringLiteral("Capture_Stretch"), false));
    connect(m_stretch, &QCheckBox::toggled, this, [this](bool on) {
        if (m_module.DefaultIni())
            ui::runGuarded(QStringLiteral("保存设置"), [this, on] {
                m_module.DefaultIni()->WriteBool(QStringLiteral("Public"),
                                                 QStringLiteral("Capture_Stretch"), on);
            });
        showPhoto();
    });
    buttons->addWidget(m_stretch);
    buttons->addStretch();
    const QList<std::pair<QString, std::function<void()>>> actions{
        {QStringLiteral("拍照(&C)"),
         [this] {
             if (m_capture.takePhoto()) {
                 showPhoto();
                 m_tabs->setCurrentIndex(1);
             }
         }},
        {QStringLiteral("保存(&S)"),
         [this] {
             if (m_capture.savePhoto())
                 ui::inform(QStringLiteral("保存成功！"));
         }},
        {QStringLiteral("视频格式"), [this] { m_capture.chooseFormat(this); }},
        {QStringLiteral("视频来源"), [this] { m_capture.chooseSource(this); }},
        {QStringLiteral("退出(&E)"), [this] { reject(); }}};
    for (const auto& [text, work] : actions) {
        auto* push = new QPushButton(text, this);
        // Keeps Enter from pressing one of the buttons as the dialog's default.
        push->setAutoDefault(false);
        buttons->addWidget(push);
        // The guard gets the caption without its shortcut: "拍照(&C)" becomes "拍照".
        const QString purpose = QString(text).remove(QStringLiteral("(&C)")).remove(
            QStringLiteral("(&S)"));
        // Captures copies, as the list of actions is gone once the constructor returns.
        connect(push, &QPushButton::clicked, this,
                [purpose, work] { ui::runGuarded(purpose, work); });
    }
    // A missing camera only brings a warning; the window still opens, and another source can be
    // tried from it.
    if (!m_camera->open())
        ui::warn(QStringLiteral("没有找到摄像头"));
    resize(700, 560);
}

TFormCapture::~TFormCapture()
{
    // Done here while the preview widget still exists: the child widgets are deleted later, by the
    // base class.
    m_camera->close();
}

// Clicks the button whose caption matches exactly, shortcut included, as in "保存(&S)"; an unknown
// text does nothing.
void TFormCapture::trigger(const QString& text)
{
    for (QPushButton* push : findChildren<QPushButton*>())
        if (push->text() == text)
            push->click();
}

void TFormCapture::showPhoto()
{
    const QImage& photo = m_capture.photo();
    if (photo.isNull()) {
        m_photo->clear();
        return;
    }
    const QPixmap pixmap = QPixmap::fromImage(photo);
    // Stretched to the label's size at this moment, without keeping the proportions; a later
    // resize of the window does not redraw it.
    m_photo->setPixmap(m_stretch->isChecked() ? pixmap.scaled(m_photo->size(),
                                                              Qt::IgnoreAspectRatio,
                                                              Qt::SmoothTransformation)
                                              : pixmap);
}

}  // namespace masterdata
