/*
 * Offers the year-end steps as a column of buttons around one year box. Backup opens another
 * dialog by name, while carrying forward and clearing share runStep, which passes the year text to
 * the matching YearEndCarryForward method and shows its progress. The buttons are independent of
 * each other: a click runs just its own step.
 */
#include "accountsets/TFormZT_JZ.h"

#include "accountsets/ProgressWindow.h"
#include "platform/prompts/DialogRunner.h"

#include <QApplication>
#include <QFormLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace accountsets {

namespace {

// The hourglass while a step runs.
class BusyCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
    // provides it, and copying is deleted because a copy would restore twice.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

TFormZT_JZ::TFormZT_JZ(dm::TFormDM& dm, QWidget* owner) : QDialog(owner), m_rules(dm)
{
    setObjectName(QStringLiteral("TFormZT_JZ"));
    setWindowTitle(QStringLiteral("帐套年终结转"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_year = new QLineEdit(QString::number(m_rules.defaultYear()), this);
    m_year->setObjectName(QStringLiteral("Edit_Year"));
    m_year->setMaxLength(4);
    // Limits typing to a number from 0 to 9999. The box can still be empty when a button is
    // clicked, and the step receives the text as it stands.
    m_year->setValidator(new QIntValidator(0, 9999, m_year));
    form->addRow(QStringLiteral("结转数据所属年度："), m_year);
    layout->addLayout(form);

    const struct {
        const char* name;
        const char* caption;
        // The handler for the button; null marks the exit entry, which the loop connects to
        // reject().
        void (TFormZT_JZ::*click)();
    } steps[] = {
        {"btBackup", "第一步：备份帐套", &TFormZT_JZ::BackupClick},
        {"btCarryForward", "第二步：帐套结转", &TFormZT_JZ::CarryForwardClick},
        {"btClear", "第三步：清理帐套", &TFormZT_JZ::ClearClick},
        {"btExit", "第四步：退    出", nullptr},
    };
    for (const auto& step : steps) {
        auto* button = new QPushButton(QString::fromUtf8(step.caption), this);
        button->setObjectName(QLatin1String(step.name));
        // Keeps Enter in the year box from starting a step.
        button->setAutoDefault(false);
        button->setMinimumHeight(36);
        layout->addWidget(button);
        if (step.click)
            connect(button, &QPushButton::clicked, this, step.click);
        else
            connect(button, &QPushButton::clicked, this, &QDialog::reject);
    }
    resize(360, 260);
}

void TFormZT_JZ::BackupClick()
{
    ui::DialogRunner::current().run(QStringLiteral("TFormZT_Backup"), this);
}

void TFormZT_JZ::CarryForwardClick()
{
    runStep(&YearEndCarryForward::carryForward);
}

void TFormZT_JZ::ClearClick()
{
    runStep(&YearEndCarryForward::clearYear);
}

// Takes the step as a member pointer so that both steps share the progress window and cursor
// handling.
void TFormZT_JZ::runStep(bool (YearEndCarryForward::*step)(const QString&, const Progress&))
{
    // The hourglass from the first piece of work on, not over the question before it.
    ProgressWindow progress(this);
    const Progress show = progress.callback();
    // Empty until the step first reports progress, so a step that ends before that shows no
    // hourglass. Once set, it lasts until this method returns or an exception leaves it, and its
    // destructor restores the cursor.
    std::optional<BusyCursor> busy;
    (m_rules.*step)(m_year->text(), [&](const QString& text, int percent) {
        if (!busy)
            busy.emplace();
        show(text, percent);
    });
}

void TFormZT_JZ::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace accountsets
