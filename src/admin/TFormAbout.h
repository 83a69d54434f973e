#pragma once

#include <QDialog>
#include <QVariantMap>

namespace admin {

// "关于本软件": the program's title and version.
class TFormAbout : public QDialog {
    Q_OBJECT

public:
    explicit TFormAbout(QWidget* owner, const QVariantMap& arguments = {});
};

}  // namespace admin
