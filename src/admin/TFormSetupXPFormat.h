#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace admin {

// "小票打印格式设计": edits a receipt template file (".jcf"). Closing with unsaved changes asks
// first.
class TFormSetupXPFormat : public QDialog {
    Q_OBJECT

public:
    // Argument "FileName": the template file; a missing file shows the defaults.
    TFormSetupXPFormat(QWidget* owner, const QVariantMap& arguments);

    // Fills the controls from the file.
    void ShowFile();
    // Writes the file and says "保存成功！"; a port that names no configured device, or a file
    // that cannot be written, is told and nothing is saved.
    bool tbSaveClick();

    QComboBox* portBox() const { return m_port; }
    QLineEdit* blankLinesBefore() const { return m_blankBefore; }
    QLineEdit* blankLinesAfter() const { return m_blankAfter; }
    QCheckBox* cutPaper() const { return m_cut; }
    QPlainTextEdit* titleArea() const { return m_title; }
    QPlainTextEdit* dataArea() const { return m_data; }
    QPlainTextEdit* footerArea() const { return m_footer; }

    // Esc, 退出 and the close box: with unsaved changes asks "数据还没有保存，您确信要退出吗？"
    // (No the default) and stays on No.
    void done(int result) override;

private:
    // What the controls show, to tell unsaved changes.
    QStringList shown() const;

    QString m_fileName;
    QComboBox* m_port = nullptr;
    QLineEdit* m_blankBefore = nullptr;
    QLineEdit* m_blankAfter = nullptr;
    QCheckBox* m_cut = nullptr;
    QPlainTextEdit* m_title = nullptr;
    QPlainTextEdit* m_data = nullptr;
    QPlainTextEdit* m_footer = nullptr;
    QStringList m_saved;  // shown() as last read or saved
};

}  // namespace admin
