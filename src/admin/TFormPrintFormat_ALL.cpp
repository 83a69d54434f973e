/*
 * Edits the print format of one document type or report and writes it back when the dialog closes.
 * The constructor loads a SingleFormat and copies its values into the controls. From then on the
 * controls hold the current values, and takeControls() carries them back before the design, browse
 * or save step uses the format. Loading comes before the widgets are made, since the title, the
 * first texts and the visibility of the row and copy fields are read from the format.
 */
#include "admin/TFormPrintFormat_ALL.h"

#include "datamodule/TFormDM.h"
#include "platform/db/Error.h"
#include "platform/prompts/Prompter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

namespace {

const char* const kUsage =
    "1. 点击[浏览]选择打印格式文件：*.frf、*.rmf 为报表格式，*.jcf 为小票打印格式。\n"
    "2. 点击[设计]打开所选文件的设计窗口，修改后在设计窗口中保存。\n"
    "3. 只写文件名时，文件放在上面所示的格式存放位置。";

}  // namespace

TFormPrintFormat_ALL::TFormPrintFormat_ALL(QWidget* owner, const QVariantMap& arguments)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFormPrintFormat_ALL"));
    // The current data module must exist before this window is made: the pointer is dereferenced
    // at once.
    dm::TFormDM& module = *dm::TFormDM::current();
    // Only "BB", in either letter case, selects reports. A missing Kind or another text, such as
    // "DJ", gives documents.
    const FormatKind kind = arguments.value(QStringLiteral("Kind"))
                                        .toString()
                                        .compare(QLatin1String("BB"), Qt::CaseInsensitive) == 0
                                ? FormatKind::Reports
                                : FormatKind::Documents;
    m_format = std::make_unique<SingleFormat>(
        module, kind, arguments.value(QStringLiteral("ShortName")).toString());
    // A database error is told and the window is still built, from whatever m_format holds by
    // then.
    try {
        m_format->load();
    } catch (const db::Error& error) {
        ui::warn(error.text());
    }
    setWindowTitle(m_format->caption());

    auto* layout = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("打印格式文件："), this));
    m_file = new QLineEdit(m_format->fileName, this);
    fileRow->addWidget(m_file, 1);
    auto* browse = new QPushButton(QStringLiteral("浏览[&B]"), this);
    auto* design = new QPushButton(QStringLiteral("设计[&D]"), this);
    fileRow->addWidget(browse);
    fileRow->addWidget(design);
    layout->addLayout(fileRow);

    auto* options = new QHBoxLayout;
    m_preview = new QCheckBox(QStringLiteral("打印前先预览"), this);
    m_preview->setChecked(m_format->preview);
    options->addWidget(m_preview);
    auto* rowsLabel = new QLabel(QStringLiteral("每页打印行数："), this);
    m_rows = new QLineEdit(m_format->allRows, this);
    auto* copiesLabel = new QLabel(QStringLiteral("打印份数："), this);
    m_copies = new QLineEdit(m_format->allCopies, this);
    // Typing is limited to whole numbers from 0 to 9999, but an emptied field still reaches
    // takeControls() as an empty string.
    for (QLineEdit* edit : {m_rows, m_copies})
        edit->setValidator(new QIntValidator(0, 9999, edit));
    options->addWidget(rowsLabel);
    options->addWidget(m_rows);
    options->addWidget(copiesLabel);
    options->addWidget(m_copies);
    options->addStretch();
    layout->addLayout(options);
    // Fields that do not apply are hidden, not left out: takeControls() reads them too and hands
    // back the loaded text unchanged.
    rowsLabel->setVisible(m_format->hasRowsSetting());
    m_rows->setVisible(m_format->hasRowsSetting());
    copiesLabel->setVisible(m_format->hasCopiesSetting());
    m_copies->setVisible(m_format->hasCopiesSetting());

    layout->addWidget(
        new QLabel(QStringLiteral("系统默认的打印格式存放位置是：") + m_format->ownFolder(), this));
    auto* usage = new QPlainTextEdit(QString::fromUtf8(kUsage), this);
    usage->setReadOnly(true);
    layout->addWidget(usage, 1);
    auto* exit = new QPushButton(QStringLiteral("退出[&E]"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(exit);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, [this] { btBrowseClick(); });
    connect(design, &QPushButton::clicked, this, [this] { btDesignClick(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 320);
}

TFormPrintFormat_ALL::~TFormPrintFormat_ALL() = default;

void TFormPrintFormat_ALL::takeControls()
{
    m_format->fileName = m_file->text();
    m_format->preview = m_preview->isChecked();
    m_format->allRows = m_rows->text();
    m_format->allCopies = m_copies->text();
}

void TFormPrintFormat_ALL::btDesignClick()
{
    takeControls();
    m_format->design(this);
}

void TFormPrintFormat_ALL::btBrowseClick()
{
    // The typed values go in first, so that browse() works on them. On false the file field keeps
    // its text.
    takeControls();
    if (m_format->browse())
        m_file->setText(m_format->fileName);
}

void TFormPrintFormat_ALL::done(int result)
{
    // The flag is set before the attempt, so a second done() does not save again even if the first
    // save failed. A failed save is told and the dialog closes all the same.
    if (!m_saved) {
        m_saved = true;
        takeControls();
        try {
            m_format->saveOnClose();
        } catch (const db::Error& error) {
            ui::showFailure(QStringLiteral("保存"), error.text());
        }
    }
    QDialog::done(result);
}

}  // namespace admin
