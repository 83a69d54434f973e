// Upgrade scripts the administrator loads: the file is read within its bounds, then split into
// the statements of its sections.
#include "FuzzSupport.h"

#include "accountsets/DatabaseUpgrade.h"

#include <cstdlib>

namespace {

// Splits an upgrade script into statements and aborts if one breaks the rules: line numbers rise
// strictly and stay within the text, and no statement is blank, a section marker or longer than
// one line. The entry point applies this twice, first to the text the file reader accepted, with
// the length limit, then to the raw input without it, so the splitter also sees what the file
// reader turns away.
void checkStatements(const QString& text, bool bounded)
{
    const std::vector<accountsets::UpgradeStatement> statements =
        accountsets::parseUpgradeScript(text);
    // A text of n line breaks has n + 1 lines, so "a\nb" allows line numbers up to 2.
    const qsizetype lines = text.count(QLatin1Char('\n')) + 1;
    int previous = 0;
    for (const accountsets::UpgradeStatement& statement : statements) {
        // Starting from 0 forces the first number to be at least 1, and two statements may not
        // share a line.
        if (statement.line <= previous || statement.line > lines)
            std::abort();
        previous = statement.line;
        const QString sql = statement.sql.trimmed();
        if (sql.isEmpty() || sql == QLatin1String("[DB]") || sql == QLatin1String("[ZT]") ||
            statement.sql.contains(QLatin1Char('\n')))
            std::abort();
        if (bounded && statement.sql.size() > accountsets::MaxUpgradeStatementLength)
            std::abort();
    }
}

}  // namespace

std::vector<fuzz::Input> fuzz::seeds()
{
    const QString& builtIn = accountsets::builtInUpgradeScript();
    // This seed adds a byte-order mark, CRLF line ends and a marker with blanks around it.
    QString withDirectory = QChar(0xFEFF) + builtIn;
    withDirectory += QStringLiteral(
        "\r\n  [ZT]  \r\nupdate ZT set BZ='升级' where BZ is null\r\n"
        "\r\n[DB]\r\nbegin\r\ndelete from GG_QX where ZJF='X'\r\n");
    return {{QStringLiteral("built-in.sql"), builtIn.toUtf8()},
            {QStringLiteral("directory.sql"), withDirectory.toUtf8()}};
}

std::vector<fuzz::Input> fuzz::madeRegressions()
{
    return {};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    QString error;
    const std::optional<QString> text = accountsets::readUpgradeScriptFile(
        fuzz::scratchFile(QStringLiteral("fuzz.sql"), bytes), &error);
    // Exactly one of the two must be present: a text with no error message, or a message with no
    // text.
    if (text.has_value() == !error.isEmpty())
        std::abort();
    if (text)
        checkStatements(*text, true);
    checkStatements(QString::fromUtf8(bytes), false);
    return 0;
}
