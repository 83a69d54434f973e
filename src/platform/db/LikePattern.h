#pragma once

#include <QString>

namespace db {

// LIKE tests on codes. A code may hold "%" or "_" ("0_" is a valid category code), which a bare
// LIKE reads as wildcards; these escape them with "!" so the code matches only itself. Both
// engines take the same text. Patterns a user typed into a filter keep their wildcards and do
// not go through here.

// "<column> like ? escape '!'", for a pattern made with escapedForLike.
QString likeEscaped(const QString& column);
// The text with "!", "%" and "_" escaped by "!".
QString escapedForLike(const QString& text);
// The bound pattern of the rows whose column begins with `code`: the escaped code and "%".
QString prefixPattern(const QString& code);

}  // namespace db
