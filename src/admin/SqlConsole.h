#pragma once

#include <QString>

namespace dm {
class TFormDM;
}

namespace admin {

// The statement test of the console: the trimmed text, in lower case, begins with update,
// delete, insert, alter or drop, or, when asked, with select.
bool IsSqlStatement(const QString& text, bool withSelect);
// True when the text is an expression of the small grammar other operators may evaluate:
// numbers, string literals in single quotes, arithmetic, comparison and "||" operators,
// parentheses and the functions abs, round, upper, lower, length, substr, trim, coalesce;
// at most 500 characters and 32 levels of parentheses.
bool IsPlainExpression(const QString& text);

// The rules of the SQL console "迷你分析器": the administrator runs queries and data
// statements, everyone else evaluates expressions only. Results grow the output log.
class SqlConsole {
public:
    explicit SqlConsole(dm::TFormDM& module) : m_module(module) {}

    // 执行: runs the text (nothing when it is empty); the boxes go through the prompter.
    void run(const QString& text);
    const QString& output() const { return m_output; }
    void clearOutput() { m_output.clear(); }

private:
    void runAsAdministrator(const QString& text);
    void evaluate(const QString& text);
    void append(const QString& block);

    dm::TFormDM& m_module;
    QString m_output;
};

}  // namespace admin
