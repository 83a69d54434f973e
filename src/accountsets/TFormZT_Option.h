#pragma once

#include "accountsets/OptionsRules.h"

#include <QDialog>
#include <QMap>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QDoubleSpinBox;
class QTabWidget;
class QTableWidget;

namespace dm {
class TFormDM;
}

namespace accountsets {

// "帐套选项": the settings of the connected account set and of this computer.
class TFormZT_Option : public QDialog {
    Q_OBJECT

public:
    explicit TFormZT_Option(QWidget* owner);
    TFormZT_Option(dm::TFormDM& dm, QWidget* owner);
    ~TFormZT_Option() override;

    void btSaveClick();
    void btTestDrawerClick();
    void addPromotionPeriod();
    void deletePromotionPeriod();
    // The pickers beside the default partners, the accounting roles' account code and the
    // barcode library file.
    void choosePartner(bool supplier);
    void chooseAccount(int row);
    void chooseBarcodeLibrary();

    QTabWidget* pages() const { return m_pages; }

    // Esc, 退出 and the close box: asks before changes not yet saved are dropped.
    void reject() override;

private:
    QWidget* generalPage();
    QWidget* devicePage();
    QWidget* gridPage(QTableWidget*& grid, const QStringList& titles, const char* name);
    QWidget* pagingPage();
    QWidget* otherPage();
    QComboBox* publicBox(const QString& key, const QStringList& items);
    void fill();
    void fillGrids();
    void collect();

    dm::TFormDM& m_dm;
    OptionsRules m_rules;
    QTabWidget* m_pages = nullptr;
    QMap<QString, QLineEdit*> m_texts;        // GG_XTBL text columns
    QMap<QString, QCheckBox*> m_flags;        // GG_XTBL flag columns
    QMap<QString, QSpinBox*> m_numbers;       // GG_XTBL integer columns
    QMap<QString, QComboBox*> m_publicBoxes;  // [Public] keys
    QMap<QString, QCheckBox*> m_posBoxes;     // [POS] keys
    QLineEdit* m_codeBar = nullptr;
    QPlainTextEdit* m_advertisement = nullptr;
    QDoubleSpinBox* m_points = nullptr;
    QLabel* m_supplierName = nullptr;
    QLabel* m_customerName = nullptr;
    QTableWidget* m_roles = nullptr;
    QTableWidget* m_decimals = nullptr;
    QTableWidget* m_periods = nullptr;
    bool m_filling = false;
    QStringList m_savedValues;  // the boxes as opened or last saved
};

}  // namespace accountsets
