/*
 * Lets the operator type or pick a goods code and moves the caller's document lines to it.
 * GoodsSearch keeps the search state; the dialog passes input to it and then redraws name, button
 * caption and quantity box through showState. Database errors raised in these steps are shown by
 * guarded. Keys are caught by a filter on the whole application, which acts only on those that
 * keyPressWithin lets through.
 */
#include "masterdata/TFormSearchSP.h"

#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "masterdata/PickerPanel.h"
#include "platform/db/Error.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/FieldEdit.h"
#include "platform/ui/WindowSize.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace masterdata {

TFormSearchSP::TFormSearchSP(QWidget* owner, const QVariantMap& arguments) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("搜索商品"));
    setObjectName(QStringLiteral("FormSearchSP"));
    auto* lines =
        qobject_cast<data::Dataset*>(arguments.value(QStringLiteral("dataset")).value<QObject*>());
    const int mode = arguments.value(QStringLiteral("mode")).toInt();
    // A current data module must exist, as it is dereferenced unchecked. Without a dataset
    // argument the rules work on m_noLines, which is not opened here; this is why showState asks
    // isOpen first.
    m_rules =
        std::make_unique<GoodsSearch>(*dm::TFormDM::current(), lines ? *lines : m_noLines, mode);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("商品名称(F1)："), this), 0, 0);
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("Edit_SPBM"));
    layout->addWidget(m_code, 0, 1);
    auto* pick = new QToolButton(this);
    pick->setObjectName(QStringLiteral("btCode"));
    pick->setText(QStringLiteral("..."));
    layout->addWidget(pick, 0, 2);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("stSPMC"));
    m_name->setMinimumWidth(200);
    layout->addWidget(m_name, 0, 3);
    m_quantityLabel = new QLabel(QStringLiteral("实盘数量(F2)："), this);
    layout->addWidget(m_quantityLabel, 1, 0);
    m_quantityLabel->setVisible(m_rules->stocktake());
    m_search = new QPushButton(this);
    m_search->setObjectName(QStringLiteral("BitBtn1"));
    // An auto-default button would be pressed by Enter, which here serves to move the focus.
    m_search->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("退出[&E]"), this);
    close->setAutoDefault(false);
    layout->addWidget(m_search, 2, 1);
    layout->addWidget(close, 2, 3);

    // textEdited reports only the user's typing, so the setText calls in this dialog do not reset
    // the search.
    connect(m_code, &QLineEdit::textEdited, this, [this] {
        m_rules->codeEdited();
        showState();
    });
    // The signal also comes when the box is left unchanged, hence the isModified test. The mark is
    // cleared before the lookup, because a message shown there takes the focus and could raise the
    // signal again.
    connect(m_code, &QLineEdit::editingFinished, this, [this] {
        if (!m_picking && m_code->isModified()) {
            m_code->setModified(false);
            codeLeft(true);
        }
    });
    connect(pick, &QToolButton::clicked, this, [this] {
        guarded([this] {
            // The picker takes the focus from the code box; the flag keeps that from starting a
            // lookup of half-typed text.
            m_picking = true;
            m_rules->pick();
            m_picking = false;
            m_code->setText(m_rules->code());
            showState();
        });
    });
    connect(m_search, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (!m_rules->search())
                m_code->setFocus();
            m_code->setText(m_rules->code());
            showState();
        });
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    showState();
    qApp->installEventFilter(this);
}

// The code box's leaving must not look a code up with rules already destroyed.
TFormSearchSP::~TFormSearchSP()
{
    ui::detachFromChildren(*this);
}

void TFormSearchSP::guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const db::Error& error) {
        // An error thrown by the picker skips the reset in its click handler, and a flag left set
        // would block all later lookups of typed codes.
        m_picking = false;
        ui::warn(error.text());
    }
}

// An empty box is left alone. Otherwise the box ends up showing the code held by the rules, so a
// typed spelling gives way to it. The focus returns only when the lookup failed and no code is
// held.
void TFormSearchSP::codeLeft(bool typed)
{
    guarded([this, typed] {
        const QString text = m_code->text().trimmed();
        if (text.isEmpty())
            return;
        if (!m_rules->lookUp(text, typed) && m_rules->code().isEmpty())
            m_code->setFocus();
        m_code->setText(m_rules->code());
        showState();
    });
}

void TFormSearchSP::showState()
{
    m_name->setText(m_rules->name());
    m_search->setText(m_rules->buttonCaption());
    if (!m_rules->stocktake())
        return;
    // The counted quantity edits the found line.
    const bool found =
        !m_rules->fromStart() && m_rules->lines().isOpen() && !m_rules->lines().isEmpty();
    // The quantity box is created at the first find and from then on only hidden or shown.
    if (found && !m_quantity) {
        m_quantity = new ui::FieldEdit(m_rules->lines(), QStringLiteral("SPSL"), this);
        m_quantity->setObjectName(QStringLiteral("DBEdit_SPSL"));
        static_cast<QGridLayout*>(layout())->addWidget(m_quantity, 1, 1);
    }
    if (m_quantity) {
        m_quantity->setVisible(found);
        m_quantity->refresh();
    }
}

bool TFormSearchSP::eventFilter(QObject* watched, QEvent* event)
{
    const QKeyEvent* key = keyPressWithin(*this, watched, event);
    if (!key)
        return false;
    if (key->key() == Qt::Key_F1) {
        m_code->setFocus();
        return true;
    }
    // The box does not exist before the first find or outside stocktake mode, and it may be
    // hidden, so both are tested; otherwise F2 goes on to the Enter handling.
    if (key->key() == Qt::Key_F2 && m_quantity && m_quantity->isVisible()) {
        m_quantity->setFocus();
        return true;
    }
    return moveFocusOnEnter(*this, static_cast<QWidget*>(watched), *key);
}

}  // namespace masterdata
