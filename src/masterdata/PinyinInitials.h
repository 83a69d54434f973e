#pragma once

#include <QString>

namespace masterdata {

// The short spelling of a name: each GB2312 first-level character becomes the capital first
// letter of its pinyin, characters below 0x80 stay as they are, other characters are left out.
// Stands in until the data module's short-spelling helper takes over the full tables.
QString pinyinInitials(const QString& text);

}  // namespace masterdata
