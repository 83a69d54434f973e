/*
 * Builds the window around the rules of one code register: it opens the rows, then makes the grid
 * columns from their fields. Settlement methods get more: in-memory lists of types and accounts
 * for the lookups, a double click that opens the account path picker, and a layout taken from the
 * column settings. The dialog wraps the same panel for modal use.
 */
#include "masterdata/CodeRegisterPanel.h"

#include "datamodule/Choosers.h"
#include "datamodule/ui/GridSupport.h"
#include "platform/ui/grid/DataGrid.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace masterdata {

CodeRegisterPanel::CodeRegisterPanel(db::Database& database, CodeRegister::Table table,
                                     QWidget* parent)
    : RulesPanel(QString(), {false, false, false}, parent, database, table)
{
    // The base class gets an empty title because the caption comes from rules(), which is
    // available only once the base has been built.
    setWindowTitle(rules().caption());
    if (table == CodeRegister::Table::MemberLevels) {
        connect(addToolButton(QStringLiteral("更新[&U]")), &QAction::triggered, this,
                [this] { guarded([this] { rules().pushLevels(); }); });
        belowGrid().addWidget(new QLabel(
            QStringLiteral("提示：当且仅当[适用价格]是[定价]时,[适用折扣]才生效."), this));
    }
    const bool settlement = table == CodeRegister::Table::SettlementMethods;
    // The name must stay the same as the one passed to ApplyGridLayout() in setUpColumns(), so
    // that both mean the same settings.
    if (settlement)
        addColumnSettingsButton(QStringLiteral("FormZL_JSFS"));
    // setUpColumns() reads the fields that open() creates, so the order matters; if open() throws,
    // no columns are set up.
    guarded([this] {
        rules().open();
        setUpColumns();
    });
    // The settlement methods show their default account and type beside the name.
    resize(settlement ? 900 : 600, 400);
}

void CodeRegisterPanel::setUpColumns()
{
    data::Dataset& rows = rules().rows();
    grid().setDataset(&rows);
    const bool settlement =
        rows.findField(QStringLiteral("LX")) && rows.findField(QStringLiteral("KMQC"));
    if (settlement) {
        m_types.addField(QStringLiteral("LX"), data::FieldKind::Integer);
        m_types.addField(QStringLiteral("MC"), data::FieldKind::Text, 20);
        m_types.createDataset();
        for (const auto& [code, name] : CodeRegister::settlementTypes())
            m_types.appendRecord({code, name});
        // BM is the key and LB the text shown: the code, a blank and the indented name. An account
        // 1002 with CC 1 reads "1002", three blanks, then its name.
        m_accounts.addField(QStringLiteral("BM"), data::FieldKind::Text, 20);
        m_accounts.addField(QStringLiteral("LB"), data::FieldKind::Text, 80);
        m_accounts.createDataset();
        for (const AccountChoice& account : rules().accountChoices())
            m_accounts.appendRecord({account.code, account.code + u' ' + account.caption});
        // A double click picks the default account by its path among the asset accounts.
        connect(&grid(), &QAbstractItemView::doubleClicked, this, [this] {
            guarded([this] {
                QStringList path;
                QString fullName;
                QString kind;
                if (dm::ChooseLedgerAccountPath(QStringLiteral("1"), path, fullName, kind, this))
                    rules().setAccountPath(fullName, path);
            });
        });
    }
    QList<ui::GridColumn> columns =
        fieldColumns(rows, {QStringLiteral("MC"), QStringLiteral("KMQC")}, 80,
                     [this, settlement](const data::Field& field, ui::GridColumn& column) {
                         // The drop-down shows LB while the field keeps BM, so a choice changes
                         // KMBM and the rules' handler fills in the account's name and path.
                         if (settlement && field.isNamed(u"KMBM")) {
                             column.lookupDataset = &m_accounts;
                             column.lookupKeyField = QStringLiteral("BM");
                             column.lookupResultField = QStringLiteral("LB");
                         }
                         if (field.isNamed(u"JG"))
                             column.pickList = {QStringLiteral("定  价"), QStringLiteral("批发价"),
                                                QStringLiteral("零售价"), QStringLiteral("会员价")};
                     });
    if (settlement) {
        // The type's name stands beside its number.
        for (int i = 0; i < columns.size(); ++i) {
            if (columns[i].fieldName.compare(QLatin1String("LX"), Qt::CaseInsensitive) != 0)
                continue;
            // The copy keeps LX as its field, so one value appears twice: 4 in the first column,
            // 应收账款 in the second. The break after the insertion is essential, because the copy at
            // i + 1 also matches LX and would be copied again without end.
            ui::GridColumn name = columns[i];
            name.title = QStringLiteral("结算方式类型|名称");
            name.width = 120;
            name.lookupDataset = &m_types;
            name.lookupKeyField = QStringLiteral("LX");
            name.lookupResultField = QStringLiteral("MC");
            columns.insert(i + 1, name);
            break;
        }
    }
    // Comes before the saved layout is applied, since setting the columns afterwards would replace
    // what the layout arranged.
    grid().setColumns(columns);
    // The settlement window is laid out from the operator's column settings.
    if (settlement)
        dm::ApplyGridLayout(grid(), QStringLiteral("FormZL_JSFS"));
}

// The dialog is the panel's Qt parent and deletes it, so m_panel needs no delete of its own.
CodeRegisterDialog::CodeRegisterDialog(db::Database& database, CodeRegister::Table table,
                                       QWidget* parent)
    : RegisterDialog(parent), m_panel(new CodeRegisterPanel(database, table, this))
{
    setPanel(m_panel);
}

}  // namespace masterdata
