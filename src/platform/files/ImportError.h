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
    // The workbook has no sheet of that name.
    static ImportError noSheet(const QString& fileName, const QString& sheetName)
    {
        return ImportError(
            QStringLiteral("Excel文件%1中没有名为[%2]的工作表").arg(fileName, sheetName));
    }
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

}  // namespace files
