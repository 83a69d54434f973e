/*
 * Collects what a table transfer needs, namely ticked tables, an operation, a file type and a
 * folder, and passes it to TableTransfer::start. The two radio groups use the enum values as
 * button ids, so reading or setting a choice is a plain cast. The folder box begins with the
 * folder the rules remember and is handed back to them when the dialog ends.
 */
#include "accountsets/TFormZT_InOut.h"

#include "datamodule/TFormDM.h"
#include "platform/db/Error.h"
#include "platform/prompts/Prompter.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace accountsets {

namespace {

const std::vector<TableGroup> groups = {
    {"1", "基础数据"}, {"2", "业务数据"}, {"3", "库存数据"}, {"4", "帐务数据"},
    {"9", "系统数据"}, {"6", "资产数据"}, {"7", "工资数据"}, {"8", "期初数据"},
};

// Builds a titled box with one radio button per item and returns it. The group comes back through
// the reference and is owned by the box. Each button's id is its position in the list, which lets
// callers cast checkedId() to an enum.
QGroupBox* choiceBox(const QString& caption, const QStringList& items, int checked,
                     QButtonGroup*& buttons, const QString& name, QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    auto* layout = new QVBoxLayout(box);
    buttons = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), box);
        button->setObjectName(name + QString::number(i));
        button->setChecked(i == checked);
        buttons->addButton(button, i);
        layout->addWidget(button);
    }
    return box;
}

}  // namespace

TFormZT_InOut::TFormZT_InOut(dm::TFormDM& dm, QWidget* owner) : QDialog(owner), m_rules(dm)
{
    setObjectName(QStringLiteral("TFormZT_InOut"));
    setWindowTitle(QStringLiteral("数据导入导出"));
    auto* layout = new QVBoxLayout(this);
    m_list = new TableTickList(m_rules.tables(), groups, QStringLiteral("数据类型"), this);
    layout->addWidget(m_list, 1);

    auto* choices = new QHBoxLayout;
    // The captions must stand in the order of the TransferOperation values, because a button's
    // position is what operation() casts back. The same holds for the file types and TableFileType
    // below.
    choices->addWidget(choiceBox(
        QStringLiteral("操作类型"),
        {QStringLiteral("导入(添加)"), QStringLiteral("导入(替换)"), QStringLiteral("导出")},
        int(TransferOperation::Export), m_operations, QStringLiteral("Operation"), this));
    choices->addWidget(
        choiceBox(QStringLiteral("文件类型"),
                  {QStringLiteral("DBF 文件(dBASE)"), QStringLiteral("XLSX 文件(Excel)"),
                   QStringLiteral("Dat 文件(Parodox)")},
                  int(TableFileType::Dat), m_types, QStringLiteral("FileType"), this));
    layout->addLayout(choices);

    auto* place = new QHBoxLayout;
    place->addWidget(new QLabel(QStringLiteral("文件存放位置："), this));
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("Edit1"));
    m_folder->setMaxLength(255);
    place->addWidget(m_folder, 1);
    auto* chooseFolder = new QPushButton(QStringLiteral("..."), this);
    chooseFolder->setObjectName(QStringLiteral("Image1"));
    // Push buttons in a dialog are auto-default, so without this Enter in the folder box could
    // open the folder chooser.
    chooseFolder->setAutoDefault(false);
    chooseFolder->setFixedWidth(
        chooseFolder->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    place->addWidget(chooseFolder);
    layout->addLayout(place);

    m_progress = new QProgressBar(this);
    m_progress->setValue(0);
    layout->addWidget(m_progress);

    auto* buttons = new QHBoxLayout;
    auto* start = new QPushButton(QStringLiteral("开始[&K]"), this);
    start->setObjectName(QStringLiteral("tbStart"));
    auto* exit = new QPushButton(QStringLiteral("退出[&E]"), this);
    exit->setObjectName(QStringLiteral("tbExit"));
    for (QPushButton* button : {start, exit})
        button->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(exit);
    layout->addLayout(buttons);
    connect(chooseFolder, &QPushButton::clicked, this, &TFormZT_InOut::Image1Click);
    connect(start, &QPushButton::clicked, this, &TFormZT_InOut::tbStartClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    // Set before the catalogue is read, so the remembered folder appears even when load() fails.
    m_folder->setText(m_rules.folder());
    try {
        m_rules.load();
    } catch (const db::Error& error) {
        ui::showFailure(QStringLiteral("读取数据表目录"), error.text());
    }
    // Must follow load(), whose tables it shows; after a failure it still runs and the dialog
    // stays usable.
    m_list->fillGrid();
    resize(720, 600);
}

TransferOperation TFormZT_InOut::operation() const
{
    // checkedId() would be -1 with no button checked. The constructor checks one, and an exclusive
    // group does not let the user uncheck it.
    return TransferOperation(m_operations->checkedId());
}

void TFormZT_InOut::setOperation(TransferOperation operation)
{
    // button() returns null for an unknown id, so the value passed must be one that has a radio
    // button.
    m_operations->button(int(operation))->setChecked(true);
}

TableFileType TFormZT_InOut::fileType() const
{
    return TableFileType(m_types->checkedId());
}

void TFormZT_InOut::setFileType(TableFileType type)
{
    m_types->button(int(type))->setChecked(true);
}

void TFormZT_InOut::Image1Click()
{
    // Browsing starts from the typed folder without its outer blanks; a box holding only blanks
    // falls back to the remembered folder.
    const QString start =
        m_folder->text().trimmed().isEmpty() ? m_rules.folder() : m_folder->text().trimmed();
    const std::optional<QString> chosen =
        ui::Prompter::current().folderName(QStringLiteral("选择文件存放位置"), start);
    // A cancelled or empty answer leaves the box as it was.
    if (chosen && !chosen->isEmpty())
        m_folder->setText(*chosen);
}

void TFormZT_InOut::tbStartClick()
{
    m_list->readTicks();
    // The maximum is at least 1 because a QProgressBar with the range 0 to 0 shows a running busy
    // bar instead of an empty one.
    m_progress->setRange(0, std::max<int>(1, static_cast<int>(m_rules.tables().size())));
    m_rules.start(this, operation(), fileType(), m_folder->text(),
                  [this](int row) { m_progress->setValue(row); });
}

// accept() and reject() both end here, so the folder is remembered however the dialog is closed,
// even when no transfer was started.
void TFormZT_InOut::done(int result)
{
    m_rules.saveFolder(m_folder->text());
    QDialog::done(result);
}

void TFormZT_InOut::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace accountsets
