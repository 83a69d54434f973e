#pragma once

#include <QString>

#include <stdexcept>

namespace devices {

// A port, printer or device library that could not be used; the text is shown to the user
// after "失败！原因：".
class DeviceError : public std::runtime_error {
public:
    explicit DeviceError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text)
    {
    }
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

}  // namespace devices
