#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>

class QLabel;

namespace dm {
class TFormDM;
}

namespace masterdata {

// The rules of the picture of one goods item (SP_PIC, at most one row): kept as JPEG data in
// the account set (storage mode 0) or as a file of the program's Picture folder (any other
// mode). A picture file named by a goods code or a stored bare name never lies outside that
// folder.
class GoodsPicture {
public:
    GoodsPicture(dm::TFormDM& module, const QString& warehouse, const QString& goodsCode);

    const QString& goodsCode() const { return m_code; }
    bool fileMode() const;
    // " - 库存数量:<quantity>" (or "无") when a warehouse was given and the operator has
    // POS_SEE_KCSL (asked silently); empty otherwise.
    QString captionSuffix();
    // The stored picture; a null image when there is none or its file is missing.
    QImage picture();
    bool hasRow();

    // Each button needs the right SPTZ; a refusal is told and answers false.
    bool mayChange(const QObject* owner);
    // "选择图片[&C]": an open dialog for a JPG file, written at once.
    bool choosePicture(const QObject* owner);
    // "删除图片[&D]": deletes the row (a picture file stays on disk).
    bool removePicture(const QObject* owner);

    // Writes the JPEG data (database mode) or the file name (file mode) as the goods item's
    // one row: the bare name with a server account set, the full path with an embedded one.
    void storeData(const QByteArray& jpeg);
    void storeFileName(const QString& path);
    // The program's Picture folder, with a trailing "/"; made when missing.
    QString pictureFolder() const;

private:
    void writeRow(const QVariant& data, const QVariant& fileName);

    dm::TFormDM& m_module;
    QString m_warehouse;
    QString m_code;
};

// The camera behind the capture window.
class CameraCapture {
public:
    virtual ~CameraCapture() = default;
    // Opens the first camera with its live preview; false when there is none.
    virtual bool open() = 0;
    // Grabs the current frame into the image file `path`; false when it fails.
    virtual bool grabFrame(const QString& path) = 0;
    // The video formats the camera offers ("640x480 30帧/秒"), the position of the one in use
    // (-1 when none is known) and taking another by its position; false when it is refused.
    virtual QStringList formats() = 0;
    virtual int currentFormat() = 0;
    virtual bool chooseFormat(int index) = 0;
    // The cameras of the system by name, the one in use, and switching to another (opened again
    // with the preview); false when it cannot be opened.
    virtual QStringList sources() = 0;
    virtual int currentSource() = 0;
    virtual bool chooseSource(int index) = 0;
    virtual void close() = 0;
    // The live preview, shown on the tab 视频; null when the camera has none.
    virtual QWidget* createPreview(QWidget* parent)
    {
        Q_UNUSED(parent);
        return nullptr;
    }
};

// The rules of the capture window: the frame grabbed into "Capture.bmp" of the program folder
// and saved as the goods item's picture.
class PhotoCapture {
public:
    PhotoCapture(dm::TFormDM& module, GoodsPicture& picture, CameraCapture& camera);

    // "拍照(&C)": "拍照片失败" when the grab fails, and no photo.
    bool takePhoto();
    const QImage& photo() const { return m_photo; }
    // "保存(&S)": nothing without a photo; JPEG of quality 75 into the row (mode 0) or a file
    // chosen in the Picture folder (mode 1). Other modes save nothing.
    bool savePhoto();
    // "视频格式" / "视频来源": the camera's formats or the system's cameras in the choice window
    // "TFormCaptureChoice"; the chosen one is taken. False when cancelled or refused (told).
    bool chooseFormat(QObject* owner = nullptr);
    bool chooseSource(QObject* owner = nullptr);

private:
    dm::TFormDM& m_module;
    GoodsPicture& m_picture;
    CameraCapture& m_camera;
    QImage m_photo;
};

// "商品图片(例)": the picture of one goods item, with its stock in a warehouse when given.
class TFormShowPicture : public QDialog {
    Q_OBJECT

public:
    TFormShowPicture(dm::TFormDM& module, const QString& warehouse, const QString& goodsCode,
                     QWidget* parent = nullptr);

    GoodsPicture& rules() { return m_rules; }
    // Shows the stored picture again, or the placeholder.
    void showPicture();
    QLabel* pictureLabel() const { return m_picture; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    dm::TFormDM& m_module;
    GoodsPicture m_rules;
    QLabel* m_picture = nullptr;
    QImage m_image;
    bool m_shown = false;
    bool m_resized = false;
};

}  // namespace masterdata
