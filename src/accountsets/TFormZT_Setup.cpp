/*
 * Lets the user keep the list of account sets: a grid over the directory, a tab page with the
 * selected row's connection data, and buttons that work on its database. The row number in
 * m_current ties these together: the grid's selection sets it, the pages are filled from that row,
 * and applyPages copies edits back when a box is left. The database buttons go through postedRow
 * first, so the rules receive a row that has been written. Closing writes a pending edit as well.
 * The functions at the end register the account-set dialogs by name with the dialog runner.
 */
#include "accountsets/TFormZT_Setup.h"

#include "accountsets/TFormChangeZT.h"
#include "accountsets/TFormZT_Backup.h"
#include "accountsets/TFormZT_Clear.h"
#include "accountsets/TFormZT_InOut.h"
#include "accountsets/TFormZT_JK_Database.h"
#include "accountsets/TFormZT_JZ.h"
#include "accountsets/TFormZT_Option.h"
#include "accountsets/TFormZT_QY.h"
#include "accountsets/TFormZT_Restore.h"
#include "accountsets/TFormZT_UpdateDB.h"
#include "datamodule/TFormDM.h"
#include "platform/prompts/DialogRunner.h"
#include "platform/prompts/Prompter.h"
#include "platform/ui/EnterKey.h"
#include "platform/ui/QtDialogRunner.h"
#include "platform/ui/WindowSize.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace accountsets {

namespace {

// The values are tab positions, so they must follow the order of the addTab calls in build. The
// tag of btPublic also holds one of the first two.
enum Page { SQLitePage = 0, PostgreSQLPage = 1, UsagePage = 2 };

// Name of the dynamic property in which a button carries a number: 0 or 1 on the two create
// buttons, the shown page on btPublic.
const char* const tagProperty = "tag";

// Turns a missing data module into a logic_error, so callers get a reference and need no null
// check of their own.
dm::TFormDM& currentModule()
{
    dm::TFormDM* module = dm::TFormDM::current();
    if (!module)
        throw std::logic_error("TFormZT_Setup needs the data module");
    return *module;
}

// The text quotes button captions and the page title as build and ShowDatabase write them, so a
// caption changed there has to be changed here too.
QString usageText()
{
    return QStringLiteral(
        "1、在窗口左上方的导航按钮上点击[+]新建帐套，点击[-]删除帐套；\n"
        "2、在表格中填写帐套名称和说明，勾选数据库类型(SQLite或PostgreSQL)"
        "，登录时默认选中的帐套请勾选[默认]；\n"
        "3、在[请配置[...]数据库]页中配置数据库：SQLite填写数据库文件("
        "只写文件名时存放在系统默认的数据库存放位置)；"
        "PostgreSQL填写服务器(可写成\"地址,端口\")"
        "、数据库、用户名和密码，用户名须有创建数据库的权限；\n"
        "4、点击[创建正式数据库]建立没有演示资料的新帐套，点击[创建演示数据库]"
        "建立带有演示商品和往来单位的帐套；\n"
        "5、删除帐套只删除帐套配置，不删除数据库。");
}

}  // namespace

// The module is looked up before the dialog itself is constructed, so without a data module this
// throws and no window comes into being.
TFormZT_Setup::TFormZT_Setup(QWidget* owner) : TFormZT_Setup(currentModule(), owner) {}

// The order matters: the rules take the address of m_secrets, the model takes the directory out of
// the rules, and build hands the model to the grid and asks the rules for texts.
TFormZT_Setup::TFormZT_Setup(dm::TFormDM& dm, QWidget* owner)
    : QDialog(owner)
    , m_dm(dm)
    , m_secrets(QDir(dm.session().ProgramFolder).filePath(QStringLiteral("secrets.json")))
{
    setObjectName(QStringLiteral("TFormZT_Setup"));
    setWindowTitle(QStringLiteral("帐套管理(配置)"));
    m_rules = std::make_unique<ZTSetupRules>(m_dm, &m_secrets);
    m_model = new ZTSetupGridModel(m_rules->directory(), this);
    build();
    try {
        // The directory connection belongs to the data module and may already be open; it is then
        // used as it is, and this window does not close it.
        if (!m_dm.ZTConnection.isOpen()) {
            m_dm.ZTConnection.open(db::ConnectionSettings::sqliteFile(
                QDir(dm.session().ProgramFolder).filePath(QStringLiteral("data/zt.db"))));
        }
        // The type column has to be there before the rows are read, so this comes ahead of reload.
        m_rules->directory().ensureZTTypeColumn();
        m_model->reload();
    } catch (const db::Error& e) {
        // A database error is told but does not stop the window from opening; the code below then
        // works with whatever rows the model holds.
        ui::warn(QStringLiteral("读取帐套配置信息失败！原因：") + e.text());
    }
    // Selecting the first row fills the pages through the grid's signal. With no rows there is no
    // selection change, so the page and its captions are set directly.
    if (m_model->count() > 0)
        setCurrentRow(0);
    else
        ShowDatabase();
}

