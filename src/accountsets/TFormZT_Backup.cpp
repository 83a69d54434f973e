/*
 * Dialog that collects the choices for a backup, either to a local folder or to the server's
 * shared directory, and hands them to m_rules, which does the work. The constructor builds the
 * widgets, fills them from the saved choices and then sets which fields are enabled. choices()
 * turns the widgets back into a value, used both for running the backup and for saving when the
 * dialog ends.
 */
#include "accountsets/TFormZT_Backup.h"

#include "accountsets/ProgressWindow.h"
#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "platform/prompts/Prompter.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace accountsets {

namespace {

// The owner-only constructor needs a reference, so a missing module ends in an exception here.
dm::TFormDM& currentModule()
{
    dm::TFormDM* module = dm::TFormDM::current();
    if (!module)
        throw std::logic_error("the backup window needs the data module");
    return *module;
}

}  // namespace

TFormZT_Backup::TFormZT_Backup(QWidget* owner) : TFormZT_Backup(currentModule(), owner) {}

TFormZT_Backup::TFormZT_Backup(dm::TFormDM& dm, QWidget* owner)
    : QDialog(owner), m_dm(dm), m_rules(dm)
{
    setObjectName(QStringLiteral("TFormZT_Backup"));
    setWindowTitle(QStringLiteral("数据备份"));
    // Everything below writes into widgets that build() creates, so it has to come first.
    build();
    const BackupChoices saved = m_rules.loadChoices();
    const bool remoteAllowed = m_rules.remoteAllowed();
    m_local->setChecked(saved.local);
    m_remote->setChecked(!saved.local);
    // A saved wish for a local copy is dropped when remote backups are not allowed.
    m_copy->setChecked(remoteAllowed && saved.copyToLocal);
    m_remote->setEnabled(remoteAllowed);
    // The label has no member and is found by the object name given in build(); the two names must
    // stay the same, or the lookup returns null.
    findChild<QLabel*>(QStringLiteral("Label_Remote"))->setEnabled(remoteAllowed);
    m_server->setText(saved.serverName);
    m_share->setText(saved.backupName);
    m_path->setText(saved.backupPath);
    m_fileName->setText(m_rules.defaultFileName());
    const QString folder = QStringLiteral(" ") + QDir::toNativeSeparators(m_rules.defaultFolder());
    // The folder is appended to the text set in build(), so this must run only once; the same
    // holds for the checkbox below.
    m_defaultLabel->setText(m_defaultLabel->text() + folder);
    m_copy->setText(m_copy->text() + folder);
    // Called by hand because toggled fires only on a change: with a saved remote choice, m_local
    // is unchecked already and sends nothing.
    RB1Click();
    // Must follow RB1Click, which enables the copy box whenever the remote button is checked,
    // allowed or not.
    if (!remoteAllowed)
        m_copy->setEnabled(false);
    new dm::WindowKeys(*this, m_dm.MainConnection, objectName(), {});
}

TFormZT_Backup::~TFormZT_Backup() = default;

void TFormZT_Backup::build()
{
    m_local = new QRadioButton(QStringLiteral("本地备份"), this);
    m_local->setObjectName(QStringLiteral("RB1"));
    m_remote = new QRadioButton(QStringLiteral("异地备份"), this);
    m_remote->setObjectName(QStringLiteral("RB2"));
    auto* remoteLabel = new QLabel(
        QStringLiteral("    备份文件存放在PostgreSQL服务器计算机的共享备份目录中"), this);
    remoteLabel->setObjectName(QStringLiteral("Label_Remote"));
    m_copy = new QCheckBox(QStringLiteral("同时将备份文件复制到本机"), this);
    m_copy->setObjectName(QStringLiteral("CB1"));
    m_server = new QLineEdit(this);
    m_server->setObjectName(QStringLiteral("Edit_Server"));
    m_share = new QLineEdit(this);
    m_share->setObjectName(QStringLiteral("Edit_Share"));
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("Edit_Path"));
    auto* browse = new QToolButton(this);
    browse->setObjectName(QStringLiteral("Image1"));
    browse->setText(QStringLiteral("..."));
    m_fileName = new QLineEdit(this);
    m_fileName->setObjectName(QStringLiteral("Edit_File"));
    m_defaultLabel = new QLabel(QStringLiteral("    系统默认的备份文件存放位置是"), this);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path);
    pathRow->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(m_local);
    form->addRow(QStringLiteral("备份文件存放位置："), pathRow);
    form->addRow(m_defaultLabel);
    form->addRow(m_remote);
    form->addRow(remoteLabel);
    form->addRow(QStringLiteral("PostgreSQL服务器名称："), m_server);
    form->addRow(QStringLiteral("Backup 目录共享名称："), m_share);
    form->addRow(m_copy);
    form->addRow(QStringLiteral("备份文件名称："), m_fileName);

    auto* start = new QPushButton(QStringLiteral("备份[&B]"), this);
    start->setObjectName(QStringLiteral("BitBtn1"));
    auto* exit = new QPushButton(QStringLiteral("退出[&E]"), this);
    exit->setObjectName(QStringLiteral("BitBtn2"));
    // Without this QDialog could start a backup or close the window when Enter is pressed in a
    // field.
    for (QPushButton* b : {start, exit})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Radio buttons with the same parent exclude each other, so m_local toggles on every switch
    // between the two and one connection is enough.
    connect(m_local, &QRadioButton::toggled, this, [this] { RB1Click(); });
    connect(browse, &QToolButton::clicked, this, [this] { Image1Click(); });
    connect(start, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
}

// Enables the fields of the chosen side and disables those of the other; their contents stay, so
// switching back loses nothing.
void TFormZT_Backup::RB1Click()
{
    const bool remote = m_remote->isChecked();
    m_copy->setEnabled(remote);
    m_server->setEnabled(remote);
    m_share->setEnabled(remote);
    m_path->setEnabled(!remote);
}

void TFormZT_Backup::Image1Click()
{
    // The browse button itself is not disabled for a remote backup, so the click is ignored here.
    if (!m_local->isChecked())
        return;
    // Browsing starts at the typed folder, or at the default one when the field is empty or blank.
    const QString start =
        m_path->text().trimmed().isEmpty() ? m_rules.defaultFolder() : m_path->text().trimmed();
    // Without a chosen folder the path field keeps its text.
    if (const auto folder =
            ui::Prompter::current().folderName(QStringLiteral("选择备份文件存放位置"), start))
        m_path->setText(QDir::toNativeSeparators(*folder));
}

// Takes the fields of both sides, disabled ones included and text untrimmed, so the side not in
// use is remembered too.
BackupChoices TFormZT_Backup::choices() const
{
    BackupChoices c;
    c.local = m_local->isChecked();
    c.copyToLocal = m_copy->isChecked();
    c.serverName = m_server->text();
    c.backupName = m_share->text();
    c.backupPath = m_path->text();
    return c;
}

void TFormZT_Backup::BitBtn1Click()
{
    // Lives on the stack for the length of the backup, so the progress display closes on return
    // and also when Backup throws. It must outlast the callback taken from it.
    ProgressWindow progress(this);
    m_rules.Backup(choices(), m_fileName->text(), progress.callback());
}

// Accepting and rejecting a QDialog both end in done(), so the choices are saved however the
// dialog is left, even when no backup was run.
void TFormZT_Backup::done(int result)
{
    m_rules.saveChoices(choices());
    QDialog::done(result);
}

}  // namespace accountsets
