#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QTabWidget;

namespace ini {
class IniFile;
}

namespace admin {

// "操作向导": ten steps of putting an account set into use. The check box is
// [Public] ShowOperationGuide of Default.ini (checked: not shown at start-up).
class TFormOperationGuide : public QDialog {
public:
    explicit TFormOperationGuide(ini::IniFile* defaultIni, QWidget* parent = nullptr);

    static constexpr int StepCount = 10;
    // A step button (tag 0 to 9): only that page's tab, titled "【<button>】操作说明".
    void showStep(int tag);
    QTabWidget* pages() const { return m_pages; }
    QCheckBox* notAgain() const { return m_notAgain; }
    void done(int result) override;

private:
    ini::IniFile* m_ini;
    QTabWidget* m_pages = nullptr;
    QCheckBox* m_notAgain = nullptr;
};

}  // namespace admin