// The boxes' leaving must not write a row through rules already destroyed.
TFormZT_Setup::~TFormZT_Setup()
{
    // The members, m_rules among them, are destroyed before the base class deletes the child
    // widgets, and a box losing focus at that point would still emit editingFinished.
    ui::detachFromChildren(*this);
}

// Creates the widgets first and connects them last, so nothing set up here runs a slot early. The
// object names matter: ShowDatabase finds btUserManager by its name.
void TFormZT_Setup::build()
{
    auto* add = new QToolButton(this);
    add->setObjectName(QStringLiteral("btAdd"));
    add->setText(QStringLiteral("+"));
    add->setToolTip(QStringLiteral("新建帐套"));
    auto* remove = new QToolButton(this);
    remove->setObjectName(QStringLiteral("btDelete"));
    remove->setText(QStringLiteral("-"));
    remove->setToolTip(QStringLiteral("删除帐套(只删除帐套配置，不删除数据库)"));
    auto* navigator = new QHBoxLayout;
    navigator->addWidget(add);
    navigator->addWidget(remove);
    navigator->addStretch();

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // One width for each grid column: the loop runs to ColumnCount, so a column added to the model
    // needs an entry here or the loop reads past the eight. They sum to 680, which fits the
    // minimum width of 700; the last column stretches over the rest.
    const int widths[] = {40, 140, 90, 80, 90, 70, 50, 120};
    for (int c = 0; c < ZTSetupGridModel::ColumnCount; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    m_grid->setMinimumWidth(700);

    // SQLite page.
    auto* sqlite = new QWidget(this);
    m_file = new QLineEdit(sqlite);
    m_file->setObjectName(QStringLiteral("Edit_DBName1"));
    auto* browse = new QPushButton(QStringLiteral("浏览..."), sqlite);
    browse->setObjectName(QStringLiteral("spBrowse"));
    // A push button in a QDialog is auto-default unless told otherwise, and Enter could then press
    // it. The buttons of the bottom row are switched off for the same reason.
    browse->setAutoDefault(false);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    m_folderLabel = new QLabel(QStringLiteral("系统默认的数据库存放位置是 ") +
                                   QDir::toNativeSeparators(m_rules->dataFolder()),
                               sqlite);
    m_folderLabel->setWordWrap(true);
    m_folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* sqliteForm = new QFormLayout(sqlite);
    sqliteForm->addRow(QStringLiteral("数据库文件："), fileRow);
    sqliteForm->addRow(m_folderLabel);

    // PostgreSQL page.
    auto* postgres = new QWidget(this);
    m_server = new QLineEdit(postgres);
    m_server->setObjectName(QStringLiteral("Edit_ServerName"));
    m_server->setPlaceholderText(QStringLiteral("地址或计算机名，可加\",端口\""));
    m_database = new QLineEdit(postgres);
    m_database->setObjectName(QStringLiteral("Edit_DBName2"));
    m_login = new QLineEdit(postgres);
    m_login->setObjectName(QStringLiteral("Edit_UserID"));
    m_password = new QLineEdit(postgres);
    m_password->setObjectName(QStringLiteral("Edit_UserPass"));
    m_password->setEchoMode(QLineEdit::Password);
    m_timeout = new QSpinBox(postgres);
    m_timeout->setObjectName(QStringLiteral("Edit_TimeOut"));
    // QSpinBox clamps to this range, so fillPages can show values from 0 to 600 and nothing
    // beyond.
    m_timeout->setRange(0, 600);
    auto* postgresForm = new QFormLayout(postgres);
    postgresForm->addRow(QStringLiteral("服务器："), m_server);
    postgresForm->addRow(QStringLiteral("数据库："), m_database);
    postgresForm->addRow(QStringLiteral("用户名："), m_login);
    postgresForm->addRow(QStringLiteral("密  码："), m_password);
    postgresForm->addRow(QStringLiteral("链接超时(秒)："), m_timeout);

    auto* usage = new QPlainTextEdit(usageText(), this);
    usage->setReadOnly(true);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    // The two database tabs start without a title because ShowDatabase writes it with the name of
    // the current row.
    m_pages->addTab(sqlite, QString());
    m_pages->addTab(postgres, QString());
    m_pages->addTab(usage, QStringLiteral("操作方法"));
    // The pages keep one height, so the grid does not jump when the row's type changes.
    m_pages->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The usage text gets at least the height of the PostgreSQL form, so that the fixed-height tab
    // widget has room for both.
    usage->setMinimumHeight(postgres->sizeHint().height());

    m_information = new QPlainTextEdit(m_rules->informationLines().join(QLatin1Char('\n')), this);
    m_information->setObjectName(QStringLiteral("Memo1"));
    m_information->setReadOnly(true);
    // Room for four text lines plus 12 pixels for frame and margins: with a line spacing of 16
    // that is 76 pixels.
    m_information->setMaximumHeight(m_information->fontMetrics().lineSpacing() * 4 + 12);

    auto* create = new QPushButton(QStringLiteral("创建正式数据库"), this);
    create->setObjectName(QStringLiteral("btCreate"));
    // The tag tells the two create buttons apart in their shared slot: 0 makes an ordinary
    // database, 1 one with demo data.
    create->setProperty(tagProperty, 0);
    auto* demo = new QPushButton(QStringLiteral("创建演示数据库"), this);
    demo->setObjectName(QStringLiteral("btDemo"));
    demo->setProperty(tagProperty, 1);
    // Created without a caption, since ShowDatabase gives it the text and the tag that suit the
    // type of the row.
    m_public = new QPushButton(this);
    m_public->setObjectName(QStringLiteral("btPublic"));
    auto* update = new QPushButton(QStringLiteral("升级数据库"), this);
    update->setObjectName(QStringLiteral("btUpdate"));
    auto* users = new QPushButton(QStringLiteral("PostgreSQL数据库登录用户维护"), this);
    users->setObjectName(QStringLiteral("btUserManager"));
    auto* exit = new QPushButton(QStringLiteral("退出[&E]"), this);
    exit->setObjectName(QStringLiteral("BitBtn1"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {create, demo, m_public, update, users}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    exit->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(exit);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(navigator);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_pages);
    layout->addWidget(m_information);
    layout->addLayout(buttons);
    resize(820, 600);

    connect(add, &QToolButton::clicked, this, &TFormZT_Setup::addRow);
    connect(remove, &QToolButton::clicked, this, &TFormZT_Setup::deleteRow);
    connect(create, &QPushButton::clicked, this, &TFormZT_Setup::btCreateClick);
    connect(demo, &QPushButton::clicked, this, &TFormZT_Setup::btCreateClick);
    connect(m_public, &QPushButton::clicked, this, &TFormZT_Setup::btPublicClick);
    connect(update, &QPushButton::clicked, this, &TFormZT_Setup::btUpdateClick);
    connect(users, &QPushButton::clicked, this, &TFormZT_Setup::btUserManagerClick);
    connect(browse, &QPushButton::clicked, this, &TFormZT_Setup::spBrowseClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // The selection model comes into being with setModel, so this connection has to follow it.
    // Setting another model later would need the connection made again.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                // The previous row is taken from m_current and not from the signal's second index,
                // so that code which has set m_current to -1 also prevents a post of the old row.
                const int previous = m_current;
                m_current = current.isValid() ? current.row() : -1;
                currentChanged(previous);
            });
    // A change to another row leaves the pages alone, as they show the current row only.
    connect(m_model, &ZTSetupGridModel::databaseChanged, this, [this](int row) {
        if (row == m_current) {
            ShowDatabase();
            fillPages();
        }
    });
    // After a reset the old row number may point at a different account set, and the selection
    // model clears itself without a signal, so the number is dropped here.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_current = -1; });
    // The filter turns Enter into a move to the next box; the focus loss then emits
    // editingFinished, which stores the edit. The spin box below gets the same pair.
    for (QLineEdit* edit : {m_file, m_server, m_database, m_login, m_password}) {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::editingFinished, this, &TFormZT_Setup::applyPages);
    }
    m_timeout->installEventFilter(this);
    connect(m_timeout, &QSpinBox::editingFinished, this, &TFormZT_Setup::applyPages);
}

