#pragma once

#include "platform/data/DatasetError.h"
#include "platform/data/Field.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

class QSqlQuery;
class QSqlRecord;

namespace db {
class Database;
struct TableColumns;
}

namespace data {

class FilterExpression;

// The query object and in-memory table every window stands on. In query mode it loads all rows
// of a statement into memory; in in-memory mode it holds rows of declared fields. Either way it
// offers a cursor over the visible (filtered, sorted) rows, editing with row events, and, with
// an update table, writes changes back at once or in a batch inside the caller's transaction.
//
// Positions ("row") count from 0 over the visible rows; recNo() counts from 1 as the original
// did. Handlers refuse an action by throwing; the dataset is then left as it was and the
// exception propagates to the caller.
class Dataset : public QObject {
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class UpdateMode {
        Immediate,  // each post and remove is written at once
        Batch,      // changes wait for applyUpdates()
    };
    enum class RowStatus { Unchanged, Inserted, Modified, Deleted };
    enum class LocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)

    // A stable row id: survives sorting, filtering, inserts and removals of other rows.
    using Bookmark = qint64;
    static constexpr Bookmark NoBookmark = -1;

    using Handler = std::function<void(Dataset& dataset)>;
    // Decides whether the row the fields currently read is visible.
    using FilterPredicate = std::function<bool(const Dataset& dataset)>;

    explicit Dataset(QObject* parent = nullptr);
    explicit Dataset(db::Database& database, QObject* parent = nullptr);
    ~Dataset() override;

    db::Database* database() const { return m_database; }
    void setDatabase(db::Database* database) { m_database = database; }

