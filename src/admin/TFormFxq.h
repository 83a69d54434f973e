/*
 * Declares the script window, which owns its console and reaches the session through a module that
 * must outlive it.
 */
#pragma once

#include "admin/SqlConsole.h"

#include <QWidget>

class QPlainTextEdit;

namespace admin {

// "迷你分析器": a statement or expression above, the growing output log below.
class TFormFxq : public QWidget {
public:
    explicit TFormFxq(dm::TFormDM& module, QWidget* parent = nullptr);

    QPlainTextEdit* statement() const { return m_statement; }
    QPlainTextEdit* outputLog() const { return m_output; }
    void tbJSClick();
    void tbOpenClick();
    void tbSaveClick();
    void tbDeleteClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    dm::TFormDM& m_module;
    SqlConsole m_console;
    QPlainTextEdit* m_statement = nullptr;
    QPlainTextEdit* m_output = nullptr;
    // Empty until a script has been opened or a name chosen for saving; while it is empty,
    // tbSaveClick asks for one.
    QString m_fileName;
};

}  // namespace admin