// Checks m_current against the row count at the time of the call, so a number left over from a
// longer list gives -1 and not an access past the end.
int TFormZT_Setup::currentRow() const
{
    return m_current >= 0 && m_current < m_model->count() ? m_current : -1;
}

// Goes through the grid, whose signal sets m_current and refreshes the pages. Selecting the row
// that is already current emits nothing and so refreshes nothing.
void TFormZT_Setup::setCurrentRow(int row)
{
    m_grid->setCurrentIndex(m_model->index(row, ZTSetupGridModel::MC));
}

// Posts the row being left, then shows the new one. The result of the post is not looked at, so
// the selection moves on even when the row could not be written.
void TFormZT_Setup::currentChanged(int previous)
{
    if (previous >= 0 && previous < m_model->count() && previous != m_current)
        m_model->post(previous);
    ShowDatabase();
    fillPages();
}

// Type 0 selects the SQLite page and any other value the PostgreSQL page. Without a row it falls
// back to type 0 and an empty name. For a row of type 1 named A, tab 1 is shown with A in its
// title and btPublic offers to clear the log.
void TFormZT_Setup::ShowDatabase()
{
    const int row = currentRow();
    const int type = row < 0 ? 0 : m_model->row(row).DBType;
    const QString name = row < 0 ? QString() : m_model->row(row).MC;
    const int page = type == 0 ? SQLitePage : PostgreSQLPage;
    // The page to show first, so that hiding the other does not move on to the usage page.
    m_pages->setTabVisible(page, true);
    m_pages->setCurrentIndex(page);
    m_pages->setTabVisible(page == SQLitePage ? PostgreSQLPage : SQLitePage, false);
    m_pages->setTabText(page, QStringLiteral("请配置[%1]数据库").arg(name));
    m_public->setText(page == SQLitePage ? QStringLiteral("压缩修复数据库")
                                         : QStringLiteral("清除数据库日志"));
    // btPublicClick decides by this tag, so the caption and the action change together.
    m_public->setProperty(tagProperty, page);
    // Logins belong to the server: there are none to keep for a SQLite file.
    if (auto* users = findChild<QPushButton*>(QStringLiteral("btUserManager")))
        users->setEnabled(page == PostgreSQLPage);
}

