#pragma once

#include <QString>

#include <stdexcept>

namespace db {

// A failed database action: what was being done, the database's own text, and the statement.
// Windows show text() after "<action>失败！原因：".
class Error : public std::runtime_error {
public:
    Error(const QString& purpose, const QString& databaseText, const QString& statement = {});
    // An error of the engine: text() tells its kind in the system's words, never the engine's text.
    static Error fromEngine(const QString& purpose, const QString& engineText,
                            const QString& nativeCode, const QString& statement);

    const QString& purpose() const { return m_purpose; }
    const QString& databaseText() const { return m_databaseText; }
    const QString& statement() const { return m_statement; }
    // The reason shown to the user: the kind of an engine error, else the database's text, else
    // the purpose.
    QString text() const;

private:
    QString m_reason;
    QString m_purpose;
    QString m_databaseText;
    QString m_statement;
};

// A business rule refused an action inside a transaction; the caller shows the text and rolls back.
class Refusal : public Error {
public:
    explicit Refusal(const QString& text) : Error({}, text) {}
};

}  // namespace db
