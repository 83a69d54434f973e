#pragma once

#include "accountsets/ActivationRules.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace dm {
class TFormDM;
}

namespace accountsets {

// "帐套启用状态设置": activates the account set or cancels its activation.
class TFormZT_QY : public QDialog {
    Q_OBJECT

public:
    explicit TFormZT_QY(QWidget* owner);
    TFormZT_QY(dm::TFormDM& dm, QWidget* owner);
    ~TFormZT_QY() override;

    // The page's button ("帐套启用" or "帐套取消启用").
    void buttonClick();

private:
    struct Page {
        QLineEdit* year = nullptr;
        QLineEdit* month = nullptr;
        QLineEdit* current = nullptr;
        QPushButton* button = nullptr;
    };
    QWidget* buildPage(const QString& guidance, bool activated, Page& page);
    void showState();

    dm::TFormDM& m_dm;
    ActivationRules m_rules;
    QStackedWidget* m_pages = nullptr;
    Page m_pageOf[2];
};

}  // namespace accountsets
