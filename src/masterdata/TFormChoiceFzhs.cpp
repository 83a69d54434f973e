/*
 * Lets the user type a code or pick it from a list and shows the name belonging to it. Typed codes
 * go through lookUpTyped() to the rules object, whose code and name are then written back to the
 * box and label; the select button takes the same two values after a pick. The box's modified flag
 * decides whether leaving it starts a look-up, so accept() and reject() clear it first.
 */
#include "masterdata/TFormChoiceFzhs.h"

#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "masterdata/PickerPanel.h"
#include "platform/db/Error.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/WindowSize.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace masterdata {

// Needs a current TFormDM, which is dereferenced at once.
TFormChoiceFzhs::TFormChoiceFzhs(QWidget* owner, const QVariantMap& arguments)
    : QDialog(owner)
    , m_rules(*dm::TFormDM::current(), arguments.value(QStringLiteral("kind")).toString())
{
    setWindowTitle(QStringLiteral("辅助核算"));
    setObjectName(QStringLiteral("FormChoiceFzhs"));
    auto* layout = new QGridLayout(this);
    auto* word = new QLabel(m_rules.word() + QStringLiteral("："), this);
    word->setObjectName(QStringLiteral("lbXM"));
    layout->addWidget(word, 0, 0);
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("Edit_BM"));
    layout->addWidget(m_code, 0, 1);
    auto* select = new QToolButton(this);
    select->setObjectName(QStringLiteral("btSelect"));
    select->setText(QStringLiteral("..."));
    layout->addWidget(select, 0, 2);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("stMC"));
    m_name->setMinimumWidth(180);
    layout->addWidget(m_name, 1, 1, 1, 2);
    auto* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    auto* cancel = new QPushButton(QStringLiteral("退出(&E)"), this);
    // Without this Enter could press a button, whereas here it is meant to move the focus (see
    // eventFilter).
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    layout->addWidget(ok, 2, 1);
    layout->addWidget(cancel, 2, 2);
    connect(ok, &QPushButton::clicked, this, &TFormChoiceFzhs::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The old name no longer fits once the code is edited. textEdited comes from typing only, so
    // setText() elsewhere leaves the name alone.
    connect(m_code, &QLineEdit::textEdited, m_name, &QLabel::clear);
    connect(m_code, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also comes when the box is left unchanged; setText() resets the flag, so
        // a code filled in by the program is not looked up again.
        if (m_code->isModified()) {
            // Cleared before the look-up, as a message shown there takes the focus and may raise
            // editingFinished again.
            m_code->setModified(false);
            lookUpTyped(true);
        }
    });
    connect(select, &QToolButton::clicked, this, [this] {
        try {
            if (m_rules.pick()) {
                m_code->setText(m_rules.code());
                m_name->setText(m_rules.name());
            }
        } catch (const db::Error& error) {
            ui::warn(error.text());
        }
    });
    const QString initial = arguments.value(QStringLiteral("code")).toString();
    if (!initial.isEmpty()) {
        m_code->setText(initial);
        lookUpTyped(false);
    }
    // Installed on the application, so key presses meant for the child widgets are seen here
    // first.
    qApp->installEventFilter(this);
}

TFormChoiceFzhs::~TFormChoiceFzhs()
{
    ui::detachFromChildren(*this);
}

void TFormChoiceFzhs::lookUpTyped(bool tell)
{
    try {
        const QString text = m_code->text().trimmed();
        if (text.isEmpty()) {
            m_name->clear();
            return;
        }
        m_rules.lookUp(text, tell);
    } catch (const db::Error& error) {
        ui::warn(error.text());
    }
    // Reached after a database error too: the box then shows whatever code the rules hold, not
    // necessarily the typed one.
    m_code->setText(m_rules.code());
    m_name->setText(m_rules.name());
}

QVariantMap TFormChoiceFzhs::outputs() const
{
    return {{QStringLiteral("code"), m_code->text()}, {QStringLiteral("name"), m_name->text()}};
}

void TFormChoiceFzhs::accept()
{
    // A code typed without leaving the box (Alt+O), or an item deleted since, is not handed back.
    m_code->setModified(false);
    // The look-up rewrites the box, and an empty box afterwards keeps the window open.
    lookUpTyped(true);
    if (!m_code->text().isEmpty())
        QDialog::accept();
}

void TFormChoiceFzhs::reject()
{
    // The box loses the focus as the window goes: a code typed is not looked up then.
    m_code->setModified(false);
    QDialog::reject();
}

bool TFormChoiceFzhs::eventFilter(QObject* watched, QEvent* event)
{
    // Events of the whole application pass here; the cast below relies on a key being returned
    // only for a widget of this window.
    const QKeyEvent* key = keyPressWithin(*this, watched, event);
    return key && moveFocusOnEnter(*this, static_cast<QWidget*>(watched), *key);
}

}  // namespace masterdata
