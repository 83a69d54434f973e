#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QProgressBar;

namespace admin {

// "商品资料检测": lists goods codes used in documents and stock but missing from the goods
// register, and barcodes used twice.
class TFormCheckError : public QDialog {
    Q_OBJECT

public:
    explicit TFormCheckError(QWidget* owner);

    QPlainTextEdit* report() const { return m_report; }
    QProgressBar* progress() const { return m_progress; }

    // Runs the check and ends with "检测完成！"; a database error is told instead.
    bool tbJCClick();
    void tbPrintClick();

private:
    QPlainTextEdit* m_report = nullptr;
    QProgressBar* m_progress = nullptr;
};

}  // namespace admin
