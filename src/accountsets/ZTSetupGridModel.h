#pragma once

#include "accountsets/AccountSetDirectory.h"

#include <QAbstractTableModel>
#include <QList>

namespace accountsets {

// The directory grid of the account-set manager: one line per GG_ZT row, in XH order. An edit
// is written to the directory at once; a row that cannot be written yet (no name, a name
// already used) stays in the grid and is written by the next edit that makes it valid.
class ZTSetupGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { XH, MC, RQ, SQLite, PostgreSQL, HeadOffice, Default, Detail, ColumnCount };

    explicit ZTSetupGridModel(AccountSetDirectory& directory, QObject* parent = nullptr);

    // Reads the directory (empty until then). Throws db::Error.
    void reload();
    const AccountSetRow& row(int index) const { return m_rows.at(index).row; }
    int count() const { return int(m_rows.size()); }
    // Replaces a row's values (from the database pages) and writes it; answers whether the
    // directory holds it now. A refusal is told to the user.
    bool setRow(int index, const AccountSetRow& row);
    // Writes a row that is not in the directory yet or has edits the directory refused; with
    // `tell` a refusal is shown.
    bool post(int index, bool tell = true);
    // Appends a new row with the given defaults; it is written once it has a name.
    int append(const AccountSetRow& row);
    // Removes the directory entry only, never the database.
    void remove(int index);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    // DBType or MC of a row changed: the database pages follow.
    void databaseChanged(int index);

private:
    struct Line {
        AccountSetRow row;
        QString savedName;  // the MC the directory knows the row by; empty when not written yet
        bool dirty = false;
    };
    bool write(Line& line, bool tell = true);

    AccountSetDirectory& m_directory;
    QList<Line> m_rows;
};

}  // namespace accountsets
