#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace dm {
class TFormDM;
}

namespace accountsets {

// Bounds of an upgrade script: a file is outside data.
inline constexpr qint64 MaxUpgradeScriptBytes = 4 * 1024 * 1024;
inline constexpr int MaxUpgradeScriptLines = 20000;
inline constexpr int MaxUpgradeStatementLength = 16 * 1024;

// One statement of a script: its line number (from 1), and whether it runs on the account set
// ("[DB]", where a script starts) or on the account-set directory ("[ZT]").
struct UpgradeStatement {
    int line = 0;
    bool directory = false;
    QString sql;
};

// The statements of a script; section lines and empty lines are not statements.
std::vector<UpgradeStatement> parseUpgradeScript(const QString& text);
// The script of this program version: every statement may run again without harm.
const QString& builtInUpgradeScript();

// Reads a script file as UTF-8 text within the bounds above. Empty with `error` set when the
// file cannot be read, is too large, has too many or too long lines, or is not text.
std::optional<QString> readUpgradeScriptFile(const QString& fileName, QString* error);

// Numeric compare of version texts "Ver15.1012": negative, zero or positive. A text that is
// not of that form compares as unknown (answer nullopt).
std::optional<int> compareVersions(const QString& a, const QString& b);

struct UpgradeReport {
    QList<int> failedLines;   // script lines the database refused
    QStringList failedSteps;  // fixed steps that could not run
    bool stamped = false;     // the version stamp was raised
};
// "帐套升级成功！", or the lines and steps that failed.
QString upgradeResultText(const UpgradeReport& report);

// The upgrade of the connected account set (MainConnection) and, when asked, of the directory
// (ZTConnection, while it is open): the script line by line, each statement on its own, then the
// fixed steps and the version stamp, which only ever goes up.
class DatabaseUpgrade {
public:
    explicit DatabaseUpgrade(dm::TFormDM& dm);

    // Loading and running a script other than the built-in one needs the administrator.
    bool mayUseOwnScripts() const;
    // Runs `script`; with `withDirectory` the "[ZT]" lines run on the directory.
    UpgradeReport run(const QString& script, bool withDirectory);

private:
    void appendScopeCommas(UpgradeReport& report);
    void markOldReceiptNames(UpgradeReport& report);
    void addGoodsPrice();
    // Moves this computer's print-format files into "自定义打印格式/<FullName>/".
    void arrangeFormatFolders(UpgradeReport& report);
    void stampVersion(UpgradeReport& report);

    dm::TFormDM& m_dm;
};

}  // namespace accountsets
