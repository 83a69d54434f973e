#pragma once

#include <QString>

#include <stdexcept>

namespace sys {

// A failure of the operating system's side: a folder that cannot be made, a file that cannot
// be copied. The text says what was being done and why it failed.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()) {}
};

}  // namespace sys
