#pragma once

#include "platform/prompts/DialogRunner.h"

#include <QDialog>
#include <QVariantMap>

class QLabel;
class QLineEdit;
class QPushButton;

namespace admin {

// The one-line input dialog. Arguments "caption", "prompt", "text" and "mode": 1 shows the
// typed text as "*", 2 offers no way out but "确定[&O]"; hands back "text".
class TFormInputQuery : public QDialog, public ui::DialogOutputs {
    Q_OBJECT

public:
    TFormInputQuery(QWidget* owner, const QVariantMap& arguments);

    QLineEdit* edit() const { return m_edit; }
    QLabel* prompt() const { return m_prompt; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    QVariantMap outputs() const override;
    void reject() override;

private:
    int m_mode = 0;
    QLabel* m_prompt = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace admin
