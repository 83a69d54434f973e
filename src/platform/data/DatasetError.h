#pragma once

#include "platform/db/Error.h"

namespace data {

// A dataset used the wrong way (no such field, not in edit state, a bad filter text). Derives
// from db::Error so a window shows it like any other failure.
class DatasetError : public db::Error {
public:
    explicit DatasetError(const QString& text) : db::Error({}, text) {}
};

// A row to be updated or deleted is no longer as it was read: another user changed or deleted
// it meanwhile. The changes stay pending; the window may offer to read the rows again.
class RowConflict : public db::Error {
public:
    RowConflict(const QString& purpose, const QString& text, const QString& statement)
        : db::Error(purpose, text, statement)
    {
    }
};

}  // namespace data