    // --- Query mode ---
    // Statement and bound parameters for open() and exec(); closes an open dataset (pending
    // changes are dropped).
    void setSql(const QString& sql, const QVariantList& params = {});
    const QString& sql() const { return m_sql; }
    void setParams(const QVariantList& params) { m_params = params; }
    const QVariantList& params() const { return m_params; }
    // Runs the statement and loads every row. Fields of the same name are kept across
    // reopening, with their settings and hooks; fields that are no longer columns are removed
    // (added fields stay). Field kinds follow the query's columns. Throws db::Error.
    void open();
    // Closes and opens again, back on the same row where it still exists.
    void requery();
    // Takes the current row's values from `row` (a row as read, every data field a column of it
    // by name) as requery() would read them for that row, without reading the other rows.
    // Only a browsing dataset without pending changes, whose columns are exactly the row's;
    // answers false, changing nothing, otherwise.
    bool refreshCurrentRow(const QSqlRecord& row);
    // The same for some data fields only (each column of `fields` names one): they take the
    // values as a re-read would read them, the other fields keep theirs.
    bool refreshCurrentFields(const QSqlRecord& fields);
    // Runs a statement without rows; answers the number of rows it touched. Throws db::Error.
    int exec();
    // Forgets rows and pending changes; fields stay defined.
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }

    // --- Fields ---
    // Before createDataset() this declares a field of the in-memory table; before open() of a
    // query it adds a calculated or lookup field after the query's columns. Kind Text or Memo
    // takes the width in characters; Float the scale.
    Field& addField(const QString& name, FieldKind kind, int width = 0, int scale = 0);
    // Makes the declared fields an empty in-memory table (and clears rows of an open one).
    void createDataset();
    // Called for every row after it was loaded, posted or appended; it may write added fields.
    void setOnCalcFields(Handler handler) { m_onCalcFields = std::move(handler); }
    // Runs the calculation callback over every row again.
    void recalculate();

    int fieldCount() const { return int(m_fields.size()); }
    Field& fieldAt(int index) const { return *m_fields.at(std::size_t(index)); }
    // By name, letter case ignored; throws DatasetError naming the missing field. A field whose
    // spelling came from the driver ("bm") takes the spelling it was asked with ("BM").
    Field& field(const QString& name);
    const Field& field(const QString& name) const;
    Field* findField(const QString& name) const;
    QStringList fieldNames() const;
    // Gives fields the spellings of a catalog ("SPBM" for "spbm"); names not found are ignored.
    void adoptFieldSpellings(const QStringList& names);

    // --- Cursor over the visible rows ---
    int recordCount() const { return int(m_view.size()); }
    bool isEmpty() const { return m_view.empty(); }
    int currentRow() const { return m_current; }  // -1 when empty
    int recNo() const { return m_current + 1; }   // 0 when empty
    void setRecNo(int recNo) { moveTo(recNo - 1); }
    // Moving posts a modified edit first (and cancels an unmodified insert), so it may throw.
    void first();
    void last();
    void next();
    void prior();
    // Answers the number of rows actually moved.
    int moveBy(int distance);
    void moveTo(int row);
    // bof: first() was called or prior() hit the first row; eof: last() or next() hit the end.
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    Bookmark bookmark() const;
    Bookmark bookmarkAt(int row) const;
    // False when the row is gone or filtered out; the cursor then stays.
    bool gotoBookmark(Bookmark bookmark);
    bool bookmarkValid(Bookmark bookmark) const;
    int rowOfBookmark(Bookmark bookmark) const;  // -1 when not visible

    // Values of any visible row, for a grid (the edit buffer for the row being edited).
    QVariant valueAt(int row, int fieldIndex) const;
    QString displayTextAt(int row, int fieldIndex) const;
    RowStatus rowStatus() const;

    // --- Editing ---
    void edit();
    // A new row before the current one (insert) or after the last (append).
    void insert();
    void append();
    // Writes the edit buffer into the row (and to the database in immediate mode). Text a
    // column cannot hold is refused with db::Refusal naming the field: longer than the field's
    // width in characters, or holding NUL (which PostgreSQL cannot store).
    void post();
    void cancel();
    // Deletes the current row (cancels a row being inserted).
    void remove();
    // True when the edit buffer holds changes not yet posted.
    bool isModified() const { return m_modified; }
    // Appends one posted row with values in field order.
    void appendRecord(const QVariantList& values);
    // Drops every row without writing anything or leaving pending changes.
    void emptyDataset();
    // A dataset set read-only refuses edit, insert and remove.
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // Row events. Before-handlers refuse by throwing; an after-insert handler that throws
    // drops the new row again. After-post and after-delete run once the change is made.
    void setBeforeEdit(Handler handler) { m_beforeEdit = std::move(handler); }
    void setBeforeInsert(Handler handler) { m_beforeInsert = std::move(handler); }
    void setOnNewRecord(Handler handler) { m_onNewRecord = std::move(handler); }
    void setAfterInsert(Handler handler) { m_afterInsert = std::move(handler); }
    void setBeforePost(Handler handler) { m_beforePost = std::move(handler); }
    void setAfterPost(Handler handler) { m_afterPost = std::move(handler); }
    void setBeforeDelete(Handler handler) { m_beforeDelete = std::move(handler); }
    void setAfterDelete(Handler handler) { m_afterDelete = std::move(handler); }
    void setAfterScroll(Handler handler) { m_afterScroll = std::move(handler); }
    // Called with the query on each row open() loads, its values as the database gives them,
    // before they are taken in: for a caller that keeps its own copy of what was read.
    void setRowReader(std::function<void(const QSqlQuery&)> reader)
    {
        m_rowReader = std::move(reader);
    }

    // --- Write-back ---
    // Table and key columns for writing rows back; both come from code. Key values of an
    // update or delete are the row's values as read, so a changed key is written too.
    void setUpdateTable(const QString& table, const QStringList& keyFields);
    const QString& updateTable() const { return m_updateTable; }
    const QStringList& keyFields() const { return m_keyFields; }
    UpdateMode updateMode() const { return m_updateMode; }
    void setUpdateMode(UpdateMode mode);
    // Columns computed from one another: an update that changes any of them also finds its row
    // by the values as read of all of them.
    void setLinkedFields(const QStringList& fields);
    // Rows inserted, changed or deleted since the last commitUpdates()/cancelUpdates().
    int pendingCount() const { return m_pendingCount; }
    // Pending rows or a modified edit buffer.
    bool hasChanges() const { return m_pendingCount > 0 || (isEditing() && m_modified); }
    // Posts a pending edit, then writes deletes, updates (only the changed columns) and inserts
    // (the non-null columns) with bound, keyed statements on the dataset's database. An update
    // finds its row by the key and the values as read of the columns it changes, a delete by
    // the key and every column as read; when another user changed or deleted the row meanwhile,
    // no row matches and RowConflict is thrown (conflictBookmark() tells the row). Opens and
    // commits no transaction: the caller holds one. On an error throws db::Error and every
    // change stays pending, so the caller rolls back and may retry.
    void applyUpdates();
    // The row of the last applyUpdates() that failed with RowConflict; NoBookmark otherwise.
    Bookmark conflictBookmark() const { return m_conflict; }
    // Marks the written changes as saved; call after the caller's commit.
    void commitUpdates();
    // Reverts every pending change (and a pending edit).
    void cancelUpdates();

    // --- Client filter and sort ---
    // Text filter: FIELD like 'a%_b', =, <>, <, >, <=, >=, is [not] null, and, or, not,
    // parentheses; text compares ignore letter case. Throws DatasetError on a bad text or an
    // unknown field. Takes effect while filtered() is on.
    void setFilterText(const QString& text);
    const QString& filterText() const { return m_filterText; }
    // A predicate checked together with the filter text. Fields read the row being checked.
    void setFilter(FilterPredicate predicate);
    void setFiltered(bool filtered);
    bool filtered() const { return m_filtered; }
    // "A,B DESC": stable; numbers as numbers, text ignoring letter case, nulls first (last when
    // descending). Empty text keeps the natural order. Throws DatasetError on unknown fields.
    void setSort(const QString& sort);
    const QString& sort() const { return m_sortText; }

    // Moves to the first visible row whose fields (separated by ';' or ',') equal the values.
    bool locate(const QString& fieldNames, const QVariantList& values, LocateOptions options = {});
    // The result field(s) of the first row matching the keys, without moving; null when none.
    // Several result fields give a QVariantList.
    QVariant lookup(const QString& keyFields, const QVariantList& keyValues,
                    const QString& resultFields) const;

    // --- Controls ---
    // Nesting; while disabled no row or field signal is emitted, enabling emits one rowsReset.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabledControls > 0; }

    // --- Copy helpers ---
    // Takes the other dataset's fields (kinds, widths, scales, labels, formats) as an empty
    // in-memory table.
    void copyStructureFrom(const Dataset& other);
    // Appends one row holding the other's current row values, matched by field name.
    void appendRecordFrom(const Dataset& other);

