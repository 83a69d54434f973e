/*
 * Builds a one-line input dialog from a map of arguments and hands the text back in another map.
 * The mode is read once, on construction, and decides the echo, the buttons and whether reject has
 * any effect. A missing mode counts as 0, a plain dialog with both buttons.
 */
#include "admin/TFormInputQuery.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

TFormInputQuery::TFormInputQuery(QWidget* owner, const QVariantMap& arguments)
    : QDialog(owner), m_mode(arguments.value(QStringLiteral("mode")).toInt())
{
    setObjectName(QStringLiteral("TFormInputQuery"));
    setWindowTitle(arguments.value(QStringLiteral("caption")).toString());
    auto* layout = new QVBoxLayout(this);
    m_prompt = new QLabel(arguments.value(QStringLiteral("prompt")).toString(), this);
    m_edit = new QLineEdit(arguments.value(QStringLiteral("text")).toString(), this);
    if (m_mode == 1)
        m_edit->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_prompt);
    layout->addWidget(m_edit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("确定[&O]"), this);
    m_cancel = new QPushButton(QStringLiteral("取消[&C]"), this);
    m_ok->setDefault(true);
    if (m_mode == 2) {
        // Only OK, in the place of the cancel button.
        m_cancel->hide();
        buttons->addWidget(m_ok);
        setWindowFlag(Qt::WindowCloseButtonHint, false);
    } else {
        buttons->addWidget(m_ok);
        buttons->addWidget(m_cancel);
    }
    layout->addLayout(buttons);
    setTabOrder(m_edit, m_ok);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // expandedTo takes the larger value in each direction: a hint of 250 x 100 becomes 320 x 100.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

QVariantMap TFormInputQuery::outputs() const
{
    return {{QStringLiteral("text"), m_edit->text()}};
}

void TFormInputQuery::reject()
{
    // Esc and the close request arrive here too, so hiding the buttons alone wouldn't keep mode 2
    // open.
    if (m_mode != 2)
        QDialog::reject();
}

}  // namespace admin