// Loads the boxes from the current row, or with the defaults of an empty row when there is none.
void TFormZT_Setup::fillPages()
{
    const int row = currentRow();
    const AccountSetRow r = row < 0 ? AccountSetRow() : m_model->row(row);
    // While this is set applyPages returns at once, so a half-filled page cannot be copied into
    // the row.
    m_filling = true;
    m_file->setText(r.DBName1);
    m_server->setText(r.ServerName);
    m_database->setText(r.DBName2);
    m_login->setText(r.UserID);
    m_password->setText(r.UserPass);
    m_timeout->setValue(r.TimeOut);
    m_filling = false;
    // Without a row there is nothing to edit or compact, so the pages and btPublic are disabled.
    // The casts give the list one element type.
    for (QWidget* w : {static_cast<QWidget*>(m_pages), static_cast<QWidget*>(m_public)})
        w->setEnabled(row >= 0);
}

// Stores the boxes in the current row. It is called on leaving a box and again before actions that
// need the row up to date, so it must be harmless when nothing has changed.
void TFormZT_Setup::applyPages()
{
    const int row = currentRow();
    if (m_filling || row < 0)
        return;
    AccountSetRow r = m_model->row(row);
    const AccountSetRow before = r;
    r.DBName1 = m_file->text().trimmed();
    r.ServerName = m_server->text().trimmed();
    r.DBName2 = m_database->text().trimmed();
    r.UserID = m_login->text().trimmed();
    // The password is taken as typed: blanks at its ends count, unlike in the other text boxes.
    r.UserPass = m_password->text();
    r.TimeOut = m_timeout->value();
    // Rows that come out equal are not written again: a file box holding " a.db " over a stored
    // "a.db" is trimmed and causes no write.
    if (r.DBName1 != before.DBName1 || r.ServerName != before.ServerName ||
        r.DBName2 != before.DBName2 || r.UserID != before.UserID || r.UserPass != before.UserPass ||
        r.TimeOut != before.TimeOut)
        m_model->setRow(row, r);
}

