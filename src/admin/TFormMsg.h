#pragma once

#include <QDialog>
#include <QString>
#include <QVariantMap>

class QPlainTextEdit;

namespace admin {

// "公告信息": edits the account set's notice; closing with a change not saved asks first.
class TFormMsg : public QDialog {
    Q_OBJECT

public:
    explicit TFormMsg(QWidget* owner, const QVariantMap& arguments = {});

    QPlainTextEdit* memo() const { return m_memo; }

    // "保存成功！", or "保存失败！原因：..." with nothing written.
    bool tbSaveClick();
    void tbClearClick();
    // Esc, 退出 and the close box: with an unsaved change asks "数据还没有保存，您确信要退出吗？"
    // (No the default) and stays on No.
    void done(int result) override;

private:
    QPlainTextEdit* m_memo = nullptr;
    QString m_saved;   // the notice as read or last saved, as the memo shows it
    QString m_stored;  // the same as it is stored
};

}  // namespace admin
