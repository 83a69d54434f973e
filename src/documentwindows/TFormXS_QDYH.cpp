/*
 * Shows the lines of a saved slip in a grid, with a signer list and a password box above it, and
 * leaves loading, recalculation and writing to the rules object. The constructor builds the
 * widgets first, then opens the rules, fills the signer list and lays out the columns. After that
 * each field change in the lines refreshes the two footers. Confirming hands signer and password
 * to the rules, and the dialog closes as accepted only if they report success.
 */
#include "documentwindows/TFormXS_QDYH.h"

#include "datamodule/GridLayout.h"
#include "datamodule/NumericEntry.h"
#include "datamodule/TFormDM.h"
#include "datamodule/ui/GridSupport.h"
#include "documentwindows/DocumentWindow.h"
#include "platform/prompts/ErrorGuard.h"
#include "platform/ui/grid/DataGrid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

namespace documentwindows {

TFormXS_QDYH::TFormXS_QDYH(dm::TFormDM& module, const QString& number, QWidget* parent)
    : QDialog(parent), m_module(module), m_rules(module, number)
{
    setObjectName(QStringLiteral("TFormXS_QDYH"));
    setWindowTitle(QStringLiteral("店长签单优惠"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);
    m_signer = new QComboBox(this);
    m_signer->setObjectName(QStringLiteral("DBLookupComboboxEh_QDR"));
    auto* signerLabel = new QLabel(QStringLiteral("签单人(F1)："), this);
    signerLabel->setBuddy(m_signer);
    m_signerName = new QLineEdit(this);
    m_signerName->setReadOnly(true);
    // The name only mirrors the chosen signer, so it is kept out of the focus order that Enter
    // walks through.
    m_signerName->setFocusPolicy(Qt::NoFocus);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("Edit_MM"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(12);
    auto* passwordLabel = new QLabel(QStringLiteral("密码："), this);
    passwordLabel->setBuddy(m_password);
    top->addWidget(signerLabel);
    top->addWidget(m_signer);
    top->addWidget(m_signerName);
    top->addWidget(passwordLabel);
    top->addWidget(m_password);
    top->addStretch();

    m_grid = new ui::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    layout->addWidget(m_grid, 1);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    auto* columnsButton = new QPushButton(QStringLiteral("表栏[&B]"), this);
    auto* confirm = new QPushButton(QStringLiteral("确认[&O]"), this);
    confirm->setObjectName(QStringLiteral("BitBtn1"));
    auto* leave = new QPushButton(QStringLiteral("退出[&E]"), this);
    leave->setObjectName(QStringLiteral("BitBtn2"));
    // QPushButton turns auto-default on inside a dialog, and Enter would then press a button.
    // Switched off, Enter is left to keyPressEvent, which moves the focus.
    for (QPushButton* button : {columnsButton, confirm, leave})
        button->setAutoDefault(false);
    buttons->addWidget(columnsButton);
    buttons->addStretch();
    buttons->addWidget(confirm);
    buttons->addWidget(leave);
    connect(confirm, &QPushButton::clicked, this,
            [this] { ui::runGuarded(QString(), [this] { BitBtn1Click(); }); });
    connect(leave, &QPushButton::clicked, this, &QDialog::reject);
    connect(columnsButton, &QPushButton::clicked, this,
            [this] { dm::ShowGridSetup(*m_grid, QStringLiteral("XS_QDYH"), this); });
    // Each entry carries two values: the code under the default user role, which confirming reads,
    // and the bare name under the next role, which is shown here.
    connect(m_signer, &QComboBox::currentIndexChanged, this, [this] {
        m_signerName->setText(m_signer->currentData(Qt::UserRole + 1).toString());
    });

    // An error while loading is caught by the guard and does not leave the constructor. The steps
    // after the failing one are then skipped, so columns and footers may be absent.
    ui::runGuarded(QString(), [this] {
        m_rules.open();
        // The blank first entry keeps the first employee from being preselected. Until someone is
        // chosen, confirming passes an empty code.
        m_signer->addItem(QString(), QString());
        data::Dataset& signers = m_rules.signers();
        for (signers.first(); !signers.eof(); signers.next()) {
            const QString code = signers.field(QStringLiteral("BM")).asString();
            const QString name = signers.field(QStringLiteral("MC")).asString();
            m_signer->addItem(code + QLatin1Char(' ') + name, code);
            // The name is set on the entry just added, hence count() - 1.
            m_signer->setItemData(m_signer->count() - 1, name, Qt::UserRole + 1);
        }
        m_grid->setDataset(&m_rules.lines());
        QList<ui::GridColumn> columns;
        const QStringList readOnly{QStringLiteral("XH"),   QStringLiteral("SPBM"),
                                   QStringLiteral("SPMC"), QStringLiteral("SX01"),
                                   QStringLiteral("SX02"), QStringLiteral("SX03"),
                                   QStringLiteral("JLDW"), QStringLiteral("SL")};
        const QStringList titles{QStringLiteral("序号"), QStringLiteral("商品编码"),
                                 QStringLiteral("商品名称"), QStringLiteral("商品属性1"),
                                 QStringLiteral("商品属性2"), QStringLiteral("商品属性3"),
                                 QStringLiteral("单位"), QStringLiteral("数量")};
        // Widths in digits, as on the slip: the goods and the prices fit the dialog together.
        const int widths[]{3, 10, 16, 6, 6, 6, 3, 7};
        const dm::Session& session = m_module.session();
        // titles and widths are read by the same index as readOnly, so a column added to or moved
        // in one list must be changed in all three. The attribute columns are indexes 3 to 5 and
        // take captions 0 to 2: SX02 is index 4 and takes caption 1.
        for (int i = 0; i < readOnly.size(); ++i) {
            QString title = titles.at(i);
            if (i >= 3 && i <= 5 && !session.GoodsAttributeCaptions.at(std::size_t(i - 3)).isEmpty())
                title = session.GoodsAttributeCaptions.at(std::size_t(i - 3));
            columns << ui::columnOf(readOnly.at(i), title,
                                    ui::digitsWidth(fontMetrics(), widths[i]), true);
            // An attribute column is shown only if the session gave it a title other than the
            // default one. With an empty caption the title stays "商品属性2", for example, and the
            // column is hidden.
            if (i >= 3 && i <= 5)
                columns.last().visible = title != titles.at(i);
        }
        // The price fields follow the eight goods columns, and a coloured title sets them apart.
        for (const auto& [field, title, width] :
             {std::tuple{"PRICE", "定价", 8}, std::tuple{"ZK", "折扣(%)", 6},
              std::tuple{"DJ", "单价", 8}, std::tuple{"JE", "实洋", 10}}) {
            ui::GridColumn column = ui::columnOf(QString::fromLatin1(field), QString::fromUtf8(title),
                                                 ui::digitsWidth(fontMetrics(), width));
            column.titleColor = QColor::fromRgba(dm::BlueTitleColor);
            columns << column;
        }
        // Index 1 is the goods code column, which carries the word for the total. Index 0 is only
        // three digits wide.
        columns[1].footerValue = ui::FooterValue::Text;
        columns[1].footerText = QStringLiteral("合  计");
        m_grid->setColumns(columns);
        m_grid->setFooterRowCount(1);
        // The layout is applied once the columns are in place, under the same key that the column
        // setup button uses.
        dm::ApplyGridLayout(*m_grid, QStringLiteral("XS_QDYH"));
        // The fields take the grid's titles as their labels, and the rules pass those labels along
        // when a decimal is entered.
        ui::labelFieldsAsTitled(*m_grid, m_rules.lines());
        // Editing starts at the unit price of the first line. The column is looked up by field
        // name, so its position does not matter.
        m_grid->setCurrentIndex(m_grid->model()->index(0, m_grid->columnOfField(QStringLiteral("DJ"))));
        showTotals();
    });
    // A line's change event comes before the recalculation that writes its amount: the sums are
    // taken again at every field written, the amount's included.
    connect(&m_rules.lines(), &data::Dataset::fieldChanged, this, [this] {
        m_rules.Calculate();
        showTotals();
    });
    resize(900, 480);
}

// Writes both sums into the footers as text. The columns are found by field name, so the code does
// not depend on their order. The quantity follows the session's decimals, while the amount has two
// fixed ones: 12.5 is shown as 12.50.
void TFormXS_QDYH::showTotals()
{
    const dm::Session& session = m_module.session();
    m_grid->setColumnFooter(m_grid->columnOfField(QStringLiteral("SL")), ui::FooterValue::Text,
                            dm::FormatNumber(0, session.QuantityDecimals, false,
                                             m_rules.totalQuantity()));
    m_grid->setColumnFooter(m_grid->columnOfField(QStringLiteral("JE")), ui::FooterValue::Text,
                            QString::number(m_rules.totalAmount(), 'f', 2));
}

// Passes the code of the chosen entry, not its visible text, to the rules. On a refusal the dialog
// stays open with the edits kept, and the focus goes to the field the outcome names. If it names
// none, the focus is left where it is.
void TFormXS_QDYH::BitBtn1Click()
{
    const SignedPriceChange::Outcome outcome =
        m_rules.confirm(m_signer->currentData().toString(), m_password->text());
    if (outcome.confirmed) {
        accept();
        return;
    }
    if (outcome.focus == QLatin1String("signer"))
        m_signer->setFocus();
    else if (outcome.focus == QLatin1String("password"))
        m_password->setFocus();
}

void TFormXS_QDYH::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        m_signer->setFocus();
        return;
    }
    // Outside the grid Enter acts like Tab, on the buttons as well. isAncestorOf does not count
    // the grid itself, so the grid is compared separately. Inside the grid the key goes on to the
    // base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !m_grid->isAncestorOf(focusWidget()) && focusWidget() != m_grid) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace documentwindows
