/*
 * Shows a list of texts with the current one marked and reports the row selected when the window
 * is closed.
 */
#include "masterdata/TFormCaptureChoice.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace masterdata {

TFormCaptureChoice::TFormCaptureChoice(const QString& caption, const QStringList& items,
                                       int current, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormCaptureChoice"));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请选择%1：").arg(caption), this));
    m_list = new QListWidget(this);
    for (int i = 0; i < items.size(); ++i) {
        // The mark is added to the shown text only; the choice is handed back by position, so it
        // does not matter there.
        auto* item = new QListWidgetItem(i == current ? items.at(i) + QStringLiteral("（当前）")
                                                      : items.at(i),
                                         m_list);
        item->setData(Qt::UserRole, i);
    }
    // A current position outside the list, such as -1 for none, selects the first row instead.
    m_list->setCurrentRow(current >= 0 && current < items.size() ? current : 0);
    layout->addWidget(m_list, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Activating a row, by double click for instance, accepts it like the OK button.
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    resize(320, 260);
}

// Rows stand in the order of the items, so the row is the caller's position; an empty list gives
// -1. The value is filled after a cancel as well, so the dialog's result has to be checked.
QVariantMap TFormCaptureChoice::outputs() const
{
    return {{QStringLiteral("index"), m_list->currentRow()}};
}

}  // namespace masterdata
