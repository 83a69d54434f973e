/*
 * Shows the caller's dataset in a read-only grid and turns Enter, "+", a double click or the
 * button into accept(). It copies no row: the choice is the dataset's current row.
 */
#include "masterdata/MatchList.h"

#include "masterdata/PickerPanel.h"
#include "platform/data/Dataset.h"
#include "platform/ui/grid/DataGrid.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace masterdata {

MatchList::MatchList(const QString& caption, data::Dataset* rows, QWidget* owner)
    : QDialog(owner), m_grid(new ui::DataGrid(this))
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without a dataset the grid stays empty and the dialog can still be accepted, so OK alone
    // does not prove that a row was chosen.
    if (rows)
        m_grid->setDataset(rows);
    layout->addWidget(m_grid, 1);
    auto* footer = new QHBoxLayout;
    footer->addWidget(new QLabel(QStringLiteral("双击.回车或+ =>选中  Esc=>退出"), this));
    footer->addStretch();
    auto* choose = new QPushButton(QStringLiteral("选中(&O)"), this);
    choose->setObjectName(QStringLiteral("btChoose"));
    choose->setAutoDefault(false);
    footer->addWidget(choose);
    layout->addLayout(footer);
    connect(choose, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    // Installed on the application, the filter sees a key before the focused child, such as the
    // grid, can use it up.
    qApp->installEventFilter(this);
    resize(760, 420);
}

bool MatchList::eventFilter(QObject* watched, QEvent* event)
{
    const QKeyEvent* pressed = keyPressWithin(*this, watched, event);
    if (!pressed)
        return false;
    const int key = pressed->key();
    if (key == Qt::Key_Plus || key == Qt::Key_Return || key == Qt::Key_Enter) {
        accept();
        // True ends the key press here, so the focused widget does not act on it as well.
        return true;
    }
    return false;
}

}  // namespace masterdata
