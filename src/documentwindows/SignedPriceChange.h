#pragma once

#include "platform/data/Dataset.h"

#include <QString>

namespace dm {
class TFormDM;
}

namespace documentwindows {

// The manager-signed price change of one saved sales slip: its lines with editable prices, and
// the signer's confirmation. A signer chosen from the employees confirms with his own login
// password and must hold the price-change right SJTZ; his name goes into the head's QDR and the
// changed lines are written in one transaction. Lines cannot be added or removed.
class SignedPriceChange {
public:
    SignedPriceChange(dm::TFormDM& module, const QString& number);

    data::Dataset& lines() { return m_lines; }
    data::Dataset& signers() { return m_signers; }
    const QString& number() const { return m_number; }

    // Opens the lines and the signer list. Database errors propagate.
    void open();
    // The footers: quantity and amount sums of all lines.
    double totalQuantity() const { return m_totalQuantity; }
    double totalAmount() const { return m_totalAmount; }
    void Calculate();

    // The outcome of a confirmation; on a refusal the text was told and the field to focus is
    // named ("signer", "password").
    struct Outcome {
        bool confirmed = false;
        QString focus;
    };
    // Checks signer, password and right, then writes QDR and the lines. Every refusal and
    // failure is told ("请先填写[签单人]！", "密码错,请重新填写！", the missing right,
    // "保存失败！原因：...").
    Outcome confirm(const QString& signerCode, const QString& password);

private:
    void lineChanged(data::Field& field);

    dm::TFormDM& m_module;
    QString m_number;
    data::Dataset m_lines;
    data::Dataset m_signers;
    double m_totalQuantity = 0;
    double m_totalAmount = 0;
    bool m_recalcEnabled = true;  // RecalcEnabled
};

}  // namespace documentwindows