Q_SIGNALS:
    void rowsReset();
    void rowChanged(int row);
    void rowInserted(int row);
    void rowRemoved(int row);
    void currentRowChanged(int row);
    void stateChanged(data::Dataset::State state);
    void fieldChanged(data::Field* field);

private:
    friend class Field;
    enum class Slot : quint8 { Unchanged, Inserted, Modified, Deleted, New, Discarded };
    struct SortKey {
        int field;
        FieldKind kind;
        bool descending;
    };
    struct WriteTarget {
        std::vector<int> columns;  // data fields that are columns of the update table
        std::vector<int> keys;
        std::vector<int> linked;
    };
    struct Needle {
        int field;
        FieldKind kind;
        QVariant value;  // converted to the field's kind (null when it does not convert)
        QString text;
        bool convertible;
    };

    // Field access for the row being calculated or filtered, else the edited or current row.
    const QVariant& cell(int fieldIndex) const;
    QVariant originalCell(int fieldIndex) const;
    void writeCell(Field& field, const QVariant& value);
    const QVariant* slotCells(int slot) const
    {
        return m_cells.data() + std::size_t(slot) * m_columns;
    }
    QVariant* slotCells(int slot) { return m_cells.data() + std::size_t(slot) * m_columns; }
    int currentSlot() const { return m_current < 0 ? -1 : m_view[std::size_t(m_current)]; }

    bool refreshCurrent(const QSqlRecord& record, bool wholeRow);
    void buildFields(const QSqlRecord& record, std::vector<char>& inferKind);
    // The tables one step looked at, each asked of the connection once.
    using DeclaredColumns = QHash<QString, std::shared_ptr<const db::TableColumns>>;
    QString declaredType(const QString& table, const QString& column,
                         DeclaredColumns& read) const;
    void loadRows(QSqlQuery& query, int dataColumns, const std::vector<char>& inferKind);
    void resetRows();
    void reindexFields();
    void compileViewRules();
    std::vector<SortKey> parseSort(const QString& text) const;
    void checkOpen() const;
    void checkWritable() const;
    void ensureBrowse();
    void setState(State state);
    void setSlotStatus(int slot, Slot status);
    void beginInsert(bool appendAtEnd);
    void dropNewRow();
    void removeFromOrder(int slot);
    bool dataDiffers(const QVariant* before, const QVariant* after) const;
    const WriteTarget& writeTarget();
    void writeInsert(const QVariant* row, const WriteTarget& target);
    void writeUpdate(const QVariant* before, const QVariant* after, const WriteTarget& target);
    void writeDelete(const QVariant* before, const WriteTarget& target);
    QString rowCondition(const WriteTarget& target, const std::vector<int>& checked,
                         const QVariant* before, QVariantList& params) const;
    [[noreturn]] void throwConflict(const QString& purpose, const QVariant* before,
                                    const WriteTarget& target, const QString& sql) const;
    int columnWidth(const Field& field);
    void checkTexts(const QVariant* before, const QVariant* after);
    QVariant bindable(const QVariant& value, FieldKind kind) const;
    const QVariant* originalRow(int slot) const;
    void calculate(int slot);
    void rebuildView(Bookmark keep);
    void sortView();
    bool passesFilter(int slot) const;
    std::vector<int> resolveFields(const QString& names) const;
    std::vector<Needle> needles(const QString& fieldNames, const QVariantList& values) const;
    int findRow(const std::vector<Needle>& needles, LocateOptions options) const;
    QString indexKey(const QVariant* row, const std::vector<Needle>& needles) const;
    void moveCursor(int row, bool bof, bool eof);
    void afterMove(int oldRow, int oldSlot);
    void emitReset();
    bool signalsOn() const { return m_disabledControls == 0; }

    db::Database* m_database = nullptr;
    QString m_sql;
    QVariantList m_params;
    State m_state = State::Inactive;
    bool m_inMemory = false;
    bool m_readOnly = false;

    std::vector<std::unique_ptr<Field>> m_fields;
    int m_columns = 0;
    std::vector<QVariant> m_cells;                  // slot-major, m_columns values per slot
    std::vector<Slot> m_slots;                      // status per slot; a slot number is a bookmark
    QHash<int, std::vector<QVariant>> m_originals;  // values as read, for changed rows
    std::vector<int> m_order;  // slots in natural order (deleted ones included)
    std::vector<int> m_view;   // visible slots in cursor order
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    quint64 m_version = 0;  // bumped by every change of rows or values

    std::vector<QVariant> m_buffer;  // edit buffer of the edited or inserted slot
    bool m_modified = false;
    mutable int m_readSlot = -1;  // row the fields read while calculating or filtering
    bool m_calculating = false;

    QString m_updateTable;
    QStringList m_keyFields;
    QStringList m_linkedFields;
    UpdateMode m_updateMode = UpdateMode::Immediate;
    int m_pendingCount = 0;
    std::unique_ptr<WriteTarget> m_writeTarget;
    Bookmark m_conflict = NoBookmark;
    std::unique_ptr<QHash<int, int>> m_columnWidths;  // update table's text widths by field

    QString m_filterText;
    std::unique_ptr<FilterExpression> m_filterExpression;
    FilterPredicate m_filterPredicate;
    bool m_filtered = false;
    QString m_sortText;
    std::vector<SortKey> m_sortKeys;

    mutable QHash<QString, int> m_keyIndex;  // lookup key -> first visible row
    mutable std::vector<int> m_keyIndexFields;
    mutable quint64 m_keyIndexVersion = ~quint64(0);

    int m_disabledControls = 0;

    Handler m_onCalcFields;
    Handler m_beforeEdit;
    Handler m_beforeInsert;
    Handler m_onNewRecord;
    Handler m_afterInsert;
    Handler m_beforePost;
    Handler m_afterPost;
    Handler m_beforeDelete;
    Handler m_afterDelete;
    Handler m_afterScroll;
    std::function<void(const QSqlQuery&)> m_rowReader;
};

// Keeps the controls of `rows` from following each change while it lives; they catch up with
// one reset when it ends, however it ends.
class ControlsOff {
public:
    explicit ControlsOff(Dataset& rows) : m_rows(rows) { m_rows.disableControls(); }
    ~ControlsOff() { m_rows.enableControls(); }
    ControlsOff(const ControlsOff&) = delete;
    ControlsOff& operator=(const ControlsOff&) = delete;

private:
    Dataset& m_rows;
};

}  // namespace data

Q_DECLARE_OPERATORS_FOR_FLAGS(data::Dataset::LocateOptions)
