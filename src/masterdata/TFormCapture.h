#pragma once

#include "masterdata/TFormShowPicture.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QTabWidget;

namespace masterdata {

// The first camera of the system through Qt Multimedia; without one open() answers false.
std::unique_ptr<CameraCapture> makeSystemCamera();

// "拍照(...)": takes the goods item's photo from the camera.
class TFormCapture : public QDialog {
    Q_OBJECT

public:
    TFormCapture(dm::TFormDM& module, const QString& goodsCode,
                 std::unique_ptr<CameraCapture> camera, QWidget* parent = nullptr);
    ~TFormCapture() override;

    PhotoCapture& rules() { return m_capture; }
    QTabWidget* tabs() const { return m_tabs; }
    QCheckBox* stretchBox() const { return m_stretch; }
    QLabel* photoLabel() const { return m_photo; }
    void trigger(const QString& text);

private:
    void showPhoto();

    dm::TFormDM& m_module;
    std::unique_ptr<CameraCapture> m_camera;
    GoodsPicture m_picture;
    PhotoCapture m_capture;
    QTabWidget* m_tabs = nullptr;
    QLabel* m_photo = nullptr;
    QCheckBox* m_stretch = nullptr;
};

}  // namespace masterdata
