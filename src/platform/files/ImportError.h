#pragma once

#include <QString>

#include <stdexcept>

namespace files {

// A workbook that could not be read; the text names the file and what is wrong.
class ImportError : public std::runtime_error {
public:
    explicit ImportError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text)
    {
    }
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

}  // namespace files
