#pragma once

#include "admin/PrintFormatAdmin.h"

#include <QDialog>
#include <QVariantMap>

#include <memory>

class QCheckBox;
class QLineEdit;

namespace admin {

// "<<FullName>>打印格式设置": the format of one document type or report, from the window that
// prints it. Arguments "ShortName" and "Kind" ("DJ" or "BB"). Saves on every close.
class TFormPrintFormat_ALL : public QDialog {
    Q_OBJECT

public:
    TFormPrintFormat_ALL(QWidget* owner, const QVariantMap& arguments);
    ~TFormPrintFormat_ALL() override;

    SingleFormat& format() { return *m_format; }
    QLineEdit* fileEdit() const { return m_file; }
    QCheckBox* previewBox() const { return m_preview; }
    QLineEdit* rowsEdit() const { return m_rows; }
    QLineEdit* copiesEdit() const { return m_copies; }

    void btDesignClick();
    void btBrowseClick();

    void done(int result) override;

private:
    void takeControls();

    std::unique_ptr<SingleFormat> m_format;
    QLineEdit* m_file = nullptr;
    QCheckBox* m_preview = nullptr;
    QLineEdit* m_rows = nullptr;
    QLineEdit* m_copies = nullptr;
    bool m_saved = false;
};

}  // namespace admin
