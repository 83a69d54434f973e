#pragma once

#include "masterdata/AuxItemEntry.h"
#include "platform/prompts/DialogRunner.h"

#include <QDialog>
#include <QVariantMap>

class QLabel;
class QLineEdit;

namespace masterdata {

// The auxiliary-item entry "辅助核算": the code of a warehouse, department, employee or partner
// ("kind" CK, BM, YG, DW), typed or picked, starting on "code"; hands back "code" and "name".
class TFormChoiceFzhs : public QDialog, public ui::DialogOutputs {
    Q_OBJECT

public:
    TFormChoiceFzhs(QWidget* owner, const QVariantMap& arguments);
    ~TFormChoiceFzhs() override;

    AuxItemEntry& rules() { return m_rules; }
    QLineEdit* codeBox() const { return m_code; }
    QVariantMap outputs() const override;
    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lookUpTyped(bool tell);

    AuxItemEntry m_rules;
    QLineEdit* m_code = nullptr;
    QLabel* m_name = nullptr;
};

}  // namespace masterdata
