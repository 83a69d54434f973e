/*
 * Holds the account-set directory in memory for a Qt table view and writes edits straight back. A
 * cell edit runs from setData through setRow to write, which hands the line to the directory; when
 * that refuses, the line keeps its values and stays dirty, so a later edit or post tries again.
 * savedName ties a line to its directory entry and is empty until the first successful save. The
 * list starts empty, so reload comes first.
 */
#include "accountsets/ZTSetupGridModel.h"

#include "platform/db/Dialect.h"
#include "platform/prompts/Prompter.h"

namespace accountsets {

namespace {

const char* const dateFormat = "yyyy/MM/dd";

// Qt::Checked is 2, so a plain true, which converts to 1, reads as unticked here, and so does the
// partly ticked state.
bool checked(const QVariant& value)
{
    return value.toInt() == Qt::Checked;
}

// A rule of the directory is told as it is; any other failure with what failed.
void tellFailure(const db::Error& e, const QString& action)
{
    if (dynamic_cast<const db::Refusal*>(&e))
        ui::warn(e.text());
    else
        ui::showFailure(action, e.text());
}

}  // namespace

ZTSetupGridModel::ZTSetupGridModel(AccountSetDirectory& directory, QObject* parent)
    : QAbstractTableModel(parent), m_directory(directory)
{
}

void ZTSetupGridModel::reload()
{
    beginResetModel();
    m_rows.clear();
    // A loaded line starts clean with savedName equal to its name; an appended one starts dirty
    // with savedName empty.
    for (const AccountSetRow& row : m_directory.rowsByPosition())
        m_rows << Line{row, row.MC, false};
    endResetModel();
}

// On a refusal only the dirty flag changes. savedName keeps the old name, so the next try still
// addresses the entry the directory has.
bool ZTSetupGridModel::write(Line& line, bool tell)
{
    // A saved line whose name was blanked does not stop here: it goes on to the directory, which
    // decides.
    if (line.row.MC.trimmed().isEmpty() && line.savedName.isEmpty())
        return false;  // a new row is written once it has a name
    try {
        m_directory.save(line.row, line.savedName);
    } catch (const db::Error& e) {
        line.dirty = true;
        if (tell)
            tellFailure(e, QStringLiteral("保存帐套"));
        return false;
    }
    // The trimmed name is taken over only after the save, so " A " becomes "A" in the cell and in
    // savedName together.
    line.row.MC = line.row.MC.trimmed();
    line.savedName = line.row.MC;
    line.dirty = false;
    // Saving a default row unticks the other rows in the grid; no save is called for them here. A
    // line with the same name in other letter case keeps its tick.
    if (line.row.Default != 0) {
        for (Line& other : m_rows)
            if (&other != &line && other.row.MC.compare(line.row.MC, Qt::CaseInsensitive) != 0)
                other.row.Default = 0;
        Q_EMIT dataChanged(index(0, Default), index(count() - 1, Default));
    }
    return true;
}

// A clean, saved line answers true without a write, so repeated calls cost nothing. An index
// outside the list, such as -1 for no current row, answers false.
bool ZTSetupGridModel::post(int index, bool tell)
{
    if (index < 0 || index >= count())
        return false;
    Line& line = m_rows[index];
    if (!line.dirty && !line.savedName.isEmpty())
        return true;
    return write(line, tell);
}

// The caller must pass an existing row, as `at` is not checked here.
bool ZTSetupGridModel::setRow(int at, const AccountSetRow& row)
{
    Line& line = m_rows[at];
    // Compared before the assignment below, which overwrites the old values.
    const bool database = line.row.DBType != row.DBType || line.row.MC != row.MC;
    line.row = row;
    line.dirty = true;
    const bool written = write(line);
    // Sent even after a refusal, because the grid keeps the new values; it covers the whole row
    // since write may have trimmed the name.
    Q_EMIT dataChanged(index(at, 0), index(at, ColumnCount - 1));
    if (database)
        Q_EMIT databaseChanged(at);
    return written;
}

int ZTSetupGridModel::append(const AccountSetRow& row)
{
    const int at = count();
    beginInsertRows({}, at, at);
    m_rows << Line{row, QString(), true};
    endInsertRows();
    return at;
}

void ZTSetupGridModel::remove(int at)
{
    // The entry is removed by its saved name, not the one in the cell, which may be an edit the
    // directory refused. A line never saved leaves the grid only; if the directory fails, the line
    // stays.
    const QString name = m_rows.at(at).savedName;
    if (!name.isEmpty()) {
        try {
            m_directory.remove(name);
        } catch (const db::Error& e) {
            tellFailure(e, QStringLiteral("删除帐套"));
            return;
        }
    }
    beginRemoveRows({}, at, at);
    m_rows.removeAt(at);
    endRemoveRows();
    // The directory renumbers its rows 1..n; so does the grid.
    for (int i = 0; i < count(); ++i)
        m_rows[i].row.XH = i + 1;
    // Without rows, count() - 1 would be -1 and give an invalid index.
    if (count() > 0)
        Q_EMIT dataChanged(index(0, XH), index(count() - 1, XH));
}

// The table is flat: only the invalid root index has rows, so a view finds no children below a
// cell.
int ZTSetupGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

int ZTSetupGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ZTSetupGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const AccountSetRow& r = m_rows.at(index.row()).row;
    const auto tick = [](bool on) { return on ? Qt::Checked : Qt::Unchecked; };
    if (role == Qt::CheckStateRole) {
        // One DBType feeds two tick columns: 0 ticks SQLite and any other value PostgreSQL, so
        // exactly one of them is ticked. HeadOffice is inverted, ticked when ZTType is 0.
        switch (index.column()) {
            case SQLite:
                return tick(r.DBType == 0);
            case PostgreSQL:
                return tick(r.DBType != 0);
            case HeadOffice:
                return tick(r.ZTType == 0);
            case Default:
                return tick(r.Default != 0);
            default:
                return {};
        }
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
        case XH:
            return r.XH;
        case MC:
            return r.MC;
        case RQ:
            return r.RQ.toString(QLatin1String(dateFormat));
        case Detail:
            return r.Detail;
        default:
            return {};
    }
}

