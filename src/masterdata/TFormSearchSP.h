#pragma once

#include "masterdata/GoodsSearch.h"

#include <QDialog>
#include <QVariantMap>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class FieldEdit;
}

namespace masterdata {

// The goods search "搜索商品": finds a goods item among the caller's document lines ("dataset")
// and moves them to it; in stocktake mode ("mode" 1) the counted quantity SPSL of the found line
// can be typed.
class TFormSearchSP : public QDialog {
    Q_OBJECT

public:
    TFormSearchSP(QWidget* owner, const QVariantMap& arguments);
    ~TFormSearchSP() override;

    GoodsSearch* rules() const { return m_rules.get(); }
    QLineEdit* codeBox() const { return m_code; }
    QPushButton* searchButton() const { return m_search; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void codeLeft(bool typed);
    void showState();
    void guarded(const std::function<void()>& action);

    data::Dataset m_noLines;  // searched when the caller gave no lines
    std::unique_ptr<GoodsSearch> m_rules;
    QLineEdit* m_code = nullptr;
    QLabel* m_name = nullptr;
    QPushButton* m_search = nullptr;
    QLabel* m_quantityLabel = nullptr;
    ui::FieldEdit* m_quantity = nullptr;
    bool m_picking = false;
};

}  // namespace masterdata