// Edits go into the row first, then the name is checked, then the row is posted. The copy returned
// is read after the post, so it shows the row as the model holds it from then on.
std::optional<AccountSetRow> TFormZT_Setup::postedRow()
{
    applyPages();
    const int row = currentRow();
    if (row < 0)
        return std::nullopt;
    if (m_model->row(row).MC.trimmed().isEmpty()) {
        ui::warn(QStringLiteral("[帐套名称]没有填写！"));
        return std::nullopt;
    }
    if (!m_model->post(row))
        return std::nullopt;
    return m_model->row(row);
}

// Open edits are stored before the selection moves, while the boxes still belong to the old row.
// The new row then opens with its name cell in edit mode.
void TFormZT_Setup::addRow()
{
    applyPages();
    const int row = m_model->append(m_rules->newRow());
    setCurrentRow(row);
    m_grid->setFocus();
    m_grid->edit(m_model->index(row, ZTSetupGridModel::MC));
}

void TFormZT_Setup::deleteRow()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const QString name = m_model->row(row).MC;
    if (!ui::askYesNo(QStringLiteral("删除帐套[%1]吗?(只删除帐套配置，不删除数据库)").arg(name),
                      QStringLiteral("提示："), false))
        return;
    // Forgotten before the removal, so that a selection change on the way finds no previous row to
    // post; the number would by then name a deleted row or its neighbour.
    m_current = -1;
    m_model->remove(row);
    // The row that moves up into the gap is selected, or the new last one: deleting row 2 of rows
    // 0 to 4 selects 2, deleting row 4 selects 3.
    if (m_model->count() > 0)
        setCurrentRow(std::min(row, m_model->count() - 1));
    // Needed when the last account set is gone: no row is selected then, and this blanks and
    // disables the pages.
    ShowDatabase();
    fillPages();
}

// Serves both create buttons. The sender is read before postedRow, which may show a message; a
// direct call has no sender and creates nothing.
void TFormZT_Setup::btCreateClick()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    const auto row = postedRow();
    if (!button || !row)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor puts the cursor back on leaving the function, also when the rules throw.
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    m_rules->btCreateClick(*row, button->property(tagProperty).toInt() == 1, button->text());
}

void TFormZT_Setup::btPublicClick()
{
    const auto row = postedRow();
    if (!row)
        return;
    if (m_public->property(tagProperty).toInt() == SQLitePage)
        m_rules->compactDatabase(*row);
    else
        m_rules->clearDatabaseLog(*row);
}

void TFormZT_Setup::btUpdateClick()
{
    const auto row = postedRow();
    if (!row)
        return;
    // The update dialog works on the connected account set, so it is opened only once the
    // connection to this row's database has succeeded.
    const bool connected = row->DBType == 0 ? m_rules->ConnectAccessDB(*row, true)
                                            : m_rules->ConnectSQLServerDB(*row, 2);
    if (connected)
        ui::runDialogIfProvided(QStringLiteral("TFormZT_UpdateDB"), this);
}

// There is no type check here because ShowDatabase enables the button for PostgreSQL rows only.
void TFormZT_Setup::btUserManagerClick()
{
    const auto row = postedRow();
    if (!row)
        return;
    if (m_rules->ConnectSQLServerDB(*row, 1))
        ui::runDialogIfProvided(QStringLiteral("TFormUserManager"), this);
}

void TFormZT_Setup::spBrowseClick()
{
    ui::FileRequest request;
    request.caption = QStringLiteral("选择数据库");
    request.folder = m_rules->dataFolder();
    request.filter = QStringLiteral("SQLite files (*.db)|*.db");
    request.defaultSuffix = QStringLiteral("db");
    const auto chosen = ui::Prompter::current().openFileName(request);
    if (!chosen)
        return;
    // setText does not emit editingFinished, so the chosen file has to be stored by an explicit
    // call.
    m_file->setText(*chosen);
    applyPages();
}

