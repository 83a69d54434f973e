#include "platform/db/Error.h"

namespace db {

namespace {
std::string describe(const QString& purpose, const QString& databaseText)
{
    if (purpose.isEmpty())
        return databaseText.toStdString();
    if (databaseText.isEmpty())
        return purpose.toStdString();
    return (purpose + QStringLiteral(": ") + databaseText).toStdString();
}
}  // namespace

Error::Error(const QString& purpose, const QString& databaseText, const QString& statement)
    : std::runtime_error(describe(purpose, databaseText))
    , m_purpose(purpose)
    , m_databaseText(databaseText)
    , m_statement(statement)
{
}

QString Error::text() const
{
    return m_databaseText.isEmpty() ? m_purpose : m_databaseText;
}

}  // namespace db