bool ZTSetupGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= count())
        return false;
    // Edits go into a copy, so a rejected date or column leaves the line as it was.
    AccountSetRow r = m_rows.at(index.row()).row;
    if (role == Qt::CheckStateRole) {
        switch (index.column()) {
            case SQLite:
                // Unticking one database column picks the other: SQLite unticked gives DBType 1,
                // PostgreSQL unticked gives 0.
                r.DBType = checked(value) ? 0 : 1;
                break;
            case PostgreSQL:
                r.DBType = checked(value) ? 1 : 0;
                break;
            case HeadOffice:
                r.ZTType = checked(value) ? 0 : 1;
                break;
            case Default:
                r.Default = checked(value) ? 1 : 0;
                break;
            default:
                return false;
        }
    } else if (role == Qt::EditRole) {
        switch (index.column()) {
            case MC:
                r.MC = value.toString();
                break;
            case Detail:
                r.Detail = value.toString();
                break;
            case RQ: {
                const QDate date = db::toDateTime(value.toString()).date();
                if (!date.isValid()) {
                    ui::warn(QStringLiteral("[建帐日期]的值[%1]不是合法的日期！")
                                 .arg(value.toString().trimmed()));
                    return false;
                }
                r.RQ = date;
                break;
            }
            default:
                return false;
        }
    } else {
        return false;
    }
    // The result of the save is not passed on: the view gets true because the value stays in the
    // grid even when the directory refuses it.
    setRow(index.row(), r);
    return true;
}

// Tick columns are checkable but not editable, so no text editor opens over them; XH is read-only
// because the numbering follows the row order.
Qt::ItemFlags ZTSetupGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    switch (index.column()) {
        case XH:
            return f;
        case SQLite:
        case PostgreSQL:
        case HeadOffice:
        case Default:
            return f | Qt::ItemIsUserCheckable;
        default:
            return f | Qt::ItemIsEditable;
    }
}

QVariant ZTSetupGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
        case XH:
            return QStringLiteral("序号");
        case MC:
            return QStringLiteral("帐套名称");
        case RQ:
            return QStringLiteral("建帐日期");
        // Two-level titles "数据库类型|SQLite" are drawn as two lines.
        case SQLite:
            return QStringLiteral("数据库类型\nSQLite");
        case PostgreSQL:
            return QStringLiteral("数据库类型\nPostgreSQL");
        case HeadOffice:
            return QStringLiteral("总店帐套");
        case Default:
            return QStringLiteral("默认");
        case Detail:
            return QStringLiteral("说明");
        default:
            return {};
    }
}

}  // namespace accountsets
