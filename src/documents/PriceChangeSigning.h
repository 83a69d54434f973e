#pragma once

#include <QString>

namespace data {
class Dataset;
}
namespace db {
class Database;
}

namespace documents {

// The signer of a manager-signed price change, once confirmed.
struct PriceChangeSigner {
    bool accepted = false;
    QString name;        // BM_YG.MC, stored in the slip head's QDR
    QString focusField;  // on refusal: "QDR" (signer list) or "MM" (password box)
};

// Confirms the signer (BM_YG code) by his login password, compared as the login does (the
// shared salted-hash check; an empty stored password matches only an empty text), and the other
// right SJTZ in his rights list. A refusal is told through the Prompter: "请先填写[签单人]！",
// "密码错,请重新填写！" or the missing-right message naming SJTZ. Database errors throw db::Error.
PriceChangeSigner CheckPriceChangeSigner(db::Database& database, const QString& signerCode,
                                         const QString& typedPassword);

// Writes the signer's name into QDR of slip `number` and the changed lines (a batch-mode
// dataset over XSD_MX) in one transaction, only while the stored slip is unapproved. Answers true when written; on error rolls back, tells
// "保存失败！原因：..." and keeps the line changes pending.
bool WritePriceChange(db::Database& database, const QString& number, const QString& signerName,
                      data::Dataset& lines);

}  // namespace documents
