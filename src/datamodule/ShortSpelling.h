#pragma once

#include <QChar>
#include <QString>

namespace db {
class Database;
}

namespace data {
class Dataset;
}

namespace dm {

// The capital first letter of the pinyin of one GBK character (lead and second byte): the
// GB2312 first-level characters by their code ranges, the second-level ones (lead bytes D8 to
// F7) from a table of their readings, every other character from the character table GG_HZ of
// `characters` (its SZM). A null QChar when none is known; without a database only the built-in
// ranges answer. Database errors propagate.
QChar GetPinyinInitial(unsigned char lead, unsigned char second,
                       db::Database* characters = nullptr);

// The short spelling of a name: each Chinese character becomes its capital first letter,
// letters (their case kept), digits and signs stay as they are. A character whose letter is not
// known is left out.
QString GetPinyinInitials(const QString& text, db::Database* characters = nullptr);

// Asks "您确信要重新生成简拼吗？"; on Yes sets `initialsField` of every row of `query` from its
// `nameField` (cut to the initials field's width when it has one), writes all rows in one
// transaction on the query's database and tells
// "生成简拼成功！". A failure rolls the transaction back and is told as
// "生成简拼失败！原因：<text>"; the new spellings then stay pending in a batch query.
// Answers true when the spellings were written.
bool RegeneratePinyinInitials(const QString& nameField, const QString& initialsField,
                              data::Dataset& query);

}  // namespace dm
