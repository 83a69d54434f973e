#pragma once

#include "platform/prompts/DialogRunner.h"

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace masterdata {

// The small choice window of the capture window's "视频格式" and "视频来源": one line per
// format or camera, the one in use marked; hands back the chosen position as "index".
class TFormCaptureChoice : public QDialog, public ui::DialogOutputs {
    Q_OBJECT

public:
    TFormCaptureChoice(const QString& caption, const QStringList& items, int current,
                       QWidget* parent = nullptr);

    QListWidget& list() { return *m_list; }
    QVariantMap outputs() const override;

private:
    QListWidget* m_list = nullptr;
};

}  // namespace masterdata
