#pragma once

#include <QDialog>
#include <QVariantMap>

class QPlainTextEdit;

namespace admin {

// "公告信息": edits the account set's notice; closing drops a change not saved.
class TFormMsg : public QDialog {
    Q_OBJECT

public:
    explicit TFormMsg(QWidget* owner, const QVariantMap& arguments = {});

    QPlainTextEdit* memo() const { return m_memo; }

    // "保存成功！", or "保存失败！原因：..." with nothing written.
    bool tbSaveClick();
    void tbClearClick();

private:
    QPlainTextEdit* m_memo = nullptr;
};

}  // namespace admin
