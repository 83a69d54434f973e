#pragma once

#include "platform/db/Error.h"

namespace data {

// A dataset used the wrong way (no such field, not in edit state, a bad filter text). Derives
// from db::Error so a window shows it like any other failure.
class DatasetError : public db::Error {
public:
    explicit DatasetError(const QString& text) : db::Error({}, text) {}
};

}  // namespace data