// Accepting, rejecting and closing the window all end here. The row is written before the base
// class finishes the dialog.
void TFormZT_Setup::done(int result)
{
    // A pending edit is written on closing; a refusal is not told then.
    applyPages();
    if (currentRow() >= 0)
        m_model->post(currentRow(), false);
    QDialog::done(result);
}

// Enter is consumed after moving the focus, so neither the box nor the dialog acts on it as well.
bool TFormZT_Setup::eventFilter(QObject* watched, QEvent* event)
{
    if (ui::isPlainEnter(event)) {
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Ctrl+/ shows the server address text of the current row, with open edits stored first. When the
// rules have no text nothing appears, and the key is consumed either way.
void TFormZT_Setup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Slash && (event->modifiers() & Qt::ControlModifier)) {
        applyPages();
        const int row = currentRow();
        if (row >= 0)
            if (const auto text = m_rules->serverAddressText(m_model->row(row)))
                ui::inform(*text, QStringLiteral("提示："));
        return;
    }
    QDialog::keyPressEvent(event);
}

// The names are the keys by which other code opens these windows, so they must stay as they are.
// The factories that call currentModule do so on opening a window, so the data module need not
// exist yet when they are registered.
void registerAccountSetWindows(ui::QtDialogRunner& runner)
{
    runner.registerFactory(QStringLiteral("TFormZT_Setup"),
                           [](QWidget* owner, const QVariantMap&) -> std::unique_ptr<QDialog> {
                               return std::make_unique<TFormZT_Setup>(owner);
                           });
    runner.registerDialog<TFormZT_Backup>(QStringLiteral("TFormZT_Backup"));
    runner.registerDialog<TFormZT_Restore>(QStringLiteral("TFormZT_Restore"));
    runner.registerDialog<TFormZT_QY>(QStringLiteral("TFormZT_QY"));
    runner.registerDialog<TFormChangeZT>(QStringLiteral("TFormChangeZT"));
    runner.registerDialog<TFormZT_Option>(QStringLiteral("TFormZT_Option"));
    runner.registerFactory(
        QStringLiteral("TFormZT_UpdateDB"),
        [](QWidget* owner, const QVariantMap& arguments) -> std::unique_ptr<QDialog> {
            // The argument "upgrade" selects the restricted form; when it is absent the value
            // converts to false and the manager's form is made.
            dm::TFormDM& module = currentModule();
            if (arguments.value(QStringLiteral("upgrade")).toBool())
                return TFormZT_UpdateDB::CreateForUpgrade(module, owner);
            return std::make_unique<TFormZT_UpdateDB>(module, owner);
        });
    runner.registerFactory(QStringLiteral("TFormZT_JZ"),
                           [](QWidget* owner, const QVariantMap&) -> std::unique_ptr<QDialog> {
                               return std::make_unique<TFormZT_JZ>(currentModule(), owner);
                           });
    runner.registerFactory(QStringLiteral("TFormZT_InOut"),
                           [](QWidget* owner, const QVariantMap&) -> std::unique_ptr<QDialog> {
                               return std::make_unique<TFormZT_InOut>(currentModule(), owner);
                           });
    runner.registerFactory(QStringLiteral("TFormZT_Clear"),
                           [](QWidget* owner, const QVariantMap&) -> std::unique_ptr<QDialog> {
                               return std::make_unique<TFormZT_Clear>(currentModule(), owner);
                           });
    runner.registerFactory(
        QStringLiteral("TFormZT_JK_Database"),
        [](QWidget* owner, const QVariantMap&) -> std::unique_ptr<QDialog> {
            dm::TFormDM& module = currentModule();
            // This dialog is given the ini file by reference, so a missing one has to stop here
            // before it is dereferenced.
            if (!module.DefaultIni())
                throw std::logic_error("TFormZT_JK_Database needs Default.ini");
            return std::make_unique<TFormZT_JK_Database>(
                *module.DefaultIni(),
                QDir(module.session().ProgramFolder).filePath(QStringLiteral("secrets.json")),
                owner);
        });
}

// With a runner of another kind the cast gives null and nothing is registered.
void registerAccountSetWindows()
{
    if (auto* runner = dynamic_cast<ui::QtDialogRunner*>(&ui::DialogRunner::current()))
        registerAccountSetWindows(*runner);
}

}  // namespace accountsets
